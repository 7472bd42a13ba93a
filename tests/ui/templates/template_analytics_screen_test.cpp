// The template analytics screen over the embedded backend and a fake
// functions host answering "templateAnalytics" and "enableTemplateInsights"
// as Meta's statistics do: the period and its chips, the figures, rates and
// cost as written, the empty and error boxes, who is offered the switching
// on of the statistics, and what that switch does when it works and when it
// fails.
#include "ui/campaigns/campaign_format.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/templates/template_analytics_screen.h"
#include "ui/templates/templates_fixture.h"

#include <QJsonArray>
#include <QProgressBar>
#include <QPushButton>

using namespace kovra;
using namespace kovra::test;

namespace {

namespace am = analytique_modele;

TemplateAnalytics totaux(int envoyes, int delivres, int lus, int clics = 0)
{
    TemplateAnalytics a;
    a.sent = envoyes;
    a.delivered = delivres;
    a.read = lus;
    a.clicked = clics;
    return a;
}

TEST(AnalytiqueModele, RatesAreWrittenUnlimitedAndBarsStayWithinTheirTrack)
{
    const struct
    {
        const char *cas;
        TemplateAnalytics a;
        const char *distribution;
        const char *lecture;
        double barreLecture;
    } cas[] = {
        {"seven eighths delivered", totaux(8, 7, 7), "87.5 %", "100.0 %", 1.0},
        {"nothing sent: delivery 0 whatever delivered says", totaux(0, 5, 2), "0.0 %", "40.0 %", 0.4},
        {"nothing delivered: reading 0", totaux(10, 0, 3), "0.0 %", "0.0 %", 0.0},
        {"more read than delivered: above 100, the bar full", totaux(10, 4, 6), "40.0 %", "150.0 %", 1.0},
        {"a third", totaux(3, 3, 1), "100.0 %", "33.3 %", 1.0 / 3},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.cas);
        EXPECT_EQ(am::pourcent(am::tauxDistribution(c.a)), QString::fromUtf8(c.distribution));
        EXPECT_EQ(am::pourcent(am::tauxLecture(c.a)), QString::fromUtf8(c.lecture));
        EXPECT_DOUBLE_EQ(am::remplissage(am::tauxLecture(c.a)), c.barreLecture);
    }
    EXPECT_FALSE(am::aDesEnvois(totaux(0, 0, 0, 0)));
    EXPECT_TRUE(am::aDesEnvois(totaux(0, 0, 0, 1)));
}

TEST(AnalytiqueModele, AmountsCategoriesAndDisabledStatistics)
{
    EXPECT_EQ(am::montant(1234.5, 2, QString()), "1234,50");
    EXPECT_EQ(am::montant(1234.5, 2, QStringLiteral("USD")), "1234,50 USD");
    EXPECT_EQ(am::montant(0.0125, 4, QStringLiteral("EUR")), "0,0125 EUR");
    EXPECT_EQ(am::montant(1234567.891, 2, QString()), "1234567,89");
    EXPECT_EQ(am::libelleCategorie("MARKETING"), "marketing");
    EXPECT_EQ(am::libelleCategorie("UTILITY"), "utilitaire");
    EXPECT_EQ(am::libelleCategorie("AUTHENTICATION"), "authentification");
    EXPECT_EQ(am::libelleCategorie("SERVICE"), "service");
    EXPECT_EQ(am::jour(QDate(2026, 3, 5).startOfDay()), "5 mars 2026");

    const struct
    {
        const char *erreur;
        bool desactivees;
    } erreurs[] = {
        {"Template INSIGHTS are not available for this account", true},
        {"Les statistiques ne sont pas activées.", true},
        {"template analytics not enabled", true},
        {"Activez d'abord le compte", true},
        {"La fonction serveur « templateAnalytics » n'est pas disponible sur ce serveur.", false},
        {"Modèle introuvable.", false},
    };
    for (const auto &e : erreurs)
        EXPECT_EQ(am::looksLikeNotEnabled(QString::fromUtf8(e.erreur)), e.desactivees) << e.erreur;
}

const QDate kAujourdhui(2026, 3, 31);

QJsonObject reponse(int envoyes, int delivres, int lus, int clics)
{
    return QJsonObject{{"totals", QJsonObject{{"sent", envoyes}, {"delivered", delivres}, {"read", lus}, {"clicked", clics}}},
                       {"daily", QJsonArray{QJsonObject{{"start", QDate(2026, 3, 30).startOfDay().toSecsSinceEpoch()},
                                                        {"sent", envoyes}, {"delivered", delivres}, {"read", lus}}}}};
}

class TemplateAnalyticsScreenTest : public TemplatesFixture
{
protected:
    void SetUp() override
    {
        TemplatesFixture::SetUp();
        fonction(QStringLiteral("templateAnalytics"), [this](const QVariantMap &) { return analytique; });
        fonction(QStringLiteral("enableTemplateInsights"), [this](const QVariantMap &) { return activation; });
    }

    // The screen pushed on the application's pages, its first load done.
    TemplateAnalyticsScreen *ouvrir(const QString &role = QStringLiteral("tenant_admin"), backend::Map champs = {})
    {
        signerAvecLeRole(role);
        // A name of its own, so that the profile read (rights) is this one's.
        connecter(role, std::move(champs), QStringLiteral("Awa %1").arg(++connexions_));
        ServicesTemplateAnalytics s;
        s.aujourdhui = [] { return kAujourdhui; };
        s.choisirJour = [this](QWidget *, QDate premier, QDate dernier,
                               QDate initial) -> QCoro::Task<std::optional<QDate>> {
            bornes = {premier, dernier, initial};
            const std::optional<QDate> choix = jourChoisi;
            co_return choix;
        };
        auto *e = new TemplateAnalyticsScreen(QStringLiteral("MARKETING"), QStringLiteral("991"),
                                              QStringLiteral("promo_avril"), s);
        Navigateur::de(ecran())->pousser(e);
        EXPECT_TRUE(waitUntil([e] { return !e->loading(); }));
        return e;
    }

    // The session's role comes from the sign-in token: signed in again with it.
    void signerAvecLeRole(const QString &role)
    {
        QVariantMap claims = tenantClaims();
        claims.insert(QStringLiteral("role"), role);
        ASSERT_TRUE(backend_->authServer().setCustomClaims(uid_, claims).ok());
        await(backend_->auth().signInWithEmailAndPassword(QStringLiteral("agent@kovra.test"),
                                                          QStringLiteral("motdepasse1")));
    }

    int appels() const { return int(recus.value(QStringLiteral("templateAnalytics")).size()); }
    // Waits for one more load than `avant` to end.
    void attendreChargement(TemplateAnalyticsScreen *e, int avant)
    {
        ASSERT_TRUE(waitUntil([&] { return appels() > avant && !e->loading(); }));
    }
    static QString objet(const TemplateAnalyticsScreen *e) { return e->body()->objectName(); }
    static QPushButton *bouton(const TemplateAnalyticsScreen *e, const char *nom)
    {
        return e->findChild<QPushButton *>(QString::fromLatin1(nom));
    }
    static QString texteDe(const QWidget *w, const char *nom)
    {
        const auto *l = w->findChild<QLabel *>(QString::fromLatin1(nom));
        return l ? l->text() : QString();
    }

    QJsonObject analytique = reponse(12345, 11000, 8250, 120);
    QJsonObject activation{{"ok", true}};
    int connexions_ = 0;
    std::optional<QDate> jourChoisi;
    QList<QDate> bornes;
};

TEST_F(TemplateAnalyticsScreenTest, OpensOnTheLastThirtyDaysAndShowsTheFigures)
{
    TemplateAnalyticsScreen *e = ouvrir();
    EXPECT_EQ(e->appBar()->titre(), "promo_avril");
    EXPECT_EQ(e->end(), kAujourdhui.startOfDay());
    EXPECT_EQ(e->start(), QDate(2026, 3, 1).startOfDay());
    ASSERT_EQ(appels(), 1);
    const QVariantMap d = recus.value(QStringLiteral("templateAnalytics")).first();
    EXPECT_EQ(d.value("templateId"), "991");
    EXPECT_EQ(d.value("category"), "MARKETING");
    EXPECT_EQ(d.value("start").toLongLong(), QDate(2026, 3, 1).startOfDay().toSecsSinceEpoch());
    EXPECT_EQ(d.value("end").toLongLong(), QDateTime(kAujourdhui, QTime(23, 59)).toSecsSinceEpoch());
    EXPECT_TRUE(bouton(e, "puce30")->isChecked());
    EXPECT_FALSE(bouton(e, "puce7")->isChecked());
    EXPECT_FALSE(bouton(e, "puce90")->isChecked());
    EXPECT_EQ(texteDe(bouton(e, "boutonDu"), "dateChoisie"), "1 mars 2026");
    EXPECT_EQ(texteDe(bouton(e, "boutonAu"), "dateChoisie"), "31 mars 2026");

    ASSERT_EQ(objet(e), "contenuAnalytique");
    const QWidget *envoyes = e->body()->findChild<QWidget *>(QStringLiteral("carteEnvoyes"));
    ASSERT_TRUE(envoyes);
    EXPECT_EQ(texteDe(envoyes, "valeurChiffre"), campagne_format::entier(12345));
    EXPECT_EQ(texteDe(e->body()->findChild<QWidget *>(QStringLiteral("carteClics")), "valeurChiffre"), "120");
    EXPECT_EQ(texteDe(e->body()->findChild<QWidget *>(QStringLiteral("tauxDistribution")), "valeurTaux"), "89.1 %");
    EXPECT_EQ(texteDe(e->body()->findChild<QWidget *>(QStringLiteral("tauxLecture")), "valeurTaux"), "75.0 %");
    EXPECT_FALSE(e->body()->findChild<QWidget *>(QStringLiteral("carteCout"))) << "no cost in the answer";
    EXPECT_TRUE(e->body()->findChild<QWidget *>(QStringLiteral("graphiqueJournalier")));
}

TEST_F(TemplateAnalyticsScreenTest, ChipsAndPickersChangeThePeriodAndLoadIt)
{
    analytique = reponse(0, 0, 0, 0);
    TemplateAnalyticsScreen *e = ouvrir();
    ASSERT_EQ(objet(e), "boiteVide");
    EXPECT_TRUE(bouton(e, "voir90Jours"));

    int avant = appels();
    bouton(e, "puce7")->click();
    attendreChargement(e, avant);
    EXPECT_EQ(e->start(), QDate(2026, 3, 24).startOfDay());
    EXPECT_TRUE(bouton(e, "puce7")->isChecked());
    EXPECT_FALSE(bouton(e, "puce30")->isChecked());
    EXPECT_EQ(recus.value(QStringLiteral("templateAnalytics")).last().value("start").toLongLong(),
              QDate(2026, 3, 24).startOfDay().toSecsSinceEpoch());

    avant = appels();
    bouton(e, "voir90Jours")->click();
    attendreChargement(e, avant);
    EXPECT_TRUE(e->isLast(90));
    EXPECT_TRUE(bouton(e, "puce90")->isChecked());
    EXPECT_FALSE(bouton(e, "voir90Jours")) << "the period already is the last 90 days";

    // The end moved by hand: no chip, and the offer of the 90 days is back.
    jourChoisi = QDate(2026, 3, 20);
    avant = appels();
    await(e->pickEnd());
    attendreChargement(e, avant);
    EXPECT_EQ(bornes, (QList<QDate>{QDate(2025, 12, 31), kAujourdhui, kAujourdhui}));
    EXPECT_EQ(e->end(), QDate(2026, 3, 20).startOfDay());
    EXPECT_FALSE(e->isLast(90));
    for (const char *p : {"puce7", "puce30", "puce90"})
        EXPECT_FALSE(bouton(e, p)->isChecked()) << p;
    EXPECT_TRUE(bouton(e, "voir90Jours"));
    EXPECT_EQ(texteDe(e->body(), "texteVide"), "Aucun envoi de ce modèle entre le 31 déc. 2025 et le 20 mars 2026.");

    // The start picker runs from 400 days ago to the end; a cancel changes nothing.
    jourChoisi.reset();
    avant = appels();
    await(e->pickStart());
    EXPECT_EQ(bornes, (QList<QDate>{kAujourdhui.addDays(-400), QDate(2026, 3, 20), QDate(2025, 12, 31)}));
    pumpEvents(20);
    EXPECT_EQ(appels(), avant);
    EXPECT_EQ(e->start(), QDate(2025, 12, 31).startOfDay());

    // A period picked to match a chip's definition selects it.
    jourChoisi = kAujourdhui;
    await(e->pickEnd());
    jourChoisi = QDate(2026, 3, 1);
    await(e->pickStart());
    ASSERT_TRUE(waitUntil([e] { return !e->loading(); }));
    EXPECT_TRUE(bouton(e, "puce30")->isChecked());
}

TEST_F(TemplateAnalyticsScreenTest, ZeroTotalsShowTheEmptyBoxWithMetasDiagnosis)
{
    QJsonObject a = reponse(0, 0, 0, 0);
    a.insert("cost", QJsonObject{{"category", "MARKETING"}, {"currency", "USD"}, {"estimated", 0}});
    a.insert("debug", QJsonObject{{"series", 2}, {"points", 31}, {"notice", "Fenêtre de Meta : 90 jours."}});
    a.insert("activation", "Les statistiques ont été activées le 2 mars.");
    analytique = a;
    TemplateAnalyticsScreen *e = ouvrir();
    ASSERT_EQ(objet(e), "boiteVide") << "points and a cost do not make sends";
    EXPECT_EQ(texteDe(e->body(), "texteVide"), "Aucun envoi de ce modèle entre le 1 mars 2026 et le 31 mars 2026.");
    EXPECT_EQ(texteDe(e->body(), "diagnostic"), "Meta a renvoyé 2 série(s) et 31 point(s), tous à zéro sur la période.");
    EXPECT_EQ(texteDe(e->body(), "avisMeta"), "Fenêtre de Meta : 90 jours.");
    EXPECT_EQ(texteDe(e->body(), "texteActivation"), "Les statistiques ont été activées le 2 mars.");
    EXPECT_FALSE(bouton(e, "activerStatistiquesMeta")) << "Meta returned series: nothing to switch on";

    analytique = reponse(0, 0, 0, 0);
    const int avant = appels();
    e->load();
    attendreChargement(e, avant);
    EXPECT_EQ(texteDe(e->body(), "diagnostic"),
              "Meta n'a renvoyé aucune série pour ce modèle : les statistiques ne sont pas encore activées sur le "
              "compte, ou aucun envoi n'a eu lieu depuis leur activation.");
    EXPECT_TRUE(bouton(e, "activerStatistiquesMeta"));
}

TEST_F(TemplateAnalyticsScreenTest, TheCostCardWritesAmountsWithoutGrouping)
{
    QJsonObject a = reponse(400, 390, 200, 0);
    a.insert("cost", QJsonObject{{"category", "UTILITY"}, {"currency", ""}, {"unit", 0.0125}, {"estimated", 1234.5},
                                 {"categoryCost", 20456.789}, {"categoryConversations", 1500}});
    analytique = a;
    TemplateAnalyticsScreen *e = ouvrir();
    ASSERT_EQ(objet(e), "contenuAnalytique");
    const QWidget *cout = e->body()->findChild<QWidget *>(QStringLiteral("carteCout"));
    ASSERT_TRUE(cout);
    EXPECT_EQ(texteDe(cout, "coutEstime"), "1234,50");
    EXPECT_EQ(texteDe(cout, "etiquetteCategorie"), "utilitaire");
    QStringList lignes;
    for (const QWidget *l : cout->findChildren<QWidget *>(QStringLiteral("ligneCout")))
        lignes << texteDe(l, "libelleCout") + QStringLiteral(" = ") + texteDe(l, "valeurCout");
    EXPECT_EQ(lignes, (QStringList{"Coût moyen par message envoyé = 0,0125", "Messages envoyés = 400",
                                   "Facturé par Meta — catégorie utilitaire = 20456,79",
                                   "Unités facturées dans la catégorie = 1500"}));
}

TEST_F(TemplateAnalyticsScreenTest, AFunctionTheServerDoesNotServeShowsItsRefusalWithTheTip)
{
    // The embedded host does not serve the function: its own refusal, with the tip.
    backend_->functions().unregisterFunction(QStringLiteral("templateAnalytics"));
    TemplateAnalyticsScreen *e = ouvrir();
    ASSERT_EQ(objet(e), "boiteErreur");
    EXPECT_EQ(texteDe(e->body(), "texteErreur"),
              "La fonction serveur « templateAnalytics » n'est pas disponible sur ce serveur.");
    EXPECT_FALSE(texteDe(e->body(), "astuce").isEmpty());
    EXPECT_FALSE(bouton(e, "activerStatistiques"));
}

TEST_F(TemplateAnalyticsScreenTest, AnErrorSayingTheStatisticsAreOffOffersTheSwitchToManagersOnly)
{
    const struct
    {
        const char *cas;
        const char *role;
        backend::Map champs;
        bool offert;
    } cas[] = {
        {"administrator", "tenant_admin", {}, true},
        {"template manager", "agent", {{"canModelesWhatsapp", backend::Value(true)}}, true},
        {"agent", "agent", {}, false},
        {"agent whose right is off", "commercial", {{"canModelesWhatsapp", backend::Value(false)}}, false},
    };
    analytique = QJsonObject{{"_echec", "Template Insights are not enabled on this WABA."}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.cas);
        TemplateAnalyticsScreen *e = ouvrir(QString::fromLatin1(c.role), c.champs);
        ASSERT_EQ(objet(e), "boiteErreur");
        EXPECT_EQ(texteDe(e->body(), "texteErreur"), "Template Insights are not enabled on this WABA.");
        EXPECT_EQ(e->mayEnable(), c.offert);
        EXPECT_EQ(bouton(e, "activerStatistiques") != nullptr, c.offert);
        EXPECT_TRUE(texteDe(e->body(), "aideActivation").startsWith("Les statistiques de modèles doivent être activées"));
        EXPECT_TRUE(texteDe(e->body(), "astuce").isEmpty());
        const int avant = appels();
        bouton(e, "reessayer")->click();
        attendreChargement(e, avant);
        Navigateur::de(ecran())->demanderRetour();
        pumpEvents(10);
        auth_->dispose();
    }
}

TEST_F(TemplateAnalyticsScreenTest, AMalformedAnswerIsALoadFailureAndKeepsTheLastFigures)
{
    TemplateAnalyticsScreen *e = ouvrir();
    ASSERT_EQ(objet(e), "contenuAnalytique");
    analytique = QJsonObject{{"totals", "beaucoup"}};
    const int avant = appels();
    e->load();
    attendreChargement(e, avant);
    ASSERT_EQ(objet(e), "boiteErreur");
    EXPECT_EQ(*e->error(), "Chargement impossible.");
    EXPECT_FALSE(texteDe(e->body(), "astuce").isEmpty());
    ASSERT_TRUE(e->analytics());
    EXPECT_EQ(e->analytics()->sent, 12345);
}

TEST_F(TemplateAnalyticsScreenTest, SwitchingTheStatisticsOnAnnouncesItAndLoadsAgain)
{
    analytique = QJsonObject{{"_echec", "Statistiques non activées pour ce compte."}};
    TemplateAnalyticsScreen *e = ouvrir();
    ASSERT_TRUE(bouton(e, "activerStatistiques"));
    analytique = reponse(10, 9, 8, 0);
    const int avant = appels();
    bouton(e, "activerStatistiques")->click();
    ASSERT_TRUE(ditMessage(QStringLiteral("Statistiques activées ✅ Les données vont apparaître.")));
    attendreChargement(e, avant);
    ASSERT_TRUE(waitUntil([e] { return !e->enabling(); }));
    EXPECT_EQ(recus.value(QStringLiteral("enableTemplateInsights")), QList<QVariantMap>{QVariantMap{}});
    EXPECT_EQ(objet(e), "contenuAnalytique");
}

TEST_F(TemplateAnalyticsScreenTest, AFailedSwitchShowsTheErrorDialogAndOffersItAgain)
{
    analytique = reponse(0, 0, 0, 0);
    activation = QJsonObject{{"_echec", "Meta refuse : droits insuffisants sur le compte."}};
    TemplateAnalyticsScreen *e = ouvrir();
    ASSERT_TRUE(bouton(e, "activerStatistiquesMeta"));
    const int avant = appels();
    bouton(e, "activerStatistiquesMeta")->click();
    ASSERT_TRUE(waitUntil([&] { return dialogueErreur() == "Meta refuse : droits insuffisants sur le compte."; }));
    EXPECT_FALSE(e->enabling());
    EXPECT_EQ(appels(), avant) << "nothing is loaded after a failed switch";
    QPushButton *encore = bouton(e, "activerStatistiquesMeta");
    ASSERT_TRUE(encore);
    EXPECT_TRUE(encore->isEnabled());
    fermerDialogues();
}

TEST_F(TemplateAnalyticsScreenTest, TheOpenerPushesThePage)
{
    signerAvecLeRole(QStringLiteral("tenant_admin"));
    connecter(QStringLiteral("tenant_admin"), {}, QStringLiteral("Awa Ouvre"));
    TemplateAnalyticsScreen::open(ecran(), QStringLiteral("UTILITY"), QStringLiteral("77"), QStringLiteral("recu_vente"));
    TemplateAnalyticsScreen *e = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        e = qobject_cast<TemplateAnalyticsScreen *>(Navigateur::de(ecran())->pageCourante());
        return e && !e->loading();
    }));
    EXPECT_EQ(e->name(), "recu_vente");
    EXPECT_EQ(recus.value(QStringLiteral("templateAnalytics")).last().value("templateId"), "77");
}

} // namespace
