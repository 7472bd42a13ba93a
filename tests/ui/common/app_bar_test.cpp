// The app bar's back-arrow, logo and menu rules, the bar-screen marker and
// the breakpoint, on real widgets inside a real page stack.
#include "services/marque_app.h"
#include "theme/kovra_theme.h"
#include "ui/common/contexte_session.h"
#include "ui/common/ecran_de_barre.h"
#include "ui/common/icones.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/common/libelle_coupe.h"
#include "ui/common/navigateur.h"
#include "ui/common/navigation_menu.h"
#include "ui/responsive.h"
#include "support/test_support.h"

#include <QCloseEvent>
#include <QImage>
#include <QLabel>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace kovra;
using namespace kovra::test;

namespace {

// A screen whose only content is its app bar.
QWidget *ecranAvec(KovraAppBar *bar)
{
    auto *ecran = new QWidget;
    auto *l = new QVBoxLayout(ecran);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(bar);
    l->addStretch(1);
    return ecran;
}

// A page that refuses to close while asked to.
class PageQuiRefuse : public QWidget
{
public:
    bool refuser = true;

protected:
    void closeEvent(QCloseEvent *e) override
    {
        if (refuser)
            e->ignore();
        else
            e->accept();
    }
};

class AppBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ContexteSession::instance().setAuth(nullptr);
        ContexteSession::instance().setTenant(nullptr);
    }

    // A window of this width holding a navigator whose first page is `page`.
    Navigateur *fenetre(QWidget *page, int largeur)
    {
        nav_ = std::make_unique<Navigateur>(page);
        nav_->resize(largeur, 600);
        nav_->show();
        pumpEvents(5);
        return nav_.get();
    }

    std::unique_ptr<Navigateur> nav_;
};

TEST(ResponsiveBreakpoint, EightHundredTwentyIsWide)
{
    EXPECT_TRUE(Responsive::isWide(820.0));
    EXPECT_FALSE(Responsive::isWide(819.9));
    EXPECT_FALSE(Responsive::isWide(static_cast<const QWidget *>(nullptr)));
    QWidget w;
    w.resize(820, 400);
    EXPECT_TRUE(Responsive::isWide(&w));
    w.resize(819, 400);
    EXPECT_FALSE(Responsive::isWide(&w));
}

TEST(EcranDeBarreMarker, OnlyScreensInsideTheMarkerAreInTheBar)
{
    auto *interieur = new QLabel;
    EcranDeBarre marque(interieur);
    EXPECT_TRUE(EcranDeBarre::dans(interieur));
    EXPECT_TRUE(EcranDeBarre::dans(&marque));
    EXPECT_FALSE(iconeMenuEcran(interieur).isNull());
    QLabel dehors;
    EXPECT_FALSE(EcranDeBarre::dans(&dehors));
    EXPECT_TRUE(iconeMenuEcran(&dehors).isNull());
}

TEST_F(AppBarTest, InsideTheBarNoBackArrowAndTheMenuEndsTheActions)
{
    auto *bar = new KovraAppBar(QStringLiteral("Stock"));
    bar->setRetour(true);
    auto *filtre = new QToolButton;
    bar->setActions({filtre});
    fenetre(new EcranDeBarre(ecranAvec(bar)), 1000);
    EXPECT_FALSE(bar->flecheVisible());
    const QList<QWidget *> actions = bar->actionsAffichees();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions.first(), filtre);
    EXPECT_TRUE(qobject_cast<AppNavMenu *>(actions.last()));
    // Wide and in the bar: no logo.
    EXPECT_FALSE(bar->logoVisible());
}

TEST_F(AppBarTest, AMenuAmongTheActionsIsTheOnlyOne)
{
    auto *bar = new KovraAppBar(QStringLiteral("Tickets"));
    auto *menu = new AppNavMenu;
    bar->setActions({menu});
    fenetre(new EcranDeBarre(ecranAvec(bar)), 1000);
    const QList<QWidget *> actions = bar->actionsAffichees();
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions.first(), menu);
}

TEST_F(AppBarTest, APushedPageShowsItsBackArrowAndLogoButNeverTheMenu)
{
    auto *racine = new KovraAppBar(QStringLiteral("Accueil"));
    Navigateur *nav = fenetre(ecranAvec(racine), 1000);
    // First page, `retour` unset: nothing to go back to.
    EXPECT_FALSE(racine->flecheVisible());
    EXPECT_FALSE(racine->logoVisible());

    auto *bar = new KovraAppBar(QStringLiteral("Détail"));
    nav->pousser(ecranAvec(bar));
    pumpEvents(5);
    EXPECT_TRUE(bar->flecheVisible());
    EXPECT_TRUE(bar->logoVisible());
    EXPECT_TRUE(bar->actionsAffichees().isEmpty());

    // The arrow closes the page.
    bar->findChild<QToolButton *>(QStringLiteral("retour"))->click();
    pumpEvents(5);
    EXPECT_EQ(nav->profondeur(), 1);

    // `retour` false wins even on a pushed page.
    auto *sans = new KovraAppBar(QStringLiteral("Sans retour"));
    sans->setRetour(false);
    nav->pousser(ecranAvec(sans));
    pumpEvents(5);
    EXPECT_FALSE(sans->flecheVisible());
}

TEST_F(AppBarTest, APageMayRefuseToClose)
{
    Navigateur *nav = fenetre(new QWidget, 1000);
    auto *page = new PageQuiRefuse;
    nav->pousser(page);
    EXPECT_FALSE(nav->demanderRetour());
    EXPECT_EQ(nav->profondeur(), 2);
    page->refuser = false;
    EXPECT_TRUE(nav->demanderRetour());
    EXPECT_EQ(nav->profondeur(), 1);
    // The first page never goes.
    EXPECT_FALSE(nav->demanderRetour());
}

TEST_F(AppBarTest, NarrowWindowsShowTheLogoEvenInTheBar)
{
    auto *bar = new KovraAppBar(QStringLiteral("Clients"));
    fenetre(new EcranDeBarre(ecranAvec(bar)), 600);
    EXPECT_TRUE(bar->logoVisible());
    EXPECT_FALSE(bar->flecheVisible());
    nav_->resize(1000, 600);
    pumpEvents(5);
    EXPECT_FALSE(bar->logoVisible());
}

TEST_F(AppBarTest, HeightTitleAndWorkspaceName)
{
    auto *bar = new KovraAppBar(QStringLiteral("Un titre très long qui ne tient pas dans la largeur de la barre"));
    fenetre(ecranAvec(bar), 300);
    EXPECT_EQ(bar->sizeHint().height(), 56);
    auto *onglets = new QTabBar;
    onglets->addTab(QStringLiteral("Jour"));
    onglets->addTab(QStringLiteral("Mois"));
    bar->setBottom(onglets);
    EXPECT_EQ(bar->sizeHint().height(), 56 + onglets->sizeHint().height());
    // Without a workspace, the brand's name; a long title is cut.
    EXPECT_EQ(bar->nomEspace(), MarqueApp::instance().nom());
    auto *titre = bar->findChild<LibelleCoupe *>(QStringLiteral("titre"));
    ASSERT_TRUE(titre);
    pumpEvents(5);
    EXPECT_TRUE(titre->texteAffiche().endsWith(QChar(0x2026)));
}

// The colour that stands out most from `fond` in a zone of the image: the
// ink of the icon drawn there.
QColor encreDans(const QImage &image, const QRect &zone, const QColor &fond)
{
    QColor encre = fond;
    int ecart = -1;
    for (int y = zone.top(); y <= zone.bottom(); ++y)
        for (int x = zone.left(); x <= zone.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int d = std::abs(c.red() - fond.red()) + std::abs(c.green() - fond.green()) +
                          std::abs(c.blue() - fond.blue());
            if (d > ecart) {
                ecart = d;
                encre = c;
            }
        }
    return encre;
}

int distance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Screens make their bar actions' icons without a colour: on the bar they are
// drawn in its light text colour in both themes (in the light theme the
// palette's text colour is dark, on a red bar); elsewhere they keep that
// text colour.
TEST(AppBarIcons, IconsWithoutAColourAreLightOnTheBarInBothThemes)
{
    for (const bool sombre : {false, true}) {
        SCOPED_TRACE(sombre ? "sombre" : "clair");
        KovraTheme::apply(sombre ? KovraTheme::dark(KovraTheme::kDefaultBrand)
                                 : KovraTheme::light(KovraTheme::kDefaultBrand));
        const ThemeColors &c = KovraTheme::current();
        const auto bouton = [] {
            auto *b = new QToolButton;
            b->setIcon(Icones::icone(QStringLiteral("more_vert")));
            b->setIconSize(QSize(24, 24));
            b->setAutoRaise(true);
            return b;
        };
        QWidget ecran;
        auto *colonne = new QVBoxLayout(&ecran);
        colonne->setContentsMargins(0, 0, 0, 0);
        auto *bar = new KovraAppBar(QStringLiteral("Essai"));
        QToolButton *surLaBarre = bouton();
        bar->setActions({surLaBarre});
        colonne->addWidget(bar);
        QToolButton *dehors = bouton();
        colonne->addWidget(dehors, 0, Qt::AlignLeft);
        colonne->addStretch(1);
        ecran.resize(1000, 240);
        ecran.show();
        ASSERT_TRUE(waitUntil([&] { return surLaBarre->isVisible() && dehors->isVisible(); }));
        const QImage image = ecran.grab().toImage();
        const auto zone = [&](QWidget *w) { return QRect(w->mapTo(&ecran, QPoint(0, 0)), w->size()); };

        const QColor surBarre = encreDans(image, zone(surLaBarre), c.topBar);
        EXPECT_LE(distance(surBarre, c.onTopBar), 60) << surBarre.name().toStdString();
        const QColor ailleurs = encreDans(image, zone(dehors), c.background);
        EXPECT_LE(distance(ailleurs, c.onSurface), 60) << ailleurs.name().toStdString();
    }
    KovraTheme::apply(KovraTheme::light(KovraTheme::kDefaultBrand));
}

} // namespace
