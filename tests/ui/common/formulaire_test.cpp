#include "ui/common/champs_cote.h"
#include "ui/common/decoration_champ.h"
#include "ui/common/formulaire_centre.h"
#include "ui/common/section_formulaire.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace kovra {
namespace {

QLineEdit *champ(const QString &nom)
{
    auto *c = new QLineEdit;
    c->setObjectName(nom);
    return c;
}

TEST(ChampsCote, SideBySideFromTheThresholdStackedBelow)
{
    struct Cas
    {
        int largeur;
        int seuil;
        bool cote;
    };
    const Cas cas[] = {{519, 520, false}, {520, 520, true}, {900, 520, true}, {359, 360, false}, {360, 360, true}};
    for (const Cas &c : cas) {
        QLineEdit *g = champ(QStringLiteral("g"));
        QLineEdit *d = champ(QStringLiteral("d"));
        ChampsCote paire(g, d, 2, c.seuil);
        paire.resize(c.largeur, paire.heightForWidth(c.largeur));
        paire.show();
        QApplication::processEvents();
        EXPECT_EQ(paire.cote(), c.cote) << c.largeur;
        if (c.cote) {
            EXPECT_EQ(g->y(), d->y());
            EXPECT_EQ(d->x() - g->geometry().right() - 1, 12);
            // Two shares for the left field, one for the right.
            EXPECT_NEAR(double(g->width()) / d->width(), 2.0, 0.05) << c.largeur;
        } else {
            EXPECT_EQ(g->width(), c.largeur);
            EXPECT_EQ(d->width(), c.largeur);
            EXPECT_EQ(d->y() - g->geometry().bottom() - 1, ChampsCote::kEcartDessous);
        }
    }
}

// A pair inside a section, in a column that gives the section the height it
// asks for, as a form page does: each field gets its whole height, stacked
// on a narrow card and side by side on a wide one, and the card holds both.
TEST(ChampsCote, InASectionTheFieldsGetTheirWholeHeight)
{
    for (const int largeur : {420, 900}) {
        QWidget page;
        auto *colonne = new QVBoxLayout(&page);
        DecorationChamp ville(QStringLiteral("Ville"));
        ville.aide = QStringLiteral("La ville de la succursale, telle qu'elle figure sur les factures et les reçus");
        ChampDecore *g = decorationChamp(champ(QStringLiteral("ville")), ville);
        DecorationChamp code(QStringLiteral("Code postal"));
        code.aide = QStringLiteral("Facultatif");
        ChampDecore *d = decorationChamp(champ(QStringLiteral("code")), code);
        auto *paire = new ChampsCote(g, d, 2);
        auto *section = new SectionFormulaire(QStringLiteral("Adresse"), QString(), {paire});
        colonne->addWidget(section);
        colonne->addStretch(1);
        page.resize(largeur, 900);
        page.show();
        QApplication::processEvents();
        SCOPED_TRACE(largeur);
        EXPECT_EQ(paire->cote(), largeur == 900);
        for (ChampDecore *c : {g, d}) {
            EXPECT_GE(c->height(), c->heightForWidth(c->width()));
            EXPECT_GE(c->height(), c->minimumSizeHint().height());
            // Inside the pair, and the pair inside the card.
            EXPECT_TRUE(paire->rect().contains(c->geometry())) << c->objectName().toStdString();
        }
        EXPECT_TRUE(section->carte()->contentsRect().contains(paire->geometry()));
        if (!paire->cote()) {
            EXPECT_EQ(d->y() - g->geometry().bottom() - 1, ChampsCote::kEcartDessous);
        }

        // A help line that appears later makes room for itself.
        d->aide()->setVisible(false);
        QApplication::processEvents();
        const int avant = paire->height();
        d->aide()->setVisible(true);
        QApplication::processEvents();
        EXPECT_GE(d->height(), d->heightForWidth(d->width()));
        EXPECT_GE(paire->height(), avant);
    }
}

// The same in a form page, plain line edits, the window going from wide to
// every narrower width: the pair is never given less than its fields need.
TEST(ChampsCote, InAFormPageThePairKeepsItsHeightAtEveryWidth)
{
    FormulaireCentre f;
    QWidget *g = champ(QStringLiteral("g"));
    QWidget *d = champ(QStringLiteral("d"));
    auto *paire = new ChampsCote(g, d, 2);
    f.ajouter(new SectionFormulaire(QStringLiteral("Adresse"), QString(), {paire}));
    f.resize(1000, 800);
    f.show();
    QApplication::processEvents();
    for (int largeur = 1000; largeur >= 380; largeur -= 40) {
        f.resize(largeur, 800);
        QApplication::processEvents();
        SCOPED_TRACE(largeur);
        EXPECT_EQ(paire->height(), paire->heightForWidth(paire->width()));
        for (QWidget *c : {g, d}) {
            EXPECT_GE(c->height(), c->sizeHint().height());
            EXPECT_TRUE(paire->rect().contains(c->geometry()));
        }
    }
}

TEST(SectionFormulaire, TitleLineSubtitleAndFieldsWithTheirSpacing)
{
    SectionFormulaire s(QStringLiteral("Identité"), QStringLiteral("person_outline"), {champ(QStringLiteral("a")), champ(QStringLiteral("b"))},
                        QStringLiteral("Telle qu'elle figure sur les factures"));
    s.resize(500, s.heightForWidth(500) > 0 ? s.heightForWidth(500) : s.sizeHint().height());
    s.show();
    QApplication::processEvents();
    EXPECT_EQ(s.findChild<QLabel *>(QStringLiteral("titreSection"))->text(), QStringLiteral("Identité"));
    EXPECT_TRUE(s.findChild<QLabel *>(QStringLiteral("titreSection"))->font().bold());
    EXPECT_NE(s.findChild<QLabel *>(QStringLiteral("iconeSection")), nullptr);
    ASSERT_NE(s.sousTitre(), nullptr);
    EXPECT_EQ(s.sousTitre()->y() - s.ligneTitre()->geometry().bottom() - 1, 6);
    QWidget *a = s.champs()[0];
    QWidget *b = s.champs()[1];
    EXPECT_EQ(a->y() - s.sousTitre()->geometry().bottom() - 1, 14);
    EXPECT_EQ(b->y() - a->geometry().bottom() - 1, 16);
    // 16 pixels of space under the card.
    EXPECT_EQ(s.height() - s.carte()->geometry().bottom() - 1, 16);
}

TEST(SectionFormulaire, WithoutFieldsOnlyTheTitleLine)
{
    SectionFormulaire s(QStringLiteral("Statut"), QString(), {});
    s.resize(500, s.heightForWidth(500) > 0 ? s.heightForWidth(500) : s.sizeHint().height());
    s.show();
    QApplication::processEvents();
    EXPECT_EQ(s.sousTitre(), nullptr);
    EXPECT_EQ(s.findChild<QLabel *>(QStringLiteral("iconeSection")), nullptr);
    // Inner spacing 14 on top and 16 at the bottom, nothing more under the title line.
    const QRect dedans = s.carte()->contentsRect(); // inside the card's thin border
    EXPECT_EQ(s.ligneTitre()->y() - dedans.top(), 14);
    EXPECT_EQ(dedans.bottom() - s.ligneTitre()->geometry().bottom(), 16);
}

TEST(FormulaireCentre, AtMost720WideCentredAndAlignedToTheTop)
{
    FormulaireCentre f;
    f.ajouter(new SectionFormulaire(QStringLiteral("A"), QString(), {champ(QStringLiteral("x"))}));
    f.resize(1200, 700);
    f.show();
    QApplication::processEvents();
    EXPECT_EQ(f.colonne()->width(), 720);
    const int centre = f.colonne()->mapTo(&f, QPoint(0, 0)).x() + 360;
    EXPECT_NEAR(centre, f.viewport()->width() / 2, 1);
    auto *section = f.findChild<SectionFormulaire *>();
    EXPECT_EQ(section->y(), 16);
    EXPECT_EQ(section->x(), 16);

    f.resize(500, 700);
    QApplication::processEvents();
    EXPECT_EQ(f.colonne()->width(), f.viewport()->width());
}

TEST(DecorationChamp, LabelHelpHintAndAffixes)
{
    auto *montant = new QLineEdit;
    auto *prefixe = new QLabel(QStringLiteral("$"));
    DecorationChamp deco;
    deco.label = QStringLiteral("Montant");
    deco.aide = QStringLiteral("Hors frais de transfert");
    deco.exemple = QStringLiteral("150,00");
    deco.prefixe = prefixe;
    deco.suffixeTexte = QStringLiteral("USD");
    ChampDecore *d = decorationChamp(montant, deco);
    std::unique_ptr<ChampDecore> garde(d);
    EXPECT_EQ(d->label()->text(), QStringLiteral("Montant"));
    EXPECT_EQ(d->label()->buddy(), montant);
    EXPECT_EQ(montant->placeholderText(), QStringLiteral("150,00"));
    EXPECT_EQ(montant->accessibleName(), QStringLiteral("Montant"));
    ASSERT_NE(d->aide(), nullptr);
    EXPECT_EQ(prefixe->parentWidget(), d->boite());
    EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("suffixeTexte"))->text(), QStringLiteral("USD"));
    const QMargins m = d->boite()->layout()->contentsMargins();
    EXPECT_EQ(m.left(), 14);
    EXPECT_EQ(m.right(), 14);

    std::unique_ptr<ChampDecore> nu(decorationChamp(new QLineEdit, DecorationChamp{QStringLiteral("Nom")}));
    EXPECT_EQ(nu->aide(), nullptr);
    EXPECT_EQ(nu->findChild<QLabel *>(QStringLiteral("suffixeTexte")), nullptr);
}

TEST(DecorationChamp, ADropDownIsDrawnByTheBoxWhoseArrowOpensIt)
{
    auto *liste = new QComboBox;
    liste->addItems({QStringLiteral("Gombe"), QStringLiteral("Limete")});
    std::unique_ptr<ChampDecore> d(decorationChamp(liste, DecorationChamp{QStringLiteral("Succursale")}));
    ASSERT_NE(d->fleche(), nullptr);
    EXPECT_EQ(d->fleche()->parentWidget(), d->boite());
    EXPECT_EQ(d->fleche()->focusPolicy(), Qt::NoFocus) << "the list keeps the keyboard";
    EXPECT_TRUE(d->boite()->styleSheet().contains(QStringLiteral("QComboBox::drop-down")));
    d->resize(320, 90);
    d->show();
    QApplication::processEvents();
    d->fleche()->click();
    QApplication::processEvents();
    EXPECT_TRUE(liste->view()->isVisible());
    liste->hidePopup();

    liste->setEnabled(false);
    EXPECT_FALSE(d->fleche()->isEnabled()) << "a locked list cannot be opened by its arrow";
    liste->setEnabled(true);
    EXPECT_TRUE(d->fleche()->isEnabled());

    std::unique_ptr<ChampDecore> texte(decorationChamp(new QLineEdit, DecorationChamp{QStringLiteral("Nom")}));
    EXPECT_EQ(texte->fleche(), nullptr);
    std::unique_ptr<ChampDecore> sansLibelle(decorationChamp(new QComboBox, DecorationChamp{}));
    EXPECT_TRUE(sansLibelle->label()->isHidden()) << "no empty line above a field placed under its own heading";
    EXPECT_FALSE(texte->label()->isHidden());
}

} // namespace
} // namespace kovra
