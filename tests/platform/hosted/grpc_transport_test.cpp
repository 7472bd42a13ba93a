#include "platform/backend/hosted/documents/grpc_document_transport.h"
#include "platform/hosted/hosted_peer.h"
#include "platform/hosted/transport_device.h"

#include <QTcpServer>
#include <QUuid>
#include <gtest/gtest.h>
#include <cmath>

namespace kovra::test {
namespace {

using namespace backend;
using hosted::GrpcDocumentTransport;

ResourcePath path(const QString &p) { return ResourcePath::parse(p).take(); }
FieldPath field(const char *p) { return FieldPath::parse(QString::fromUtf8(p)).take(); }

bool has(const QList<ResourcePath> &paths, const ResourcePath &p) { return paths.contains(p); }

const Document *find(const QList<Document> &docs, const ResourcePath &p)
{
    for (const Document &d : docs) {
        if (d.path == p)
            return &d;
    }
    return nullptr;
}

QStringList ids(const QList<Document> &docs)
{
    QStringList out;
    for (const Document &d : docs)
        out.append(d.id());
    return out;
}

// The transport against the document database's peer. The peer keeps its
// data for the whole program: each test writes in a collection of its own.
class GrpcTransportPeer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString why;
        peer_ = FirestorePeer::shared(&why);
        ASSERT_NE(peer_, nullptr) << why.toStdString();
        transport_ = makeTransport();
        collection_ = QStringLiteral("essais_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    }

    std::unique_ptr<GrpcDocumentTransport> makeTransport() const
    {
        hosted::GrpcTransportOptions options;
        options.endpoint = peer_->endpoint();
        options.plaintext = true;
        options.projectId = QString::fromLatin1(FirestorePeer::kProjectId);
        hosted::GrpcTransportTimings timings;
        timings.callTimeoutMs = TransportDevice::kWaitMs;
        timings.reconnectFirstMs = 20;
        timings.reconnectMaxMs = 200;
        return std::make_unique<GrpcDocumentTransport>(options, timings);
    }

    ResourcePath doc(const QString &id) const { return path(collection_ + QLatin1Char('/') + id); }
    QuerySpec all() const
    {
        QuerySpec q;
        q.collection = path(collection_);
        return q;
    }

    FirestorePeer *peer_ = nullptr;
    std::unique_ptr<GrpcDocumentTransport> transport_;
    QString collection_;
};

TEST_F(GrpcTransportPeer, CommitsAreAcknowledgedWithTheirVersionsAndReadBack)
{
    TransportDevice device(*transport_, QStringLiteral("jeton-essai"));
    const Map fields{
        {QStringLiteral("texte"), Value(QStringLiteral("Bonjour, à demain !"))},
        {QStringLiteral("montant"), Value(qint64(1'250'000))},
        {QStringLiteral("taux"), Value(0.18)},
        {QStringLiteral("inconnu"), Value(std::nan(""))},
        {QStringLiteral("le"), Value(Timestamp{1'765'000'000, 250'000})},
        {QStringLiteral("photo"), Value::bytes(QByteArray("\x89PNG\0\x01", 6))},
        {QStringLiteral("client"), Value::reference(doc(QStringLiteral("client")).toString())},
        {QStringLiteral("lieu"), Value(GeoPoint{5.3599, -4.0083})},
        {QStringLiteral("lignes"), Value(Array{Value(1), Value(QStringLiteral("deux"))})},
        {QStringLiteral("adresse"), Value(Map{{QStringLiteral("ville"), Value(QStringLiteral("Abidjan"))}})},
    };
    auto ack = device.commit({WriteOp::set(doc(QStringLiteral("a")), fields)});
    ASSERT_TRUE(ack.ok()) << ack.error().toString().toStdString();
    ASSERT_EQ(ack->docs.size(), 1);
    EXPECT_EQ(ack->docs[0].fields, fields);
    EXPECT_GT(ack->commitTime.seconds, 0);

    auto read = device.get(doc(QStringLiteral("a")));
    ASSERT_TRUE(read.ok()) << read.error().toString().toStdString();
    ASSERT_TRUE(read->has_value());
    EXPECT_EQ((*read)->fields, fields);
    EXPECT_EQ((*read)->updateTime, ack->docs[0].updateTime);

    // Merge, dotted update, then removal.
    auto merged = device.commit({WriteOp::merge(
        doc(QStringLiteral("a")), Map{{QStringLiteral("adresse"), Value(Map{{QStringLiteral("quartier"), Value("Plateau")}})}})});
    ASSERT_TRUE(merged.ok()) << merged.error().toString().toStdString();
    const Map &address = merged->docs[0].fields.at(QStringLiteral("adresse")).toMap();
    EXPECT_EQ(address.at(QStringLiteral("ville")), Value("Abidjan"));
    EXPECT_EQ(address.at(QStringLiteral("quartier")), Value("Plateau"));

    auto updated = device.commit(
        {WriteOp::update(doc(QStringLiteral("a")), Map{{QStringLiteral("montant"), Value(qint64(7))}})});
    ASSERT_TRUE(updated.ok()) << updated.error().toString().toStdString();
    EXPECT_EQ(updated->docs[0].fields.at(QStringLiteral("montant")), Value(7));
    EXPECT_EQ(updated->docs[0].fields.at(QStringLiteral("texte")), fields.at(QStringLiteral("texte")));

    auto removed = device.commit({WriteOp::remove(doc(QStringLiteral("a")))});
    ASSERT_TRUE(removed.ok()) << removed.error().toString().toStdString();
    EXPECT_TRUE(removed->docs.isEmpty());
    EXPECT_EQ(removed->deleted, QList<ResourcePath>{doc(QStringLiteral("a"))});
    auto gone = device.get(doc(QStringLiteral("a")));
    ASSERT_TRUE(gone.ok()) << gone.error().toString().toStdString();
    EXPECT_FALSE(gone->has_value());
}

TEST_F(GrpcTransportPeer, ServerTimestampsIncrementsAndUnionsAreAppliedByTheServer)
{
    TransportDevice device(*transport_);
    const ResourcePath d = doc(QStringLiteral("compteur"));
    ASSERT_TRUE(device.commit({WriteOp::set(d, Map{{QStringLiteral("n"), Value(1)},
                                                   {QStringLiteral("tags"), Value(Array{Value("a")})}})})
                    .ok());
    // The peer applies one transform per write: one write each.
    auto stamped = device.commit({WriteOp::update(d, Map{{QStringLiteral("vu"), Value::serverTimestamp()}})});
    ASSERT_TRUE(stamped.ok()) << stamped.error().toString().toStdString();
    EXPECT_EQ(stamped->docs[0].fields.at(QStringLiteral("vu")).type(), ValueType::Timestamp);
    auto counted = device.commit({WriteOp::update(d, Map{{QStringLiteral("n"), Value::increment(4)}})});
    ASSERT_TRUE(counted.ok()) << counted.error().toString().toStdString();
    EXPECT_EQ(counted->docs[0].fields.at(QStringLiteral("n")), Value(5));
    auto joined = device.commit(
        {WriteOp::update(d, Map{{QStringLiteral("tags"), Value::arrayUnion(Array{Value("a"), Value("b")})}})});
    ASSERT_TRUE(joined.ok()) << joined.error().toString().toStdString();
    EXPECT_EQ(joined->docs[0].fields.at(QStringLiteral("tags")), Value(Array{Value("a"), Value("b")}));
}

TEST_F(GrpcTransportPeer, QueriesFilterOrderAndLimitOnTheServer)
{
    TransportDevice device(*transport_);
    struct Row
    {
        const char *id;
        int total;
        const char *agence;
        Array tags;
    };
    const Row rows[] = {
        {"v1", 500, "Plateau", {Value("vip")}},
        {"v2", 1500, "Cocody", {}},
        {"v3", 2500, "Plateau", {Value("gros"), Value("vip")}},
        {"v4", 3500, "Yopougon", {Value("gros")}},
        {"v5", 4500, "Plateau", {}},
    };
    QList<WriteOp> writes;
    for (const Row &r : rows)
        writes.append(WriteOp::set(doc(QString::fromLatin1(r.id)),
                                   Map{{QStringLiteral("total"), Value(r.total)},
                                       {QStringLiteral("agence"), Value(r.agence)},
                                       {QStringLiteral("tags"), Value(r.tags)}}));
    ASSERT_TRUE(device.commit(writes).ok());

    struct Case
    {
        const char *name;
        QList<Filter> filters;
        QList<OrderBy> order;
        std::optional<qint64> limit;
        QStringList expected;
    };
    const Case cases[] = {
        {"equal", {{field("agence"), FilterOp::Equal, Value("Plateau")}}, {{field("total"), false}}, {},
         {"v1", "v3", "v5"}},
        {"range, descending", {{field("total"), FilterOp::GreaterThanOrEqual, Value(2500)}}, {{field("total"), true}}, {},
         {"v5", "v4", "v3"}},
        {"below", {{field("total"), FilterOp::LessThan, Value(1500)}}, {}, {}, {"v1"}},
        {"in", {{field("agence"), FilterOp::In, Value(Array{Value("Cocody"), Value("Yopougon")})}},
         {{field("total"), false}}, {}, {"v2", "v4"}},
        {"array contains", {{field("tags"), FilterOp::ArrayContains, Value("vip")}}, {{field("total"), false}}, {},
         {"v1", "v3"}},
        {"array contains any", {{field("tags"), FilterOp::ArrayContainsAny, Value(Array{Value("gros"), Value("x")})}},
         {{field("total"), false}}, {}, {"v3", "v4"}},
        {"two filters", {{field("agence"), FilterOp::Equal, Value("Plateau")}, {field("total"), FilterOp::GreaterThan, Value(1000)}},
         {{field("total"), false}}, {}, {"v3", "v5"}},
        {"limit", {}, {{field("total"), true}}, 2, {"v5", "v4"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QuerySpec q = all();
        q.filters = c.filters;
        q.orderBy = c.order;
        q.limit = c.limit;
        auto found = device.query(q);
        ASSERT_TRUE(found.ok()) << found.error().toString().toStdString();
        EXPECT_EQ(ids(*found), c.expected);
        auto counted = device.count(q);
        ASSERT_TRUE(counted.ok()) << counted.error().toString().toStdString();
        EXPECT_EQ(*counted, c.expected.size());
    }
}

TEST_F(GrpcTransportPeer, MissingDocumentsReadAsAbsentAndRefusedWritesKeepTheEmbeddedCodes)
{
    TransportDevice device(*transport_);
    auto missing = device.get(doc(QStringLiteral("personne")));
    ASSERT_TRUE(missing.ok()) << missing.error().toString().toStdString();
    EXPECT_FALSE(missing->has_value());

    ASSERT_TRUE(device.commit({WriteOp::set(doc(QStringLiteral("x")), Map{{QStringLiteral("a"), Value(1)}})}).ok());
    WriteOp create = WriteOp::set(doc(QStringLiteral("x")), Map{{QStringLiteral("a"), Value(2)}});
    create.precondition.kind = Precondition::Kind::NotExists;
    auto exists = device.commit({create});
    ASSERT_FALSE(exists.ok());
    EXPECT_EQ(exists.error().code, QLatin1String(code::FailedPrecondition));
    EXPECT_EQ(exists.error().message, QStringLiteral("Le document « %1 » existe déjà.").arg(doc(QStringLiteral("x")).toString()));

    auto noTarget = device.commit({WriteOp::update(doc(QStringLiteral("absent")), Map{{QStringLiteral("a"), Value(1)}})});
    ASSERT_FALSE(noTarget.ok());
    EXPECT_EQ(noTarget.error().code, QLatin1String(code::NotFound));
    EXPECT_EQ(noTarget.error().message, QStringLiteral("Mise à jour impossible : le document « %1 » n'existe pas.")
                                            .arg(doc(QStringLiteral("absent")).toString()));
    // Refused writes change nothing.
    EXPECT_EQ((*device.get(doc(QStringLiteral("x"))))->fields.at(QStringLiteral("a")), Value(1));
    EXPECT_FALSE(device.get(doc(QStringLiteral("absent")))->has_value());

    // Invalid requests are refused before anything is sent.
    auto notADocument = device.get(path(collection_));
    ASSERT_FALSE(notADocument.ok());
    EXPECT_EQ(notADocument.error().code, QLatin1String(code::InvalidArgument));
    QuerySpec bad = all();
    bad.limit = -3;
    auto badQuery = device.query(bad);
    ASSERT_FALSE(badQuery.ok());
    EXPECT_EQ(badQuery.error().code, QLatin1String(code::InvalidArgument));
}

TEST_F(GrpcTransportPeer, ATransactionFailsWhenItsReadChangedAndItsRetrySucceeds)
{
    TransportDevice device(*transport_);
    auto otherTransport = makeTransport();
    TransportDevice colleague(*otherTransport);
    const ResourcePath stock = doc(QStringLiteral("stock"));
    ASSERT_TRUE(device.commit({WriteOp::set(stock, Map{{QStringLiteral("qte"), Value(10)}})}).ok());

    auto read = device.get(stock);
    ASSERT_TRUE(read.ok() && read->has_value());
    const Timestamp seen = (*read)->updateTime;
    // A colleague sells meanwhile.
    ASSERT_TRUE(colleague.commit({WriteOp::set(stock, Map{{QStringLiteral("qte"), Value(9)}})}).ok());

    auto refused = device.transact({TransactionRead{stock, seen}}, {WriteOp::set(stock, Map{{QStringLiteral("qte"), Value(8)}})});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, QLatin1String(code::Aborted));
    EXPECT_EQ(refused.error().message,
              QStringLiteral("Transaction interrompue : %1 a changé depuis sa lecture.").arg(stock.toString()));
    EXPECT_EQ((*device.get(stock))->fields.at(QStringLiteral("qte")), Value(9));

    // The retry reads again and goes through.
    auto again = device.get(stock);
    const qint64 left = (*again)->fields.at(QStringLiteral("qte")).toInt();
    auto done = device.transact({TransactionRead{stock, (*again)->updateTime}},
                                {WriteOp::set(stock, Map{{QStringLiteral("qte"), Value(left - 1)}})});
    ASSERT_TRUE(done.ok()) << done.error().toString().toStdString();
    ASSERT_EQ(done->docs.size(), 1);
    EXPECT_EQ(done->docs[0].fields.at(QStringLiteral("qte")), Value(8));

    // A document read as absent must still be absent.
    const ResourcePath ticket = doc(QStringLiteral("ticket"));
    ASSERT_TRUE(colleague.commit({WriteOp::set(ticket, Map{{QStringLiteral("n"), Value(1)}})}).ok());
    auto late = device.transact({TransactionRead{ticket, std::nullopt}}, {WriteOp::set(ticket, Map{{QStringLiteral("n"), Value(2)}})});
    ASSERT_FALSE(late.ok());
    EXPECT_EQ(late.error().code, QLatin1String(code::Aborted));
}

TEST_F(GrpcTransportPeer, AListenGivesTheResultThenEveryChangeAnotherDeviceMakes)
{
    TransportDevice writer(*transport_);
    ASSERT_TRUE(writer.commit({WriteOp::set(doc(QStringLiteral("m1")), Map{{QStringLiteral("lu"), Value(false)}}),
                               WriteOp::set(doc(QStringLiteral("m2")), Map{{QStringLiteral("lu"), Value(true)}})})
                    .ok());

    auto readerTransport = makeTransport();
    TransportDevice reader(*readerTransport);
    QuerySpec unread = all();
    unread.filters = {{field("lu"), FilterOp::Equal, Value(false)}};
    reader.listen(1, ListenTarget{std::nullopt, unread});
    auto first = reader.waitPush([](const TargetUpdate &u) { return u.targetId == 1; });
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->initial);
    EXPECT_FALSE(first->error);
    EXPECT_EQ(first->added, QList<ResourcePath>{doc(QStringLiteral("m1"))});
    ASSERT_EQ(first->upserts.size(), 1);
    EXPECT_EQ(first->upserts[0].fields.at(QStringLiteral("lu")), Value(false));

    // A new message arrives: it enters the result.
    qsizetype mark = reader.pushes.size();
    ASSERT_TRUE(writer.commit({WriteOp::set(doc(QStringLiteral("m3")), Map{{QStringLiteral("lu"), Value(false)}})}).ok());
    auto arrived = reader.waitPush([&](const TargetUpdate &u) { return has(u.added, doc(QStringLiteral("m3"))); }, mark);
    ASSERT_TRUE(arrived);
    EXPECT_FALSE(arrived->initial);
    EXPECT_TRUE(find(arrived->upserts, doc(QStringLiteral("m3"))));
    EXPECT_FALSE(has(arrived->added, doc(QStringLiteral("m1")))) << "a known document is not added again";

    // Read elsewhere: it leaves the result, and the cache learns its new version.
    mark = reader.pushes.size();
    ASSERT_TRUE(writer.commit({WriteOp::update(doc(QStringLiteral("m1")), Map{{QStringLiteral("lu"), Value(true)}})}).ok());
    auto left = reader.waitPush([&](const TargetUpdate &u) { return has(u.removed, doc(QStringLiteral("m1"))); }, mark);
    ASSERT_TRUE(left);
    EXPECT_FALSE(has(left->deletes, doc(QStringLiteral("m1"))));
    auto looked = reader.waitPush([&](const TargetUpdate &u) { return find(u.upserts, doc(QStringLiteral("m1"))); }, mark);
    ASSERT_TRUE(looked);
    EXPECT_EQ(find(looked->upserts, doc(QStringLiteral("m1")))->fields.at(QStringLiteral("lu")), Value(true));

    // Deleted elsewhere: gone from the result and from the cache.
    mark = reader.pushes.size();
    ASSERT_TRUE(writer.commit({WriteOp::remove(doc(QStringLiteral("m3")))}).ok());
    auto deleted = reader.waitPush([&](const TargetUpdate &u) { return has(u.deletes, doc(QStringLiteral("m3"))); }, mark);
    ASSERT_TRUE(deleted);
}

TEST_F(GrpcTransportPeer, ADocumentListenSaysWhetherTheDocumentExists)
{
    auto readerTransport = makeTransport();
    TransportDevice reader(*readerTransport);
    TransportDevice writer(*transport_);
    const ResourcePath d = doc(QStringLiteral("profil"));
    reader.listen(7, ListenTarget{d, std::nullopt});
    auto first = reader.waitPush([](const TargetUpdate &u) { return u.targetId == 7; });
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->initial);
    EXPECT_EQ(first->deletes, QList<ResourcePath>{d});
    EXPECT_TRUE(first->added.isEmpty());

    ASSERT_TRUE(writer.commit({WriteOp::set(d, Map{{QStringLiteral("nom"), Value("Awa")}})}).ok());
    auto created = reader.waitPush([&](const TargetUpdate &u) { return has(u.added, d); });
    ASSERT_TRUE(created);
    ASSERT_EQ(created->upserts.size(), 1);
    EXPECT_EQ(created->upserts[0].fields.at(QStringLiteral("nom")), Value("Awa"));

    const qsizetype mark = reader.pushes.size();
    ASSERT_TRUE(writer.commit({WriteOp::remove(d)}).ok());
    auto removed = reader.waitPush([&](const TargetUpdate &u) { return has(u.deletes, d); }, mark);
    ASSERT_TRUE(removed);
    EXPECT_TRUE(has(removed->removed, d));
}

TEST_F(GrpcTransportPeer, AStoppedListenGetsNothingMore)
{
    auto readerTransport = makeTransport();
    TransportDevice stopped(*readerTransport);
    TransportDevice witness(*readerTransport);
    TransportDevice writer(*transport_);
    stopped.listen(1, ListenTarget{std::nullopt, all()});
    witness.listen(2, ListenTarget{std::nullopt, all()});
    ASSERT_TRUE(stopped.waitPush([](const TargetUpdate &u) { return u.initial; }));
    ASSERT_TRUE(witness.waitPush([](const TargetUpdate &u) { return u.initial; }));

    stopped.unlisten(1);
    const qsizetype mark = stopped.pushes.size();
    ASSERT_TRUE(writer.commit({WriteOp::set(doc(QStringLiteral("n1")), Map{{QStringLiteral("a"), Value(1)}})}).ok());
    // The witness follows the same collection on the same transport: once it
    // has the change, a push to the stopped listen would have come too.
    ASSERT_TRUE(witness.waitPush([&](const TargetUpdate &u) { return has(u.added, doc(QStringLiteral("n1"))); }));
    EXPECT_EQ(stopped.pushes.size(), mark);
}

TEST_F(GrpcTransportPeer, AListenResumesAfterItsStreamIsCut)
{
    auto readerTransport = makeTransport();
    TransportDevice reader(*readerTransport);
    TransportDevice writer(*transport_);
    ASSERT_TRUE(writer.commit({WriteOp::set(doc(QStringLiteral("a")), Map{{QStringLiteral("n"), Value(1)}})}).ok());
    reader.listen(3, ListenTarget{std::nullopt, all()});
    ASSERT_TRUE(reader.waitPush([](const TargetUpdate &u) { return u.initial; }));

    readerTransport->interruptListenStreams();
    const qsizetype mark = reader.pushes.size();
    ASSERT_TRUE(writer.commit({WriteOp::set(doc(QStringLiteral("b")), Map{{QStringLiteral("n"), Value(2)}})}).ok());
    auto resumed = reader.waitPush([&](const TargetUpdate &u) { return has(u.added, doc(QStringLiteral("b"))); }, mark);
    ASSERT_TRUE(resumed);
    EXPECT_FALSE(resumed->initial);
    // What the device already has is neither added again nor taken away.
    for (qsizetype i = mark; i < reader.pushes.size(); ++i) {
        EXPECT_FALSE(has(reader.pushes[i].added, doc(QStringLiteral("a"))));
        EXPECT_FALSE(has(reader.pushes[i].removed, doc(QStringLiteral("a"))));
    }
}

TEST(GrpcTransport, AnUnreachableServerIsReportedOffline)
{
    quint16 port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    } // closed: nothing listens there now
    hosted::GrpcTransportOptions options;
    options.endpoint = QStringLiteral("127.0.0.1:%1").arg(port);
    options.plaintext = true;
    options.projectId = QStringLiteral("demo-kovra");
    GrpcDocumentTransport transport(options);
    TransportDevice device(transport);
    auto read = device.get(path(QStringLiteral("a/b")));
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().code, QLatin1String(code::Unavailable));
    EXPECT_EQ(read.error().message, QStringLiteral("Le serveur est injoignable (hors ligne)."));
    auto write = device.commit({WriteOp::set(path(QStringLiteral("a/b")), Map{})});
    ASSERT_FALSE(write.ok());
    EXPECT_EQ(write.error().code, QLatin1String(code::Unavailable));
}

} // namespace
} // namespace kovra::test
