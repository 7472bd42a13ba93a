#include "core/data/data_fixture.h"
#include "data/callable_client.h"
#include "data/firestore_chat_repository.h"
#include "platform/backend/file_storage.h"
#include "platform/backend/network_link.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <gtest/gtest.h>

namespace kovra {
namespace {

using backend::BackendException;
using backend::CallContext;
using backend::Document;
using backend::FunctionError;
using backend::Map;
using backend::NetworkLink;
using backend::ResourcePath;
using backend::RuleRequest;
using backend::Source;
using backend::Timestamp;
using backend::Value;
using backend::ValueType;
using test::await;

// Stands for "a time the server set during the test" in expected fields.
const Value kHeureServeur = Value::serverTimestamp();
const QString kAbsent = QStringLiteral("<absent>");

QString montrer(const Map &m, const QString &key)
{
    auto it = m.find(key);
    return it == m.end() ? kAbsent : it->second.debugString();
}

// Every expected key holds its value (a server time for kHeureServeur);
// every key of `absents` is missing.
void verifierChamps(const Map &actual, const Map &expected, const QStringList &absents = {})
{
    for (const auto &[key, value] : expected) {
        auto it = actual.find(key);
        if (it == actual.end()) {
            ADD_FAILURE() << "champ manquant : " << key.toStdString();
            continue;
        }
        if (value.isSentinel()) {
            EXPECT_EQ(it->second.type(), ValueType::Timestamp) << key.toStdString();
            const qint64 ms = it->second.toTimestamp().toMillis();
            EXPECT_LE(std::abs(ms - QDateTime::currentMSecsSinceEpoch()), 60000) << key.toStdString();
        } else {
            EXPECT_EQ(it->second.debugString(), value.debugString()) << key.toStdString();
        }
    }
    for (const QString &key : absents)
        EXPECT_EQ(montrer(actual, key), kAbsent) << key.toStdString();
}

QStringList cles(const Map &m)
{
    QStringList out;
    for (const auto &[k, v] : m)
        out << k;
    return out;
}

// What a test function receives, and how it answers.
struct FonctionDeTest
{
    QList<QJsonValue> donnees;
    QJsonValue reponse = QJsonObject();
    QString codeErreur; // fails with it when set
};

QCoro::Task<QJsonValue> repondre(std::shared_ptr<FonctionDeTest> f, QJsonValue data)
{
    f->donnees.append(data);
    if (!f->codeErreur.isEmpty())
        throw FunctionError(f->codeErreur, QStringLiteral("Refus du serveur."));
    co_return f->reponse;
}

class FirestoreChatRepositoryTest : public test::EmbeddedDataTest
{
protected:
    void SetUp() override
    {
        EmbeddedDataTest::SetUp();
        resilientTimings().resubscriptionWait = [](qint64) { return 1; };
        repo = std::make_unique<FirestoreChatRepository>(QStringLiteral("t1"), QStringLiteral("  Awa  "));
    }

    void TearDown() override
    {
        repo.reset();
        EmbeddedDataTest::TearDown();
    }

    static QString conv(const QString &id) { return QStringLiteral("tenants/t1/conversations/") + id; }

    std::optional<Map> serveur(const QString &path)
    {
        const std::optional<Document> d = await(backend_->documentServer().adminGet(ResourcePath::parse(path).take()));
        if (!d)
            return std::nullopt;
        return d->fields;
    }

    Map champsServeur(const QString &path)
    {
        const std::optional<Map> f = serveur(path);
        EXPECT_TRUE(f.has_value()) << path.toStdString();
        return f.value_or(Map{});
    }

    // The messages of a conversation on the server, in the order written.
    QList<Map> messagesServeur(const QString &conversationId)
    {
        backend::QuerySpec q;
        q.collection = ResourcePath::parse(conv(conversationId) + QStringLiteral("/messages")).take();
        QList<Document> docs = await(backend_->documentServer().adminQuery(q));
        auto heure = [](const Document &d) {
            auto it = d.fields.find(QStringLiteral("timestamp"));
            return it == d.fields.end() ? Timestamp{} : it->second.toTimestamp();
        };
        std::stable_sort(docs.begin(), docs.end(),
                         [&heure](const Document &a, const Document &b) { return heure(a) < heure(b); });
        QList<Map> out;
        for (const Document &d : docs)
            out << d.fields;
        return out;
    }

    void serveurEcrit(const QList<std::pair<QString, Map>> &docs)
    {
        QList<backend::WriteOp> ops;
        for (const auto &[path, fields] : docs)
            ops.append(backend::WriteOp::set(ResourcePath::parse(path).take(), fields));
        await(backend_->documentServer().adminCommit(ops));
    }

    std::shared_ptr<FonctionDeTest> fonction(const QString &name)
    {
        auto f = std::make_shared<FonctionDeTest>();
        backend_->functions().registerFunction(
            name, [f](const CallContext &, const QJsonValue &data) { return repondre(f, data); });
        return f;
    }

    void horsLigne()
    {
        NetworkService::instance().setEnLigne(false);
        link().setState(NetworkLink::State::Offline);
    }

    void enLigne()
    {
        link().setState(NetworkLink::State::Online);
        NetworkService::instance().setEnLigne(true);
    }

    QString fichierStocke(const QString &path)
    {
        backend::StorageRef ref = backend_->storage().ref(path);
        backend::UploadTask *upload = ref.putData(QByteArray("contenu"), QStringLiteral("image/jpeg"));
        await(upload->result());
        return await(ref.getDownloadUrl());
    }

    bool fichierExiste(const QString &path)
    {
        try {
            await(backend_->storage().ref(path).getMetadata());
            return true;
        } catch (const BackendException &) {
            return false;
        }
    }

    std::unique_ptr<FirestoreChatRepository> repo;
};

// ---------------------------------------------------------------------------
// Conversation updates

TEST_F(FirestoreChatRepositoryTest, AgentNameIsTrimmedOrDefaults)
{
    EXPECT_EQ(repo->agentName(), QStringLiteral("Awa"));
    EXPECT_EQ(FirestoreChatRepository(QStringLiteral("t1"), QStringLiteral("   ")).agentName(), QStringLiteral("Vous"));
    EXPECT_EQ(FirestoreChatRepository(QStringLiteral("t1")).agentName(), QStringLiteral("Vous"));
}

TEST_F(FirestoreChatRepositoryTest, ConversationUpdatesWriteExactlyTheirFields)
{
    const Map avant{{"contactName", Value("Garde")},
                    {"unreadCount", Value(5)},
                    {"hasUnread", Value(true)},
                    {"slaWarnedAt", Value(Timestamp{1700000000, 0})},
                    {"slaEscalatedAt", Value(Timestamp{1700000100, 0})},
                    {"city", Value("Gombe")},
                    {"worker", Value(true)},
                    {"stage", Value("prospect")},
                    {"stageAt", Value(Timestamp{1700000000, 0})},
                    {"lostReason", Value("prix")},
                    {"stageNote", Value("à rappeler")},
                    {"blocked", Value(true)},
                    {"blockedAt", Value(Timestamp{1700000000, 0})}};
    using Op = std::function<QCoro::Task<void>(FirestoreChatRepository &)>;
    struct Case
    {
        const char *quoi;
        Op op;
        Map attendus;
        QStringList absents;
    };
    const QString c = QStringLiteral("243810000001");
    const std::vector<Case> cases = {
        {"markRead", [c](auto &r) { return r.markRead(c); },
         Map{{"unreadCount", Value(0)}, {"hasUnread", Value(false)}, {"slaWarnedAt", Value()},
             {"slaEscalatedAt", Value()}},
         {}},
        {"markUnread", [c](auto &r) { return r.markUnread(c); },
         Map{{"unreadCount", Value(1)}, {"hasUnread", Value(true)}, {"slaWarnedAt", Value(Timestamp{1700000000, 0})}},
         {}},
        {"renameContact", [c](auto &r) { return r.renameContact(c, QStringLiteral("  Élodie MBALA ")); },
         Map{{"contactName", Value("  Élodie MBALA ")}, {"contactNameLower", Value("  élodie mbala ")}}, {}},
        {"updateCity", [c](auto &r) { return r.updateCity(c, QStringLiteral("  Limete ")); },
         Map{{"city", Value("Limete")}}, {}},
        {"updateCity blanc", [c](auto &r) { return r.updateCity(c, QStringLiteral("   ")); }, Map{}, {"city"}},
        {"updateCity absent", [c](auto &r) { return r.updateCity(c, std::nullopt); }, Map{}, {"city"}},
        {"setWorker oui", [c](auto &r) { return r.setWorker(c, true); }, Map{{"worker", Value(true)}}, {}},
        {"setWorker non", [c](auto &r) { return r.setWorker(c, false); }, Map{}, {"worker"}},
        {"setStage note blanche",
         [c](auto &r) { return r.setStage(c, QStringLiteral("devis"), std::nullopt, QStringLiteral("  ")); },
         Map{{"stage", Value("devis")}, {"stageAt", kHeureServeur}}, {"lostReason", "stageNote"}},
        {"setStage complet",
         [c](auto &r) {
             return r.setStage(c, QStringLiteral("perdu"), QStringLiteral(" trop cher"), QStringLiteral(" concurrent "));
         },
         Map{{"stage", Value("perdu")}, {"stageAt", kHeureServeur}, {"lostReason", Value(" trop cher")},
             {"stageNote", Value("concurrent")}},
         {}},
        {"setStage raison vide",
         [c](auto &r) { return r.setStage(c, QStringLiteral("gagne"), QString(), QStringLiteral("ok")); },
         Map{{"stage", Value("gagne")}, {"stageAt", kHeureServeur}, {"stageNote", Value("ok")}}, {"lostReason"}},
        {"setStage vide",
         [c](auto &r) { return r.setStage(c, QString(), QStringLiteral("prix"), QStringLiteral("note")); }, Map{},
         {"stage", "stageAt", "lostReason", "stageNote"}},
        {"setStage absent", [c](auto &r) { return r.setStage(c, std::nullopt, std::nullopt, std::nullopt); }, Map{},
         {"stage", "stageAt", "lostReason", "stageNote"}},
        {"setBlocked oui", [c](auto &r) { return r.setBlocked(c, true); },
         Map{{"blocked", Value(true)}, {"blockedAt", kHeureServeur}}, {}},
        {"setBlocked non", [c](auto &r) { return r.setBlocked(c, false); }, Map{{"blocked", Value(false)}},
         {"blockedAt"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.quoi);
        serveurEcrit({{conv(c), avant}});
        await(k.op(*repo));
        const Map apres = champsServeur(conv(c));
        verifierChamps(apres, k.attendus, k.absents);
        // Nothing else changed.
        for (const auto &[key, value] : avant) {
            if (!k.attendus.count(key) && !k.absents.contains(key)) {
                EXPECT_EQ(montrer(apres, key), value.debugString()) << key.toStdString();
            }
        }
    }
}

TEST_F(FirestoreChatRepositoryTest, UpdateOfAMissingConversationCreatesIt)
{
    await(repo->markUnread(QStringLiteral("nouveau")));
    verifierChamps(champsServeur(conv("nouveau")), Map{{"unreadCount", Value(1)}, {"hasUnread", Value(true)}});
}

TEST_F(FirestoreChatRepositoryTest, UpdateRefusedByTheServerReachesTheCaller)
{
    backend_->documentServer().setRuleHook([](const RuleRequest &r) -> std::optional<bool> {
        if (!r.isRead())
            return false;
        return std::nullopt;
    });
    try {
        await(repo->markRead(QStringLiteral("c1")));
        ADD_FAILURE() << "aucune erreur";
    } catch (const BackendException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("permission-denied"));
    }
}

// ---------------------------------------------------------------------------
// Business details

ClientDetails fiche(const QString &idm, const QString &telWhatsapp)
{
    ClientDetails d;
    d.entreprise = QStringLiteral(" Kin SARL ");
    d.adresse = QStringLiteral("12, av. du Commerce");
    d.secteur = QStringLiteral("Commerce");
    d.rccm = QStringLiteral("RCCM-1");
    d.idNat = QStringLiteral("NAT-1");
    d.numImpot = QStringLiteral("IMP-1");
    d.idmClient = idm;
    d.telWhatsapp = telWhatsapp;
    d.email = QStringLiteral("awa@kin.cd");
    d.finAbonnement = QStringLiteral("2030-12-31");
    d.hasTrukelPos = true;
    d.possede = {{"p1", "2"}};
    d.ville = QStringLiteral("Kinshasa");
    return d;
}

TEST_F(FirestoreChatRepositoryTest, VoravodaMapLeavesTheEndDateToTheClientAccount)
{
    const QVariantMap lie = FirestoreChatRepository::voravodaAEcrire(fiche(QStringLiteral(" 42 "), QString()));
    EXPECT_FALSE(lie.contains("finAbonnement"));
    QVariantMap attendu = fiche(QStringLiteral(" 42 "), QString()).toMap();
    attendu.remove("finAbonnement");
    EXPECT_EQ(lie, attendu);
    EXPECT_EQ(FirestoreChatRepository::voravodaAEcrire(fiche(QStringLiteral("  "), QString())),
              fiche(QStringLiteral("  "), QString()).toMap());
}

TEST_F(FirestoreChatRepositoryTest, UpdateVoravodaWritesThePhoneOnlyFromEightDigits)
{
    const QString c = QStringLiteral("c1");
    serveurEcrit({{conv(c), Map{{"phone", Value("ancien")}}}});
    await(repo->updateVoravoda(c, fiche(QString(), QStringLiteral("+243 (81) 0-1"))));
    Map apres = champsServeur(conv(c));
    EXPECT_EQ(montrer(apres, "phone"), Value("ancien").debugString());
    const Map voravoda = apres.at("voravoda").toMap();
    EXPECT_EQ(montrer(voravoda, "finAbonnement"), Value("2030-12-31").debugString());
    EXPECT_EQ(montrer(voravoda, "entreprise"), Value("Kin SARL").debugString());
    // An absent amount is written as null, so a stored one is cleared.
    EXPECT_EQ(montrer(voravoda, "montantAbonnement"), Value().debugString());

    await(repo->updateVoravoda(c, fiche(QString(), QStringLiteral("+243 81-000 0001"))));
    EXPECT_EQ(montrer(champsServeur(conv(c)), "phone"), Value("243810000001").debugString());
}

TEST_F(FirestoreChatRepositoryTest, UpdateVoravodaOfALinkedContactCopiesTheCompanyToTheClientsOtherConversations)
{
    const Map ancienneFiche{{"idmClient", Value("42")},
                            {"entreprise", Value("Ancien nom")},
                            {"finAbonnement", Value("2025-06-30")},
                            {"telWhatsapp", Value("+243 99 000 0009")},
                            {"email", Value("soeur@kin.cd")},
                            {"ville", Value("Matadi")},
                            {"montantAbonnement", Value(80.0)}};
    const Map autreClient{{"idmClient", Value("43")}, {"entreprise", Value("Autre")}};
    serveurEcrit({{conv("c1"), Map{{"voravoda", Value(ancienneFiche)}}},
                  {conv("s1"), Map{{"voravoda", Value(ancienneFiche)}, {"contactName", Value("Sœur")}}},
                  {conv("s2"), Map{{"voravoda", Value(ancienneFiche)}}},
                  {conv("autre"), Map{{"voravoda", Value(autreClient)}}}});
    ClientDetails d = fiche(QStringLiteral(" 42 "), QStringLiteral("243810000001"));
    d.montantAbonnement = 99.5;
    await(repo->updateVoravoda(QStringLiteral("c1"), d));

    // The conversation itself: its own end date is kept.
    const Map c1 = champsServeur(conv("c1")).at("voravoda").toMap();
    EXPECT_EQ(montrer(c1, "finAbonnement"), Value("2025-06-30").debugString());
    EXPECT_EQ(montrer(c1, "entreprise"), Value("Kin SARL").debugString());
    EXPECT_EQ(montrer(c1, "email"), Value("awa@kin.cd").debugString());

    for (const char *id : {"s1", "s2"}) {
        SCOPED_TRACE(id);
        const Map s = champsServeur(conv(id));
        const Map v = s.at("voravoda").toMap();
        verifierChamps(v, Map{{"entreprise", Value("Kin SARL")},
                              {"adresse", Value("12, av. du Commerce")},
                              {"secteur", Value("Commerce")},
                              {"rccm", Value("RCCM-1")},
                              {"idNat", Value("NAT-1")},
                              {"numImpot", Value("IMP-1")},
                              {"montantAbonnement", Value(99.5)},
                              {"hasTrukelPos", Value(true)},
                              {"possede", Value(Map{{"p1", Value("2")}})},
                              // Their own person and dates stay.
                              {"telWhatsapp", Value("+243 99 000 0009")},
                              {"email", Value("soeur@kin.cd")},
                              {"finAbonnement", Value("2025-06-30")},
                              {"ville", Value("Matadi")},
                              {"idmClient", Value("42")}});
    }
    EXPECT_EQ(montrer(champsServeur(conv("s1")), "contactName"), Value("Sœur").debugString());
    EXPECT_EQ(montrer(champsServeur(conv("autre")).at("voravoda").toMap(), "entreprise"), Value("Autre").debugString());
}

TEST_F(FirestoreChatRepositoryTest, PropagationWithoutAmountKeepsTheSiblingsAmount)
{
    serveurEcrit({{conv("s1"), Map{{"voravoda", Value(Map{{"idmClient", Value("42")},
                                                          {"montantAbonnement", Value(80.0)}})}}}});
    await(repo->updateVoravoda(QStringLiteral("c1"), fiche(QStringLiteral("42"), QString())));
    const Map s1 = champsServeur(conv("s1")).at("voravoda").toMap();
    EXPECT_EQ(montrer(s1, "entreprise"), Value("Kin SARL").debugString());
    EXPECT_EQ(montrer(s1, "montantAbonnement"), Value(80.0).debugString());
}

TEST_F(FirestoreChatRepositoryTest, FailedPropagationIsLoggedAndTheUpdateStands)
{
    serveurEcrit({{conv("s1"), Map{{"voravoda", Value(Map{{"idmClient", Value("42")}})}}}});
    backend_->documentServer().setRuleHook([](const RuleRequest &r) -> std::optional<bool> {
        if (r.operation == RuleRequest::Operation::List)
            return false;
        return std::nullopt;
    });
    test::LogRecorder log;
    await(repo->updateVoravoda(QStringLiteral("c1"), fiche(QStringLiteral(" 42"), QString())));
    EXPECT_EQ(montrer(champsServeur(conv("c1")).at("voravoda").toMap(), "entreprise"), Value("Kin SARL").debugString());
    const QStringList lignes = log.withPrefix(QStringLiteral("[FICHE] "));
    ASSERT_EQ(lignes.size(), 1) << lignes.join('\n').toStdString();
    EXPECT_TRUE(lignes.first().startsWith(QStringLiteral("[FICHE] propagation idm=42 impossible : ")))
        << lignes.first().toStdString();
    EXPECT_TRUE(lignes.first().contains(QStringLiteral("permission-denied"))) << lignes.first().toStdString();
    EXPECT_EQ(montrer(champsServeur(conv("s1")).at("voravoda").toMap(), "entreprise"), kAbsent);
}

// ---------------------------------------------------------------------------
// Sending

const QStringList kClesCommunes{"agentName", "clientAt", "conversationId", "direction",
                                "status",    "text",     "timestamp",      "type"};

Map communs(const QString &conversationId, const QString &type, const QString &text)
{
    return Map{{"conversationId", Value(conversationId)}, {"direction", Value("outgoing")}, {"type", Value(type)},
               {"text", Value(text)},  {"timestamp", kHeureServeur},  {"status", Value("pending")},
               {"agentName", Value("Awa")}};
}

TEST_F(FirestoreChatRepositoryTest, SendTextAsWritesTheMessageUnderItsIdThenTheSummary)
{
    const QString c = QStringLiteral("243810000001");
    serveurEcrit({{conv(c), Map{{"unreadCount", Value(3)}, {"hasUnread", Value(true)},
                                {"slaWarnedAt", Value(Timestamp{1700000000, 0})}, {"contactName", Value("Jean")}}}});
    const QDateTime clientAt = QDateTime::fromMSecsSinceEpoch(1714557600123);
    await(repo->sendTextAs(c, QStringLiteral(" Bonjour\nà vous "), clientAt, QStringLiteral("m-1")));

    const Map message = champsServeur(conv(c) + QStringLiteral("/messages/m-1"));
    EXPECT_EQ(cles(message), kClesCommunes);
    verifierChamps(message, communs(c, QStringLiteral("text"), QStringLiteral(" Bonjour\nà vous ")));
    EXPECT_EQ(message.at("clientAt").toTimestamp().toMillis(), 1714557600123);

    verifierChamps(champsServeur(conv(c)),
                   Map{{"lastMessagePreview", Value("Vous :  Bonjour\nà vous ")},
                       {"lastMessageTime", kHeureServeur},
                       {"lastFromMe", Value(true)},
                       {"unreadCount", Value(0)},
                       {"hasUnread", Value(false)},
                       {"slaWarnedAt", Value()},
                       {"slaEscalatedAt", Value()},
                       {"contactName", Value("Jean")}});
}

TEST_F(FirestoreChatRepositoryTest, ATextSentAgainUnderTheSameIdLeavesTheServersStatus)
{
    // The outbox sends a text again after a time-out or a crash: the first
    // write already stands, and the server has moved its status on.
    const QString c = QStringLiteral("c1");
    await(repo->sendTextAs(c, QStringLiteral("Bonjour"), QDateTime::currentDateTime(), QStringLiteral("m-9")));
    Map livre = champsServeur(conv(c) + QStringLiteral("/messages/m-9"));
    livre["status"] = Value("delivered");
    serveurEcrit({{conv(c) + QStringLiteral("/messages/m-9"), livre}});

    await(repo->sendTextAs(c, QStringLiteral("Bonjour"), QDateTime::currentDateTime(), QStringLiteral("m-9")));
    EXPECT_EQ(champsServeur(conv(c) + QStringLiteral("/messages/m-9")).at("status"), Value("delivered"));
}

TEST_F(FirestoreChatRepositoryTest, SendTextAsCarriesOnlyTheReplyFieldsGiven)
{
    const QString c = QStringLiteral("c1");
    await(repo->sendTextAs(c, QStringLiteral("Oui"), QDateTime::currentDateTime(), QStringLiteral("m-2"), false,
                           QStringLiteral("Vous avez reçu ?"), QStringLiteral("wamid.77")));
    verifierChamps(champsServeur(conv(c) + QStringLiteral("/messages/m-2")),
                   Map{{"replyToFromMe", Value(false)}, {"replyToText", Value("Vous avez reçu ?")},
                       {"replyToWamid", Value("wamid.77")}});

    await(repo->sendTextAs(c, QStringLiteral("Oui"), QDateTime::currentDateTime(), QStringLiteral("m-3"),
                           std::nullopt, std::nullopt, QStringLiteral("wamid.78")));
    verifierChamps(champsServeur(conv(c) + QStringLiteral("/messages/m-3")),
                   Map{{"replyToWamid", Value("wamid.78")}}, {"replyToFromMe", "replyToText"});
}

TEST_F(FirestoreChatRepositoryTest, FailedMessageWriteLeavesTheSummaryUntouched)
{
    const QString c = QStringLiteral("c1");
    serveurEcrit({{conv(c), Map{{"lastMessagePreview", Value("avant")}}}});
    backend_->documentServer().setRuleHook([](const RuleRequest &r) -> std::optional<bool> {
        if (!r.isRead() && r.path.toString().contains(QLatin1String("/messages/")))
            return false;
        return std::nullopt;
    });
    EXPECT_THROW(await(repo->sendTextAs(c, QStringLiteral("x"), QDateTime::currentDateTime(), QStringLiteral("m"))),
                 BackendException);
    EXPECT_EQ(montrer(champsServeur(conv(c)), "lastMessagePreview"), Value("avant").debugString());
}

TEST_F(FirestoreChatRepositoryTest, SendMediaUrl)
{
    const QString c = QStringLiteral("c1");
    struct Case
    {
        QString type;
        std::optional<QString> mime;
        std::optional<QString> caption;
        QString typeEcrit;
        QString apercu;
        std::optional<QString> text;
    };
    const Case cases[] = {
        {"image", QStringLiteral("image/jpeg"), QStringLiteral("La facture"), "image", "Vous : 📷 Photo", {}},
        {"video", std::nullopt, std::nullopt, "video", "Vous : 🎬 Vidéo", {}},
        {"audio", QStringLiteral("audio/ogg"), QString(), "audio", "Vous : 🎤 Message vocal", {}},
        {"text", std::nullopt, QString(), "document", "Vous : 📄 Document", {}},
        // A document keeps its file name as its text, apart from the caption.
        {"document", QStringLiteral("application/pdf"), std::nullopt, "document", "Vous : 📄 Document",
         QStringLiteral("facture-0042.pdf")},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.type.toStdString());
        await(repo->sendMediaUrl(c, k.type, QStringLiteral("https://fichiers/x"), k.mime, k.caption, k.text));
        const Map m = messagesServeur(c).last();
        verifierChamps(m, communs(c, k.typeEcrit, k.text.value_or(QString())));
        EXPECT_EQ(montrer(m, "mediaUrl"), Value("https://fichiers/x").debugString());
        EXPECT_EQ(montrer(m, "mimeType"), k.mime ? Value(*k.mime).debugString() : kAbsent);
        EXPECT_EQ(montrer(m, "caption"), k.caption && !k.caption->isEmpty() ? Value(*k.caption).debugString() : kAbsent);
        verifierChamps(champsServeur(conv(c)), Map{{"lastMessagePreview", Value(k.apercu)},
                                                   {"unreadCount", Value(0)},
                                                   {"slaEscalatedAt", Value()}});
    }
}

TEST_F(FirestoreChatRepositoryTest, SendTemplate)
{
    const QString c = QStringLiteral("c1");
    await(repo->sendTemplate(c, {}, QString(), QString(), {}, QString(), QStringLiteral("fr"),
                             QStringLiteral("relance_facture")));
    Map m = messagesServeur(c).last();
    QStringList attendues = QStringList(kClesCommunes) << "origine" << "templateLang" << "templateName";
    attendues.sort();
    EXPECT_EQ(cles(m), attendues);
    verifierChamps(m, communs(c, QStringLiteral("template"), QStringLiteral("📋 relance_facture")));
    verifierChamps(m, Map{{"templateName", Value("relance_facture")}, {"templateLang", Value("fr")},
                          {"origine", Value("discussion")}});
    EXPECT_EQ(montrer(champsServeur(conv(c)), "lastMessagePreview"), Value("Vous : 📋 Modèle").debugString());

    await(repo->sendTemplate(c, {QStringLiteral("Oui"), QStringLiteral("Non")}, QStringLiteral("Kovra"),
                             QStringLiteral("Facture"), {QStringLiteral("Jean"), QStringLiteral("120 USD")},
                             QStringLiteral("Bonjour Jean,\nvotre facture de 120 USD"), QStringLiteral("fr"),
                             QStringLiteral("relance_facture")));
    m = messagesServeur(c).last();
    verifierChamps(m, Map{{"text", Value("Bonjour Jean,\nvotre facture de 120 USD")},
                          {"templateParams", Value(backend::Array{Value("Jean"), Value("120 USD")})},
                          {"templateHeader", Value("Facture")},
                          {"templateFooter", Value("Kovra")},
                          {"templateButtons", Value(backend::Array{Value("Oui"), Value("Non")})}});
    EXPECT_EQ(montrer(champsServeur(conv(c)), "lastMessagePreview"),
              Value("Vous : Bonjour Jean, votre facture de 120 USD").debugString());
}

QVariantMap option(const QString &title, const QString &description = {})
{
    QVariantMap m{{"title", title}};
    if (!description.isEmpty())
        m.insert("description", description);
    return m;
}

TEST_F(FirestoreChatRepositoryTest, SendInteractiveListAndButtons)
{
    const QString c = QStringLiteral("c1");
    await(repo->sendInteractive(c, QStringLiteral("Choisissez"), QStringLiteral("list"), QStringLiteral("Voir"),
                                {option("Livraison", "Sous 48 h"), option("Retrait")}));
    Map m = messagesServeur(c).last();
    verifierChamps(m, communs(c, QStringLiteral("interactive"), QStringLiteral("Choisissez")));
    const QJsonObject liste = m.at("interactive").toJson().toObject();
    EXPECT_EQ(liste, QJsonDocument::fromJson(R"({"type":"list","body":{"text":"Choisissez"},
        "action":{"button":"Voir","sections":[{"title":"Options","rows":[
        {"id":"opt_1","title":"Livraison","description":"Sous 48 h"},{"id":"opt_2","title":"Retrait"}]}]}})")
                         .object());
    EXPECT_EQ(montrer(m, "templateButtons"), Value(backend::Array{Value("Livraison"), Value("Retrait")}).debugString());
    EXPECT_EQ(montrer(champsServeur(conv(c)), "lastMessagePreview"), Value("Vous : Choisissez").debugString());

    const QVariantMap entete{{"mediaType", "document"}, {"mediaUrl", "https://f/devis.pdf"}, {"fileName", "devis.pdf"}};
    await(repo->sendInteractive(c, QStringLiteral("Le devis"), QStringLiteral("autre"), QString(),
                                {option("Accepter", "ignoré ici"), option("Refuser")}, entete));
    m = messagesServeur(c).last();
    EXPECT_EQ(m.at("interactive").toJson().toObject(), QJsonDocument::fromJson(R"({"type":"button",
        "header":{"type":"document","document":{"link":"https://f/devis.pdf","filename":"devis.pdf"}},
        "body":{"text":"Le devis"},"action":{"buttons":[
        {"type":"reply","reply":{"id":"opt_1","title":"Accepter"}},
        {"type":"reply","reply":{"id":"opt_2","title":"Refuser"}}]}})")
                                                            .object());

    // A header without a medium is left out.
    await(repo->sendInteractive(c, QStringLiteral("Sans"), QStringLiteral("button"), QString(), {option("A")},
                                QVariantMap{{"mediaType", "none"}, {"mediaUrl", "https://f/x"}}));
    EXPECT_FALSE(messagesServeur(c).last().at("interactive").toMap().count("header"));
}

TEST_F(FirestoreChatRepositoryTest, SendContacts)
{
    const QString c = QStringLiteral("c1");
    serveurEcrit({{conv(c), Map{{"unreadCount", Value(2)}, {"lastMessagePreview", Value("avant")}}}});
    await(repo->sendContacts(c, {QVariantMap{{"nom", "  "}, {"telephones", QStringList{"+243"}}}}));
    EXPECT_TRUE(messagesServeur(c).isEmpty());
    EXPECT_EQ(montrer(champsServeur(conv(c)), "lastMessagePreview"), Value("avant").debugString());

    const FicheContact jean{QStringLiteral("Jean"), {QStringLiteral("+243 81 1")}, QStringLiteral("Kin SARL")};
    await(repo->sendContacts(c, {QVariant::fromValue(jean), QVariantMap{{"nom", ""}},
                                 QVariantMap{{"nom", "Awa"}, {"telephones", QVariantList{" "}}}}));
    const QList<Map> messages = messagesServeur(c);
    ASSERT_EQ(messages.size(), 1);
    verifierChamps(messages.first(), communs(c, QStringLiteral("contacts"),
                                             QStringLiteral("Jean (Kin SARL)\n+243 81 1\n\nAwa")));
    EXPECT_EQ(messages.first().at("contacts").toJson().toArray(),
              QJsonDocument::fromJson(R"([{"nom":"Jean","telephones":["+243 81 1"],"entreprise":"Kin SARL"},
                                          {"nom":"Awa","telephones":[" "]}])")
                  .array());
    // The short summary leaves the unread state alone.
    verifierChamps(champsServeur(conv(c)), Map{{"lastMessagePreview", Value("Vous : 👤 Jean")},
                                               {"lastMessageTime", kHeureServeur},
                                               {"lastFromMe", Value(true)},
                                               {"unreadCount", Value(2)}},
                   {"hasUnread", "slaWarnedAt"});
}

TEST_F(FirestoreChatRepositoryTest, SendLocation)
{
    const QString c = QStringLiteral("c1");
    await(repo->sendLocation(c, QStringLiteral("  "), QStringLiteral(" "), -4.3217, 15));
    Map m = messagesServeur(c).last();
    verifierChamps(m, communs(c, QStringLiteral("location"),
                              QStringLiteral("📍 Position partagée\nhttps://maps.google.com/?q=-4.3217,15.0")));
    EXPECT_EQ(m.at("location").toJson().toObject(),
              QJsonDocument::fromJson(R"({"latitude":-4.3217,"longitude":15.0})").object());
    EXPECT_EQ(m.at("location").toMap().at("longitude").type(), ValueType::Double);
    verifierChamps(champsServeur(conv(c)), Map{{"lastMessagePreview", Value("Vous : 📍 position")}},
                   {"unreadCount", "hasUnread"});

    await(repo->sendLocation(c, QStringLiteral(" 12, av. du Commerce "), QStringLiteral(" Boutique "), 0.5, -1e-7));
    m = messagesServeur(c).last();
    EXPECT_EQ(montrer(m, "text"),
              Value("📍 Boutique\n12, av. du Commerce\nhttps://maps.google.com/?q=0.5,-0.0000001").debugString());
    EXPECT_EQ(m.at("location").toJson().toObject(),
              QJsonDocument::fromJson(
                  R"({"latitude":0.5,"longitude":-1e-7,"name":"Boutique","address":"12, av. du Commerce"})")
                  .object());
}

QVariantMap contenu(const char *kind, const QString &text, const QStringList &buttons, const QStringList &items,
                    const char *mediaType = "none", const QString &url = {})
{
    return QVariantMap{{"kind", kind},          {"text", text},         {"buttons", buttons},
                       {"listItems", items},    {"mediaType", mediaType}, {"mediaUrl", url},
                       {"mimeType", "x/y"},     {"fileName", "f.bin"},  {"listButtonLabel", " "}};
}

// One line per message: its type, its text and what matters of its kind.
QString resumeMessage(const Map &m)
{
    QString out = m.at("type").toString() + QStringLiteral("|") + m.at("text").toString();
    if (m.count("caption"))
        out += QStringLiteral("|légende=") + m.at("caption").toString();
    if (m.count("interactive")) {
        const Map i = m.at("interactive").toMap();
        out += QStringLiteral("|") + i.at("type").toString();
        if (i.count("header"))
            out += QStringLiteral("|entête=") + i.at("header").toMap().at("type").toString();
        const Map action = i.at("action").toMap();
        if (action.count("button"))
            out += QStringLiteral("|bouton=") + action.at("button").toString();
        QStringList titres;
        for (const Value &t : m.at("templateButtons").toArray())
            titres << t.toString();
        out += QStringLiteral("|") + titres.join(QLatin1Char(','));
    }
    return out;
}

TEST_F(FirestoreChatRepositoryTest, SendAutoContentSplitsAndShapesTheMessages)
{
    const QString url = QStringLiteral("https://f/m");
    struct Case
    {
        const char *quoi;
        QVariantMap contenu;
        QStringList attendus;
    };
    const Case cases[] = {
        {"quatre boutons", contenu("buttons", " Votre choix ", {"A", " ", "B", "C", "D"}, {}),
         {"interactive|Votre choix|button|A,B,C"}},
        {"boutons sans texte, image", contenu("buttons", "  ", {"A"}, {}, "image", url), {"image|f.bin"}},
        {"boutons sans texte ni média", contenu("buttons", "", {"A"}, {}), {}},
        {"liste avec image", contenu("list", "Menu", {}, {" r1 ", "r2"}, "image", url),
         {"image|f.bin", "interactive|Menu|list|bouton=Voir les options|r1,r2"}},
        {"boutons avec image", contenu("buttons", "Menu", {"A"}, {}, "image", url),
         {"interactive|Menu|button|entête=image|A"}},
        {"boutons avec audio", contenu("buttons", "Menu", {"A"}, {}, "audio", url),
         {"audio|f.bin", "interactive|Menu|button|A"}},
        {"simple, audio et texte", contenu("simple", " Écoutez ", {}, {}, "audio", url),
         {"text|Écoutez", "audio|f.bin"}},
        {"simple, vidéo et texte", contenu("simple", " Regardez ", {}, {}, "video", url),
         {"video|f.bin|légende=Regardez"}},
        {"simple, type de média inconnu", contenu("simple", "", {}, {}, "sticker", url), {"document|f.bin"}},
        {"simple, texte seul", contenu("simple", " Bonjour ", {}, {}), {"text|Bonjour"}},
        {"liste sans lignes", contenu("list", "Menu", {}, {" "}), {"text|Menu"}},
        {"média sans adresse", contenu("simple", "", {}, {}, "image", QString()), {}},
    };
    int n = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.quoi);
        const QString c = QStringLiteral("auto%1").arg(++n);
        await(repo->sendAutoContent(c, k.contenu));
        QStringList obtenus;
        for (const Map &m : messagesServeur(c))
            obtenus << resumeMessage(m);
        EXPECT_EQ(obtenus, k.attendus);
    }
}

// ---------------------------------------------------------------------------
// Resending

TEST_F(FirestoreChatRepositoryTest, ResendMessage)
{
    const QString c = QStringLiteral("c1");
    serveurEcrit({{conv(c) + QStringLiteral("/messages/vieux"), Map{{"status", Value("failed")}}}});

    Message texte;
    texte.id = QStringLiteral("vieux");
    texte.type = MessageType::text;
    texte.text = QStringLiteral("   ");
    texte.caption = QStringLiteral(" la légende ");
    texte.replyToWamid = QStringLiteral("wamid.1");
    await(repo->resendMessage(c, texte));
    QList<Map> messages = messagesServeur(c);
    ASSERT_EQ(messages.size(), 1);
    verifierChamps(messages.first(), communs(c, QStringLiteral("text"), QStringLiteral("la légende")));
    verifierChamps(messages.first(), Map{{"replyToWamid", Value("wamid.1")}}, {"replyToText", "replyToFromMe"});
    EXPECT_FALSE(serveur(conv(c) + QStringLiteral("/messages/vieux")));

    // Nothing to say: nothing sent, nothing removed.
    serveurEcrit({{conv("c2") + QStringLiteral("/messages/vide"), Map{{"status", Value("failed")}}}});
    Message vide;
    vide.id = QStringLiteral("vide");
    vide.type = MessageType::image;
    vide.localPath = dir_.filePath(QStringLiteral("disparu.jpg"));
    await(repo->resendMessage(QStringLiteral("c2"), vide));
    EXPECT_EQ(messagesServeur(QStringLiteral("c2")).size(), 1);

    // A medium already stored goes again by its address.
    serveurEcrit({{conv("c3") + QStringLiteral("/messages/photo"), Map{{"status", Value("failed")}}}});
    Message photo;
    photo.id = QStringLiteral("photo");
    photo.type = MessageType::image;
    photo.mediaUrl = QStringLiteral(" https://f/p.jpg ");
    photo.mimeType = QStringLiteral("image/jpeg");
    photo.caption = QStringLiteral("Le modèle");
    await(repo->resendMessage(QStringLiteral("c3"), photo));
    messages = messagesServeur(QStringLiteral("c3"));
    ASSERT_EQ(messages.size(), 1);
    verifierChamps(messages.first(), Map{{"type", Value("image")}, {"mediaUrl", Value("https://f/p.jpg")},
                                         {"caption", Value("Le modèle")}, {"mimeType", Value("image/jpeg")}});
}

// ---------------------------------------------------------------------------
// Server calls of queued kinds

TEST_F(FirestoreChatRepositoryTest, RawCallsReachTheirFunctionWithThePayload)
{
    const QVariantMap payload{{"tenantId", "t1"},
                              {"iu", "v-1"},
                              {"montant", 12.5},
                              {"lignes", QVariantList{QVariantMap{{"produit", "p1"}, {"qte", 2}}}}};
    using Raw = std::function<QCoro::Task<void>(FirestoreChatRepository &, QVariantMap)>;
    const std::vector<std::pair<const char *, Raw>> cases = {
        {"registerOperation", [](auto &r, QVariantMap p) { return r.registerOperationRaw(p); }},
        {"registerPayment", [](auto &r, QVariantMap p) { return r.registerPaymentRaw(p); }},
        {"settleClientDebt", [](auto &r, QVariantMap p) { return r.settleDebtRaw(p); }},
        {"pointerPresence", [](auto &r, QVariantMap p) { return r.pointerPresenceRaw(p); }},
        {"presenceManuelle", [](auto &r, QVariantMap p) { return r.presenceManuelleRaw(p); }},
        {"stockRegisterMoves", [](auto &r, QVariantMap p) { return r.registerStockMovesRaw(p); }},
        {"importContacts", [](auto &r, QVariantMap p) { return r.importContactsRaw(p); }},
        {"ticketCreer", [](auto &r, QVariantMap p) { return r.ticketRaw(QStringLiteral("ticketCreer"), p); }},
        {"sendEmailMessage", [](auto &r, QVariantMap p) { return r.ticketRaw(QStringLiteral("sendEmailMessage"), p); }},
    };
    for (const auto &[nom, raw] : cases) {
        SCOPED_TRACE(nom);
        const QString name = QString::fromLatin1(nom);
        // Not registered: the server does not have it yet.
        try {
            await(raw(*repo, payload));
            ADD_FAILURE() << "aucune erreur";
        } catch (const CallableException &e) {
            EXPECT_EQ(e.code(), QStringLiteral("unavailable"));
        }

        auto f = fonction(name);
        f->reponse = QJsonObject{{"ignoree", true}};
        await(raw(*repo, payload));
        ASSERT_EQ(f->donnees.size(), 1);
        EXPECT_EQ(f->donnees.first().toObject(), QJsonObject::fromVariantMap(payload));

        f->codeErreur = QStringLiteral("failed-precondition");
        try {
            await(raw(*repo, payload));
            ADD_FAILURE() << "aucune erreur";
        } catch (const CallableException &e) {
            EXPECT_EQ(e.code(), QStringLiteral("failed-precondition"));
            EXPECT_EQ(e.message(), QStringLiteral("Refus du serveur."));
        }
    }
}

TEST_F(FirestoreChatRepositoryTest, RawCallOfflineFailsUnavailable)
{
    auto f = fonction(QStringLiteral("registerPayment"));
    horsLigne();
    try {
        await(repo->registerPaymentRaw(QVariantMap{{"iu", "p"}}));
        ADD_FAILURE() << "aucune erreur";
    } catch (const CallableException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("unavailable"));
    }
    EXPECT_TRUE(f->donnees.isEmpty());
}

TEST_F(FirestoreChatRepositoryTest, GroupedSalesVerdicts)
{
    auto f = fonction(QStringLiteral("registerOperationsLot"));
    const QList<QVariantMap> ventes{QVariantMap{{"iu", "a"}, {"total", 10}}, QVariantMap{{"iu", "b"}}};
    struct Case
    {
        const char *reponse;
        std::optional<QList<VerdictLot>> attendu;
    };
    const Case cases[] = {
        {R"({"resultats":[{"iu":"a","ok":true},
                          {"iu":"b","ok":false,"code":"stock","erreur":"Stock insuffisant"},
                          {"iu":"c","ok":"true","erreur":"Refusé"},
                          5, "x", null,
                          {"ok":true},
                          {"iu":12,"code":"","erreur":"Sans code"},
                          {"iu":"d","code":"quota"}]})",
         QList<VerdictLot>{{"a", true, ""},
                           {"b", false, "stock : Stock insuffisant"},
                           {"c", false, "Refusé"},
                           {"", true, ""},
                           {"12", false, "Sans code"},
                           {"d", false, "quota : "}}},
        {R"({"resultats":[]})", QList<VerdictLot>{}},
        {R"({"resultats":"tout va bien"})", std::nullopt},
        {R"({"resultats":{"a":{"ok":true}}})", std::nullopt},
        {R"({"autre":[]})", std::nullopt},
        {R"(null)", std::nullopt},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.reponse);
        f->reponse = QJsonDocument::fromJson(QByteArray("[") + k.reponse + "]").array().first();
        const std::optional<QList<VerdictLot>> obtenu = await(repo->registerOperationsLotRaw(ventes));
        ASSERT_EQ(obtenu.has_value(), k.attendu.has_value());
        if (obtenu) {
            ASSERT_EQ(obtenu->size(), k.attendu->size());
            for (qsizetype i = 0; i < obtenu->size(); ++i) {
                EXPECT_EQ(obtenu->at(i).iu, k.attendu->at(i).iu) << i;
                EXPECT_EQ(obtenu->at(i).ok, k.attendu->at(i).ok) << i;
                EXPECT_EQ(obtenu->at(i).erreur, k.attendu->at(i).erreur) << i;
            }
        }
    }
    EXPECT_EQ(f->donnees.last().toObject(),
              QJsonDocument::fromJson(R"({"tenantId":"t1","operations":[{"iu":"a","total":10},{"iu":"b"}]})").object());

    f->codeErreur = QStringLiteral("deadline-exceeded");
    try {
        await(repo->registerOperationsLotRaw(ventes));
        ADD_FAILURE() << "aucune erreur";
    } catch (const CallableException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("deadline-exceeded"));
    }
}

// ---------------------------------------------------------------------------
// Counters

class Compteurs
{
public:
    Subscription abonnement;
    QList<db::ChipCounts> recus;

    void suivre(FirestoreChatRepository &repo, const QString &uid)
    {
        abonnement = repo.watchCounters(uid, false, [this](db::ChipCounts c) { recus.append(std::move(c)); });
    }
};

TEST_F(FirestoreChatRepositoryTest, CountersOnceBothDocumentsAnsweredAndAfterEachChange)
{
    serveurEcrit({{QStringLiteral("tenants/t1/counters/_all"),
                   Map{{"total", Value(12)}, {"unread", Value(3.9)}, {"stage_devis", Value(-2.5)},
                       {"libelle", Value("x")}, {"actif", Value(true)}}},
                  {QStringLiteral("tenants/t1/counters/") + uid_, Map{{"mine", Value(4)}}}});
    Compteurs compteurs;
    compteurs.suivre(*repo, uid_);
    ASSERT_TRUE(test::waitUntil([&] { return !compteurs.recus.isEmpty(); }));
    const db::ChipCounts premier = compteurs.recus.first();
    ASSERT_TRUE(premier.workspace().has_value());
    EXPECT_EQ(*premier.workspace(), (db::ChipCounts::Counters{{"total", 12}, {"unread", 3}, {"stage_devis", -2}}));
    ASSERT_TRUE(premier.user().has_value());
    EXPECT_EQ(premier.mine(), 4);
    // Every value seen has both sides.
    for (const db::ChipCounts &c : compteurs.recus)
        EXPECT_TRUE(c.workspace().has_value() && c.user().has_value());

    serveurEcrit({{QStringLiteral("tenants/t1/counters/_all"), Map{{"total", Value(13)}}}});
    ASSERT_TRUE(test::waitUntil([&] { return compteurs.recus.last().total() == 13; }));
    EXPECT_EQ(compteurs.recus.last().mine(), 4);
    EXPECT_EQ(compteurs.recus.last().unread(), 0);

    serveurEcrit({{QStringLiteral("tenants/t1/counters/") + uid_, Map{{"mine", Value(7)}}}});
    ASSERT_TRUE(test::waitUntil([&] { return compteurs.recus.last().mine() == 7; }));

    const qsizetype avant = compteurs.recus.size();
    compteurs.abonnement.cancel();
    serveurEcrit({{QStringLiteral("tenants/t1/counters/_all"), Map{{"total", Value(99)}}}});
    test::pumpEvents(200);
    EXPECT_EQ(compteurs.recus.size(), avant);
}

TEST_F(FirestoreChatRepositoryTest, CountersWithAMissingUserDocument)
{
    serveurEcrit({{QStringLiteral("tenants/t1/counters/_all"), Map{{"total", Value(2)}}}});
    Compteurs compteurs;
    compteurs.suivre(*repo, uid_);
    ASSERT_TRUE(test::waitUntil([&] {
        return !compteurs.recus.isEmpty() && compteurs.recus.last().workspace().has_value();
    }));
    EXPECT_EQ(compteurs.recus.last().total(), 2);
    EXPECT_FALSE(compteurs.recus.last().user().has_value());
}

TEST_F(FirestoreChatRepositoryTest, ARefusedCounterDocumentCountsAsAbsent)
{
    serveurEcrit({{QStringLiteral("tenants/t1/counters/_all"), Map{{"total", Value(2)}}},
                  {QStringLiteral("tenants/t1/counters/") + uid_, Map{{"mine", Value(1)}}}});
    const QString uid = uid_;
    backend_->documentServer().setRuleHook([uid](const RuleRequest &r) -> std::optional<bool> {
        if (r.path.toString().endsWith(QStringLiteral("/counters/") + uid))
            return false;
        return std::nullopt;
    });
    Compteurs compteurs;
    compteurs.suivre(*repo, uid_);
    ASSERT_TRUE(test::waitUntil([&] {
        return !compteurs.recus.isEmpty() && compteurs.recus.last().workspace().has_value() &&
               !compteurs.recus.last().user().has_value();
    }));
    EXPECT_EQ(compteurs.recus.last().total(), 2);
    EXPECT_EQ(compteurs.recus.last().mine(), 0);
}

TEST_F(FirestoreChatRepositoryTest, NoCountersUntilBothDocumentsAnswered)
{
    // The user's document never answers: its reads and listens are held by
    // a frozen link while the workspace's is already in the device cache.
    serveurEcrit({{QStringLiteral("tenants/t1/counters/_all"), Map{{"total", Value(2)}}}});
    await(db().doc(QStringLiteral("tenants/t1/counters/_all")).get(Source::Server));
    link().setState(NetworkLink::State::Frozen);
    Compteurs compteurs;
    compteurs.suivre(*repo, uid_);
    test::pumpEvents(300);
    EXPECT_TRUE(compteurs.recus.isEmpty()) << compteurs.recus.size();
    link().setState(NetworkLink::State::Online);
    ASSERT_TRUE(test::waitUntil([&] { return !compteurs.recus.isEmpty(); }));
    EXPECT_EQ(compteurs.recus.last().total(), 2);
}

// ---------------------------------------------------------------------------
// Deletion

TEST_F(FirestoreChatRepositoryTest, DeleteConversationByTheServerFunction)
{
    auto f = fonction(QStringLiteral("deleteConversationDeep"));
    serveurEcrit({{conv("c1"), Map{{"contactName", Value("Jean")}}},
                  {conv("c1") + QStringLiteral("/messages/m1"), Map{{"text", Value("x")}}}});
    await(repo->deleteConversation(QStringLiteral("c1")));
    ASSERT_EQ(f->donnees.size(), 1);
    EXPECT_EQ(f->donnees.first().toObject(), (QJsonObject{{"conversationId", "c1"}}));
    // The server function does the work; the device does not repeat it.
    EXPECT_TRUE(serveur(conv("c1")).has_value());
    EXPECT_EQ(messagesServeur(QStringLiteral("c1")).size(), 1);
}

TEST_F(FirestoreChatRepositoryTest, DeleteConversationFallsBackToPagesOfMessagesAndTheirFiles)
{
    auto f = fonction(QStringLiteral("deleteConversationDeep"));
    f->codeErreur = QStringLiteral("internal");
    const QString photo = fichierStocke(QStringLiteral("tenants/t1/outbox/photo.jpg"));
    const QString partage = fichierStocke(QStringLiteral("tenants/t1/mediatheque/affiche.jpg"));
    QList<std::pair<QString, Map>> docs;
    docs.append({conv("c1"), Map{{"contactName", Value("Jean")}}});
    docs.append({conv("c1") + QStringLiteral("/notes/n1"), Map{{"texte", Value("garde")}}});
    docs.append({conv("c2") + QStringLiteral("/messages/autre"), Map{{"text", Value("voisin")}}});
    for (int i = 0; i < 401; ++i)
        docs.append({conv("c1") + QStringLiteral("/messages/m%1").arg(i, 3, 10, QLatin1Char('0')),
                     Map{{"text", Value(QStringLiteral("n°%1").arg(i))}}});
    docs.append({conv("c1") + QStringLiteral("/messages/m400"), Map{{"mediaUrl", Value(photo)}}});
    docs.append({conv("c1") + QStringLiteral("/messages/m399"), Map{{"mediaUrl", Value(partage)}}});
    docs.append({conv("c1") + QStringLiteral("/messages/m398"), Map{{"mediaUrl", Value(42)}}});
    serveurEcrit(docs);

    await(repo->deleteConversation(QStringLiteral("c1")));
    EXPECT_EQ(f->donnees.size(), 1);
    EXPECT_TRUE(messagesServeur(QStringLiteral("c1")).isEmpty());
    EXPECT_FALSE(serveur(conv("c1")).has_value());
    EXPECT_FALSE(fichierExiste(QStringLiteral("tenants/t1/outbox/photo.jpg")));
    EXPECT_TRUE(fichierExiste(QStringLiteral("tenants/t1/mediatheque/affiche.jpg")));
    EXPECT_TRUE(serveur(conv("c1") + QStringLiteral("/notes/n1")).has_value());
    EXPECT_EQ(messagesServeur(QStringLiteral("c2")).size(), 1);
}

TEST_F(FirestoreChatRepositoryTest, DeleteConversationOfflineDeletesOnTheDeviceAndLaterOnTheServer)
{
    QList<std::pair<QString, Map>> docs;
    docs.append({conv("c1"), Map{{"contactName", Value("Jean")}}});
    for (int i = 0; i < 3; ++i)
        docs.append({conv("c1") + QStringLiteral("/messages/m%1").arg(i), Map{{"text", Value("x")}}});
    serveurEcrit(docs);
    // The device has seen them.
    await(db().collection(conv("c1") + QStringLiteral("/messages")).get(Source::Server));
    await(db().doc(conv("c1")).get(Source::Server));

    horsLigne();
    await(repo->deleteConversation(QStringLiteral("c1")));
    EXPECT_TRUE(await(db().collection(conv("c1") + QStringLiteral("/messages")).get(Source::Cache)).empty());
    EXPECT_FALSE(await(db().doc(conv("c1")).get(Source::Cache)).exists());
    EXPECT_EQ(messagesServeur(QStringLiteral("c1")).size(), 3);

    enLigne();
    ASSERT_TRUE(test::waitUntil([&] { return messagesServeur(QStringLiteral("c1")).isEmpty(); }));
    ASSERT_TRUE(test::waitUntil([&] { return !serveur(conv("c1")).has_value(); }));
}

TEST_F(FirestoreChatRepositoryTest, DeleteConversationFallbackFailureReachesTheCaller)
{
    serveurEcrit({{conv("c1"), Map{{"contactName", Value("Jean")}}},
                  {conv("c1") + QStringLiteral("/messages/m1"), Map{{"text", Value("x")}}}});
    backend_->documentServer().setRuleHook([](const RuleRequest &r) -> std::optional<bool> {
        if (r.operation == RuleRequest::Operation::Delete)
            return false;
        return std::nullopt;
    });
    try {
        await(repo->deleteConversation(QStringLiteral("c1")));
        ADD_FAILURE() << "aucune erreur";
    } catch (const BackendException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("permission-denied"));
    }
    EXPECT_TRUE(serveur(conv("c1")).has_value());
}

// ---------------------------------------------------------------------------
// Change of number

TEST_F(FirestoreChatRepositoryTest, MigratePhoneRefusesShortOrSameNumbers)
{
    serveurEcrit({{conv("243810000001"), Map{{"contactName", Value("Jean")}}}});
    EXPECT_FALSE(await(repo->migratePhone(QStringLiteral("243810000001"), fiche({}, QStringLiteral("81-000-01")))));
    EXPECT_FALSE(await(repo->migratePhone(QStringLiteral("243810000001"), fiche({}, QStringLiteral("+243 810 000 001")))));
    backend::QuerySpec q;
    q.collection = ResourcePath::parse(QStringLiteral("tenants/t1/conversations")).take();
    EXPECT_EQ(await(backend_->documentServer().adminQuery(q)).size(), 1);
}

TEST_F(FirestoreChatRepositoryTest, MigratePhoneToANewNumberCarriesTheContactOver)
{
    const Map ancienne{{"contactName", Value("Jean K")},
                       {"stage", Value("devis")},
                       {"stageAt", Value(Timestamp{1700000000, 0})},
                       {"stageNote", Value("rappeler")},
                       {"assignedTo", Value("u9")},
                       {"assignedToName", Value("Marc")},
                       {"city", Value("Gombe")},
                       {"worker", Value(true)},
                       {"avatarUrl", Value("https://a/j.png")},
                       {"status", Value("pending")},
                       {"unreadCount", Value(4)},
                       {"aiMuted", Value(true)},
                       {"lostReason", Value()}};
    serveurEcrit({{conv("243810000001"), ancienne},
                  {conv("243810000001") + QStringLiteral("/messages/m1"), Map{{"text", Value("x")}}}});
    const ClientDetails d = fiche(QStringLiteral("42"), QStringLiteral("+243 99 000 0002"));
    const std::optional<QString> nouveau = await(repo->migratePhone(QStringLiteral("243810000001"), d));
    ASSERT_EQ(nouveau, QStringLiteral("243990000002"));

    const Map n = champsServeur(conv("243990000002"));
    Map attendu{{"contactName", Value("Jean K")},
                {"contactNameLower", Value("jean k")},
                {"phone", Value("243990000002")},
                {"voravoda", Value(backend::mapFromVariant(d.toMap()))},
                {"lastMessagePreview", Value("📱 Numéro WhatsApp mis à jour")},
                {"lastMessageTime", kHeureServeur},
                {"lastFromMe", Value(true)},
                {"unreadCount", Value(0)},
                {"hasUnread", Value(false)}};
    for (const char *k : {"stage", "stageAt", "stageNote", "assignedTo", "assignedToName", "city", "worker",
                          "avatarUrl", "status"})
        attendu[QString::fromLatin1(k)] = ancienne.at(QString::fromLatin1(k));
    verifierChamps(n, attendu, {"aiMuted", "lostReason"});
    EXPECT_EQ(n.size(), attendu.size()) << cles(n).join(',').toStdString();
    // The full business map, end date included even for a linked contact.
    EXPECT_EQ(n.at("voravoda").toMap().at("finAbonnement").toString(), QStringLiteral("2030-12-31"));
    // Nothing moves.
    EXPECT_EQ(champsServeur(conv("243810000001")).at("unreadCount").toInt(), 4);
    EXPECT_EQ(messagesServeur(QStringLiteral("243810000001")).size(), 1);
    EXPECT_TRUE(messagesServeur(QStringLiteral("243990000002")).isEmpty());
}

TEST_F(FirestoreChatRepositoryTest, MigratePhoneNamesAndDefaults)
{
    serveurEcrit({{conv("c1"), Map{}}});
    ASSERT_TRUE(await(repo->migratePhone(QStringLiteral("c1"), fiche({}, QStringLiteral("24381000000")),
                                         QStringLiteral("  Awa Mbuyi "))));
    verifierChamps(champsServeur(conv("24381000000")),
                   Map{{"contactName", Value("Awa Mbuyi")}, {"contactNameLower", Value("awa mbuyi")},
                       {"status", Value("open")}},
                   {"stage", "city", "worker"});

    // No name anywhere: the number; a conversation without data at all.
    ASSERT_TRUE(await(repo->migratePhone(QStringLiteral("inconnue"), fiche({}, QStringLiteral("24381000009")),
                                         QStringLiteral("  "))));
    verifierChamps(champsServeur(conv("24381000009")),
                   Map{{"contactName", Value("24381000009")}, {"status", Value("open")}});
}

TEST_F(FirestoreChatRepositoryTest, MigratePhoneToAnExistingConversationWritesOnlyTheDetails)
{
    serveurEcrit({{conv("c1"), Map{{"contactName", Value("Jean")}, {"stage", Value("devis")}}},
                  {conv("243990000002"), Map{{"contactName", Value("Déjà là")},
                                             {"lastMessagePreview", Value("Bonjour")},
                                             {"voravoda", Value(Map{{"autre", Value("garde")}})}}}});
    const ClientDetails d = fiche(QString(), QStringLiteral("243990000002"));
    EXPECT_EQ(await(repo->migratePhone(QStringLiteral("c1"), d, QStringLiteral("Nouveau"))),
              QStringLiteral("243990000002"));
    const Map n = champsServeur(conv("243990000002"));
    EXPECT_EQ(cles(n), (QStringList{"contactName", "lastMessagePreview", "voravoda"}));
    verifierChamps(n, Map{{"contactName", Value("Déjà là")}, {"lastMessagePreview", Value("Bonjour")}});
    const Map v = n.at("voravoda").toMap();
    EXPECT_EQ(montrer(v, "autre"), Value("garde").debugString());
    EXPECT_EQ(montrer(v, "entreprise"), Value("Kin SARL").debugString());
}

TEST_F(FirestoreChatRepositoryTest, MigratePhoneReadFailureWritesNothing)
{
    backend_->documentServer().setRuleHook([](const RuleRequest &r) -> std::optional<bool> {
        if (r.operation == RuleRequest::Operation::Get)
            return false;
        return std::nullopt;
    });
    EXPECT_THROW(await(repo->migratePhone(QStringLiteral("c1"), fiche({}, QStringLiteral("243990000002")))),
                 BackendException);
    EXPECT_FALSE(serveur(conv("243990000002")).has_value());
}

// ---------------------------------------------------------------------------
// Lists and search

Map conversation(const QString &nom, qint64 secondes, const Map &voravoda = {}, const QStringList &mots = {})
{
    Map m{{"contactName", Value(nom)},
          {"contactNameLower", Value(nom.toLower())},
          {"lastMessageTime", Value(Timestamp{secondes, 0})}};
    if (!voravoda.empty())
        m[QStringLiteral("voravoda")] = Value(voravoda);
    if (!mots.isEmpty()) {
        backend::Array a;
        for (const QString &w : mots)
            a.push_back(Value(w));
        m[QStringLiteral("searchTokens")] = Value(std::move(a));
    }
    return m;
}

QStringList ids(const QList<Conversation> &list)
{
    QStringList out;
    for (const Conversation &c : list)
        out << c.id;
    return out;
}

TEST_F(FirestoreChatRepositoryTest, ContactListsInAlphabeticalPages)
{
    serveurEcrit({{conv("c1"), conversation("Bruno", 100, Map{{"entreprise", Value("Kin SARL")}})},
                  {conv("c2"), conversation("awa", 200)},
                  {conv("c3"), conversation("Chantal", 300)},
                  {conv("c4"), conversation("Didier", 400)},
                  {conv("sans-nom"), Map{{"phone", Value("243")}}}});
    const QList<Conversation> debut = await(repo->listContacts(QString(), 2));
    EXPECT_EQ(ids(debut), (QStringList{"c2", "c1"}));
    const Conversation &bruno = debut.at(1);
    EXPECT_EQ(bruno.contactName, QStringLiteral("Bruno"));
    EXPECT_EQ(bruno.phone, QStringLiteral("c1"));
    EXPECT_EQ(bruno.voravoda.entreprise, QStringLiteral("Kin SARL"));
    EXPECT_EQ(bruno.lastMessageTime.toMSecsSinceEpoch(), 100000);
    EXPECT_EQ(bruno.status, QStringLiteral("open"));

    EXPECT_EQ(ids(await(repo->listContactsPage(std::nullopt, 3))), (QStringList{"c2", "c1", "c3"}));
    EXPECT_EQ(ids(await(repo->listContactsPage(QStringLiteral("bruno"), 50))), (QStringList{"c3", "c4"}));
    EXPECT_EQ(ids(await(repo->listContactsPage(QStringLiteral("c"), 1))), (QStringList{"c3"}));

    // A query goes through the search.
    EXPECT_EQ(ids(await(repo->listContacts(QStringLiteral("  chan "), 50))), (QStringList{"c3"}));
}

TEST_F(FirestoreChatRepositoryTest, ContactListOfflineAnswersFromTheDevice)
{
    serveurEcrit({{conv("c1"), conversation("Bruno", 100)}});
    EXPECT_EQ(ids(await(repo->listContacts(QString()))), QStringList{"c1"});
    horsLigne();
    EXPECT_EQ(ids(await(repo->listContacts(QString()))), QStringList{"c1"});
}

TEST_F(FirestoreChatRepositoryTest, SearchThroughTheIndexKeepsConversationsWithEveryWord)
{
    auto index = [](std::initializer_list<const char *> mots) {
        backend::Array a;
        for (const char *m : mots)
            a.push_back(Value(m));
        return Map{{"tokens", Value(std::move(a))}};
    };
    serveurEcrit({{QStringLiteral("tenants/t1/searchIndex/c1"), index({"sarl", "kin"})},
                  {QStringLiteral("tenants/t1/searchIndex/c2"), index({"sarl"})},
                  {QStringLiteral("tenants/t1/searchIndex/c3"), index({"kin", "sarl", "gombe"})},
                  {conv("c1"), conversation("Un", 100)},
                  {conv("c2"), conversation("Deux", 300)},
                  {conv("c3"), conversation("Trois", 200)},
                  // Its own words match, but the index answered first.
                  {conv("c4"), conversation("Quatre", 400, {}, {"sarl", "kin"})}});
    EXPECT_EQ(ids(await(repo->searchConversations(QStringLiteral(" KIN SARL "), 30))), (QStringList{"c3", "c1"}));
    EXPECT_EQ(ids(await(repo->searchConversations(QStringLiteral("Kîn-sàrl"), 30))), (QStringList{"c3", "c1"}));
    EXPECT_EQ(ids(await(repo->searchConversations(QStringLiteral("sarl"), 30))), (QStringList{"c2", "c3", "c1"}));
    // The limit applies to the index's answers before the conversations are read.
    EXPECT_EQ(ids(await(repo->searchConversations(QStringLiteral("sarl"), 1))), QStringList{"c1"});
}

TEST_F(FirestoreChatRepositoryTest, SearchIndexPointingAtDeletedConversationsGivesNothing)
{
    serveurEcrit({{QStringLiteral("tenants/t1/searchIndex/parti"), Map{{"tokens", Value(backend::Array{Value("kabila")})}}},
                  {conv("c4"), conversation("Kabila", 400, {}, {"kabila"})}});
    EXPECT_TRUE(await(repo->searchConversations(QStringLiteral("kabila"))).isEmpty());
}

TEST_F(FirestoreChatRepositoryTest, SearchByTheConversationsOwnWords)
{
    serveurEcrit({{conv("c1"), conversation("Un", 100, {}, {"mbala", "elodie"})},
                  {conv("c2"), conversation("Deux", 300, {}, {"mbala"})},
                  {conv("c3"), conversation("Trois", 200, {}, {"mbala", "elodie", "x"})}});
    EXPECT_EQ(ids(await(repo->searchConversations(QStringLiteral("Élodie Mbala"), 30))), (QStringList{"c3", "c1"}));
    EXPECT_EQ(ids(await(repo->searchConversations(QStringLiteral("mbala"), 2))), (QStringList{"c2", "c3"}));
}

TEST_F(FirestoreChatRepositoryTest, SearchByPrefixes)
{
    serveurEcrit({{conv("nom"), conversation("Marie", 100)},
                  {conv("majuscules"), conversation("Zoé", 500, Map{{"entreprise", Value("MARBRERIE DU FLEUVE")}})},
                  {conv("titre"), conversation("Yves", 300, Map{{"entreprise", Value("Marbre Et Fils")}})},
                  {conv("autre-casse"), conversation("Xavier", 200, Map{{"entreprise", Value("mARBRE")}})},
                  {conv("courriel"), conversation("Wendy", 400, Map{{"email", Value("mar@kin.cd")}})},
                  {conv("compte"), conversation("Victor", 50, Map{{"idmClient", Value("123456")}})},
                  {conv("telephone"), Map{{"contactName", Value("Ursule")},
                                          {"contactNameLower", Value("ursule")},
                                          {"phone", Value("1234599")},
                                          {"lastMessageTime", Value(Timestamp{60, 0})}}},
                  {conv("ab"), conversation("Théo", 70, Map{{"email", Value("ab@x.cd")}})}});
    EXPECT_EQ(ids(await(repo->searchConversations(QStringLiteral("mar"), 30))),
              (QStringList{"majuscules", "courriel", "titre", "nom"}));
    EXPECT_EQ(ids(await(repo->searchConversations(QStringLiteral("1234"), 30))), QStringList{"compte"});
    EXPECT_EQ(ids(await(repo->searchConversations(QStringLiteral("12345"), 30))), (QStringList{"telephone", "compte"}));
    EXPECT_EQ(ids(await(repo->searchConversations(QStringLiteral("ab"), 30))), QStringList{});
    EXPECT_EQ(ids(await(repo->searchConversations(QStringLiteral("AB@x"), 30))), QStringList{"ab"});
    // Punctuation only: no search word, straight to the prefixes.
    serveurEcrit({{conv("ponctuation"), conversation("?!", 10)}});
    EXPECT_EQ(ids(await(repo->searchConversations(QStringLiteral("?!"), 30))), QStringList{"ponctuation"});
    EXPECT_TRUE(await(repo->searchConversations(QStringLiteral("   "), 30)).isEmpty());
}

} // namespace
} // namespace kovra
