// What the server answers to an applied batch, whether or not someone
// listens to the documents it changes: the versions it stored, in the order
// they were first written, and the documents that no longer exist.
#include "firestore_fixture.h"

namespace kovra::test {
namespace {

class ServerAck : public FirestoreFixture
{
protected:
    static ResourcePath P(const QString &path) { return ResourcePath::parse(path).take(); }

    std::optional<WriteAck> commit(quint64 conn, qint64 batchId, QList<WriteOp> writes)
    {
        BatchRequest batch;
        batch.clientId = QStringLiteral("client-ack");
        batch.batchId = batchId;
        batch.ackedBelow = batchId;
        batch.writes = std::move(writes);
        std::optional<Result<WriteAck>> answer;
        server->commitBatch(conn, tokenFor(QStringLiteral("u1"), QStringLiteral("t1")), batch,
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

} // namespace
} // namespace kovra::test
