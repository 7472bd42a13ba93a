// The assistance request page over a server function of the test's own.
#include "data/callable_client.h"
#include "models/house_workspace.h"
#include "ui/assistance/demande_assistance_screen.h"
#include "ui/common/champ_texte_long.h"
#include "ui/common/navigateur.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

using namespace kovra;
using namespace kovra::test;

namespace {

struct Serveur
{
    QList<QVariantMap> appels;
    QVariantMap reponse{{QStringLiteral("numero"), QStringLiteral("TK-2026-01520")}};
    bool echoue = false;
    bool libere = true;
};

QCoro::Task<QVariantMap> repondre(std::shared_ptr<Serveur> s, QVariantMap data)
{
    s->appels.append(data);
    while (!s->libere)
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    if (s->echoue)
        throw CallableException(QStringLiteral("Réseau indisponible."), QStringLiteral("unavailable"));
    co_return s->reponse;
}

class DemandeAssistanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        navigateur_ = std::make_unique<Navigateur>(new QWidget);
        Navigateur::setRacine(navigateur_.get());
        navigateur_->resize(900, 700);
        navigateur_->show();
    }
    void TearDown() override
    {
        Navigateur::setRacine(nullptr);
        navigateur_.reset();
    }

    DemandeAssistanceScreen *ouvrir(QString espaceAppels = {})
    {
        ServicesAssistance services;
        auto s = serveur_;
        services.appeler = [s](const QString &, const QVariantMap &data) { return repondre(s, data); };
        services.espaceDesAppels = [espaceAppels] { return espaceAppels; };
        services.appelerLeSupport = [this](bool video) { appelsSupport_.append(video); };
        ecran_ = new DemandeAssistanceScreen(services);
        navigateur_->pousser(ecran_);
        return ecran_;
    }

    void taper(const QString &texte) { ecran_->findChild<ChampTexteLong *>()->setTexte(texte); }
    QPushButton *bouton(const char *nom) { return ecran_->findChild<QPushButton *>(QLatin1String(nom)); }

    QString erreurAffichee()
    {
        QDialog *d = nullptr;
        if (!waitUntil([&] { return (d = navigateur_->findChild<QDialog *>(QStringLiteral("dialogueErreur"))); }))
            return {};
        const QString t = d->findChild<QLabel *>(QStringLiteral("texteErreur"))->text();
        d->reject();
        delete d;
        return t;
    }

    std::shared_ptr<Serveur> serveur_ = std::make_shared<Serveur>();
    std::unique_ptr<Navigateur> navigateur_;
    QPointer<DemandeAssistanceScreen> ecran_;
    QList<bool> appelsSupport_;
};

TEST_F(DemandeAssistanceTest, AShortRequestIsRefusedBeforeAnyCallAndFiveCharactersAreSent)
{
    ouvrir();
    taper(QStringLiteral("  abcd  "));
    bouton("envoyerDemande")->click();
    EXPECT_EQ(erreurAffichee(), DemandeAssistanceScreen::kTropCourt);
    EXPECT_TRUE(serveur_->appels.isEmpty());

    // Switching the nature changes the hint and what is sent, never the text.
    ecran_->findChild<QToolButton *>(QStringLiteral("nature_suggestion"))->click();
    EXPECT_EQ(ecran_->findChild<QLabel *>(QStringLiteral("indicationNature"))->text(),
              QStringLiteral("Une fonctionnalité à ajouter ou à améliorer."));
    EXPECT_EQ(ecran_->findChild<ChampTexteLong *>()->texte(), QStringLiteral("  abcd  "));

    taper(QStringLiteral(" abcde "));
    bouton("envoyerDemande")->click();
    ASSERT_TRUE(waitUntil([&] { return ecran_->confirmationAffichee(); }));
    ASSERT_EQ(serveur_->appels.size(), 1);
    EXPECT_EQ(serveur_->appels[0], (QVariantMap{{QStringLiteral("nature"), QStringLiteral("suggestion")},
                                                {QStringLiteral("message"), QStringLiteral("abcde")},
                                                {QStringLiteral("tu"), ecran_->jeton()}}));
    EXPECT_EQ(ecran_->findChild<QLabel *>(QStringLiteral("texteConfirmation"))->text(),
              QStringLiteral("Votre ticket TK-2026-01520 est ouvert. Notre équipe vous recontacte au plus vite."));
    bouton("fermerDemande")->click();
    EXPECT_EQ(navigateur_->profondeur(), 1);
}

TEST_F(DemandeAssistanceTest, OneTokenPerOpeningAcrossDoublePressesAndFailures)
{
    ouvrir();
    taper(QStringLiteral("Mon stock affiche 0."));
    serveur_->libere = false;
    bouton("envoyerDemande")->click();
    EXPECT_FALSE(bouton("envoyerDemande")->isEnabled());
    ecran_->envoyer();
    serveur_->echoue = true;
    serveur_->libere = true;
    EXPECT_EQ(erreurAffichee(), QStringLiteral("Réseau indisponible."));
    EXPECT_EQ(serveur_->appels.size(), 1);
    EXPECT_FALSE(ecran_->confirmationAffichee());
    EXPECT_EQ(ecran_->findChild<ChampTexteLong *>()->texte(), QStringLiteral("Mon stock affiche 0."));

    // An answer without a number leaves the form.
    serveur_->echoue = false;
    serveur_->reponse = {};
    ASSERT_TRUE(waitUntil([&] { return bouton("envoyerDemande")->isEnabled(); }));
    bouton("envoyerDemande")->click();
    ASSERT_TRUE(waitUntil([&] { return serveur_->appels.size() == 2 && !ecran_->occupe(); }));
    EXPECT_FALSE(ecran_->confirmationAffichee());
    EXPECT_EQ(serveur_->appels[1].value(QStringLiteral("tu")), serveur_->appels[0].value(QStringLiteral("tu")));

    // A new opening is a new request.
    const QString premier = ecran_->jeton();
    auto *autre = ouvrir();
    EXPECT_NE(autre->jeton(), premier);
}

TEST_F(DemandeAssistanceTest, CallsAreOfferedOnlyWhenTheCallServiceRunsOutsideTheHouseWorkspace)
{
    ouvrir();
    EXPECT_EQ(bouton("appelSupport"), nullptr);
    ouvrir(house::id());
    EXPECT_EQ(bouton("appelSupport"), nullptr) << "the house workspace";
    ouvrir(QStringLiteral("kivu-services-ab12cd"));
    ASSERT_NE(bouton("appelSupport"), nullptr);
    bouton("appelSupport")->click();
    bouton("appelVideoSupport")->click();
    EXPECT_EQ(appelsSupport_, (QList<bool>{false, true}));
}

TEST(DemandeAssistanceJeton, MillisecondsThenARandomNumberBelowTwoToThe30th)
{
    const qint64 avant = QDateTime::currentMSecsSinceEpoch();
    const QString jeton = DemandeAssistanceScreen::nouveauJeton();
    const QString ms = QString::number(avant);
    // Same number of digits for the time until 2286.
    ASSERT_GE(jeton.size(), ms.size() + 1);
    EXPECT_GE(jeton.left(ms.size()).toLongLong(), avant);
    bool ok = false;
    const qint64 hasard = jeton.mid(ms.size()).toLongLong(&ok);
    EXPECT_TRUE(ok);
    EXPECT_LT(hasard, qint64(1) << 30);
}

} // namespace
