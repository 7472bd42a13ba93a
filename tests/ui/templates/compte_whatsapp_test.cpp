// The WhatsApp account's set-up and diagnosis from the templates screen:
// saving the WABA id and the Meta application id (refused by the embedded
// host, which does not serve them, and accepted by a fake host), the
// diagnosis sheet's sections for the reports Meta gives, its failure, the
// raw report copied, and the billing block's figures.
#include "ui/common/kovra_sheet.h"
#include "ui/templates/compte_whatsapp.h"
#include "ui/templates/templates_fixture.h"
#include "ui/templates/templates_screen.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace kovra;
using namespace kovra::test;

namespace {

QStringList textesDe(const QList<QWidget *> &vues)
{
    QStringList out;
    for (QWidget *w : vues) {
        if (auto *l = qobject_cast<QLabel *>(w))
            out << l->text();
        for (QLabel *l : w->findChildren<QLabel *>())
            if (!l->text().isEmpty())
                out << l->text();
    }
    qDeleteAll(vues);
    return out;
}

QStringList textesDe(QWidget *vue)
{
    return textesDe(QList<QWidget *>{vue});
}

TEST(CompteWhatsappRules, TiersQualityAndMoney)
{
    using namespace compte_whatsapp;
    EXPECT_EQ(tier("TIER_1K"), "1 000 / jour");
    EXPECT_EQ(tier("tier_unlimited"), "Illimité");
    EXPECT_EQ(tier("tier_2k"), "tier_2k") << "an unlisted tier as received";
    EXPECT_EQ(qualite(QVariant()), (QPair<QColor, QString>{kGris, "Inconnue"}));
    EXPECT_EQ(qualite(QStringLiteral("high")), (QPair<QColor, QString>{kVert, "Élevée"}));
    EXPECT_EQ(qualite(QStringLiteral("YELLOW")), (QPair<QColor, QString>{kOrange, "Moyenne"}));
    EXPECT_EQ(qualite(QStringLiteral("red")), (QPair<QColor, QString>{kRouge, "Faible"}));
    EXPECT_EQ(qualite(QStringLiteral("flagged")), (QPair<QColor, QString>{kGris, "FLAGGED"}));
    EXPECT_EQ(libelleFacturation("service"), "Service (gratuit)");
    EXPECT_EQ(libelleFacturation("UTILITY"), "Utilitaire");

    EXPECT_EQ(BillingBlock::money(12.5, QString()), "12,50");
    EXPECT_EQ(BillingBlock::money(1234.567, "USD"), "1234,57 USD");
    EXPECT_EQ(BillingBlock::money(std::nullopt, "USD"), "—");
    EXPECT_EQ(BillingBlock::montant(QVariant(QStringLiteral("12"))), std::nullopt) << "a text is no amount";
    EXPECT_EQ(BillingBlock::montant(QVariant(3)), 3.0);

    EXPECT_EQ(TemplatesScreen::rapportBrut(QVariantMap{{"a", QVariantMap{{"b", 1}}}}), "{\n  \"a\": {\n    \"b\": 1\n  }\n}");
}

TEST(CompteWhatsappRules, NameBadgesQualityAndCalling)
{
    // Without phone: the report's name, or "—".
    EXPECT_TRUE(textesDe(TemplatesScreen::nameWithBadges({{"name", "Ets Awa"}})).contains("Ets Awa"));
    QStringList t = textesDe(TemplatesScreen::nameWithBadges({}));
    EXPECT_TRUE(t.contains("—"));
    EXPECT_TRUE(t.contains("Entreprise non vérifiée — vos quotas d'envoi restent bridés. Pas de coche verte : Meta la "
                           "décerne, elle ne se demande pas."));
    t = textesDe(TemplatesScreen::nameWithBadges(
        {{"name", "x"}, {"voravoda_verification_status", "VERIFIED"}, {"phone", QVariantMap{{"verified_name", "Kovra"}}}}));
    EXPECT_TRUE(t.contains("Kovra"));
    EXPECT_TRUE(t.contains("Entreprise vérifiée"));
    EXPECT_FALSE(t.contains("Compte officiel"));
    EXPECT_TRUE(t.contains("Pas de coche verte : Meta la décerne, elle ne se demande pas."));
    t = textesDe(TemplatesScreen::nameWithBadges({{"voravoda_verification_status", "verified"},
                                                  {"phone", QVariantMap{{"is_official_voravoda_account", true}}}}));
    EXPECT_TRUE(t.contains("Compte officiel"));
    for (const QString &l : t)
        EXPECT_FALSE(l.contains("coche verte :")) << "both badges: no sentence";

    t = textesDe(TemplatesScreen::qualityRows({{"messaging_limit_tier", "TIER_1K"}}));
    EXPECT_TRUE(t.contains("Inconnue"));
    EXPECT_TRUE(t.contains("1 000 / jour"));
    t = textesDe(TemplatesScreen::qualityRows({{"messaging_limit_tier", "tier_2k"}, {"quality_rating", "GREEN"}}));
    EXPECT_TRUE(t.contains("tier_2k"));
    EXPECT_TRUE(t.contains("Élevée"));
    EXPECT_TRUE(textesDe(TemplatesScreen::qualityRows({})).contains("—"));

    const struct
    {
        const char *cas;
        QVariantMap report;
        QString statut;
        QString debutNote;
    } appels[] = {
        {"enabled", {{"calling", QVariantMap{{"status", "enabled"}}}}, "Statut : Activé", "✅ Appels activés."},
        {"no status", {{"calling", QVariantMap{}}}, "Statut : Non configuré (API disponible)", "🟠 L'API Appels"},
        {"disabled", {{"calling", QVariantMap{{"status", "DISABLED"}}}}, "Statut : DISABLED", "Appels désactivés."},
        {"none", {}, "Appels non disponibles sur cette WABA",
         "La fonctionnalité Appels n'est pas activée pour ton numéro (déploiement Meta progressif)."},
        {"error", {{"callingError", "Not eligible"}}, "Appels non disponibles sur cette WABA", "Meta : Not eligible\nLa "},
    };
    for (const auto &c : appels) {
        const QStringList l = textesDe(TemplatesScreen::callingRows(c.report));
        EXPECT_TRUE(l.contains(c.statut)) << c.cas << " " << l.join(" | ").toStdString();
        bool note = false;
        for (const QString &x : l)
            note = note || x.startsWith(c.debutNote);
        EXPECT_TRUE(note) << c.cas;
    }
}

class CompteWhatsappTest : public TemplatesFixture
{
protected:
    TemplatesScreen *ecranAdmin(const QString &role = QStringLiteral("tenant_admin"))
    {
        connecter(role);
        // The profile's role follows the account document after the sign-in.
        EXPECT_TRUE(waitUntil([&] { return auth_->user() && auth_->user()->role() == role; }));
        ServicesTemplatesScreen services;
        services.analytique = [](QWidget *, QString, QString, QString) {};
        auto *s = new TemplatesScreen(true, services);
        Navigateur::de(ecran())->pousser(s);
        EXPECT_TRUE(waitUntil([s] { return !s->loading(); }));
        return s;
    }

    template <typename T>
    T *attendre(const QString &nom)
    {
        T *d = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                QList<T *> candidats = w->findChildren<T *>(nom);
                if (auto *t = qobject_cast<T *>(w); t && w->objectName() == nom)
                    candidats.prepend(t);
                for (T *c : candidats)
                    if (c->isVisible()) {
                        d = c;
                        return true;
                    }
            }
            return false;
        }));
        return d;
    }
};

TEST_F(CompteWhatsappTest, SavingTheWabaIdReloadsTheScreen)
{
    fonction(TemplateRepository::kListTemplates, QJsonObject{{"templates", QJsonArray{modele("promo", "APPROVED", "x")}}});
    TemplatesScreen *s = ecranAdmin();
    ASSERT_EQ(s->etat(), TemplatesScreen::kConfiguration);

    // Not served by the embedded host: the refusal, nothing reloaded.
    auto *configurer = s->pageCourante()->findChild<QPushButton *>("configurerWaba");
    ASSERT_NE(configurer, nullptr);
    configurer->click();
    QDialog *d = attendre<QDialog>("dialogueWaba");
    ASSERT_NE(d, nullptr);
    d->findChild<QLineEdit *>("champWaba")->setText(QStringLiteral(" 1029384756 "));
    d->findChild<QPushButton *>("boutonEnregistrer")->click();
    ASSERT_TRUE(waitUntil([this] { return !dialogueErreur().isEmpty(); }));
    EXPECT_EQ(dialogueErreur(), "La fonction serveur « setTenantWaba » n'est pas disponible sur ce serveur.");
    EXPECT_EQ(s->etat(), TemplatesScreen::kConfiguration);
    fermerDialogues();

    // Only spaces: nothing sent.
    fonction("setTenantWaba", QJsonObject{});
    async::fireAndForget(s->configureWaba(), "TEST");
    d = attendre<QDialog>("dialogueWaba");
    ASSERT_NE(d, nullptr);
    d->findChild<QLineEdit *>("champWaba")->setText(QStringLiteral("   "));
    d->findChild<QPushButton *>("boutonEnregistrer")->click();
    pumpEvents(30);
    EXPECT_TRUE(recus.value("setTenantWaba").isEmpty());

    async::fireAndForget(s->configureWaba(), "TEST");
    d = attendre<QDialog>("dialogueWaba");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QLineEdit *>("champWaba")->placeholderText(), "ex. 1029384756…");
    d->findChild<QLineEdit *>("champWaba")->setText(QStringLiteral(" 1029384756 "));
    // What the server function writes, read by the reload.
    serverSet("tenants/t1", {{"whatsapp", backend::Value(backend::Map{{"wabaId", backend::Value(QStringLiteral("1029384756"))}})}});
    d->findChild<QPushButton *>("boutonEnregistrer")->click();
    EXPECT_TRUE(ditMessage("WABA ID enregistré ✅"));
    EXPECT_EQ(recus.value("setTenantWaba").value(0), (QVariantMap{{"wabaId", "1029384756"}}));
    EXPECT_EQ(s->etat(), TemplatesScreen::kListe) << "reloaded before the message";
    EXPECT_EQ(s->wabaId(), "1029384756");

    // The dialog opened again shows the known id.
    async::fireAndForget(s->configureWaba(), "TEST");
    d = attendre<QDialog>("dialogueWaba");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QLineEdit *>("champWaba")->text(), "1029384756");
    d->reject();
}

TEST_F(CompteWhatsappTest, TheApplicationIdOpensWithTheKnownIdAndIsSaved)
{
    serverSet("tenants/t1", {{"whatsapp", backend::Value(backend::Map{{"wabaId", backend::Value(QStringLiteral("1"))}})}});
    fonction(TemplateRepository::kListTemplates, QJsonObject{{"templates", QJsonArray{}}});
    TemplatesScreen *s = ecranAdmin("super_admin");

    // Reading fails (not served): the dialog opens empty; saving is refused.
    async::fireAndForget(s->configureAppId(), "TEST");
    auto *d = attendre<AppIdDialog>("appIdDialog");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->champ()->text(), QString());
    EXPECT_TRUE(d->findChild<QLabel *>("noteAppId")->text().startsWith("Il se trouve sur " + AppIdDialog::kAdresseDeveloppeurs));
    d->champ()->setText(QStringLiteral("42"));
    d->findChild<QPushButton *>("boutonEnregistrer")->click();
    ASSERT_TRUE(waitUntil([this] { return !dialogueErreur().isEmpty(); }));
    EXPECT_EQ(dialogueErreur(), "La fonction serveur « setMetaAppId » n'est pas disponible sur ce serveur.");
    fermerDialogues();

    fonction("getMetaAppId", QJsonObject{{"appId", "1234567890123456"}});
    fonction("setMetaAppId", QJsonObject{});
    async::fireAndForget(s->configureAppId(), "TEST");
    d = attendre<AppIdDialog>("appIdDialog");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->champ()->text(), "1234567890123456");
    d->champ()->setText(QStringLiteral(" 6543210987654321 "));
    d->findChild<QPushButton *>("boutonEnregistrer")->click();
    EXPECT_TRUE(ditMessage("App ID enregistré ✅ — les en-têtes média sont désormais possibles."));
    EXPECT_EQ(recus.value("setMetaAppId").value(0), (QVariantMap{{"appId", "6543210987654321"}}));
    EXPECT_EQ(recus.value(TemplateRepository::kListTemplates).size(), 1) << "the list is not reloaded";

    // Emptied: nothing saved.
    async::fireAndForget(s->configureAppId(), "TEST");
    d = attendre<AppIdDialog>("appIdDialog");
    ASSERT_NE(d, nullptr);
    d->champ()->clear();
    d->findChild<QPushButton *>("boutonEnregistrer")->click();
    pumpEvents(30);
    EXPECT_EQ(recus.value("setMetaAppId").size(), 1);
}

TEST_F(CompteWhatsappTest, TheDiagnosisShowsTheReportAndItsBilling)
{
    serverSet("tenants/t1", {{"whatsapp", backend::Value(backend::Map{{"wabaId", backend::Value(QStringLiteral("1"))}})}});
    fonction(TemplateRepository::kListTemplates, QJsonObject{{"templates", QJsonArray{}}});
    fonction(TemplateRepository::kWabaInfo,
             QJsonObject{{"wabaId", "1029"},
                         {"name", "Ets Awa"},
                         {"account_review_status", "APPROVED"},
                         {"voravoda_verification_status", "verified"},
                         {"phone", QJsonObject{{"quality_rating", "YELLOW"}, {"messaging_limit_tier", "TIER_250"},
                                               {"display_phone_number", "+243 81 000 0001"}}},
                         {"calling", QJsonObject{{"status", "ENABLED"}, {"call_icon_visibility", "DEFAULT"}}}});
    fonction(TemplateRepository::kBillingSummary,
             QJsonObject{{"currency", "USD"},
                         {"totals", QJsonObject{{"cost", 12.5}, {"conversations", 40}, {"avgPerConversation", 0.3125}}},
                         {"byCategory", QJsonArray{QJsonObject{{"category", "SERVICE"}, {"conversations", 30}, {"cost", 0}},
                                                   "pas une carte"}},
                         {"credit", QJsonObject{{"legalEntityName", "Kovra SARL"}, {"balance", 5}, {"maxBalance", 50}}}});
    TemplatesScreen *s = ecranAdmin();
    async::fireAndForget(s->diagnose(), "TEST");
    QWidget *contenu = attendre<QWidget>("diagnosticMeta");
    ASSERT_NE(contenu, nullptr);
    QStringList sections;
    for (QWidget *w : contenu->findChildren<QWidget *>("diagSection"))
        sections << w->property("titre").toString();
    EXPECT_EQ(sections, (QStringList{"Compte", "Facturation Meta", "Qualité du compte", "Appels (Calling)"}));
    auto *bloc = contenu->findChild<BillingBlock *>();
    ASSERT_NE(bloc, nullptr);
    ASSERT_TRUE(waitUntil([bloc] { return !bloc->loading(); }));
    const QStringList facture = bloc->textes();
    EXPECT_TRUE(facture.contains("12,50 USD"));
    EXPECT_TRUE(facture.contains("40 unités facturées · moyenne 0,31 USD"));
    EXPECT_TRUE(facture.contains("Service (gratuit)"));
    EXPECT_TRUE(facture.contains("Ligne de crédit Kovra SARL — solde 5,00 USD sur 50,00 USD"));
    QStringList textes;
    for (QLabel *l : contenu->findChildren<QLabel *>())
        textes << l->text();
    for (const char *attendu : {"Ets Awa", "Entreprise vérifiée", "1029", "250 / jour", "Moyenne", "Statut : Activé",
                                "DEFAULT"})
        EXPECT_TRUE(textes.contains(QString::fromUtf8(attendu))) << attendu;
    EXPECT_TRUE(textes.contains("Pour créer des modèles, « Revue du compte » doit être APPROVED et la WABA doit être "
                                "celle de ton vrai numéro (pas un numéro de test). Le token doit être un token « Système » admin."));

    contenu->findChild<QToolButton *>("copierRapport")->click();
    EXPECT_TRUE(ditMessage("Diagnostic copié dans le presse-papiers."));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("\n  \"account_review_status\": \"APPROVED\""));
    QPointer<KovraSheet> feuille = KovraSheet::de(contenu);
    ASSERT_NE(feuille, nullptr);
    contenu->findChild<QToolButton *>("fermerDiagnostic")->click();
    EXPECT_TRUE(!feuille || feuille->ferme());
}

TEST_F(CompteWhatsappTest, AFailedDiagnosisIsShownInTheSheetAndCanBeCopied)
{
    serverSet("tenants/t1", {{"whatsapp", backend::Value(backend::Map{{"wabaId", backend::Value(QStringLiteral("1"))}})}});
    fonction(TemplateRepository::kListTemplates, QJsonObject{{"templates", QJsonArray{}}});
    TemplatesScreen *s = ecranAdmin();
    async::fireAndForget(s->diagnose(), "TEST");
    QWidget *contenu = attendre<QWidget>("diagnosticMeta");
    ASSERT_NE(contenu, nullptr);
    EXPECT_EQ(contenu->findChild<QLabel *>("texteErreurDiagnostic")->text(),
              "La fonction serveur « wabaInfo » n'est pas disponible sur ce serveur.");
    EXPECT_TRUE(contenu->findChildren<QWidget *>("diagSection").isEmpty());
    EXPECT_NE(contenu->findChild<QLabel *>("noteFinale"), nullptr);
    for (QDialog *attente : s->window()->findChildren<QDialog *>("attenteDiagnostic"))
        EXPECT_FALSE(attente->isVisible()) << "the ring is gone";
    contenu->findChild<QToolButton *>("copierRapport")->click();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("\"error\": \"La fonction serveur"));
}

TEST_F(CompteWhatsappTest, AFailedBillingStaysInsideItsBlock)
{
    connecter();
    const struct
    {
        const char *cas;
        std::function<QCoro::Task<QVariantMap>()> lecture;
        QString attendu;
    } cas[] = {
        {"refused",
         []() -> QCoro::Task<QVariantMap> {
             throw TemplateException(QStringLiteral("Facturation réservée."));
             co_return QVariantMap();
         },
         "Facturation réservée."},
        {"other failure",
         []() -> QCoro::Task<QVariantMap> {
             throw std::runtime_error("boom");
             co_return QVariantMap();
         },
         "Facturation indisponible."},
        {"empty answer", []() -> QCoro::Task<QVariantMap> { co_return QVariantMap(); }, "—"},
    };
    for (const auto &c : cas) {
        BillingBlock bloc(TemplateRepository(), c.lecture);
        ASSERT_TRUE(waitUntil([&] { return !bloc.loading(); })) << c.cas;
        EXPECT_TRUE(bloc.textes().contains(c.attendu)) << c.cas << " " << bloc.textes().join(" | ").toStdString();
    }
}

} // namespace
