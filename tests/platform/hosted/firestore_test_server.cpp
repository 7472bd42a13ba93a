#include "platform/hosted/firestore_test_server.h"

#include <chrono>

namespace kovra::test {

FirestoreTestServer::FirestoreTestServer()
{
    grpc::ServerBuilder builder;
    builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port_);
    builder.RegisterService(this);
    server_ = builder.BuildAndStart();
    if (!server_)
        port_ = 0;
}

FirestoreTestServer::~FirestoreTestServer()
{
    if (server_)
        server_->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(5));
}

QString FirestoreTestServer::endpoint() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port_);
}

void FirestoreTestServer::noteCaller(const grpc::ServerContext *context)
{
    const auto &metadata = context->client_metadata();
    const auto it = metadata.find("authorization");
    std::lock_guard lock(mutex_);
    authorizations_.push_back(it == metadata.end() ? std::string() : std::string(it->second.data(), it->second.size()));
}

void FirestoreTestServer::record(int stream, const v1::ListenRequest &request)
{
    std::lock_guard lock(mutex_);
    listenRequests_.emplace_back(stream, request);
}

std::vector<v1::ListenRequest> FirestoreTestServer::listenRequests() const
{
    std::lock_guard lock(mutex_);
    std::vector<v1::ListenRequest> out;
    for (const auto &[stream, request] : listenRequests_)
        out.push_back(request);
    return out;
}

std::vector<std::pair<int, v1::ListenRequest>> FirestoreTestServer::listenRequestsByStream() const
{
    std::lock_guard lock(mutex_);
    return listenRequests_;
}

std::vector<std::string> FirestoreTestServer::authorizations() const
{
    std::lock_guard lock(mutex_);
    return authorizations_;
}

std::vector<v1::RunQueryRequest> FirestoreTestServer::queries() const
{
    std::lock_guard lock(mutex_);
    return queries_;
}

std::vector<v1::CommitRequest> FirestoreTestServer::commits() const
{
    std::lock_guard lock(mutex_);
    return commits_;
}

int FirestoreTestServer::rollbacks() const
{
    std::lock_guard lock(mutex_);
    return rollbacks_;
}

int FirestoreTestServer::streams() const
{
    std::lock_guard lock(mutex_);
    return streams_;
}

grpc::Status FirestoreTestServer::Listen(grpc::ServerContext *context, ListenStream *stream)
{
    noteCaller(context);
    int index = 0;
    {
        std::lock_guard lock(mutex_);
        index = streams_++;
    }
    if (!listenScript)
        return grpc::Status(grpc::StatusCode::UNIMPLEMENTED, "no listen script");
    return listenScript(index, stream);
}

grpc::Status FirestoreTestServer::RunQuery(grpc::ServerContext *context, const v1::RunQueryRequest *request,
                                           grpc::ServerWriter<v1::RunQueryResponse> *writer)
{
    noteCaller(context);
    {
        std::lock_guard lock(mutex_);
        queries_.push_back(*request);
    }
    if (!runQuery)
        return grpc::Status(grpc::StatusCode::UNIMPLEMENTED, "no query script");
    return runQuery(*request, writer);
}

grpc::Status FirestoreTestServer::Commit(grpc::ServerContext *context, const v1::CommitRequest *request,
                                         v1::CommitResponse *response)
{
    noteCaller(context);
    {
        std::lock_guard lock(mutex_);
        commits_.push_back(*request);
    }
    if (!commit)
        return grpc::Status(grpc::StatusCode::UNIMPLEMENTED, "no commit script");
    return commit(*request, response);
}

grpc::Status FirestoreTestServer::BatchGetDocuments(grpc::ServerContext *context,
                                                    const v1::BatchGetDocumentsRequest *request,
                                                    grpc::ServerWriter<v1::BatchGetDocumentsResponse> *writer)
{
    noteCaller(context);
    if (!batchGet) {
        // Every document missing.
        for (const std::string &name : request->documents()) {
            v1::BatchGetDocumentsResponse r;
            r.set_missing(name);
            writer->Write(r);
        }
        return grpc::Status::OK;
    }
    return batchGet(*request, writer);
}

grpc::Status FirestoreTestServer::BeginTransaction(grpc::ServerContext *context, const v1::BeginTransactionRequest *,
                                                   v1::BeginTransactionResponse *response)
{
    noteCaller(context);
    response->set_transaction("transaction-1");
    return grpc::Status::OK;
}

grpc::Status FirestoreTestServer::Rollback(grpc::ServerContext *context, const v1::RollbackRequest *,
                                           google::protobuf::Empty *)
{
    noteCaller(context);
    std::lock_guard lock(mutex_);
    ++rollbacks_;
    return grpc::Status::OK;
}

} // namespace kovra::test
