#pragma once
// A loopback server of the document database's gRPC service whose answers
// each test writes: recorded exchanges of the hosted database for what the
// test peer does not do (cursors, resume tokens, several targets on one
// stream, removed targets, refused targets and calls, contention on commit).
// It records every request and the identity each call carried.
#include <google/firestore/v1/firestore.grpc.pb.h>
#include <grpcpp/grpcpp.h>

#include <QString>
#include <functional>
#include <mutex>
#include <vector>

namespace kovra::test {

namespace v1 = google::firestore::v1;

class FirestoreTestServer final : public v1::Firestore::Service
{
public:
    using ListenStream = grpc::ServerReaderWriter<v1::ListenResponse, v1::ListenRequest>;

    FirestoreTestServer();
    ~FirestoreTestServer() override;
    bool listening() const { return port_ != 0; }
    QString endpoint() const;

    // Answers, set by the test before the calls (they run on gRPC's threads).
    // Listen: the script of the n-th stream (0 for the first).
    std::function<grpc::Status(int stream, ListenStream *)> listenScript;
    std::function<grpc::Status(const v1::RunQueryRequest &, grpc::ServerWriter<v1::RunQueryResponse> *)> runQuery;
    std::function<grpc::Status(const v1::CommitRequest &, v1::CommitResponse *)> commit;
    std::function<grpc::Status(const v1::BatchGetDocumentsRequest &,
                               grpc::ServerWriter<v1::BatchGetDocumentsResponse> *)>
        batchGet;

    // What was received (copies, under a lock).
    std::vector<v1::ListenRequest> listenRequests() const;
    std::vector<std::pair<int, v1::ListenRequest>> listenRequestsByStream() const;
    std::vector<std::string> authorizations() const; // "authorization" of every call, in order
    std::vector<v1::RunQueryRequest> queries() const;
    std::vector<v1::CommitRequest> commits() const;
    int rollbacks() const;
    int streams() const;

    // Records a listen request of a stream (listen scripts call it for each
    // request they read).
    void record(int stream, const v1::ListenRequest &request);

    grpc::Status Listen(grpc::ServerContext *context, ListenStream *stream) override;
    grpc::Status RunQuery(grpc::ServerContext *context, const v1::RunQueryRequest *request,
                          grpc::ServerWriter<v1::RunQueryResponse> *writer) override;
    grpc::Status Commit(grpc::ServerContext *context, const v1::CommitRequest *request,
                        v1::CommitResponse *response) override;
    grpc::Status BatchGetDocuments(grpc::ServerContext *context, const v1::BatchGetDocumentsRequest *request,
                                   grpc::ServerWriter<v1::BatchGetDocumentsResponse> *writer) override;
    grpc::Status BeginTransaction(grpc::ServerContext *context, const v1::BeginTransactionRequest *request,
                                  v1::BeginTransactionResponse *response) override;
    grpc::Status Rollback(grpc::ServerContext *context, const v1::RollbackRequest *request,
                          google::protobuf::Empty *response) override;

private:
    void noteCaller(const grpc::ServerContext *context);

    mutable std::mutex mutex_;
    std::vector<std::pair<int, v1::ListenRequest>> listenRequests_;
    std::vector<std::string> authorizations_;
    std::vector<v1::RunQueryRequest> queries_;
    std::vector<v1::CommitRequest> commits_;
    int rollbacks_ = 0;
    int streams_ = 0;
    int port_ = 0;
    std::unique_ptr<grpc::Server> server_;
};

} // namespace kovra::test
