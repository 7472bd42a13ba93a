// The AI drafting panel and button, with a request of the test's own.
#include "services/network_service.h"
#include "ui/ai/bouton_ia.h"
#include "ui/ai/redaction_ia.h"
#include "ui/common/champ_texte_long.h"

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

struct FauxServeur
{
    QList<QVariantMap> demandes;
    QList<PropositionIA> reponses;
    bool libere = true;
    std::optional<QString> echec;
};

QCoro::Task<PropositionIA> repondre(std::shared_ptr<FauxServeur> s, QVariantMap data)
{
    s->demandes.append(data);
    while (!s->libere)
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    if (s->echec)
        throw RedactionIAException(*s->echec);
    co_return s->reponses.isEmpty() ? PropositionIA{0, QStringLiteral("Proposition")} : s->reponses.takeFirst();
}

class RedactionIATest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NetworkService::instance().setEnLigne(true);
        fenetre_ = std::make_unique<QWidget>();
        champ_ = new QPlainTextEdit(fenetre_.get());
        OptionsRedactionIA options;
        options.champ = QStringLiteral("resolution");
        options.source = SourceRedaction::ticket(QStringLiteral("T1"));
        options.exemple = QStringLiteral("client rappelé");
        auto s = serveur_;
        options.rediger = [s](QVariantMap data) { return repondre(s, std::move(data)); };
        panneau_ = new RedactionIA(champ_, options, fenetre_.get());
        fenetre_->resize(700, 500);
        fenetre_->show();
    }
    void TearDown() override
    {
        fenetre_.reset();
        NetworkService::instance().setEnLigne(true);
    }

    template <typename T>
    T *enfant(const char *nom)
    {
        return panneau_->findChild<T *>(QLatin1String(nom));
    }
    BoutonIA *rediger() { return enfant<BoutonIA>("redactionIaRediger"); }

    void obtenir(const PropositionIA &p)
    {
        serveur_->reponses = {p};
        rediger()->click();
        ASSERT_TRUE(waitUntil([&] { return panneau_->proposition().has_value() && !panneau_->enCours(); }));
    }

    std::shared_ptr<FauxServeur> serveur_ = std::make_shared<FauxServeur>();
    std::unique_ptr<QWidget> fenetre_;
    QPlainTextEdit *champ_ = nullptr;
    QPointer<RedactionIA> panneau_;
};

TEST_F(RedactionIATest, OfflineTheButtonsAreOffWithTheirHints)
{
    NetworkService::instance().setEnLigne(false);
    EXPECT_FALSE(enfant<QPushButton>("redaction-ia-ouvrir")->isEnabled());
    EXPECT_TRUE(enfant<QLabel>("redactionIaHorsLigne")->isVisible());
    EXPECT_EQ(enfant<QLabel>("redactionIaHorsLigne")->text(), RedactionIA::kHorsLigneLong);
    panneau_->ouvrir();
    EXPECT_TRUE(enfant<QLabel>("redactionIaHorsLigneCourt")->isVisible());
    EXPECT_FALSE(rediger()->isEnabled());
    NetworkService::instance().setEnLigne(true);
    EXPECT_TRUE(rediger()->isEnabled());
    EXPECT_FALSE(enfant<QLabel>("redactionIaHorsLigneCourt")->isVisible());
}

TEST_F(RedactionIATest, ARequestSendsTheDraftAndInstructionAndLocksItsButtons)
{
    champ_->setPlainText(QStringLiteral("  Client rappelé  "));
    panneau_->ouvrir();
    enfant<ChampTexteLong>("redactionIaConsigne")->setTexte(QStringLiteral(" poli "));
    serveur_->libere = false;
    rediger()->click();
    EXPECT_TRUE(panneau_->enCours());
    EXPECT_EQ(rediger()->libelleAffiche(), QStringLiteral("Rédaction…"));
    EXPECT_TRUE(rediger()->spinnerVisible());
    EXPECT_FALSE(rediger()->isEnabled());
    EXPECT_FALSE(enfant<QToolButton>("redactionIaFermer")->isEnabled());
    panneau_->rediger();
    serveur_->libere = true;
    ASSERT_TRUE(waitUntil([&] { return !panneau_->enCours(); }));
    ASSERT_EQ(serveur_->demandes.size(), 1);
    EXPECT_EQ(serveur_->demandes[0], (QVariantMap{{"contexte", "ticket"},
                                                  {"ticketId", "T1"},
                                                  {"champ", "resolution"},
                                                  {"consigne", "poli"},
                                                  {"brouillon", "Client rappelé"}}));
    EXPECT_EQ(enfant<QLabel>("redaction-ia-proposition")->text(), QStringLiteral("Proposition"));
    // The instruction stays for the next request.
    EXPECT_EQ(enfant<ChampTexteLong>("redactionIaConsigne")->texte(), QStringLiteral(" poli "));
}

TEST_F(RedactionIATest, UsingReplacesOrAppendsAndFoldsThePanel)
{
    champ_->setPlainText(QStringLiteral("Mot   "));
    panneau_->ouvrir();
    obtenir({0, QStringLiteral("Suite proposée")});
    EXPECT_TRUE(enfant<QPushButton>("redactionIaAjouter")->isVisible());
    enfant<QPushButton>("redactionIaAjouter")->click();
    EXPECT_EQ(champ_->toPlainText(), QStringLiteral("Mot\n\nSuite proposée"));
    EXPECT_EQ(champ_->textCursor().position(), champ_->toPlainText().size());
    EXPECT_FALSE(panneau_->ouvert());
    EXPECT_FALSE(panneau_->proposition().has_value());

    champ_->setPlainText(QStringLiteral("   "));
    panneau_->ouvrir();
    obtenir({0, QStringLiteral("Tout neuf")});
    EXPECT_FALSE(enfant<QPushButton>("redactionIaAjouter")->isVisible()) << "only spaces in the field";
    enfant<QPushButton>("redaction-ia-utiliser")->click();
    EXPECT_EQ(champ_->toPlainText(), QStringLiteral("Tout neuf"));
}

TEST_F(RedactionIATest, TooLongIsWarnedButUsedWholeAndClosingKeepsTheProposal)
{
    panneau_->ouvrir();
    const QString long2010(2010, QLatin1Char('a'));
    obtenir({2000, long2010});
    auto *alerte = enfant<QLabel>("redactionIaTropLong");
    EXPECT_TRUE(alerte->isVisible());
    EXPECT_EQ(alerte->text(), QStringLiteral("Trop long pour ce champ (2010/2000 caractères) : raccourcissez-le, sinon la "
                                             "fin sera coupée à l'enregistrement."));
    enfant<QToolButton>("redactionIaFermer")->click();
    EXPECT_FALSE(panneau_->ouvert());
    panneau_->ouvrir();
    ASSERT_TRUE(panneau_->proposition().has_value());
    enfant<QPushButton>("redactionIaEcarter")->click();
    EXPECT_FALSE(panneau_->proposition().has_value());
    EXPECT_TRUE(panneau_->ouvert());
    EXPECT_TRUE(rediger()->isVisible());
    obtenir({2000, long2010});
    enfant<QPushButton>("redaction-ia-utiliser")->click();
    EXPECT_EQ(champ_->toPlainText(), long2010);
}

TEST_F(RedactionIATest, AFailureOpensRedactionImpossibleAndALateOneIsDropped)
{
    panneau_->ouvrir();
    serveur_->echec = QStringLiteral("L'IA n'a rien proposé (quota). Précisez la consigne, ou saisissez à la main.");
    rediger()->click();
    QDialog *d = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (d = fenetre_->findChild<QDialog *>(QStringLiteral("dialogueErreur"))); }));
    EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("titreErreur"))->text(), QStringLiteral("Rédaction impossible"));
    EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("texteErreur"))->text(), *serveur_->echec);
    d->reject();
    EXPECT_FALSE(panneau_->enCours());
    pumpEvents(20);
    const auto ouverts = [&] { return fenetre_->findChildren<QDialog *>(QStringLiteral("dialogueErreur")).size(); };
    const auto avant = ouverts();

    // The panel goes while its request runs: nothing is shown afterwards.
    serveur_->libere = false;
    rediger()->click();
    delete panneau_.data();
    serveur_->libere = true;
    pumpEvents(50);
    EXPECT_EQ(ouverts(), avant);
}

TEST(RedactionIATextes, LengthIsCountedInUserPerceivedCharacters)
{
    // "é" written as e + combining accent counts once.
    const QString decompose = QStringLiteral("e\u0301").repeated(5);
    EXPECT_EQ(RedactionIA::avertissementLongueur(decompose, 5), QString());
    EXPECT_FALSE(RedactionIA::avertissementLongueur(decompose, 4).isEmpty());
    EXPECT_EQ(RedactionIA::avertissementLongueur(QStringLiteral("abc"), 0), QString());
    EXPECT_EQ(RedactionIA::texteApresUsage(QStringLiteral("a \n"), QStringLiteral("b"), false), QStringLiteral("a\n\nb"));
    EXPECT_EQ(RedactionIA::texteApresUsage(QStringLiteral("a"), QStringLiteral("b"), true), QStringLiteral("b"));
}

TEST(BoutonIA, ActionRunningStateAndLabels)
{
    BoutonIA b({.libelle = QStringLiteral("Analyser"), .libelleEnCours = QString(), .plein = true});
    EXPECT_FALSE(b.isEnabled()) << "no action";
    int appuis = 0;
    b.setAction([&] { ++appuis; });
    EXPECT_TRUE(b.isEnabled());
    b.click();
    b.setEnCours(true);
    EXPECT_FALSE(b.isEnabled());
    EXPECT_EQ(b.libelleAffiche(), QStringLiteral("Analyser")) << "no running label: the label stays";
    EXPECT_TRUE(b.spinnerVisible());
    b.click();
    EXPECT_EQ(appuis, 1);
}

} // namespace
