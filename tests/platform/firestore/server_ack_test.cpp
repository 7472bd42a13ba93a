// What the server answers to an applied batch, whether or not someone
// listens to the documents it changes: the versions it stored, in the order
// they were first written, and the documents that no longer exist.
#include "firestore_fixture.h"

#include <sqlite3.h>

namespace kovra::test {
namespace {

class ServerAck : public FirestoreFixture
{
protected:
    static ResourcePath P(const QString &path) { return ResourcePath::parse(path).take(); }

    std::optional<WriteAck> commit(quint64 conn, qint64 batchId, QList<WriteOp> writes)
    {
        return commitOn(*server, conn, QStringLiteral("client-ack"), batchId, batchId, std::move(writes));
    }

    std::optional<WriteAck> commitOn(EmbeddedDocumentServer &on, quint64 conn, const QString &clientId,
                                     qint64 batchId, qint64 ackedBelow, QList<WriteOp> writes)
    {
        BatchRequest batch;
        batch.clientId = clientId;
        batch.batchId = batchId;
        batch.ackedBelow = ackedBelow;
        batch.writes = std::move(writes);
        std::optional<Result<WriteAck>> answer;
        on.commitBatch(conn, tokenFor(QStringLiteral("u1"), QStringLiteral("t1")), batch,
                            [&answer](Result<WriteAck> r) { answer = std::move(r); });
        if (!waitUntil([&] { return answer.has_value(); })) {
            ADD_FAILURE() << "pas de réponse";
            return std::nullopt;
        }
        if (!*answer) {
            ADD_FAILURE() << answer->error().toString().toStdString();
            return std::nullopt;
        }
        return answer->value();
    }
};

TEST_F(ServerAck, CarriesTheStoredVersionsWithOrWithoutListeners)
{
    QObject receiver;
    auto mailbox = std::make_shared<ReplyMailbox>(&receiver);
    QList<TargetUpdate> pushes;
    const quint64 conn = server->attachClient(mailbox, [&pushes](const TargetUpdate &u) { pushes.append(u); });

    for (const bool listened : {false, true}) {
        SCOPED_TRACE(listened ? "écouté" : "sans écoute");
        const QString coll = listened ? QStringLiteral("tenants/t1/heard") : QStringLiteral("tenants/t1/quiet");
        seed({setOp(coll + QStringLiteral("/old"), Map{{"v", 1}, {"keep", "oui"}}),
              setOp(coll + QStringLiteral("/gone"), Map{{"v", 0}})});
        if (listened) {
            ListenTarget target;
            QuerySpec q;
            q.collection = P(coll);
            target.query = q;
            server->listen(conn, tokenFor(QStringLiteral("u1"), QStringLiteral("t1")), 7, target);
            ASSERT_TRUE(waitUntil([&] { return !pushes.isEmpty(); }));
            ASSERT_TRUE(pushes.last().initial);
            ASSERT_EQ(pushes.last().added.size(), 2);
        }
        pushes.clear();

        const QList<WriteOp> writes{
            WriteOp::set(P(coll + QStringLiteral("/new")), Map{{"v", 1}, {"at", Value::serverTimestamp()}}),
            WriteOp::update(P(coll + QStringLiteral("/old")), Map{{"v", Value::increment(2)}}),
            WriteOp::set(P(coll + QStringLiteral("/temp")), Map{{"v", 5}}),
            WriteOp::remove(P(coll + QStringLiteral("/temp"))),
            WriteOp::remove(P(coll + QStringLiteral("/gone"))),
            WriteOp::merge(P(coll + QStringLiteral("/new")), Map{{"w", 2}}),
        };
        const std::optional<WriteAck> ack = commit(conn, listened ? 2 : 1, writes);
        ASSERT_TRUE(ack);

        const std::optional<Document> created = serverDoc(coll + QStringLiteral("/new"));
        const std::optional<Document> updated = serverDoc(coll + QStringLiteral("/old"));
        ASSERT_TRUE(created && updated);
        EXPECT_EQ(created->fields.at("at").toTimestamp(), ack->commitTime);
        EXPECT_EQ(created->fields.at("w").toInt(), 2);
        EXPECT_EQ(updated->fields.at("v").toInt(), 3);
        EXPECT_EQ(updated->fields.at("keep").toString(), QStringLiteral("oui"));
        ASSERT_EQ(ack->docs.size(), 2);
        EXPECT_EQ(ack->docs.at(0), *created);
        EXPECT_EQ(ack->docs.at(1), *updated);
        EXPECT_EQ(ack->docs.at(1).updateTime, ack->commitTime);
        EXPECT_EQ(ack->deleted, (QList<ResourcePath>{P(coll + QStringLiteral("/temp")), P(coll + QStringLiteral("/gone"))}));

        if (listened) {
            ASSERT_TRUE(waitUntil([&] { return !pushes.isEmpty(); }));
            const TargetUpdate &u = pushes.last();
            EXPECT_EQ(u.targetId, 7);
            QList<Document> upserts = u.upserts;
            std::sort(upserts.begin(), upserts.end(),
                      [](const Document &a, const Document &b) { return a.id() < b.id(); });
            ASSERT_EQ(upserts.size(), 2);
            EXPECT_EQ(upserts.at(0), *created);
            EXPECT_EQ(upserts.at(1), *updated);
            EXPECT_EQ(u.removed, QList<ResourcePath>{P(coll + QStringLiteral("/gone"))});
        } else {
            pumpEvents(20);
            EXPECT_TRUE(pushes.isEmpty());
        }
    }
    server->detachClient(conn);
    mailbox->close();
}

TEST_F(ServerAck, LargeBatchesMatchEveryWriteToItsDocument)
{
    QObject receiver;
    auto mailbox = std::make_shared<ReplyMailbox>(&receiver);
    const quint64 conn = server->attachClient(mailbox, [](const TargetUpdate &) {});
    // Small and large batches, each document written several times,
    // interleaved with the others.
    for (const int docs : {3, 9, 25}) {
        SCOPED_TRACE(docs);
        const QString coll = QStringLiteral("tenants/t1/many%1").arg(docs);
        QList<WriteOp> writes;
        for (int round = 0; round < 3; ++round) {
            for (int d = 0; d < docs; ++d) {
                const ResourcePath path = P(coll + QStringLiteral("/d%1").arg(d));
                writes.append(round == 0 ? WriteOp::set(path, Map{{"n", d}, {"hits", 1}})
                                         : WriteOp::update(path, Map{{"hits", Value::increment(1)}}));
            }
        }
        writes.append(WriteOp::remove(P(coll + QStringLiteral("/d0"))));
        const std::optional<WriteAck> ack = commit(conn, 10 + docs, writes);
        ASSERT_TRUE(ack);
        ASSERT_EQ(ack->docs.size(), docs - 1);
        EXPECT_EQ(ack->deleted, QList<ResourcePath>{P(coll + QStringLiteral("/d0"))});
        EXPECT_FALSE(serverDoc(coll + QStringLiteral("/d0")));
        for (int d = 1; d < docs; ++d) {
            const Document &acked = ack->docs.at(d - 1);
            EXPECT_EQ(acked.path, P(coll + QStringLiteral("/d%1").arg(d)));
            EXPECT_EQ(acked.fields.at("n").toInt(), d);
            EXPECT_EQ(acked.fields.at("hits").toInt(), 3);
            EXPECT_EQ(serverDoc(coll + QStringLiteral("/d%1").arg(d)), acked);
        }
    }
    server->detachClient(conn);
    mailbox->close();
}

// A batch sent again gets the answer of its first application and changes
// nothing more, whichever way its record was kept: remembered by this
// server, written by another server on the same file (a second instance on
// the same folder), or standing among settled records that were pruned.
TEST_F(ServerAck, ResentBatchIsNeverAppliedTwice)
{
    QObject receiver;
    auto mailbox = std::make_shared<ReplyMailbox>(&receiver);
    const quint64 conn = server->attachClient(mailbox, [](const TargetUpdate &) {});
    const QString counter = QStringLiteral("tenants/t1/counters/n");
    seed({setOp(counter, Map{{"n", 0}})});
    const auto bump = [&] { return QList<WriteOp>{WriteOp::update(P(counter), Map{{"n", Value::increment(1)}})}; };

    struct Case
    {
        const char *name;
        bool recordedByAnotherServer;
        int settledBefore; // batches sent and settled before the one sent twice
    };
    const Case cases[] = {
        {"retenu par ce serveur", false, 0},
        {"écrit par un autre serveur du même fichier", true, 0},
        {"après le nettoyage des lots réglés", false, 100},
    };
    int client = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString clientId = QStringLiteral("client-%1").arg(++client);
        qint64 id = 0;
        for (int i = 0; i < c.settledBefore; ++i) {
            ++id;
            ASSERT_TRUE(commitOn(*server, conn, clientId, id, id, bump()));
        }
        const qint64 before = serverDoc(counter)->fields.at("n").toInt();
        ++id;
        std::optional<WriteAck> first;
        if (c.recordedByAnotherServer) {
            // This server has seen the client before, then another one
            // applies the batch on the same file.
            ASSERT_TRUE(commitOn(*server, conn, clientId, id, id, bump()));
            ++id;
            auto other = EmbeddedDocumentServer::start(dir.filePath(QStringLiteral("server.db")), verifyFakeToken);
            ASSERT_TRUE(other.ok());
            QObject otherReceiver;
            auto otherMailbox = std::make_shared<ReplyMailbox>(&otherReceiver);
            const quint64 otherConn = (*other)->attachClient(otherMailbox, [](const TargetUpdate &) {});
            first = commitOn(**other, otherConn, clientId, id, id, bump());
            otherMailbox->close();
        } else {
            first = commitOn(*server, conn, clientId, id, id, bump());
        }
        ASSERT_TRUE(first);
        const qint64 applied = serverDoc(counter)->fields.at("n").toInt();
        EXPECT_EQ(applied, before + (c.recordedByAnotherServer ? 2 : 1));

        const std::optional<WriteAck> again = commitOn(*server, conn, clientId, id, id, bump());
        ASSERT_TRUE(again);
        EXPECT_EQ(again->commitTime, first->commitTime);
        EXPECT_EQ(serverDoc(counter)->fields.at("n").toInt(), applied);

        // A batch the client has not sent yet is applied.
        ASSERT_TRUE(commitOn(*server, conn, clientId, id + 1, id, bump()));
        EXPECT_EQ(serverDoc(counter)->fields.at("n").toInt(), applied + 1);
    }
    server->detachClient(conn);
    mailbox->close();
}

// A write applies to the document as the file holds it, also when another
// server on the same file (a second instance on the same folder) changed it
// after this server's last write of it.
TEST_F(ServerAck, WritesApplyToChangesMadeByAnotherServerOnTheSameFile)
{
    QObject receiver;
    auto mailbox = std::make_shared<ReplyMailbox>(&receiver);
    const quint64 conn = server->attachClient(mailbox, [](const TargetUpdate &) {});
    auto other = EmbeddedDocumentServer::start(dir.filePath(QStringLiteral("server.db")), verifyFakeToken);
    ASSERT_TRUE(other.ok());
    QObject otherReceiver;
    auto otherMailbox = std::make_shared<ReplyMailbox>(&otherReceiver);
    const quint64 otherConn = (*other)->attachClient(otherMailbox, [](const TargetUpdate &) {});

    const QString path = QStringLiteral("tenants/t1/counters/shared");
    const auto bump = [&] { return QList<WriteOp>{WriteOp::merge(P(path), Map{{"n", Value::increment(1)}})}; };
    qint64 here = 0, there = 0;
    const auto onThis = [&](QList<WriteOp> writes) {
        ++here;
        return commitOn(*server, conn, QStringLiteral("ici"), here, here, std::move(writes));
    };
    const auto onOther = [&](QList<WriteOp> writes) {
        ++there;
        return commitOn(**other, otherConn, QStringLiteral("ailleurs"), there, there, std::move(writes));
    };
    // Written here, changed there, written here again.
    ASSERT_TRUE(onThis({setOp(path, Map{{"n", 1}})}));
    ASSERT_TRUE(onOther({setOp(path, Map{{"n", 5}, {"by", "autre"}})}));
    ASSERT_TRUE(onThis(bump()));
    std::optional<Document> now = serverDoc(path);
    ASSERT_TRUE(now);
    EXPECT_EQ(now->fields.at("n").toInt(), 6);
    EXPECT_EQ(now->fields.at("by").toString(), QStringLiteral("autre"));
    // Deleted here, created again there, merged here.
    ASSERT_TRUE(onThis({WriteOp::remove(P(path))}));
    ASSERT_TRUE(onOther({setOp(path, Map{{"n", 10}})}));
    ASSERT_TRUE(onThis(bump()));
    now = serverDoc(path);
    ASSERT_TRUE(now);
    EXPECT_EQ(now->fields.at("n").toInt(), 11);

    otherMailbox->close();
    server->detachClient(conn);
    mailbox->close();
}

// The records of settled batches do not pile up: however many batches a
// client sends, only a few past its settled mark stay in the file.
TEST_F(ServerAck, SettledBatchRecordsAreDeleted)
{
    QObject receiver;
    auto mailbox = std::make_shared<ReplyMailbox>(&receiver);
    const quint64 conn = server->attachClient(mailbox, [](const TargetUpdate &) {});
    const QString clientId = QStringLiteral("client-prune");
    for (qint64 id = 1; id <= 300; ++id)
        ASSERT_TRUE(commitOn(*server, conn, clientId, id, id, {setOp(QStringLiteral("tenants/t1/items/x"), Map{{"n", id}})}));
    server->detachClient(conn);
    mailbox->close();

    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(dir.filePath(QStringLiteral("server.db")).toUtf8().constData(), &db,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt *st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*), min(batch_id) FROM srv_applied_batches WHERE client_id = ?1", -1,
                                 &st, nullptr),
              SQLITE_OK);
    const QByteArray utf8 = clientId.toUtf8();
    sqlite3_bind_text(st, 1, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_LE(sqlite3_column_int64(st, 0), 40);
    EXPECT_GE(sqlite3_column_int64(st, 1), 260);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

} // namespace
} // namespace kovra::test
