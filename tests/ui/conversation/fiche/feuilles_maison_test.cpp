// The house workspace's consent and app-version dialogs: what each call
// carries, nothing sent on cancel, and a refused call told as "Non
// enregistré".
#include "ui/conversation/fiche/feuilles_maison.h"
#include "ui/conversation/fiche/fiche_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace kovra::test {
namespace {

class FeuillesMaisonTest : public FicheFixture
{
protected:
    AppelServeur appeler()
    {
        return [this](QString nom, QVariantMap donnees) -> QCoro::Task<QVariantMap> {
            appels.append({nom, donnees});
            if (echecServeur)
                throw CallableException(*echecServeur, QStringLiteral("permission-denied"));
            co_return QVariantMap{};
        };
    }
    template <typename D>
    D *ouvert()
    {
        D *d = nullptr;
        waitUntil([&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *x = qobject_cast<D *>(w); x && x->isVisible())
                    d = x;
            return d != nullptr;
        });
        return d;
    }
    void lancerProspection(const QString &nom)
    {
        fini = false;
        async::fireAndForget(
            [](FeuillesMaisonTest *t, QString nom) -> QCoro::Task<void> {
                co_await prospectionConsentement(t->ecran_, kId, nom, t->appeler());
                t->fini = true;
            }(this, nom),
            QStringLiteral("TEST"));
    }
    void lancerVersion()
    {
        fini = false;
        async::fireAndForget(
            [](FeuillesMaisonTest *t) -> QCoro::Task<void> {
                co_await versionAppConstatee(t->ecran_, kId, t->appeler());
                t->fini = true;
            }(this),
            QStringLiteral("TEST"));
    }
    bool fini = false;
};

TEST_F(FeuillesMaisonTest, ConsentDataByChoice)
{
    EXPECT_EQ(donneesProspection(kId, "opposition", "sms", "  non merci "),
              (QVariantMap{{"conversationId", kId}, {"action", "opposition"}}));
    EXPECT_EQ(donneesProspection(kId, "consentement", "whatsapp", "  "),
              (QVariantMap{{"conversationId", kId}, {"action", "consentement"}, {"canal", "whatsapp"}, {"termes", ""}}));
}

TEST_F(FeuillesMaisonTest, ObjectionSendsOnlyTheActionAndChannelAndTermsSurviveASwitch)
{
    lancerProspection(QStringLiteral("Pharmacie Rose"));
    auto *d = ouvert<DialogueProspection>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Prospection : Pharmacie Rose");
    EXPECT_EQ(d->canal(), "whatsapp");
    d->champCanal()->setCurrentIndex(3);
    d->choisirCanal(3);
    d->champTermes()->setPlainText(QStringLiteral("D'accord pour les offres"));
    d->boutonOppose()->click();
    EXPECT_FALSE(d->champCanal()->isVisible());
    EXPECT_TRUE(d->texteOpposition()->isVisible());
    EXPECT_EQ(d->texteOpposition()->text(), "Plus aucune campagne ne lui sera envoyée, dès maintenant.");
    d->boutonAccepte()->click();
    EXPECT_EQ(d->canal(), "formulaire");
    EXPECT_EQ(d->termes(), "D'accord pour les offres");
    d->boutonOppose()->click();
    d->boutonEnregistrer()->click();
    ASSERT_TRUE(waitUntil([&] { return fini; }));
    ASSERT_EQ(appels.size(), 1);
    EXPECT_EQ(appels[0].nom, "prospectionConsentement");
    EXPECT_EQ(appels[0].donnees, (QVariantMap{{"conversationId", kId}, {"action", "opposition"}}));
}

TEST_F(FeuillesMaisonTest, CancelSendsNothingAndARefusalIsTold)
{
    lancerProspection(QStringLiteral("Rose"));
    ouvert<DialogueProspection>()->reject();
    ASSERT_TRUE(waitUntil([&] { return fini; }));
    EXPECT_TRUE(appels.isEmpty());

    echecServeur = QStringLiteral("Réservé à l'espace de l'éditeur.");
    lancerVersion();
    ouvert<DialogueVersionApp>()->boutonEnregistrer()->click();
    QString titre;
    ASSERT_TRUE(waitUntil([&] { return !erreurOuverte(&titre).isEmpty(); }));
    EXPECT_EQ(titre, "Non enregistré");
    EXPECT_EQ(erreurOuverte(), *echecServeur);
    fermerErreur();
    ASSERT_TRUE(waitUntil([&] { return fini; }));
    ASSERT_EQ(appels.size(), 1);
    EXPECT_EQ(appels[0].donnees,
              (QVariantMap{{"conversationId", kId}, {"version", ""}, {"nouvelleVersion", ""}, {"appareil", ""},
                           {"miseAJour", false}, {"exportFait", false}, {"correctionHeure", false}}));
}

TEST_F(FeuillesMaisonTest, AppVersionKeepsTheNewVersionTypedBeforeUnticking)
{
    DialogueVersionApp d(ecran_);
    d.show();
    EXPECT_TRUE(d.blocNouvelleVersion()->isHidden());
    d.miseAJour()->setChecked(true);
    EXPECT_FALSE(d.blocNouvelleVersion()->isHidden());
    d.nouvelleVersion()->setText(QStringLiteral(" 4.2.1 "));
    d.version()->setText(QStringLiteral("3.9"));
    d.appareil()->setText(QStringLiteral(" Tablette caisse "));
    d.correctionHeure()->setChecked(true);
    d.miseAJour()->setChecked(false);
    EXPECT_TRUE(d.blocNouvelleVersion()->isHidden());
    EXPECT_EQ(d.donnees(kId),
              (QVariantMap{{"conversationId", kId}, {"version", "3.9"}, {"nouvelleVersion", "4.2.1"},
                           {"appareil", "Tablette caisse"}, {"miseAJour", false}, {"exportFait", false},
                           {"correctionHeure", true}}));
}

} // namespace
} // namespace kovra::test
