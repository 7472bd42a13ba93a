#include "platform/backend/hosted/documents/document_proto.h"
#include "platform/backend/hosted/documents/grpc_document_transport.h"
#include "platform/hosted/firestore_test_server.h"
#include "platform/hosted/transport_device.h"

#include <gtest/gtest.h>
#include <atomic>

namespace kovra::test {
namespace {

using namespace backend;
using hosted::GrpcDocumentTransport;

const std::string kRoot = "projects/demo-kovra/databases/(default)/documents";

ResourcePath path(const char *p) { return ResourcePath::parse(QString::fromUtf8(p)).take(); }
FieldPath field(const char *p) { return FieldPath::parse(QString::fromUtf8(p)).take(); }

v1::Document wireDoc(const std::string &relative, qint64 n, int version)
{
    v1::Document d;
    d.set_name(kRoot + "/" + relative);
    (*d.mutable_fields())["n"].set_integer_value(n);
    d.mutable_create_time()->set_seconds(1000);
    d.mutable_update_time()->set_seconds(1000 + version);
    return d;
}

v1::ListenResponse targetChange(v1::TargetChange::TargetChangeType type, std::vector<int> ids,
                                const std::string &resumeToken = {}, bool withReadTime = false)
{
    v1::ListenResponse r;
    v1::TargetChange *tc = r.mutable_target_change();
    tc->set_target_change_type(type);
    for (int id : ids)
        tc->add_target_ids(id);
    if (!resumeToken.empty())
        tc->set_resume_token(resumeToken);
    if (withReadTime)
        tc->mutable_read_time()->set_seconds(2000);
    return r;
}

// The consistent point of the whole stream: no target named, a read time.
v1::ListenResponse consistent() { return targetChange(v1::TargetChange::NO_CHANGE, {}, {}, true); }

v1::ListenResponse documentChange(const v1::Document &d, int target)
{
    v1::ListenResponse r;
    *r.mutable_document_change()->mutable_document() = d;
    r.mutable_document_change()->add_target_ids(target);
    return r;
}

// Recorded exchanges of the hosted database, for what the test peer does not
// do: a loopback server of the service answers as the test says.
class GrpcExchange : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server_.listening());
        hosted::GrpcTransportOptions options;
        options.endpoint = server_.endpoint();
        options.plaintext = true;
        options.projectId = QStringLiteral("demo-kovra");
        hosted::GrpcTransportTimings timings;
        timings.callTimeoutMs = TransportDevice::kWaitMs;
        timings.reconnectFirstMs = 20;
        timings.reconnectMaxMs = 200;
        transport_ = std::make_unique<GrpcDocumentTransport>(options, timings);
    }
    void TearDown() override { transport_.reset(); } // before the server

    FirestoreTestServer server_;
    std::unique_ptr<GrpcDocumentTransport> transport_;
};

TEST_F(GrpcExchange, QueriesSendTheirCursorsAndEveryCallCarriesTheIdentity)
{
    server_.runQuery = [](const v1::RunQueryRequest &, grpc::ServerWriter<v1::RunQueryResponse> *w) {
        v1::RunQueryResponse r;
        r.mutable_read_time()->set_seconds(5);
        w->Write(r); // progress without a document
        for (int i : {3, 4}) {
            *r.mutable_document() = wireDoc("ventes/v" + std::to_string(i), i, 1);
            w->Write(r);
        }
        return grpc::Status::OK;
    };
    TransportDevice signedIn(*transport_, QStringLiteral("jeton-essai"));
    QuerySpec q;
    q.collection = path("ventes");
    q.orderBy = {{field("total"), false}};
    q.startAt = Bound{{Value(1500), Value("v2")}, false};
    q.endAt = Bound{{Value(4500)}, true};
    q.limit = 10;
    auto found = signedIn.query(q);
    ASSERT_TRUE(found.ok()) << found.error().toString().toStdString();
    ASSERT_EQ(found->size(), 2);
    EXPECT_EQ((*found)[0].path, path("ventes/v3"));
    EXPECT_EQ((*found)[1].fields.at(QStringLiteral("n")), Value(4));

    ASSERT_EQ(server_.queries().size(), 1u);
    const v1::RunQueryRequest sent = server_.queries()[0];
    EXPECT_EQ(sent.parent(), kRoot);
    const v1::StructuredQuery &sq = sent.structured_query();
    EXPECT_FALSE(sq.start_at().before());
    ASSERT_EQ(sq.start_at().values_size(), 2);
    EXPECT_EQ(sq.start_at().values(0).integer_value(), 1500);
    EXPECT_EQ(sq.start_at().values(1).reference_value(), kRoot + "/ventes/v2");
    EXPECT_FALSE(sq.end_at().before());
    EXPECT_EQ(sq.end_at().values(0).integer_value(), 4500);
    EXPECT_EQ(sq.limit().value(), 10);

    TransportDevice anonymous(*transport_);
    ASSERT_TRUE(anonymous.query(q).ok());
    EXPECT_EQ(server_.authorizations(), (std::vector<std::string>{"Bearer jeton-essai", ""}));
}

TEST_F(GrpcExchange, WritesAreReadBackAsOfTheirCommitAndRefusalsAreTranslated)
{
    std::atomic<int> calls{0};
    server_.commit = [&](const v1::CommitRequest &, v1::CommitResponse *answer) {
        if (calls++ > 0)
            return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "Missing or insufficient permissions.");
        answer->mutable_commit_time()->set_seconds(3000);
        answer->mutable_commit_time()->set_nanos(123'456'000);
        answer->add_write_results()->mutable_update_time()->set_seconds(3000);
        return grpc::Status::OK;
    };
    std::mutex mutex;
    std::vector<v1::BatchGetDocumentsRequest> gets;
    server_.batchGet = [&](const v1::BatchGetDocumentsRequest &r, grpc::ServerWriter<v1::BatchGetDocumentsResponse> *w) {
        {
            std::lock_guard lock(mutex);
            gets.push_back(r);
        }
        v1::BatchGetDocumentsResponse found;
        *found.mutable_found() = wireDoc("c/a", 42, 7);
        w->Write(found);
        return grpc::Status::OK;
    };
    TransportDevice device(*transport_);
    auto ack = device.commit({WriteOp::set(path("c/a"), Map{{QStringLiteral("n"), Value::increment(1)}})});
    ASSERT_TRUE(ack.ok()) << ack.error().toString().toStdString();
    EXPECT_EQ(ack->commitTime, (Timestamp{3000, 123'456'000}));
    ASSERT_EQ(ack->docs.size(), 1);
    EXPECT_EQ(ack->docs[0].fields.at(QStringLiteral("n")), Value(42));
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(gets.size(), 1u);
        EXPECT_EQ(gets[0].read_time().seconds(), 3000);
        EXPECT_EQ(gets[0].read_time().nanos(), 123'456'000);
    }
    ASSERT_EQ(server_.commits().size(), 1u);
    EXPECT_EQ(server_.commits()[0].writes(0).update_transforms(0).field_path(), "n");

    auto refused = device.commit({WriteOp::set(path("c/a"), Map{})});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, QLatin1String(code::PermissionDenied));
    EXPECT_EQ(refused.error().message, QStringLiteral("Accès refusé à c/a"));
}

TEST_F(GrpcExchange, TransactionsReadWithinTheTransactionAndContentionAborts)
{
    std::atomic<int> version{1};
    server_.batchGet = [&](const v1::BatchGetDocumentsRequest &r, grpc::ServerWriter<v1::BatchGetDocumentsResponse> *w) {
        v1::BatchGetDocumentsResponse found;
        *found.mutable_found() = wireDoc("stock/s", 10, version);
        if (!r.transaction().empty())
            found.set_transaction(r.transaction());
        w->Write(found);
        return grpc::Status::OK;
    };
    server_.commit = [](const v1::CommitRequest &, v1::CommitResponse *) {
        return grpc::Status(grpc::StatusCode::ABORTED, "Too much contention on these documents.");
    };
    TransportDevice device(*transport_);
    auto read = device.get(path("stock/s"));
    ASSERT_TRUE(read.ok()) << read.error().toString().toStdString();
    ASSERT_TRUE(read->has_value());

    auto contended = device.transact({TransactionRead{path("stock/s"), (*read)->updateTime}},
                                     {WriteOp::update(path("stock/s"), Map{{QStringLiteral("n"), Value(9)}})});
    ASSERT_FALSE(contended.ok());
    EXPECT_EQ(contended.error().code, QLatin1String(code::Aborted)); // the client runs it again
    ASSERT_EQ(server_.commits().size(), 1u);
    EXPECT_EQ(server_.commits()[0].transaction(), "transaction-1");
    EXPECT_EQ(server_.rollbacks(), 0);

    // Changed since the read: aborted before any commit, and rolled back.
    version = 2;
    auto changed = device.transact({TransactionRead{path("stock/s"), (*read)->updateTime}},
                                   {WriteOp::update(path("stock/s"), Map{{QStringLiteral("n"), Value(9)}})});
    ASSERT_FALSE(changed.ok());
    EXPECT_EQ(changed.error().code, QLatin1String(code::Aborted));
    EXPECT_EQ(changed.error().message, QStringLiteral("Transaction interrompue : stock/s a changé depuis sa lecture."));
    EXPECT_EQ(server_.commits().size(), 1u);
    EXPECT_TRUE(waitUntil([&] { return server_.rollbacks() == 1; }));
}

// Several targets share one stream; a stopped target is removed from it;
// a broken stream opens again and resumes each target with its token.
TEST_F(GrpcExchange, TargetsShareOneStreamAndResumeWithTheirTokens)
{
    server_.listenScript = [this](int index, FirestoreTestServer::ListenStream *stream) {
        v1::ListenRequest request;
        while (stream->Read(&request)) {
            server_.record(index, request);
            if (request.has_remove_target())
                return grpc::Status(grpc::StatusCode::UNAVAILABLE, "stream reset");
            const int id = request.add_target().target_id();
            if (index == 0) {
                stream->Write(targetChange(v1::TargetChange::ADD, {id}));
                stream->Write(documentChange(wireDoc("c/x" + std::to_string(id), id, 1), id));
                stream->Write(targetChange(v1::TargetChange::CURRENT, {id}, "reprise-" + std::to_string(id)));
                stream->Write(consistent());
            } else {
                // Resumed: only what changed since the token.
                v1::ListenResponse deleted;
                deleted.mutable_document_delete()->set_document(kRoot + "/c/x" + std::to_string(id));
                deleted.mutable_document_delete()->add_removed_target_ids(id);
                stream->Write(targetChange(v1::TargetChange::ADD, {id}));
                stream->Write(deleted);
                stream->Write(targetChange(v1::TargetChange::CURRENT, {id}));
                stream->Write(consistent());
            }
        }
        return grpc::Status::OK;
    };
    TransportDevice device(*transport_, QStringLiteral("jeton-flux"));
    QuerySpec q;
    q.collection = path("c");
    device.listen(1, ListenTarget{std::nullopt, q});
    device.listen(2, ListenTarget{std::nullopt, q});
    auto first = device.waitPush([](const TargetUpdate &u) { return u.targetId == 1 && u.initial; });
    auto second = device.waitPush([](const TargetUpdate &u) { return u.targetId == 2 && u.initial; });
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->added, QList<ResourcePath>{path("c/x1")});
    EXPECT_EQ(second->added, QList<ResourcePath>{path("c/x2")});
    EXPECT_EQ(server_.streams(), 1);

    device.unlisten(1);
    auto resumed = device.waitPush([](const TargetUpdate &u) { return u.targetId == 2 && !u.deletes.isEmpty(); });
    ASSERT_TRUE(resumed);
    EXPECT_FALSE(resumed->initial);
    EXPECT_EQ(resumed->deletes, QList<ResourcePath>{path("c/x2")});
    EXPECT_EQ(resumed->removed, QList<ResourcePath>{path("c/x2")});
    for (const TargetUpdate &u : device.pushes)
        EXPECT_FALSE(u.targetId == 1 && !u.initial) << "a stopped target gets nothing more";

    const auto requests = server_.listenRequestsByStream();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].first, 0);
    EXPECT_EQ(requests[0].second.add_target().target_id(), 1);
    EXPECT_EQ(requests[1].second.add_target().target_id(), 2);
    EXPECT_EQ(requests[2].second.remove_target(), 1);
    // The new stream asks for target 2 alone, from where it was.
    EXPECT_EQ(requests[3].first, 1);
    EXPECT_EQ(requests[3].second.add_target().target_id(), 2);
    EXPECT_EQ(requests[3].second.add_target().resume_token(), "reprise-2");
    EXPECT_EQ(requests[3].second.database(), "projects/demo-kovra/databases/(default)");
    for (const std::string &a : server_.authorizations())
        EXPECT_EQ(a, "Bearer jeton-flux");
}

// The server counts another result than the one the device built: the target
// is listened to again from nothing, and what is missing from the new result
// goes, after asking whether it still exists.
TEST_F(GrpcExchange, ADivergentCountListensAgainFromNothing)
{
    server_.listenScript = [this](int index, FirestoreTestServer::ListenStream *stream) {
        v1::ListenRequest request;
        int adds = 0;
        while (stream->Read(&request)) {
            server_.record(index, request);
            if (!request.has_add_target())
                continue;
            if (adds++ == 0) {
                stream->Write(targetChange(v1::TargetChange::ADD, {1}));
                stream->Write(documentChange(wireDoc("c/a", 1, 1), 1));
                stream->Write(documentChange(wireDoc("c/b", 2, 1), 1));
                stream->Write(targetChange(v1::TargetChange::CURRENT, {1}, "reprise-1"));
                stream->Write(consistent());
                v1::ListenResponse filter;
                filter.mutable_filter()->set_target_id(1);
                filter.mutable_filter()->set_count(1);
                stream->Write(filter);
                stream->Write(consistent());
            } else {
                stream->Write(targetChange(v1::TargetChange::RESET, {1}));
                stream->Write(documentChange(wireDoc("c/a", 1, 1), 1));
                stream->Write(targetChange(v1::TargetChange::CURRENT, {1}));
                stream->Write(consistent());
            }
        }
        return grpc::Status::OK;
    };
    TransportDevice device(*transport_);
    QuerySpec q;
    q.collection = path("c");
    device.listen(1, ListenTarget{std::nullopt, q});
    auto first = device.waitPush([](const TargetUpdate &u) { return u.initial; });
    ASSERT_TRUE(first);
    EXPECT_EQ(first->added, (QList<ResourcePath>{path("c/a"), path("c/b")}));

    auto corrected = device.waitPush([](const TargetUpdate &u) { return !u.removed.isEmpty(); });
    ASSERT_TRUE(corrected);
    EXPECT_EQ(corrected->removed, QList<ResourcePath>{path("c/b")});
    EXPECT_TRUE(corrected->upserts.isEmpty()) << "the unchanged document is not sent again";
    // The default answer of the server says it is missing: gone from the cache.
    ASSERT_TRUE(device.waitPush([](const TargetUpdate &u) { return u.deletes == QList<ResourcePath>{path("c/b")}; }));

    const auto requests = server_.listenRequests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].remove_target(), 1);
    EXPECT_EQ(requests[2].add_target().target_id(), 1);
    EXPECT_TRUE(requests[2].add_target().resume_token().empty());
}

TEST_F(GrpcExchange, ANewIdentityOpensANewStreamThatResumesTheTargets)
{
    server_.listenScript = [this](int index, FirestoreTestServer::ListenStream *stream) {
        v1::ListenRequest request;
        while (stream->Read(&request)) {
            server_.record(index, request);
            const int id = request.add_target().target_id();
            stream->Write(targetChange(v1::TargetChange::ADD, {id}));
            stream->Write(targetChange(v1::TargetChange::CURRENT, {id}, "reprise-" + std::to_string(id)));
            stream->Write(consistent());
        }
        return grpc::Status::OK;
    };
    TransportDevice device(*transport_, QStringLiteral("jeton-ancien"));
    QuerySpec q;
    q.collection = path("c");
    device.listen(1, ListenTarget{std::nullopt, q});
    ASSERT_TRUE(device.waitPush([](const TargetUpdate &u) { return u.targetId == 1; }));
    device.listen(2, ListenTarget{std::nullopt, q}, QStringLiteral("jeton-neuf"));
    ASSERT_TRUE(device.waitPush([](const TargetUpdate &u) { return u.targetId == 2; }));

    EXPECT_EQ(server_.streams(), 2);
    EXPECT_EQ(server_.authorizations(), (std::vector<std::string>{"Bearer jeton-ancien", "Bearer jeton-neuf"}));
    const auto requests = server_.listenRequestsByStream();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].first, 1);
    EXPECT_EQ(requests[1].second.add_target().target_id(), 1);
    EXPECT_EQ(requests[1].second.add_target().resume_token(), "reprise-1");
    EXPECT_EQ(requests[2].second.add_target().target_id(), 2);
    // Target 1 was resumed, not given again.
    int initials = 0;
    for (const TargetUpdate &u : device.pushes)
        initials += u.targetId == 1 && u.initial;
    EXPECT_EQ(initials, 1);
}

TEST_F(GrpcExchange, RefusedTargetsEndWithTheirError)
{
    server_.listenScript = [this](int index, FirestoreTestServer::ListenStream *stream) {
        if (index > 0)
            return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "Request had invalid authentication credentials.");
        v1::ListenRequest request;
        while (stream->Read(&request)) {
            server_.record(index, request);
            const int id = request.add_target().target_id();
            v1::ListenResponse removed = targetChange(v1::TargetChange::REMOVE, {id});
            removed.mutable_target_change()->mutable_cause()->set_code(int(grpc::StatusCode::PERMISSION_DENIED));
            removed.mutable_target_change()->mutable_cause()->set_message("Missing or insufficient permissions.");
            stream->Write(removed);
        }
        return grpc::Status::OK;
    };
    TransportDevice device(*transport_);
    device.listen(4, ListenTarget{path("prive/doc"), std::nullopt});
    auto refused = device.waitPush([](const TargetUpdate &u) { return u.targetId == 4; });
    ASSERT_TRUE(refused);
    ASSERT_TRUE(refused->error);
    EXPECT_EQ(refused->error->code, QLatin1String(code::PermissionDenied));
    EXPECT_EQ(refused->error->message, QStringLiteral("Accès refusé à prive/doc"));

    // A stream refused as a whole ends every target it carries.
    TransportDevice other(*transport_);
    other.listen(5, ListenTarget{path("a/b"), std::nullopt});
    auto unauthenticated = other.waitPush([](const TargetUpdate &u) { return u.targetId == 5; });
    ASSERT_TRUE(unauthenticated);
    ASSERT_TRUE(unauthenticated->error);
    EXPECT_EQ(unauthenticated->error->code, QLatin1String(code::Unauthenticated));
}

} // namespace
} // namespace kovra::test
