#include "support/test_support.h"
#include "ui/common/navigateur.h"
#include "theme/kovra_theme.h"
#include "ui/common/messager_au_premier_plan.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace kovra {
namespace {

using test::waitUntil;

// A shown root window holding the messenger, registered as the application's.
class MessagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        racine_ = std::make_unique<QWidget>();
        racine_->resize(800, 600);
        ecran_ = new QWidget;
        auto *navigateur = new Navigateur(ecran_);
        messager_ = new MessagerAuPremierPlan(navigateur, racine_.get());
        racine_->show();
        Navigateur::setRacine(navigateur);
        QObject::connect(messager_, &MessagerAuPremierPlan::fenetreOuverteChanged, messager_,
                         [this](QDialog *f) {
                             if (f)
                                 ouvertes_.append(f->findChild<QLabel *>(QStringLiteral("texteMessage"))->text());
                         });
    }

    void TearDown() override
    {
        Navigateur::setRacine(nullptr);
        racine_.reset();
        QApplication::processEvents();
    }

    QString texteOuvert() const
    {
        QDialog *f = messager_->fenetreOuverte();
        if (!f)
            return {};
        return f->findChild<QLabel *>(QStringLiteral("texteMessage"))->text();
    }

    std::unique_ptr<QWidget> racine_;
    QWidget *ecran_ = nullptr;
    MessagerAuPremierPlan *messager_ = nullptr;
    QStringList ouvertes_;
};

TEST(MessageNature, ReadFromTheBackgroundColour)
{
    struct Cas
    {
        const char *nom;
        QColor fond;
        NatureMessage nature;
    };
    const Cas cas[] = {
        {"none", QColor(), NatureMessage::Information},
        {"red of the error messages", QColor(0xE4, 0x32, 0x2B), NatureMessage::Erreur},
        {"material red", QColor(0xD3, 0x2F, 0x2F), NatureMessage::Erreur},
        {"green of the confirmations", QColor(0x38, 0x8E, 0x3C), NatureMessage::Succes},
        {"strong red but nearly transparent", QColor(255, 0, 0, 25), NatureMessage::Information},
        {"strong green just above the alpha floor", QColor(0, 200, 0, 30), NatureMessage::Succes},
        {"blue", QColor(0x19, 0x76, 0xD2), NatureMessage::Information},
        {"orange: red not far enough above green", QColor(0xFF, 0xF0, 0x00), NatureMessage::Information},
        {"teal: green not above blue", QColor(0x00, 0x96, 0x96), NatureMessage::Information},
        {"grey", QColor(0x80, 0x80, 0x80), NatureMessage::Information},
    };
    for (const Cas &c : cas)
        EXPECT_EQ(MessagerAuPremierPlan::nature(c.fond), c.nature) << c.nom;
}

TEST_F(MessagerTest, TheContextFindsTheMessengerAroundIt)
{
    auto *bouton = new QPushButton(ecran_);
    EXPECT_EQ(MessagerAuPremierPlan::de(bouton), messager_);
    // A window of its own (a dialog) reaches the application's messenger.
    QDialog dialogue;
    EXPECT_EQ(MessagerAuPremierPlan::de(&dialogue), messager_);
}

TEST_F(MessagerTest, AMessageOpensAWindowOnTheNextTurnAndTheCallerResumesAtOnce)
{
    ControleurMessage c = MessagerAuPremierPlan::afficher(ecran_, BarreMessage::succes(QStringLiteral("Vente enregistrée")));
    EXPECT_TRUE(c.ferme());
    EXPECT_TRUE(messager_->enAttente());
    EXPECT_EQ(messager_->fenetreOuverte(), nullptr);
    test::await(c.fermeture());
    ASSERT_TRUE(waitUntil([&] { return messager_->fenetreOuverte() != nullptr; }));
    QDialog *f = messager_->fenetreOuverte();
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(texteOuvert(), QStringLiteral("Vente enregistrée"));
    EXPECT_EQ(f->windowModality(), Qt::ApplicationModal);
    auto *fermer = f->findChild<QPushButton *>(QStringLiteral("boutonFermer"));
    ASSERT_NE(fermer, nullptr);
    EXPECT_EQ(fermer->text(), QStringLiteral("Fermer"));
    EXPECT_EQ(f->findChild<QPushButton *>(QStringLiteral("boutonAction")), nullptr);
    // The duration is not used: the window stays until it is closed.
    test::pumpEvents(80);
    EXPECT_EQ(messager_->fenetreOuverte(), f);
    fermer->click();
    EXPECT_TRUE(waitUntil([&] { return messager_->fenetreOuverte() == nullptr; }));
}

TEST_F(MessagerTest, TwoMessagesInTheSameTurnOpenOnlyTheSecond)
{
    MessagerAuPremierPlan::afficher(ecran_, BarreMessage::info(QStringLiteral("premier")));
    MessagerAuPremierPlan::afficher(ecran_, BarreMessage::info(QStringLiteral("second")));
    ASSERT_TRUE(waitUntil([&] { return messager_->fenetreOuverte() != nullptr; }));
    test::pumpEvents(30);
    EXPECT_EQ(ouvertes_, QStringList{QStringLiteral("second")});
}

TEST_F(MessagerTest, AMessageWhileAWindowIsOpenRemovesItAtOnceAndOpensAfterTheNextTurn)
{
    MessagerAuPremierPlan::afficher(ecran_, BarreMessage::info(QStringLiteral("premier")));
    ASSERT_TRUE(waitUntil([&] { return messager_->fenetreOuverte() != nullptr; }));
    QPointer<QDialog> premiere = messager_->fenetreOuverte();
    MessagerAuPremierPlan::afficher(ecran_, BarreMessage::erreur(QStringLiteral("second")));
    EXPECT_TRUE(premiere.isNull() || !premiere->isVisible());
    EXPECT_EQ(messager_->fenetreOuverte(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return messager_->fenetreOuverte() != nullptr; }));
    EXPECT_EQ(texteOuvert(), QStringLiteral("second"));
    EXPECT_EQ(ouvertes_, (QStringList{QStringLiteral("premier"), QStringLiteral("second")}));
}

TEST_F(MessagerTest, TheWindowShowsTheIconOfItsNature)
{
    struct Cas
    {
        BarreMessage barre;
        NatureMessage nature;
        QColor couleur;
    };
    BarreMessage transparent = BarreMessage::info(QStringLiteral("presque transparent"));
    transparent.fond = QColor(255, 0, 0, 20);
    const Cas cas[] = {
        {BarreMessage::erreur(QStringLiteral("refus")), NatureMessage::Erreur, QColor(0xE4, 0x32, 0x2B)},
        {BarreMessage::succes(QStringLiteral("fait")), NatureMessage::Succes, QColor(0x38, 0x8E, 0x3C)},
        {BarreMessage::info(QStringLiteral("info")), NatureMessage::Information, KovraTheme::current().primary},
        {transparent, NatureMessage::Information, KovraTheme::current().primary},
    };
    for (const Cas &c : cas) {
        MessagerAuPremierPlan::afficher(ecran_, c.barre);
        ASSERT_TRUE(waitUntil([&] { return messager_->fenetreOuverte() != nullptr; }));
        auto *icone = messager_->fenetreOuverte()->findChild<QLabel *>(QStringLiteral("iconeMessage"));
        ASSERT_NE(icone, nullptr);
        EXPECT_EQ(icone->property("nature").toInt(), int(c.nature)) << c.barre.texte.toStdString();
        EXPECT_EQ(icone->property("couleur").value<QColor>(), c.couleur) << c.barre.texte.toStdString();
        messager_->masquerActuel();
        EXPECT_EQ(messager_->fenetreOuverte(), nullptr);
    }
}

TEST_F(MessagerTest, TheActionButtonClosesTheWindowFirstThenRunsTheAction)
{
    bool fenetreEncoreLa = true;
    int appels = 0;
    BarreMessage barre = BarreMessage::info(QStringLiteral("Client archivé"));
    barre.action = BarreMessage::Action{QStringLiteral("Annuler"), [&] {
                                            ++appels;
                                            fenetreEncoreLa = messager_->fenetreOuverte() &&
                                                              messager_->fenetreOuverte()->isVisible();
                                        }};
    MessagerAuPremierPlan::afficher(ecran_, barre);
    ASSERT_TRUE(waitUntil([&] { return messager_->fenetreOuverte() != nullptr; }));
    auto *action = messager_->fenetreOuverte()->findChild<QPushButton *>(QStringLiteral("boutonAction"));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QStringLiteral("Annuler"));
    action->click();
    EXPECT_EQ(appels, 1);
    EXPECT_FALSE(fenetreEncoreLa);
    EXPECT_TRUE(waitUntil([&] { return messager_->fenetreOuverte() == nullptr; }));

    // "Fermer" only closes.
    MessagerAuPremierPlan::afficher(ecran_, barre);
    ASSERT_TRUE(waitUntil([&] { return messager_->fenetreOuverte() != nullptr; }));
    messager_->fenetreOuverte()->findChild<QPushButton *>(QStringLiteral("boutonFermer"))->click();
    EXPECT_TRUE(waitUntil([&] { return messager_->fenetreOuverte() == nullptr; }));
    EXPECT_EQ(appels, 1);
}

TEST_F(MessagerTest, HidingForgetsAPendingMessage)
{
    MessagerAuPremierPlan::afficher(ecran_, BarreMessage::info(QStringLiteral("jamais vu")));
    messager_->retirerActuel();
    test::pumpEvents(30);
    EXPECT_TRUE(ouvertes_.isEmpty());
    EXPECT_EQ(messager_->fenetreOuverte(), nullptr);
}

TEST_F(MessagerTest, WithoutAShownRootTheMessageIsABottomBarForItsDuration)
{
    Navigateur::setRacine(nullptr);
    ControleurMessage c = MessagerAuPremierPlan::afficher(ecran_, BarreMessage::erreur(QStringLiteral("hors ligne"), 40));
    EXPECT_FALSE(c.ferme());
    auto *barre = racine_->findChild<QFrame *>(QStringLiteral("barreMessage"));
    ASSERT_NE(barre, nullptr);
    EXPECT_TRUE(barre->isVisible());
    EXPECT_EQ(barre->findChild<QLabel *>(QStringLiteral("texteMessage"))->text(), QStringLiteral("hors ligne"));
    // At the bottom of the window.
    EXPECT_GT(barre->geometry().center().y(), racine_->height() / 2);
    test::await(c.fermeture());
    EXPECT_TRUE(c.ferme());
    EXPECT_TRUE(waitUntil([&] { return racine_->findChild<QFrame *>(QStringLiteral("barreMessage")) == nullptr; }));
    EXPECT_TRUE(ouvertes_.isEmpty());
}

TEST_F(MessagerTest, AHiddenRootCountsAsNotMounted)
{
    racine_->hide();
    ControleurMessage c = MessagerAuPremierPlan::afficher(ecran_, BarreMessage::info(QStringLiteral("caché"), 20));
    EXPECT_FALSE(c.ferme());
    test::await(c.fermeture());
    EXPECT_TRUE(ouvertes_.isEmpty());
}

} // namespace
} // namespace kovra
