#include "support/test_support.h"
#include "ui/common/aide_ecran.h"
#include "ui/common/ecran_de_barre.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace kovra {
namespace {

AideEcran aide(QList<EtapeAide> etapes, QStringList bonASavoir)
{
    AideEcran a;
    a.titre = QStringLiteral("La caisse");
    a.introduction = QStringLiteral("Ici, vous encaissez.");
    a.etapes = std::move(etapes);
    a.casTitre = QStringLiteral("Cas courants");
    a.cas = {QStringLiteral("Deux monnaies"), QStringLiteral("Billet abîmé")};
    a.bonASavoir = std::move(bonASavoir);
    return a;
}

class AideEcranTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fenetre_.resize(900, 500);
        fenetre_.show();
    }

    QWidget fenetre_;
};

TEST_F(AideEcranTest, StepsNumberedFromOneCasesAndRemarks)
{
    QDialog *d = ouvrirDialogueAide(&fenetre_, aide({{QStringLiteral("Ouvrir"), QStringLiteral("Comptez le fond.")},
                                                     {QStringLiteral("Encaisser"), QStringLiteral("Chaque vente.")}},
                                                    {QStringLiteral("Fermeture à minuit.")}));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("titreAide"))->text(), QStringLiteral("La caisse"));
    EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("introductionAide"))->text(), QStringLiteral("Ici, vous encaissez."));
    EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("titreEtapes"))->text(), QStringLiteral("Étape par étape"));
    const QList<QWidget *> numeros = d->findChildren<QWidget *>(QStringLiteral("numeroEtape"));
    ASSERT_EQ(numeros.size(), 2);
    EXPECT_EQ(numeros[0]->accessibleName(), QStringLiteral("1"));
    EXPECT_EQ(numeros[1]->accessibleName(), QStringLiteral("2"));
    EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("titreCas"))->text(), QStringLiteral("Cas courants"));
    EXPECT_EQ(d->findChildren<QLabel *>(QStringLiteral("casAide")).size(), 2);
    EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("titreBonASavoir"))->text(), QStringLiteral("Bon à savoir"));
    EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("remarqueAide"))->text(), QStringLiteral("Fermeture à minuit."));
    // At most 680 wide and 90 % of the window's height.
    EXPECT_LE(d->width(), 680);
    EXPECT_LE(d->height(), 450);
    EXPECT_TRUE(d->findChild<QLabel *>(QStringLiteral("introductionAide"))->textInteractionFlags() &
                Qt::TextSelectableByMouse);
    d->findChild<QPushButton *>(QStringLiteral("boutonFermerAide"))->click();
    EXPECT_FALSE(d->isVisible());
}

TEST_F(AideEcranTest, NoStepsStillShowsTheHeadingAndNoRemarksNoSection)
{
    QDialog *d = ouvrirDialogueAide(&fenetre_, aide({}, {}));
    EXPECT_NE(d->findChild<QLabel *>(QStringLiteral("titreEtapes")), nullptr);
    EXPECT_TRUE(d->findChildren<QWidget *>(QStringLiteral("numeroEtape")).isEmpty());
    EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("titreBonASavoir")), nullptr);
    d->findChild<QToolButton *>(QStringLiteral("fermerAide"))->click();
    EXPECT_FALSE(d->isVisible());
}

TEST_F(AideEcranTest, AVeryLongHelpScrollsInsideADialogOfBoundedHeight)
{
    QStringList cas;
    for (int i = 0; i < 200; ++i)
        cas << QStringLiteral("Cas numéro %1 avec une explication assez longue pour occuper la ligne.").arg(i);
    AideEcran a = aide({}, {});
    a.cas = cas;
    QDialog *d = ouvrirDialogueAide(&fenetre_, a);
    EXPECT_LE(d->height(), int(500 * 0.9));
    d->reject();
}

TEST_F(AideEcranTest, TheMenuEntryAndTheMenuButtonIconInAndOutOfTheBar)
{
    QMenu menu;
    QAction *entree = entreeAide(&menu);
    EXPECT_EQ(entree->text(), QStringLiteral("Comment ça marche"));
    EXPECT_EQ(entree->data().toString(), QStringLiteral("aide"));

    auto *ecranPousse = new QWidget(&fenetre_);
    QToolButton *pousse = menuAide(aide({}, {}), ecranPousse);
    auto *ecranTab = new QWidget;
    auto *marqueur = new EcranDeBarre(ecranTab, &fenetre_);
    QToolButton *tab = menuAide(aide({}, {}), ecranTab);
    marqueur->show();
    ecranPousse->show();
    QApplication::processEvents();
    EXPECT_EQ(pousse->toolTip(), QStringLiteral("Plus"));
    EXPECT_FALSE(pousse->property("dansLaBarre").toBool());
    EXPECT_TRUE(tab->property("dansLaBarre").toBool());
    ASSERT_NE(tab->menu(), nullptr);
    ASSERT_EQ(tab->menu()->actions().size(), 1);
    EXPECT_EQ(tab->menu()->actions().first()->data().toString(), QStringLiteral("aide"));
    tab->menu()->actions().first()->trigger();
    QDialog *d = fenetre_.findChild<QDialog *>(QStringLiteral("dialogueAide"));
    ASSERT_NE(d, nullptr);
    d->reject();
}

TEST(EncartAide, WithAndWithoutTitle)
{
    EncartAide avec(QStringLiteral("Le numéro sert aux relances."), QStringLiteral("Avant de commencer"));
    ASSERT_NE(avec.titre(), nullptr);
    EXPECT_EQ(static_cast<QLabel *>(avec.titre())->text(), QStringLiteral("Avant de commencer"));
    EncartAide sans(QStringLiteral("Le numéro sert aux relances."));
    EXPECT_EQ(sans.titre(), nullptr);
    EXPECT_NE(sans.findChild<QLabel *>(QStringLiteral("iconeEncart")), nullptr);
    EXPECT_NE(sans.findChild<QLabel *>(QStringLiteral("texteEncart")), nullptr);
}

} // namespace
} // namespace kovra
