#include "support/test_support.h"
#include "ui/common/navigateur.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/sheet_header.h"
#include "ui/common/texte_limite.h"
#include "utils/async.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace kovra {
namespace {

using test::waitUntil;

SheetOptions sansCroix()
{
    SheetOptions o;
    o.closeButton = false;
    return o;
}

class KovraSheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fenetre_ = std::make_unique<QWidget>();
        fenetre_->resize(900, 700);
        ecran_ = new QPushButton(QStringLiteral("écran"), fenetre_.get());
        fenetre_->show();
        ecran_->setFocus();
    }

    void TearDown() override
    {
        Navigateur::setRacine(nullptr);
        fenetre_.reset();
        QApplication::processEvents();
    }

    // Opens a sheet whose content is a label and a "Valider" button that
    // closes it with 42; records the outcome.
    KovraSheet *ouvrir(SheetOptions options = {})
    {
        KovraSheet *sheet = KovraSheet::ouvrir(
            ecran_,
            [](KovraSheet &s) {
                auto *contenu = new QWidget;
                contenu->setObjectName(QStringLiteral("contenu"));
                auto *colonne = new QVBoxLayout(contenu);
                colonne->setContentsMargins(0, 0, 0, 0);
                colonne->addWidget(new QLabel(QStringLiteral("Choisir")));
                auto *valider = new QPushButton(QStringLiteral("Valider"));
                valider->setObjectName(QStringLiteral("valider"));
                QObject::connect(valider, &QPushButton::clicked, &s, [&s] { s.fermer(42); });
                colonne->addWidget(valider);
                return contenu;
            },
            options);
        QObject::connect(sheet, &KovraSheet::fermee, fenetre_.get(), [this](const QVariant &v, bool avec) {
            ++fermetures_;
            resultat_ = avec ? std::optional<QVariant>(v) : std::nullopt;
        });
        return sheet;
    }

    std::unique_ptr<QWidget> fenetre_;
    QPushButton *ecran_ = nullptr;
    int fermetures_ = 0;
    std::optional<QVariant> resultat_;
};

TEST_F(KovraSheetTest, GivesTheValueItWasClosedWith)
{
    std::optional<QVariant> valeur;
    bool fini = false;
    auto attente = [](QWidget *e, std::optional<QVariant> &v, bool &f) -> QCoro::Task<void> {
        v = co_await showKovraSheet(e, [](KovraSheet &s) {
            auto *b = new QPushButton(QStringLiteral("Valider"));
            b->setObjectName(QStringLiteral("valider"));
            QObject::connect(b, &QPushButton::clicked, &s, [&s] { s.fermer(QStringLiteral("choisi")); });
            return b;
        });
        f = true;
    };
    async::fireAndForget(attente(ecran_, valeur, fini), QStringLiteral("TEST"));
    auto *sheet = fenetre_->findChild<KovraSheet *>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->geometry(), fenetre_->rect());
    // The panel sits at the bottom, centred, at most 640 wide.
    EXPECT_EQ(sheet->panneau()->geometry().bottom(), fenetre_->rect().bottom());
    EXPECT_EQ(sheet->panneau()->width(), KovraSheet::kLargeurMax);
    EXPECT_EQ(sheet->panneau()->geometry().center().x(), fenetre_->rect().center().x());
    sheet->findChild<QPushButton *>(QStringLiteral("valider"))->click();
    ASSERT_TRUE(waitUntil([&] { return fini; }));
    ASSERT_TRUE(valeur.has_value());
    EXPECT_EQ(valeur->toString(), QStringLiteral("choisi"));
}

TEST_F(KovraSheetTest, TheCrossDismissesWithoutValue)
{
    KovraSheet *sheet = ouvrir();
    auto *croix = qobject_cast<QToolButton *>(sheet->boutonFermer());
    ASSERT_NE(croix, nullptr);
    EXPECT_EQ(croix->toolTip(), QStringLiteral("Fermer"));
    EXPECT_EQ(croix->iconSize(), QSize(22, 22));
    // At the top right corner of the panel, 2 pixels from its right side.
    EXPECT_EQ(croix->y(), 0);
    EXPECT_EQ(croix->geometry().right(), sheet->panneau()->width() - 1 - 2);
    croix->click();
    EXPECT_EQ(fermetures_, 1);
    EXPECT_FALSE(resultat_.has_value());
}

TEST_F(KovraSheetTest, ContentStartsLowerWithoutADragHandleAndAtTheTopWithOne)
{
    KovraSheet *sans = ouvrir();
    QWidget *contenu = sans->contenu();
    EXPECT_EQ(contenu->y(), 23);
    EXPECT_EQ(sans->panneau()->findChild<PoigneeSheet *>(), nullptr);
    sans->fermer();

    SheetOptions avecPoignee;
    avecPoignee.showDragHandle = true;
    KovraSheet *avec = ouvrir(avecPoignee);
    auto *poignee = avec->panneau()->findChild<PoigneeSheet *>();
    ASSERT_NE(poignee, nullptr);
    EXPECT_EQ(poignee->y(), 0);
    EXPECT_EQ(avec->contenu()->y(), poignee->height());
    avec->fermer();

    SheetOptions sansCroix;
    sansCroix.closeButton = false;
    KovraSheet *nue = ouvrir(sansCroix);
    EXPECT_EQ(nue->boutonFermer(), nullptr);
    EXPECT_EQ(nue->contenu()->y(), 0);
}

TEST_F(KovraSheetTest, DismissedByEscapeAndByATapOutsideUnlessNotDismissible)
{
    KovraSheet *sheet = ouvrir();
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(fermetures_, 1);
    EXPECT_FALSE(resultat_.has_value());

    sheet = ouvrir();
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_EQ(fermetures_, 2);

    SheetOptions fixe;
    fixe.isDismissible = false;
    sheet = ouvrir(fixe);
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_EQ(fermetures_, 2);
    EXPECT_TRUE(sheet->isVisible());
    sheet->findChild<QPushButton *>(QStringLiteral("valider"))->click();
    EXPECT_EQ(fermetures_, 3);
    EXPECT_EQ(resultat_, QVariant(42));
}

TEST_F(KovraSheetTest, HeightIsCappedUnlessScrollControlledAndFollowsTheWindow)
{
    auto grand = [](KovraSheet &) {
        auto *w = new QWidget;
        w->setMinimumHeight(2000);
        return w;
    };
    KovraSheet *sheet = KovraSheet::ouvrir(ecran_, grand);
    EXPECT_EQ(sheet->panneau()->height(), 700 * 9 / 16);
    fenetre_->resize(500, 400);
    QApplication::processEvents();
    EXPECT_EQ(sheet->geometry(), fenetre_->rect());
    EXPECT_EQ(sheet->panneau()->height(), 400 * 9 / 16);
    EXPECT_EQ(sheet->panneau()->width(), 500);
    sheet->fermer();

    SheetOptions plein;
    plein.isScrollControlled = true;
    sheet = KovraSheet::ouvrir(ecran_, grand, plein);
    EXPECT_EQ(sheet->panneau()->height(), 400);
}

TEST_F(KovraSheetTest, DraggingDownPastAThirdCloses)
{
    KovraSheet *sheet = ouvrir();
    QWidget *panneau = sheet->panneau();
    const QPoint depart(40, 10);
    QTest::mousePress(panneau, Qt::LeftButton, {}, depart);
    QTest::mouseMove(panneau, depart + QPoint(0, 5));
    QTest::mouseRelease(panneau, Qt::LeftButton, {}, depart + QPoint(0, 5));
    EXPECT_EQ(fermetures_, 0);
    QTest::mousePress(panneau, Qt::LeftButton, {}, depart);
    QTest::mouseRelease(panneau, Qt::LeftButton, {}, depart + QPoint(0, panneau->height() / 2));
    EXPECT_EQ(fermetures_, 1);

    SheetOptions fige;
    fige.enableDrag = false;
    sheet = ouvrir(fige);
    panneau = sheet->panneau();
    QTest::mousePress(panneau, Qt::LeftButton, {}, depart);
    QTest::mouseRelease(panneau, Qt::LeftButton, {}, depart + QPoint(0, panneau->height()));
    EXPECT_EQ(fermetures_, 1);
}

TEST_F(KovraSheetTest, OpensOnTheRootWithoutContextAndNotAtAllWithoutWindow)
{
    EXPECT_EQ(KovraSheet::ouvrir(nullptr, [](KovraSheet &) { return new QWidget; }), nullptr);
    bool fini = false;
    std::optional<QVariant> v = QVariant(1);
    auto attente = [](std::optional<QVariant> &r, bool &f) -> QCoro::Task<void> {
        r = co_await showKovraSheet(nullptr, [](KovraSheet &) { return new QWidget; });
        f = true;
    };
    test::await(attente(v, fini));
    EXPECT_TRUE(fini);
    EXPECT_FALSE(v.has_value());

    Navigateur::setRacine(new Navigateur(nullptr, fenetre_.get()));
    KovraSheet *sheet = KovraSheet::ouvrir(nullptr, [](KovraSheet &) { return new QWidget; });
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->parentWidget(), fenetre_.get());
}

TEST_F(KovraSheetTest, AWaitingCallerResumesWhenTheWindowGoesAway)
{
    bool fini = false;
    auto attente = [](QWidget *e, bool &f) -> QCoro::Task<void> {
        const std::optional<QVariant> r = co_await showKovraSheet(e, [](KovraSheet &) { return new QWidget; });
        f = !r.has_value();
    };
    async::fireAndForget(attente(ecran_, fini), QStringLiteral("TEST"));
    fenetre_.reset();
    EXPECT_TRUE(waitUntil([&] { return fini; }));
}

TEST_F(KovraSheetTest, TabStaysInsideTheSheet)
{
    KovraSheet *sheet = ouvrir();
    auto *valider = sheet->findChild<QPushButton *>(QStringLiteral("valider"));
    EXPECT_EQ(fenetre_->focusWidget(), valider);
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(fenetre_->focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(sheet->isAncestorOf(fenetre_->focusWidget()));
    }
    // Back to the screen's control once the sheet is gone.
    sheet->fermer();
    EXPECT_EQ(fenetre_->focusWidget(), ecran_);
}

TEST_F(KovraSheetTest, HeaderShowsItsTextsAndClosesItsSheet)
{
    KovraSheet *sheet = KovraSheet::ouvrir(
        ecran_,
        [](KovraSheet &) {
            auto *contenu = new QWidget;
            auto *colonne = new QVBoxLayout(contenu);
            colonne->addWidget(new SheetHeader(QStringLiteral("Nouveau client"),
                                               QStringLiteral("Les champs marqués * sont requis")));
            colonne->addWidget(new QLabel(QStringLiteral("corps")));
            return contenu;
        },
        sansCroix());
    QObject::connect(sheet, &KovraSheet::fermee, fenetre_.get(), [this] { ++fermetures_; });
    auto *entete = sheet->findChild<SheetHeader *>();
    ASSERT_NE(entete, nullptr);
    EXPECT_NE(entete->findChild<PoigneeSheet *>(), nullptr);
    EXPECT_EQ(entete->titre()->texte(), QStringLiteral("Nouveau client"));
    EXPECT_EQ(entete->titre()->maxLignes(), 2);
    EXPECT_TRUE(entete->titre()->font().bold());
    ASSERT_NE(entete->sousTitre(), nullptr);
    EXPECT_EQ(entete->sousTitre()->texte(), QStringLiteral("Les champs marqués * sont requis"));
    EXPECT_EQ(entete->boutonFermer()->toolTip(), QStringLiteral("Fermer"));
    entete->boutonFermer()->click();
    EXPECT_EQ(fermetures_, 1);

    SheetHeader seul(QStringLiteral("Titre"));
    EXPECT_EQ(seul.sousTitre(), nullptr);
    SheetHeader sansTitre(QString{});
    EXPECT_EQ(sansTitre.titre(), nullptr);
}

TEST_F(KovraSheetTest, HeaderOutsideASheetRejectsItsDialog)
{
    QDialog dialogue;
    auto *colonne = new QVBoxLayout(&dialogue);
    auto *entete = new SheetHeader(QStringLiteral("Titre"));
    colonne->addWidget(entete);
    dialogue.show();
    int rejets = 0;
    QObject::connect(&dialogue, &QDialog::rejected, [&] { ++rejets; });
    entete->boutonFermer()->click();
    EXPECT_EQ(rejets, 1);
}

TEST(TexteLimite, CutsTheLastAllowedLineWithAnEllipsis)
{
    TexteLimite t(QStringLiteral("Un titre de fiche bien trop long pour tenir sur deux lignes dans une colonne étroite"), 2);
    const QStringList lignes = t.lignesPour(120);
    ASSERT_EQ(lignes.size(), 2);
    EXPECT_TRUE(lignes.last().endsWith(QChar(0x2026)));
    EXPECT_EQ(t.heightForWidth(120), 2 * t.fontMetrics().lineSpacing());
    EXPECT_EQ(t.lignesPour(4000).size(), 1);
    EXPECT_FALSE(t.lignesPour(4000).first().endsWith(QChar(0x2026)));
    TexteLimite vide;
    EXPECT_TRUE(vide.lignesPour(100).isEmpty());
    EXPECT_EQ(vide.heightForWidth(100), vide.fontMetrics().lineSpacing());
}

} // namespace
} // namespace kovra
