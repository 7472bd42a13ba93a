// The template repository against the embedded backend: a fake functions
// host answering as the template functions do (a broadcast served in
// batches of 1 to 500 recipients, 300 by default, continued with the
// campaign id until nothing remains), the data each function receives, the
// answers read with their defaults, every failure turned into one
// TemplateException (a malformed answer excepted), and the reads and writes
// of the workspace and templateMeta documents.
#include "core/data/data_fixture.h"
#include "data/template_repository.h"
#include "models/map_fields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace kovra;
using namespace kovra::test;

namespace {

using backend::Value;

// The fake server: each function records the data it receives and answers
// the JSON it is given, or fails with `echec`.
class TemplateRepositoryTest : public EmbeddedDataTest
{
protected:
    void repondre(const QString &nom, QJsonObject reponse)
    {
        reponses[nom] = std::move(reponse);
        if (backend_->functions().isRegistered(nom))
            return;
        backend_->functions().registerFunction(
            nom, [this, nom](const backend::CallContext &, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
                recus[nom].append(data.toObject().toVariantMap());
                if (echec)
                    throw *echec;
                co_return QJsonValue(reponses.value(nom));
            });
    }

    QVariantMap dernier(const QString &nom) const { return recus.value(nom).isEmpty() ? QVariantMap() : recus[nom].last(); }

    template <typename T>
    QString messageDe(QCoro::Task<T> &&tache)
    {
        try {
            await(std::move(tache));
        } catch (const TemplateException &e) {
            return e.message();
        }
        return QStringLiteral("(aucune erreur)");
    }

    TemplateRepository depot;
    QHash<QString, QJsonObject> reponses;
    QHash<QString, QList<QVariantMap>> recus;
    std::optional<backend::FunctionError> echec;
};

// Compared as the JSON the wire carries (numbers by value, lists of texts
// whatever their Qt type).
QJsonObject json(const QVariantMap &m)
{
    return QJsonObject::fromVariantMap(m);
}

QStringList cles(const QVariantMap &m)
{
    QStringList out = m.keys();
    out.sort();
    return out;
}

TEST_F(TemplateRepositoryTest, ListReadsTheTemplatesInOrder)
{
    repondre(TemplateRepository::kListTemplates,
             QJsonObject{{"templates",
                          QJsonArray{QJsonObject{{"name", "b_relance"}, {"status", "APPROVED"}, {"id", "77"}},
                                     QJsonObject{{"name", "a_bienvenue"}, {"category", "MARKETING"}}}}});
    const QList<WhatsAppTemplate> liste = await(depot.list());
    ASSERT_EQ(liste.size(), 2);
    EXPECT_EQ(liste.at(0).name, "b_relance");
    EXPECT_EQ(liste.at(0).id, "77");
    EXPECT_EQ(liste.at(1).category, "MARKETING");
    EXPECT_EQ(dernier(TemplateRepository::kListTemplates), QVariantMap());

    repondre(TemplateRepository::kListTemplates, QJsonObject{});
    EXPECT_TRUE(await(depot.list()).isEmpty());
}

TEST_F(TemplateRepositoryTest, AMalformedAnswerIsATypeErrorNotARefusal)
{
    const QJsonObject cas[] = {
        QJsonObject{{"templates", QJsonObject{{"name", "x"}}}},
        QJsonObject{{"templates", QJsonArray{"x"}}},
        QJsonObject{{"templates", QJsonArray{QJsonObject{{"name", 3}}}}},
    };
    for (const QJsonObject &c : cas) {
        repondre(TemplateRepository::kListTemplates, c);
        EXPECT_THROW(await(depot.list()), RecordTypeError) << QJsonDocument(c).toJson().constData();
    }
    repondre(TemplateRepository::kCountConversations, QJsonObject{{"total", "12"}});
    EXPECT_THROW(await(depot.counts(std::nullopt, std::nullopt, std::nullopt)), RecordTypeError);
}

TEST_F(TemplateRepositoryTest, EveryFailureOfAFunctionIsOneTemplateException)
{
    repondre(TemplateRepository::kBroadcastTemplate, QJsonObject{});
    echec = backend::FunctionError(QStringLiteral("permission-denied"), QStringLiteral("Réservé aux administrateurs."));
    EXPECT_EQ(messageDe(depot.broadcast("m", "fr", "x", std::nullopt)), "Réservé aux administrateurs.");
    echec.reset();

    // A function the server does not offer.
    EXPECT_EQ(messageDe(depot.wabaInfo()), "La fonction serveur « wabaInfo » n'est pas disponible sur ce serveur.");

    // Offline, confirmed by the immediate check: refused before any request.
    NetworkService::instance().setVerification([]() -> QCoro::Task<bool> { co_return false; });
    NetworkService::instance().setEnLigne(false);
    EXPECT_EQ(messageDe(depot.broadcast("m", "fr", "x", std::nullopt)),
              "Hors ligne : cette information demande le réseau.");
    EXPECT_EQ(recus.value(TemplateRepository::kBroadcastTemplate).size(), 1);
    NetworkService::instance().setEnLigne(true);
}

TEST_F(TemplateRepositoryTest, BroadcastSendsEachOptionOnlyByItsRule)
{
    const int tz = TemplateRepository::tzOffsetMinutes();
    const struct
    {
        const char *cas;
        QString corps;
        std::optional<QString> auteur;
        BroadcastOptions options;
        QVariantMap attendu;
    } cas[] = {
        {"nothing optional", "Bonjour", QStringLiteral("Paul"), {},
         {{"templateName", "m"}, {"templateLang", "fr"}, {"renderedBody", "Bonjour"}, {"createdByName", "Paul"},
          {"batchSize", 300}}},
        {"empty body and author", "", QString(), {}, {{"templateName", "m"}, {"templateLang", "fr"}, {"batchSize", 300}}},
        {"negative minimum age", "", std::nullopt, BroadcastOptions{.minDaysOld = -1},
         {{"templateName", "m"}, {"templateLang", "fr"}, {"tzOffset", tz}, {"batchSize", 300}}},
        {"empty stage is sent, empty city is not", "", std::nullopt,
         BroadcastOptions{.stage = QString(), .city = QString()},
         {{"templateName", "m"}, {"templateLang", "fr"}, {"stage", ""}, {"batchSize", 300}}},
        {"empty lists are not sent", "", std::nullopt,
         BroadcastOptions{.params = QStringList(), .stages = QStringList(), .phones = QStringList(),
                          .header = QString(), .footer = QString(), .buttons = QStringList()},
         {{"templateName", "m"}, {"templateLang", "fr"}, {"batchSize", 300}}},
        {"every option", "Corps", QStringLiteral("Awa"),
         BroadcastOptions{.params = QStringList{"a", ""},
                          .followUpDue = true,
                          .stages = QStringList{"Devis"},
                          .stage = QStringLiteral("Devis"),
                          .city = QStringLiteral("Gombe"),
                          .tagWithStage = QString(),
                          .phones = QStringList{"243810000000"},
                          .header = QStringLiteral("Titre"),
                          .headerImageUrl = QStringLiteral("https://k.cd/i.jpg"),
                          .headerVideoUrl = QStringLiteral("https://k.cd/v.mp4"),
                          .footer = QStringLiteral("Pied"),
                          .buttons = QStringList{"Oui"},
                          .minDaysOld = 3,
                          .maxDaysOld = 30,
                          .batchSize = 120,
                          .campaignId = QStringLiteral("camp-1")},
         {{"templateName", "m"}, {"templateLang", "fr"}, {"params", QStringList{"a", ""}}, {"followUpDue", true},
          {"stages", QStringList{"Devis"}}, {"stage", "Devis"}, {"city", "Gombe"}, {"tagWithStage", ""},
          {"phones", QStringList{"243810000000"}}, {"renderedBody", "Corps"}, {"header", "Titre"},
          {"headerImageUrl", "https://k.cd/i.jpg"}, {"headerVideoUrl", "https://k.cd/v.mp4"}, {"footer", "Pied"},
          {"buttons", QStringList{"Oui"}}, {"createdByName", "Awa"}, {"minDaysOld", 3}, {"maxDaysOld", 30},
          {"tzOffset", tz}, {"batchSize", 120}, {"campaignId", "camp-1"}}},
    };
    repondre(TemplateRepository::kBroadcastTemplate, QJsonObject{{"queued", 1}});
    for (const auto &c : cas) {
        await(depot.broadcast("m", "fr", c.corps, c.auteur, c.options));
        const QVariantMap recu = dernier(TemplateRepository::kBroadcastTemplate);
        EXPECT_EQ(cles(recu), cles(c.attendu)) << c.cas;
        EXPECT_EQ(json(recu), json(c.attendu)) << c.cas;
    }
}

TEST_F(TemplateRepositoryTest, BroadcastAnswersAreReadWithTheirFallbacks)
{
    const struct
    {
        const char *cas;
        QJsonObject reponse;
        int queued;
        int remaining;
        std::optional<QString> campagne;
    } cas[] = {
        {"queued wins", {{"queued", 300}, {"sent", 2}, {"remaining", 45}, {"campaignId", "c1"}}, 300, 45, "c1"},
        {"sent without queued", {{"sent", 40}}, 40, 0, std::nullopt},
        {"decimals truncated", {{"queued", 12.9}, {"remaining", 0.5}}, 12, 0, std::nullopt},
        {"nothing", {}, 0, 0, std::nullopt},
    };
    for (const auto &c : cas) {
        repondre(TemplateRepository::kBroadcastTemplate, c.reponse);
        const BroadcastResult r = await(depot.broadcast("m", "fr", "", std::nullopt));
        EXPECT_EQ(r.queued, c.queued) << c.cas;
        EXPECT_EQ(r.remaining, c.remaining) << c.cas;
        EXPECT_EQ(r.campaignId, c.campagne) << c.cas;
    }
}

// The server's side of a campaign: `taille` recipients, each batch of the
// size asked (1 to 500, 300 by default), continued under the id it gave.
class CampagneFactice
{
public:
    explicit CampagneFactice(int taille) : reste_(taille) {}

    QJsonObject lot(const QVariantMap &data)
    {
        const QString id = data.value("campaignId").toString();
        if (!id.isEmpty() && id != QStringLiteral("camp-1"))
            throw backend::FunctionError("not-found", "Campagne inconnue.");
        if (id.isEmpty())
            ++campagnesOuvertes;
        const int taille = std::clamp(data.value("batchSize", 300).toInt(), 1, 500);
        const int n = std::min(taille, reste_);
        reste_ -= n;
        tailles.append(n);
        return QJsonObject{{"campaignId", "camp-1"}, {"queued", n}, {"remaining", reste_}};
    }

    QList<int> tailles;
    int campagnesOuvertes = 0;

private:
    int reste_;
};

TEST_F(TemplateRepositoryTest, ACampaignIsSentBatchByBatchUnderItsId)
{
    CampagneFactice serveur(800);
    backend_->functions().registerFunction(
        TemplateRepository::kBroadcastTemplate,
        [&](const backend::CallContext &, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
            co_return QJsonValue(serveur.lot(data.toObject().toVariantMap()));
        });
    // The caller's loop: the same audience, the id of the answer, until nothing remains.
    BroadcastOptions o{.stage = QStringLiteral("Devis")};
    int envoyes = 0;
    for (int tour = 0; tour < 10; ++tour) {
        const BroadcastResult r = await(depot.broadcast("m", "fr", "x", std::nullopt, o));
        envoyes += r.queued;
        if (r.remaining < 1)
            break;
        o.campaignId = r.campaignId;
    }
    EXPECT_EQ(envoyes, 800);
    EXPECT_EQ(serveur.tailles, (QList<int>{300, 300, 200}));
    EXPECT_EQ(serveur.campagnesOuvertes, 1);
}

TEST_F(TemplateRepositoryTest, PreviewAlwaysSendsItsPageSizeAndTimeZone)
{
    const int tz = TemplateRepository::tzOffsetMinutes();
    repondre(TemplateRepository::kPreviewAudience, QJsonObject{});
    const AudiencePage vide = await(depot.previewAudience(true, "whatsapp", std::nullopt, std::nullopt,
                                                          std::nullopt, 3, std::nullopt));
    EXPECT_EQ(json(dernier(TemplateRepository::kPreviewAudience)),
              json(QVariantMap{{"channel", "whatsapp"}, {"page", 3}, {"pageSize", 10}, {"all", true}, {"tzOffset", tz}}));
    EXPECT_EQ(vide.page, 3);
    EXPECT_EQ(vide.pages, 1);
    EXPECT_EQ(vide.pageSize, 10);
    EXPECT_FALSE(vide.capped);
    EXPECT_TRUE(vide.rows.isEmpty());

    repondre(TemplateRepository::kPreviewAudience,
             QJsonObject{{"rows", QJsonArray{QJsonObject{{"id", "243810000000"}, {"entreprise", "Ets Awa"},
                                                         {"phone", "243810000000"}, {"days", 4.7}, {"stage", "Devis"}},
                                             QJsonObject{{"id", "x2"}, {"contactName", "Paul"}},
                                             QJsonObject{{"id", "x3"}}}},
                         {"total", 23}, {"lost", 1}, {"workers", 2}, {"noDate", 4}, {"page", 1}, {"pages", 3},
                         {"capped", "true"}});
    const AudiencePage p = await(depot.previewAudience(false, "email", QStringLiteral(""), 30, -2, 1,
                                                       QStringList{"Devis", "Client"}));
    EXPECT_EQ(json(dernier(TemplateRepository::kPreviewAudience)),
              json(QVariantMap{{"channel", "email"}, {"page", 1}, {"pageSize", 10}, {"stages", QStringList{"Devis", "Client"}},
                           {"maxDaysOld", 30}, {"tzOffset", tz}}));
    ASSERT_EQ(p.rows.size(), 3);
    EXPECT_EQ(p.rows.at(0).label(), "Ets Awa");
    EXPECT_EQ(p.rows.at(0).days, 4);
    EXPECT_EQ(p.rows.at(1).label(), "Paul");
    EXPECT_EQ(p.rows.at(2).label(), "x3");
    EXPECT_FALSE(p.rows.at(2).days);
    EXPECT_EQ(p.total, 23);
    EXPECT_EQ(p.noDate, 4);
    EXPECT_EQ(p.pages, 3);
    EXPECT_FALSE(p.capped) << "only the boolean true caps";

    EXPECT_THROW(AudienceRow::fromMap({{"stage", 2}}), RecordTypeError);
    EXPECT_THROW(AudienceRow::fromMap({{"days", "3"}}), RecordTypeError);
}

TEST_F(TemplateRepositoryTest, CountsNeverGiveANegativeNet)
{
    const int tz = TemplateRepository::tzOffsetMinutes();
    const struct
    {
        const char *cas;
        QJsonObject reponse;
        int net;
    } cas[] = {
        {"computed", {{"filtered", 10}, {"lost", 3}, {"workers", 4}}, 3},
        {"computed below zero", {{"filtered", 5}, {"lost", 3}, {"workers", 4}}, 0},
        {"given negative", {{"filtered", 5}, {"net", -1}}, 0},
        {"given", {{"filtered", 5}, {"net", 9}}, 9},
    };
    for (const auto &c : cas) {
        repondre(TemplateRepository::kCountConversations, c.reponse);
        EXPECT_EQ(await(depot.counts(std::nullopt, std::nullopt, std::nullopt)).net, c.net) << c.cas;
    }
    EXPECT_EQ(json(dernier(TemplateRepository::kCountConversations)),
              json(QVariantMap{{"breakdown", true}}));
    await(depot.counts(QStringLiteral("Gombe"), std::nullopt, 7, QString(), QStringList{}));
    EXPECT_EQ(json(dernier(TemplateRepository::kCountConversations)),
              json(QVariantMap{{"breakdown", true}, {"stage", ""}, {"city", "Gombe"}, {"minDaysOld", 7}, {"tzOffset", tz}}));
}

TEST_F(TemplateRepositoryTest, AnalyticsSendsWholeSecondsAndTheCategoryWhenKnown)
{
    repondre(TemplateRepository::kTemplateAnalytics,
             QJsonObject{{"totals", QJsonObject{{"sent", 4}}}, {"daily", QJsonArray{QJsonObject{{"start", 86400}}}}});
    const QDateTime debut = QDateTime::fromMSecsSinceEpoch(1'700'000'000'999, Qt::UTC);
    const QDateTime fin = QDateTime::fromMSecsSinceEpoch(1'700'086'400'500, Qt::UTC);
    const TemplateAnalytics a = await(depot.analytics(QString(), fin, debut, "77"));
    EXPECT_EQ(json(dernier(TemplateRepository::kTemplateAnalytics)),
              json(QVariantMap{{"templateId", "77"}, {"start", 1'700'000'000}, {"end", 1'700'086'400}}));
    EXPECT_EQ(a.sent, 4);
    ASSERT_EQ(a.daily.size(), 1);
    await(depot.analytics(QStringLiteral("UTILITY"), fin, debut, "77"));
    EXPECT_EQ(dernier(TemplateRepository::kTemplateAnalytics).value("category"), "UTILITY");
}

TEST_F(TemplateRepositoryTest, ManagementFunctionsSendTheirData)
{
    for (const char *f : {"createTemplate", "editTemplate", "deleteTemplate", "setTenantWaba", "getMetaAppId",
                          "setMetaAppId", "enableTemplateInsights", "setCalling"})
        repondre(QString::fromLatin1(f), QJsonObject{{"appId", "1234"}});
    await(depot.create("offre", "MARKETING", "fr", QVariantList{QVariantMap{{"type", "BODY"}, {"text", "x"}}}, false,
                       QVariantMap{{"format", "IMAGE"}, {"sampleUrl", "https://k.cd/a.jpg"}, {"mime", "image/jpeg"}}));
    EXPECT_EQ(cles(dernier("createTemplate")),
              (QStringList{"allowCategoryChange", "category", "components", "language", "mediaHeader", "name"}));
    await(depot.deleteTemplate("offre"));
    EXPECT_EQ(json(dernier("deleteTemplate")),
              json(QVariantMap{{"name", "offre"}}));
    await(depot.deleteTemplate("offre", QStringLiteral("77")));
    EXPECT_EQ(json(dernier("deleteTemplate")),
              json(QVariantMap{{"name", "offre"}, {"id", "77"}}));
    EXPECT_EQ(await(depot.metaAppId()), "1234");
    await(depot.setCalling(true));
    EXPECT_EQ(json(dernier("setCalling")),
              json(QVariantMap{{"enabled", true}}));
}

TEST_F(TemplateRepositoryTest, TheAccountIdsAreSentAndTheApplicationIdReadAsText)
{
    for (const char *f : {"setTenantWaba", "setMetaAppId", "getMetaAppId", "deleteTemplate"})
        repondre(QString::fromLatin1(f), QJsonObject{});
    await(depot.setWabaId(QStringLiteral("1029384756")));
    EXPECT_EQ(json(dernier("setTenantWaba")), json(QVariantMap{{"wabaId", "1029384756"}}));
    await(depot.setMetaAppId(QStringLiteral("1234567890123456")));
    EXPECT_EQ(json(dernier("setMetaAppId")), json(QVariantMap{{"appId", "1234567890123456"}}));
    EXPECT_EQ(dernier("getMetaAppId"), QVariantMap()) << "asked with an empty map";

    EXPECT_EQ(await(depot.metaAppId()), QString()) << "no appId";
    repondre("getMetaAppId", QJsonObject{{"appId", QJsonValue::Null}});
    EXPECT_EQ(await(depot.metaAppId()), QString()) << "a null appId";
    repondre("getMetaAppId", QJsonObject{{"appId", 1234}});
    EXPECT_THROW(await(depot.metaAppId()), RecordTypeError) << "a number is no text";

    echec = backend::FunctionError(QStringLiteral("unavailable"), QStringLiteral("Meta ne répond pas."));
    EXPECT_EQ(messageDe(depot.setWabaId(QStringLiteral("1"))), "Meta ne répond pas.");
    EXPECT_EQ(messageDe(depot.setMetaAppId(QStringLiteral("1"))), "Meta ne répond pas.");
    EXPECT_EQ(messageDe(depot.deleteTemplate(QStringLiteral("offre"), QStringLiteral("77"))), "Meta ne répond pas.");
}

TEST_F(TemplateRepositoryTest, TheWorkspaceAccountIdIsANonEmptyText)
{
    const QString chemin = QStringLiteral("tenants/t1");
    EXPECT_EQ(await(depot.currentWabaId("t1")), std::nullopt) << "missing document";
    const struct
    {
        const char *cas;
        backend::Map doc;
        std::optional<QString> attendu;
    } cas[] = {
        {"an id", {{"whatsapp", Value(backend::Map{{"wabaId", Value(QStringLiteral("1200"))}})}}, "1200"},
        {"an empty id", {{"whatsapp", Value(backend::Map{{"wabaId", Value(QString())}})}}, std::nullopt},
        {"a numeric id", {{"whatsapp", Value(backend::Map{{"wabaId", Value(qint64(1200))}})}}, std::nullopt},
        {"no whatsapp map", {{"name", Value(QStringLiteral("Kovra"))}}, std::nullopt},
    };
    for (const auto &c : cas) {
        serverSet(chemin, c.doc);
        EXPECT_EQ(await(depot.currentWabaId("t1")), c.attendu) << c.cas;
    }
    serverSet(chemin, {{"whatsapp", Value(QStringLiteral("1200"))}});
    EXPECT_THROW(await(depot.currentWabaId("t1")), RecordTypeError);
}

TEST_F(TemplateRepositoryTest, ShortcutsAndCreationsOfTheMetaDocuments)
{
    const backend::Timestamp quand = backend::Timestamp::fromMicros(1'700'000'000'123'456);
    serverSet("tenants/t1/templateMeta/offre", {{"shortcut", Value(QStringLiteral("promo"))}, {"creeA", Value(quand)}});
    serverSet("tenants/t1/templateMeta/vide", {{"shortcut", Value(QString())}});
    serverSet("tenants/t1/templateMeta/nombre", {{"shortcut", Value(qint64(3))}, {"creeA", Value(qint64(12))}});
    EXPECT_EQ(await(depot.shortcuts("t1")), (QHash<QString, QString>{{"offre", "promo"}}));
    const QHash<QString, QDateTime> creations = await(depot.creations("t1"));
    ASSERT_EQ(creations.size(), 1);
    EXPECT_EQ(creations.value("offre").toMSecsSinceEpoch(), 1'700'000'000'123);
    EXPECT_EQ(creations.value("offre").timeSpec(), Qt::LocalTime);
}

TEST_F(TemplateRepositoryTest, AShortcutIsStoredTrimmedLowerCasedAndAnEmptyOneDeletes)
{
    await(depot.setShortcut("t1", "offre", "  PROMO "));
    EXPECT_EQ(await(depot.shortcuts("t1")), (QHash<QString, QString>{{"offre", "promo"}}));
    await(depot.setShortcut("t1", "offre", "   "));
    EXPECT_TRUE(await(depot.shortcuts("t1")).isEmpty());
    // Deleting what does not exist is not an error.
    await(depot.setShortcut("t1", "absent", ""));

    // Offline the shortcut stands on the device at once and goes up later.
    link().setState(backend::NetworkLink::State::Offline);
    NetworkService::instance().setEnLigne(false);
    await(depot.setShortcut("t1", "offre", "hors"));
    EXPECT_EQ(await(depot.shortcuts("t1")).value("offre"), "hors");
}

} // namespace
