// Collaboration on conversations against the embedded backend and a real
// local store: the fields each change writes on the server and echoes
// locally, the echo showing before the server has the change, bulk changes
// in batches with a refused batch stopping the change, the assignment
// notice, the notes and their read model, and the team lists.
#include "core/data/data_fixture.h"
#include "data/collaboration_repository.h"
#include "db/app_database.h"
#include "db/conversation_dao.h"
#include "platform/backend/network_link.h"
#include "sync/sync_coordinator.h"
#include "utils/async.h"

#include <QJsonObject>
#include <QMutex>
#include <QSet>
#include <gtest/gtest.h>
#include <map>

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
using backend::Timestamp;
using backend::Value;
using backend::ValueType;
using test::await;

const QString kAbsent = QStringLiteral("<absent>");
constexpr qint64 kAvant = 1'700'000'000'000;

QString montrer(const Map &m, const QString &key)
{
    auto it = m.find(key);
    return it == m.end() ? kAbsent : it->second.debugString();
}

bool heureRecente(const Value &v)
{
    return v.type() == ValueType::Timestamp &&
           std::abs(v.toTimestamp().toMillis() - QDateTime::currentMSecsSinceEpoch()) < 60000;
}

QString idConv(int i)
{
    return QStringLiteral("c%1").arg(i, 4, 10, QLatin1Char('0'));
}

QStringList idsConv(int n)
{
    QStringList ids;
    for (int i = 0; i < n; ++i)
        ids << idConv(i);
    return ids;
}

// The calls "notifyAssignment" receives; fails them when asked.
struct Notifications
{
    QMutex mutex;
    QStringList conversations;
    QString codeErreur;

    qsizetype count()
    {
        QMutexLocker lock(&mutex);
        return conversations.size();
    }
    QStringList recues()
    {
        QMutexLocker lock(&mutex);
        return conversations;
    }
};

QCoro::Task<QJsonValue> noter(std::shared_ptr<Notifications> n, QJsonValue data)
{
    QString erreur;
    {
        QMutexLocker lock(&n->mutex);
        n->conversations << data.toObject().value(QStringLiteral("conversationId")).toString();
        erreur = n->codeErreur;
    }
    if (!erreur.isEmpty())
        throw FunctionError(erreur, QStringLiteral("Refus du serveur."));
    co_return QJsonValue(QJsonObject());
}

// The document paths the server was asked to write, whatever its answer.
struct Ecritures
{
    QMutex mutex;
    QSet<QString> chemins;

    bool contient(const QString &path)
    {
        QMutexLocker lock(&mutex);
        return chemins.contains(path);
    }
};

class CollaborationRepositoryTest : public test::EmbeddedDataTest
{
protected:
    void SetUp() override
    {
        EmbeddedDataTest::SetUp();
        resilientTimings().resubscriptionWait = [](qint64) { return 1; };
        coordinator().reinitialiser();
        store_ = std::make_unique<db::AppDatabase>(dir_.filePath(QStringLiteral("kovra.sqlite")));
        coordinator().useDatabase(store_.get());
        repo_ = std::make_unique<CollaborationRepository>(QStringLiteral("t1"));
    }

    void TearDown() override
    {
        repo_.reset();
        coordinator().reinitialiser();
        await(store_->close());
        store_.reset();
        EmbeddedDataTest::TearDown();
    }

    static SyncCoordinator &coordinator() { return SyncCoordinator::instance(); }
    static QString conv(const QString &id) { return QStringLiteral("tenants/t1/conversations/") + id; }

    // Local rows as the synchronisation leaves them: not changed locally.
    void lignesLocales(const QStringList &ids)
    {
        QList<db::ConversationsCompanion> rows;
        for (const QString &id : ids) {
            db::ConversationsCompanion row = db::ConversationsCompanion::insert(id, QStringLiteral("t1"), kAvant);
            row.contactName = QStringLiteral("Client ") + id;
            row.stage = QStringLiteral("ancienne");
            row.lostReason = QStringLiteral("ancienne raison");
            row.stageNote = QStringLiteral("ancienne note");
            rows << row;
        }
        await(store_->conversationDao().upsertBatch(QStringLiteral("t1"), rows));
    }

    std::optional<QVariantMap> ligne(const QString &id)
    {
        const QList<QVariantMap> rows =
            await(store_->db().customSelect(QStringLiteral("SELECT * FROM conversations WHERE tenant_id = ? AND id = ?"),
                                            {QStringLiteral("t1"), id}));
        if (rows.isEmpty())
            return std::nullopt;
        return rows.first();
    }

    QVariant colonne(const QString &id, const char *column)
    {
        const std::optional<QVariantMap> row = ligne(id);
        EXPECT_TRUE(row.has_value()) << id.toStdString();
        return row ? row->value(QString::fromLatin1(column)) : QVariant();
    }

    QStringList jetons(const QString &id)
    {
        QStringList out;
        for (const QVariantMap &r : await(store_->db().customSelect(
                 QStringLiteral("SELECT token FROM conversation_visibility WHERE tenant_id = ? AND conversation_id = ? "
                                "ORDER BY token"),
                 {QStringLiteral("t1"), id})))
            out << r.value(QStringLiteral("token")).toString();
        return out;
    }

    std::optional<Document> documentServeur(const QString &path)
    {
        return await(backend_->documentServer().adminGet(ResourcePath::parse(path).take()));
    }

    Map serveur(const QString &path)
    {
        const std::optional<Document> d = documentServeur(path);
        EXPECT_TRUE(d.has_value()) << path.toStdString();
        return d ? d->fields : Map{};
    }

    void serveurEcrit(const QList<std::pair<QString, Map>> &docs)
    {
        QList<backend::WriteOp> ops;
        for (const auto &[path, fields] : docs)
            ops.append(backend::WriteOp::set(ResourcePath::parse(path).take(), fields));
        await(backend_->documentServer().adminCommit(ops));
    }

    std::shared_ptr<Notifications> notifications()
    {
        auto n = std::make_shared<Notifications>();
        backend_->functions().registerFunction(
            QStringLiteral("notifyAssignment"),
            [n](const CallContext &, const QJsonValue &data) { return noter(n, data); });
        return n;
    }

    // Refuses every write whose path `refuser` picks; records every write asked.
    std::shared_ptr<Ecritures> refuserEcritures(std::function<bool(const QString &)> refuser)
    {
        auto ecritures = std::make_shared<Ecritures>();
        backend_->documentServer().setRuleHook([ecritures, refuser](const RuleRequest &r) -> std::optional<bool> {
            if (r.isRead())
                return std::nullopt;
            const QString path = r.path.toString();
            {
                QMutexLocker lock(&ecritures->mutex);
                ecritures->chemins.insert(path);
            }
            if (refuser(path))
                return false;
            return std::nullopt;
        });
        return ecritures;
    }

    template <typename T>
    static void attendreRefus(QCoro::Task<T> &&task)
    {
        try {
            await(std::move(task));
            ADD_FAILURE() << "aucune erreur";
        } catch (const BackendException &e) {
            EXPECT_EQ(e.code(), QStringLiteral("permission-denied"));
        }
    }

    std::unique_ptr<db::AppDatabase> store_;
    std::unique_ptr<CollaborationRepository> repo_;
};

// ---------------------------------------------------------------------------
// Single conversation

TEST_F(CollaborationRepositoryTest, StatusShowsLocallyBeforeTheServerHasIt)
{
    lignesLocales({QStringLiteral("c1")});
    serveurEcrit({{conv(QStringLiteral("c1")), Map{{"contactName", Value("Awa")}, {"status", Value("open")}}}});
    link().setState(NetworkLink::State::Frozen);

    QCoro::Task<void> ecriture = repo_->setStatus(QStringLiteral("c1"), QStringLiteral("pending"));
    ASSERT_TRUE(test::waitUntil([&] { return colonne(QStringLiteral("c1"), "status") == QStringLiteral("pending"); }));
    EXPECT_EQ(colonne(QStringLiteral("c1"), "local_dirty").toInt(), 1);
    EXPECT_EQ(montrer(serveur(conv(QStringLiteral("c1"))), QStringLiteral("status")), Value("open").debugString());

    link().setState(NetworkLink::State::Online);
    await(std::move(ecriture));
    const Map apres = serveur(conv(QStringLiteral("c1")));
    EXPECT_EQ(apres.size(), 2u);
    EXPECT_EQ(montrer(apres, QStringLiteral("status")), Value("pending").debugString());
    EXPECT_EQ(montrer(apres, QStringLiteral("contactName")), Value("Awa").debugString());
}

TEST_F(CollaborationRepositoryTest, OfflineChangesReturnAtOnceAndGoUpWithTheLink)
{
    // The agent works on without a link: the assignment and the bulk status
    // must not hold the screen until it comes back; they stand on the
    // device and reach the server once it does.
    lignesLocales({QStringLiteral("c1"), QStringLiteral("c2")});
    serveurEcrit({{conv(QStringLiteral("c1")), Map{{"status", Value("open")}}},
                  {conv(QStringLiteral("c2")), Map{{"status", Value("open")}}}});
    NetworkService::instance().setEnLigne(false);
    link().setState(NetworkLink::State::Offline);

    bool assigne = false;
    bool groupe = false;
    auto noter = [](QCoro::Task<void> t, bool &fait) -> QCoro::Task<void> {
        co_await std::move(t);
        fait = true;
    };
    const QStringList deux{QStringLiteral("c1"), QStringLiteral("c2")};
    async::fireAndForget(noter(repo_->assign(QStringLiteral("c1"), QStringLiteral("u2"), QStringLiteral("Bruno")), assigne),
                         QStringLiteral("TEST"));
    async::fireAndForget(noter(repo_->bulkStatus(deux, QStringLiteral("resolved")), groupe), QStringLiteral("TEST"));
    ASSERT_TRUE(test::waitUntil([&] { return assigne && groupe; }, 3000));
    EXPECT_EQ(colonne(QStringLiteral("c2"), "status"), QStringLiteral("resolved"));
    EXPECT_EQ(montrer(serveur(conv(QStringLiteral("c2"))), QStringLiteral("status")), Value("open").debugString());

    NetworkService::instance().setEnLigne(true);
    link().setState(NetworkLink::State::Online);
    ASSERT_TRUE(test::waitUntil([&] {
        return montrer(serveur(conv(QStringLiteral("c2"))), QStringLiteral("status")) == Value("resolved").debugString();
    }));
    EXPECT_EQ(montrer(serveur(conv(QStringLiteral("c1"))), QStringLiteral("assignedTo")), Value("u2").debugString());
}

TEST_F(CollaborationRepositoryTest, AConversationTheDeviceDoesNotHoldIsOnlyWrittenOnTheServer)
{
    await(repo_->setStatus(QStringLiteral("ailleurs"), QStringLiteral("resolved")));
    EXPECT_FALSE(ligne(QStringLiteral("ailleurs")).has_value());
    EXPECT_EQ(montrer(serveur(conv(QStringLiteral("ailleurs"))), QStringLiteral("status")),
              Value("resolved").debugString());
}

TEST_F(CollaborationRepositoryTest, AFailedLocalEchoDoesNotStopTheServerWrite)
{
    lignesLocales({QStringLiteral("c1")});
    coordinator().reinitialiser();
    await(store_->close());
    coordinator().useDatabase(store_.get());
    await(repo_->setStatus(QStringLiteral("c1"), QStringLiteral("resolved")));
    await(repo_->bulkAssign({QStringLiteral("c1")}, QStringLiteral("u7"), QStringLiteral("Awa")));
    const Map apres = serveur(conv(QStringLiteral("c1")));
    EXPECT_EQ(montrer(apres, QStringLiteral("status")), Value("resolved").debugString());
    EXPECT_EQ(montrer(apres, QStringLiteral("assignedTo")), Value("u7").debugString());
}

TEST_F(CollaborationRepositoryTest, RefusedWritesReachTheCallerAndTheEchoStays)
{
    lignesLocales({QStringLiteral("c1")});
    serveurEcrit({{conv(QStringLiteral("c1")) + QStringLiteral("/notes/n1"), Map{{"text", Value("garde")}}}});
    auto notes = notifications();
    refuserEcritures([](const QString &) { return true; });

    attendreRefus(repo_->setStatus(QStringLiteral("c1"), QStringLiteral("resolved")));
    attendreRefus(repo_->assign(QStringLiteral("c1"), QStringLiteral("u7"), QStringLiteral("Awa")));
    attendreRefus(repo_->setAiMuted(QStringLiteral("c1"), true));
    attendreRefus(repo_->addNote(QStringLiteral("c1"), QStringLiteral("Awa"), QStringLiteral("u7"),
                                 QStringLiteral("texte")));
    attendreRefus(repo_->deleteNote(QStringLiteral("c1"), QStringLiteral("n1")));

    EXPECT_EQ(colonne(QStringLiteral("c1"), "status"), QStringLiteral("resolved"));
    EXPECT_EQ(colonne(QStringLiteral("c1"), "assigned_to"), QStringLiteral("u7"));
    EXPECT_EQ(colonne(QStringLiteral("c1"), "ai_muted").toInt(), 1);
    EXPECT_EQ(jetons(QStringLiteral("c1")), QStringList{QStringLiteral("u7")});
    EXPECT_FALSE(documentServeur(conv(QStringLiteral("c1"))).has_value());
    EXPECT_TRUE(documentServeur(conv(QStringLiteral("c1")) + QStringLiteral("/notes/n1")).has_value());

    // The refused assignment told nobody: the next notice is the only one.
    backend_->documentServer().setRuleHook({});
    await(repo_->assign(QStringLiteral("c2"), QStringLiteral("u8"), QStringLiteral("Jo")));
    ASSERT_TRUE(test::waitUntil([&] { return notes->count() >= 1; }));
    test::pumpEvents(100);
    EXPECT_EQ(notes->recues(), QStringList{QStringLiteral("c2")});
}

TEST_F(CollaborationRepositoryTest, AssignWritesBothFieldsMakesVisibleAndNotifies)
{
    lignesLocales({QStringLiteral("c1"), QStringLiteral("c2")});
    serveurEcrit({{conv(QStringLiteral("c2")),
                   Map{{"assignedTo", Value("u1")}, {"assignedToName", Value("Ancien")}, {"status", Value("open")}}}});
    auto notes = notifications();

    // Unassigning: null on both sides, no visibility, nobody told.
    await(repo_->assign(QStringLiteral("c2")));
    const Map libre = serveur(conv(QStringLiteral("c2")));
    EXPECT_EQ(montrer(libre, QStringLiteral("assignedTo")), Value().debugString());
    EXPECT_EQ(montrer(libre, QStringLiteral("assignedToName")), Value().debugString());
    EXPECT_EQ(montrer(libre, QStringLiteral("status")), Value("open").debugString());
    EXPECT_TRUE(colonne(QStringLiteral("c2"), "assigned_to").isNull());
    EXPECT_TRUE(colonne(QStringLiteral("c2"), "assigned_to_name").isNull());
    EXPECT_EQ(colonne(QStringLiteral("c2"), "local_dirty").toInt(), 1);
    EXPECT_TRUE(jetons(QStringLiteral("c2")).isEmpty());

    // An empty uid is no one to tell either.
    await(repo_->assign(QStringLiteral("c2"), QString(), QStringLiteral("Personne")));
    EXPECT_TRUE(jetons(QStringLiteral("c2")).isEmpty());

    // A member: both fields, the member's token, one notice.
    await(repo_->assign(QStringLiteral("c1"), QStringLiteral("u7"), QStringLiteral("Awa")));
    const Map assignee = serveur(conv(QStringLiteral("c1")));
    EXPECT_EQ(montrer(assignee, QStringLiteral("assignedTo")), Value("u7").debugString());
    EXPECT_EQ(montrer(assignee, QStringLiteral("assignedToName")), Value("Awa").debugString());
    EXPECT_EQ(colonne(QStringLiteral("c1"), "assigned_to"), QStringLiteral("u7"));
    EXPECT_EQ(colonne(QStringLiteral("c1"), "assigned_to_name"), QStringLiteral("Awa"));
    EXPECT_EQ(jetons(QStringLiteral("c1")), QStringList{QStringLiteral("u7")});
    ASSERT_TRUE(test::waitUntil([&] { return notes->count() >= 1; }));
    test::pumpEvents(100);
    EXPECT_EQ(notes->recues(), QStringList{QStringLiteral("c1")});
}

TEST_F(CollaborationRepositoryTest, AFailedNoticeLeavesTheAssignmentStanding)
{
    auto notes = notifications();
    notes->codeErreur = QStringLiteral("internal");
    test::LogRecorder log;
    await(repo_->assign(QStringLiteral("c1"), QStringLiteral("u7"), QStringLiteral("Awa")));
    ASSERT_TRUE(test::waitUntil([&] { return notes->count() == 1; }));
    test::pumpEvents(100);
    EXPECT_EQ(montrer(serveur(conv(QStringLiteral("c1"))), QStringLiteral("assignedTo")), Value("u7").debugString());
    EXPECT_TRUE(log.withPrefix(QStringLiteral("[APPEL] tâche non attendue")).isEmpty());

    // No such function on the server: the assignment still completes.
    backend_->functions().unregisterFunction(QStringLiteral("notifyAssignment"));
    await(repo_->assign(QStringLiteral("c2"), QStringLiteral("u8"), QStringLiteral("Jo")));
    EXPECT_EQ(montrer(serveur(conv(QStringLiteral("c2"))), QStringLiteral("assignedTo")), Value("u8").debugString());
}

TEST_F(CollaborationRepositoryTest, AiSilenceIsTrueOrAbsentOnTheServer)
{
    lignesLocales({QStringLiteral("c1")});
    serveurEcrit({{conv(QStringLiteral("c1")), Map{{"contactName", Value("Awa")}}}});

    await(repo_->setAiMuted(QStringLiteral("c1"), true));
    EXPECT_EQ(montrer(serveur(conv(QStringLiteral("c1"))), QStringLiteral("aiMuted")), Value(true).debugString());
    EXPECT_EQ(colonne(QStringLiteral("c1"), "ai_muted").toInt(), 1);

    await(repo_->setAiMuted(QStringLiteral("c1"), false));
    const Map apres = serveur(conv(QStringLiteral("c1")));
    EXPECT_EQ(montrer(apres, QStringLiteral("aiMuted")), kAbsent);
    EXPECT_EQ(montrer(apres, QStringLiteral("contactName")), Value("Awa").debugString());
    EXPECT_EQ(colonne(QStringLiteral("c1"), "ai_muted").toInt(), 0);
    EXPECT_EQ(colonne(QStringLiteral("c1"), "local_dirty").toInt(), 1);
}

TEST_F(CollaborationRepositoryTest, AnOperationOutlivesTheRepositoryThatStartedIt)
{
    link().setState(NetworkLink::State::Frozen);
    QCoro::Task<void> ecriture = repo_->bulkStatus({QStringLiteral("c1"), QStringLiteral("c2")},
                                                   QStringLiteral("resolved"));
    repo_.reset();
    test::pumpEvents(20);
    link().setState(NetworkLink::State::Online);
    await(std::move(ecriture));
    EXPECT_EQ(montrer(serveur(conv(QStringLiteral("c2"))), QStringLiteral("status")), Value("resolved").debugString());
}

// ---------------------------------------------------------------------------
// Bulk changes

TEST_F(CollaborationRepositoryTest, BulkStatusGoesInBatchesOfFourHundredInListOrder)
{
    const QStringList ids = idsConv(401);
    lignesLocales(ids);
    await(repo_->bulkStatus(ids, QStringLiteral("resolved")));

    // One commit time per batch, later for the later batch.
    std::map<Timestamp, QStringList> parCommit;
    for (const QString &id : ids) {
        const std::optional<Document> d = documentServeur(conv(id));
        ASSERT_TRUE(d.has_value()) << id.toStdString();
        EXPECT_EQ(montrer(d->fields, QStringLiteral("status")), Value("resolved").debugString());
        parCommit[d->updateTime] << id;
    }
    ASSERT_EQ(parCommit.size(), 2u);
    EXPECT_EQ(parCommit.begin()->second, ids.mid(0, 400));
    EXPECT_EQ(parCommit.rbegin()->second, ids.mid(400));

    EXPECT_EQ(colonne(ids.first(), "status"), QStringLiteral("resolved"));
    EXPECT_EQ(colonne(ids.last(), "status"), QStringLiteral("resolved"));
    EXPECT_EQ(colonne(ids.last(), "local_dirty").toInt(), 1);
}

TEST_F(CollaborationRepositoryTest, ARefusedBatchStopsTheBulkChange)
{
    const QStringList ids = idsConv(900);
    lignesLocales(ids);
    const QString refusee = conv(idConv(500));
    auto ecritures = refuserEcritures([refusee](const QString &path) { return path == refusee; });

    attendreRefus(repo_->bulkStatus(ids, QStringLiteral("pending")));

    for (int i = 0; i < 900; ++i) {
        const std::optional<Document> d = documentServeur(conv(idConv(i)));
        if (i < 400) {
            ASSERT_TRUE(d.has_value()) << i;
            EXPECT_EQ(montrer(d->fields, QStringLiteral("status")), Value("pending").debugString()) << i;
        } else {
            // The refused batch wrote nothing; the one after it was never sent.
            EXPECT_FALSE(d.has_value()) << i;
        }
        if (i >= 800) {
            EXPECT_FALSE(ecritures->contient(conv(idConv(i)))) << i;
        }
    }
    // The echo came first and is not taken back.
    EXPECT_EQ(colonne(idConv(899), "status"), QStringLiteral("pending"));
}

TEST_F(CollaborationRepositoryTest, BulkStageFields)
{
    struct Case
    {
        const char *label;
        std::optional<QString> stage;
        std::optional<QString> lostReason;
        std::optional<QString> note;
        // Server: the value of each of the four fields, kAbsent when removed;
        // "<heure>" for a server time.
        QStringList serveur;
        // Local: the same columns, null as an invalid QVariant.
        QVariantList local;
    };
    const QString heure = QStringLiteral("<heure>");
    const QVariant heureLocale(QStringLiteral("<heure>"));
    const Case cases[] = {
        {"étape, raison et note", QStringLiteral("perdu"), QStringLiteral("Prix"), QStringLiteral("  rappeler  "),
         {Value("perdu").debugString(), heure, Value("Prix").debugString(), Value("rappeler").debugString()},
         {QStringLiteral("perdu"), heureLocale, QStringLiteral("Prix"), QStringLiteral("rappeler")}},
        {"étape sans raison, note blanche", QStringLiteral("devis"), std::nullopt, QStringLiteral("   "),
         {Value("devis").debugString(), heure, kAbsent, kAbsent},
         {QStringLiteral("devis"), heureLocale, QVariant(), QVariant()}},
        {"raison vide", QStringLiteral("devis"), QString(), std::nullopt,
         {Value("devis").debugString(), heure, kAbsent, kAbsent},
         {QStringLiteral("devis"), heureLocale, QVariant(), QVariant()}},
        {"étape vide : hors du tunnel", QString(), QStringLiteral("Prix"), QStringLiteral("note"),
         {kAbsent, kAbsent, kAbsent, kAbsent},
         {QVariant(), QVariant(), QVariant(), QVariant()}},
        {"sans étape", std::nullopt, std::nullopt, std::nullopt,
         {kAbsent, kAbsent, kAbsent, kAbsent},
         {QVariant(), QVariant(), QVariant(), QVariant()}},
    };
    const QStringList champs{"stage", "stageAt", "lostReason", "stageNote"};
    const char *colonnes[] = {"stage", "stage_at", "lost_reason", "stage_note"};
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const QStringList ids{QStringLiteral("e%1a").arg(n), QStringLiteral("e%1b").arg(n)};
        ++n;
        lignesLocales(ids);
        for (const QString &id : ids) {
            serveurEcrit({{conv(id), Map{{"stage", Value("ancienne")},
                                         {"stageAt", Value(Timestamp::fromMillis(kAvant))},
                                         {"lostReason", Value("ancienne raison")},
                                         {"stageNote", Value("ancienne note")},
                                         {"contactName", Value("Garde")}}}});
        }
        const qint64 avant = QDateTime::currentMSecsSinceEpoch();
        await(repo_->bulkStage(ids, c.stage, c.lostReason, c.note));
        const qint64 apres = QDateTime::currentMSecsSinceEpoch();
        for (const QString &id : ids) {
            SCOPED_TRACE(id.toStdString());
            const Map f = serveur(conv(id));
            EXPECT_EQ(montrer(f, QStringLiteral("contactName")), Value("Garde").debugString());
            for (int i = 0; i < 4; ++i) {
                if (c.serveur[i] == heure)
                    EXPECT_TRUE(heureRecente(f.at(champs[i]))) << champs[i].toStdString();
                else
                    EXPECT_EQ(montrer(f, champs[i]), c.serveur[i]) << champs[i].toStdString();
                const QVariant v = colonne(id, colonnes[i]);
                if (c.local[i] == heureLocale) {
                    EXPECT_GE(v.toLongLong(), avant);
                    EXPECT_LE(v.toLongLong(), apres);
                } else if (c.local[i].isNull()) {
                    EXPECT_TRUE(v.isNull()) << colonnes[i] << " = " << v.toString().toStdString();
                } else {
                    EXPECT_EQ(v, c.local[i]) << colonnes[i];
                }
            }
            EXPECT_EQ(colonne(id, "local_dirty").toInt(), 1);
        }
    }
}

TEST_F(CollaborationRepositoryTest, BulkAssignTellsNobody)
{
    const QStringList ids{QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a3")};
    lignesLocales(ids);
    auto notes = notifications();

    await(repo_->bulkAssign(ids, QStringLiteral("u7"), QStringLiteral("Awa")));
    for (const QString &id : ids) {
        const Map f = serveur(conv(id));
        EXPECT_EQ(montrer(f, QStringLiteral("assignedTo")), Value("u7").debugString());
        EXPECT_EQ(montrer(f, QStringLiteral("assignedToName")), Value("Awa").debugString());
        EXPECT_EQ(colonne(id, "assigned_to"), QStringLiteral("u7"));
        EXPECT_EQ(jetons(id), QStringList{QStringLiteral("u7")});
    }

    await(repo_->bulkAssign(ids));
    for (const QString &id : ids) {
        const Map f = serveur(conv(id));
        EXPECT_EQ(montrer(f, QStringLiteral("assignedTo")), Value().debugString());
        EXPECT_EQ(montrer(f, QStringLiteral("assignedToName")), Value().debugString());
        EXPECT_TRUE(colonne(id, "assigned_to").isNull());
    }

    // A single assignment afterwards is told: only it reaches the function.
    await(repo_->assign(QStringLiteral("seul"), QStringLiteral("u8"), QStringLiteral("Jo")));
    ASSERT_TRUE(test::waitUntil([&] { return notes->count() >= 1; }));
    test::pumpEvents(100);
    EXPECT_EQ(notes->recues(), QStringList{QStringLiteral("seul")});
}

TEST_F(CollaborationRepositoryTest, AnEmptyBulkChangeWritesNothing)
{
    auto ecritures = refuserEcritures([](const QString &) { return true; });
    await(repo_->bulkStatus({}, QStringLiteral("resolved")));
    await(repo_->bulkStage({}, QStringLiteral("devis")));
    await(repo_->bulkAssign({}, QStringLiteral("u7"), QStringLiteral("Awa")));
    QMutexLocker lock(&ecritures->mutex);
    EXPECT_TRUE(ecritures->chemins.isEmpty());
}

// ---------------------------------------------------------------------------
// Notes

struct NotesRecues
{
    QList<QList<InternalNote>> listes;
    Subscription subscription;
};

TEST_F(CollaborationRepositoryTest, AddedNoteIsTrimmedAndStampedByTheServer)
{
    const backend::DocumentRef ref = await(repo_->addNote(QStringLiteral("c1"), QStringLiteral("Awa"),
                                                          QStringLiteral("u7"), QStringLiteral("  À rappeler  ")));
    EXPECT_EQ(ref.parent().path(), conv(QStringLiteral("c1")) + QStringLiteral("/notes"));
    const Map f = serveur(ref.path());
    EXPECT_EQ(f.size(), 4u);
    EXPECT_EQ(montrer(f, QStringLiteral("text")), Value("À rappeler").debugString());
    EXPECT_EQ(montrer(f, QStringLiteral("authorUid")), Value("u7").debugString());
    EXPECT_EQ(montrer(f, QStringLiteral("authorName")), Value("Awa").debugString());
    EXPECT_TRUE(heureRecente(f.at(QStringLiteral("createdAt"))));
    // Notes live on the server only.
    EXPECT_FALSE(ligne(QStringLiteral("c1")).has_value());
}

TEST_F(CollaborationRepositoryTest, WatchedNotesComeNewestFirstWithDefaults)
{
    const QString notes = conv(QStringLiteral("c1")) + QStringLiteral("/notes/");
    const Timestamp t1 = Timestamp::fromMillis(kAvant);
    const Timestamp t2 = Timestamp::fromMillis(kAvant + 60000);
    serveurEcrit({{notes + QStringLiteral("vieille"), Map{{"text", Value("Première")},
                                                          {"authorUid", Value("u1")},
                                                          {"authorName", Value("Awa")},
                                                          {"createdAt", Value(t1)}}},
                  {notes + QStringLiteral("recente"), Map{{"text", Value("Seconde")},
                                                          {"authorUid", Value("u2")},
                                                          {"authorName", Value("Jo")},
                                                          {"createdAt", Value(t2)}}},
                  // Written by hand: no author, no text, a time that is not one.
                  {notes + QStringLiteral("incomplete"), Map{{"createdAt", Value("hier")}}}});

    NotesRecues recues;
    recues.subscription = repo_->watchNotes(QStringLiteral("c1"), [&recues](QList<InternalNote> l) {
        recues.listes << l;
    });
    ASSERT_TRUE(test::waitUntil([&] { return !recues.listes.isEmpty() && recues.listes.last().size() == 3; }));
    const qint64 maintenant = QDateTime::currentMSecsSinceEpoch();
    const QList<InternalNote> l = recues.listes.last();

    // A text time sorts after every timestamp in the database's order.
    EXPECT_EQ(l[0].id, QStringLiteral("incomplete"));
    EXPECT_EQ(l[0].text, QString());
    EXPECT_EQ(l[0].authorUid, QString());
    EXPECT_EQ(l[0].authorName, QStringLiteral("Agent"));
    EXPECT_LE(std::abs(l[0].createdAt.toMSecsSinceEpoch() - maintenant), 60000);

    EXPECT_EQ(l[1], (InternalNote{QStringLiteral("recente"), QStringLiteral("Seconde"), QStringLiteral("u2"),
                                  QStringLiteral("Jo"), t2.toDateTime()}));
    EXPECT_EQ(l[1].createdAt.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(l[2].id, QStringLiteral("vieille"));
    EXPECT_EQ(l[2].createdAt.toMSecsSinceEpoch(), kAvant);

    // A new note shows at once, before the server has set its time, ahead of
    // every timed note (the text time stays first).
    link().setState(NetworkLink::State::Frozen);
    QCoro::Task<backend::DocumentRef> ajout =
        repo_->addNote(QStringLiteral("c1"), QStringLiteral("Awa"), QStringLiteral("u1"), QStringLiteral("Nouvelle"));
    ASSERT_TRUE(test::waitUntil([&] { return recues.listes.last().size() == 4; }));
    const InternalNote enAttente = recues.listes.last()[1];
    EXPECT_EQ(enAttente.text, QStringLiteral("Nouvelle"));
    EXPECT_LE(std::abs(enAttente.createdAt.toMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch()), 60000);
    EXPECT_EQ(recues.listes.last()[2].id, QStringLiteral("recente"));
    link().setState(NetworkLink::State::Online);
    const backend::DocumentRef ref = await(std::move(ajout));
    EXPECT_EQ(enAttente.id, ref.id());

    await(repo_->deleteNote(QStringLiteral("c1"), QStringLiteral("recente")));
    EXPECT_FALSE(documentServeur(notes + QStringLiteral("recente")).has_value());
    ASSERT_TRUE(test::waitUntil([&] { return recues.listes.last().size() == 3; }));
    for (const InternalNote &n : recues.listes.last())
        EXPECT_NE(n.id, QStringLiteral("recente"));
}

// ---------------------------------------------------------------------------
// Team lists

TEST_F(CollaborationRepositoryTest, TeamListsNameEveryMemberAndSort)
{
    const QString users = QStringLiteral("tenants/t1/users/");
    serveurEcrit({
        {users + QStringLiteral("u1"), Map{{"displayName", Value("  Zoé Kab  ")}, {"civility", Value("MME  ")}}},
        {users + QStringLiteral("u2"), Map{{"displayName", Value("   ")}, {"role", Value("admin")}}},
        {users + QStringLiteral("u3"), Map{{"email", Value("b@kovra.test")}, {"civility", Value("m")}}},
        {users + QStringLiteral("u4"), Map{{"displayName", Value("")}, {"email", Value("")}}},
        {users + QStringLiteral("u5"), Map{{"displayName", Value("awa")}, {"civility", Value(" M ")}}},
        {users + QStringLiteral("u6"), Map{{"displayName", Value("Bruno")}, {"civility", Value("Dr")}}},
        {users + QStringLiteral("u7"), Map{{"displayName", Value("Yannick")}, {"role", Value("commercial")}}},
    });

    const QList<TeamMember> membres = await(repo_->teamMembers());
    const QList<TeamMember> attendus{{QString(), QStringLiteral("u4")},
                                     {QStringLiteral("Agent"), QStringLiteral("u2")},
                                     {QStringLiteral("awa"), QStringLiteral("u5")},
                                     {QStringLiteral("b@kovra.test"), QStringLiteral("u3")},
                                     {QStringLiteral("Bruno"), QStringLiteral("u6")},
                                     {QStringLiteral("Yannick"), QStringLiteral("u7")},
                                     {QStringLiteral("Zoé Kab"), QStringLiteral("u1")}};
    EXPECT_EQ(membres, attendus);

    const QList<TeamAgent> agents = await(repo_->teamAgents());
    const QList<TeamAgent> agentsAttendus{
        {QString(), QString(), QString(), QStringLiteral("u4")},
        {QString(), QStringLiteral("Agent"), QStringLiteral("Agent"), QStringLiteral("u2")},
        {QStringLiteral("dr"), QStringLiteral("Bruno"), QStringLiteral("Bruno"), QStringLiteral("u6")},
        {QStringLiteral("m"), QStringLiteral("awa"), QStringLiteral("M. awa"), QStringLiteral("u5")},
        {QStringLiteral("m"), QStringLiteral("b@kovra.test"), QStringLiteral("M. b@kovra.test"), QStringLiteral("u3")},
        {QStringLiteral("mme"), QStringLiteral("Zoé Kab"), QStringLiteral("Mme Zoé Kab"), QStringLiteral("u1")},
        {QString(), QStringLiteral("Yannick"), QStringLiteral("Yannick"), QStringLiteral("u7")}};
    EXPECT_EQ(agents, agentsAttendus);
}

TEST_F(CollaborationRepositoryTest, TeamListsComeFromTheCacheWhenOffline)
{
    serveurEcrit({{QStringLiteral("tenants/t1/users/u1"), Map{{"displayName", Value("Awa")}}}});
    ASSERT_EQ(await(repo_->teamMembers()).size(), 1);
    NetworkService::instance().setEnLigne(false);
    link().setState(NetworkLink::State::Offline);
    const QList<TeamMember> membres = await(repo_->teamMembers());
    EXPECT_EQ(membres, (QList<TeamMember>{{QStringLiteral("Awa"), QStringLiteral("u1")}}));
}

} // namespace
} // namespace kovra
