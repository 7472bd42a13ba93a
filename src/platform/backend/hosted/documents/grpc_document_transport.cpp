#include "platform/backend/hosted/documents/grpc_document_transport.h"

#include "platform/backend/hosted/documents/document_proto.h"
#include "utils/log.h"

#include <google/firestore/v1/firestore.grpc.pb.h>
#include <grpcpp/alarm.h>
#include <grpcpp/grpcpp.h>

#include <QHash>
#include <QSet>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace kovra::backend::hosted {

namespace {

const QString kTag = QStringLiteral("DOCGRPC");
const std::string kCountAlias = "count";

using Token = DocumentTransport::Token;
using Found = QHash<QString, std::optional<Document>>; // path -> version (nullopt: missing)

std::chrono::system_clock::time_point after(int ms)
{
    return std::chrono::system_clock::now() + std::chrono::milliseconds(ms);
}

// Failures that a new stream would meet again.
bool isLasting(grpc::StatusCode c)
{
    switch (c) {
    case grpc::StatusCode::INVALID_ARGUMENT:
    case grpc::StatusCode::NOT_FOUND:
    case grpc::StatusCode::ALREADY_EXISTS:
    case grpc::StatusCode::PERMISSION_DENIED:
    case grpc::StatusCode::FAILED_PRECONDITION:
    case grpc::StatusCode::OUT_OF_RANGE:
    case grpc::StatusCode::UNIMPLEMENTED:
    case grpc::StatusCode::DATA_LOSS:
    case grpc::StatusCode::UNAUTHENTICATED: return true;
    default: return false;
    }
}

// One completion of the queue: what to do when it arrives.
struct Tag
{
    std::function<void(bool)> fn;
};

// A change of one document in one target since the target's last
// consistent point.
struct Change
{
    enum class Kind { Upsert, Removed, Deleted };
    Kind kind = Kind::Upsert;
    ResourcePath path;
    std::optional<Document> doc;
};

struct Known
{
    ResourcePath path;
    Timestamp version;
};

struct TargetState
{
    qint64 id = 0;
    ListenTarget what;
    v1::Target proto; // without resume token
    std::string resumeToken;  // of the last consistent point handed over
    std::string pendingToken; // received, kept at the next consistent point
    bool current = false;
    bool initialSent = false;
    bool resetting = false; // what follows replaces the result
    std::optional<qint64> expectedCount;
    std::map<QString, Change> changes;
    std::map<QString, Known> known; // the result as the client has it
};

// A call answering with a stream of messages.
template <typename Response>
struct StreamCall
{
    grpc::ClientContext context;
    Response message;
    grpc::Status status;
    std::unique_ptr<grpc::ClientAsyncReader<Response>> reader;
    std::function<void(const Response &)> onMessage;
    std::function<void(const grpc::Status &)> done;
};

struct ListenStream
{
    grpc::ClientContext context;
    std::unique_ptr<grpc::ClientAsyncReaderWriter<v1::ListenRequest, v1::ListenResponse>> stream;
    v1::ListenResponse incoming;
    std::deque<v1::ListenRequest> outbox;
    grpc::Status status;
    Token token;
    bool open = false;
    bool writing = false;
    bool closedByUs = false;    // detached or dropped: no reconnection
    bool interrupted = false;   // broken on purpose: reconnect as after a failure
};

struct Connection
{
    std::shared_ptr<ReplyMailbox> mailbox;
    DocumentTransport::PushHandler push;
    std::map<qint64, TargetState> targets;
    std::shared_ptr<ListenStream> stream;
    Token token; // of the latest listen
    int failures = 0;
    std::unique_ptr<grpc::Alarm> retry;
};

} // namespace

class GrpcDocumentTransport::Worker
{
public:
    Worker(GrpcTransportOptions options, GrpcTransportTimings timings);
    ~Worker();

    // Runs fn on the worker thread (any thread may call it).
    void post(std::function<void()> fn);

    // Everything below runs on the worker thread.
    void attach(quint64 conn, std::shared_ptr<ReplyMailbox> mailbox, PushHandler push)
    {
        connections_[conn].mailbox = std::move(mailbox);
        connections_[conn].push = std::move(push);
    }
    void detach(quint64 conn)
    {
        dropTargets(conn);
        connections_.erase(conn);
    }
    void get(quint64 conn, const Token &token, const ResourcePath &path, Reply<std::optional<Document>> reply);
    void query(quint64 conn, const Token &token, const QuerySpec &q, Reply<QList<Document>> reply);
    void count(quint64 conn, const Token &token, const QuerySpec &q, Reply<qint64> reply);
    void commit(quint64 conn, const Token &token, const QList<WriteOp> &writes, std::string transaction,
                Reply<WriteAck> reply);
    void commitTransaction(quint64 conn, const Token &token, const QList<TransactionRead> &reads,
                           const QList<WriteOp> &writes, Reply<WriteAck> reply);
    void listen(quint64 conn, const Token &token, qint64 targetId, const ListenTarget &target);
    void unlisten(quint64 conn, qint64 targetId);
    void dropTargets(quint64 conn);
    void interruptStreams();

private:
    void run();
    void enqueue(std::function<void()> fn); // under postMutex_
    void *tag(std::function<void(bool)> fn);
    void prepare(grpc::ClientContext &context, const Token &token, bool withDeadline);

    template <typename T>
    void replyTo(quint64 conn, Reply<T> reply, Result<T> result)
    {
        auto it = connections_.find(conn);
        if (it == connections_.end())
            return;
        it->second.mailbox->post([reply = std::move(reply), r = std::move(result)]() mutable { reply(std::move(r)); });
    }

    // A unary call: done gets the status and the answer.
    template <typename Response, typename Start>
    void unary(const Token &token, Start start, std::function<void(const grpc::Status &, const Response &)> done);
    // A call answering with a stream of messages.
    template <typename Response, typename Start>
    void streamed(const Token &token, Start start, std::function<void(const Response &)> onMessage,
                  std::function<void(const grpc::Status &)> done);
    template <typename Response>
    void readOn(std::shared_ptr<StreamCall<Response>> call);
    template <typename Response>
    void finishStream(std::shared_ptr<StreamCall<Response>> call);

    void batchGet(const Token &token, const QList<ResourcePath> &paths, const std::string &transaction,
                  std::optional<Timestamp> readTime, std::function<void(Result<Found>)> done);
    void acknowledge(quint64 conn, const Token &token, const QList<WriteOp> &writes, const v1::CommitResponse &answer,
                     Reply<WriteAck> reply);
    void rollback(const Token &token, const std::string &transaction);

    // The listen stream of a connection.
    void openStream(quint64 conn);
    void send(quint64 conn, v1::ListenRequest request);
    void pumpWrites(quint64 conn, const std::shared_ptr<ListenStream> &s);
    void readNext(quint64 conn, const std::shared_ptr<ListenStream> &s);
    void streamEnded(quint64 conn, const std::shared_ptr<ListenStream> &s);
    void closeStream(Connection &c);
    v1::ListenRequest addRequest(const TargetState &t) const;
    void onListenResponse(quint64 conn, const v1::ListenResponse &response);
    void consistentPoint(quint64 conn);
    void settle(quint64 conn, TargetState &t);
    void failTargets(Connection &c, const grpc::Status &status, const QList<qint64> &ids);
    void pushTo(Connection &c, TargetUpdate update)
    {
        c.mailbox->post([fn = c.push, u = std::move(update)] { fn(u); });
    }

    GrpcTransportOptions options_;
    GrpcTransportTimings timings_;
    DatabaseNames names_;
    std::shared_ptr<grpc::Channel> channel_;
    std::unique_ptr<v1::Firestore::Stub> stub_;
    grpc::CompletionQueue queue_;
    std::atomic<int> outstanding_{0};
    std::mutex postMutex_;
    bool closed_ = false; // under postMutex_: nothing more is posted
    std::deque<std::function<void()>> posted_; // under postMutex_
    bool wakeSet_ = false;                      // under postMutex_
    bool stopping_ = false;
    bool shutDown_ = false;
    std::set<grpc::ClientContext *> live_; // calls in flight, cancelled at the end
    std::map<quint64, Connection> connections_;
    std::thread thread_;
};

GrpcDocumentTransport::Worker::Worker(GrpcTransportOptions options, GrpcTransportTimings timings)
    : options_(std::move(options)), timings_(timings), names_(options_.projectId, options_.databaseId)
{
    grpc::SslCredentialsOptions tls;
    tls.pem_root_certs = options_.rootCertificates.toStdString();
    std::shared_ptr<grpc::ChannelCredentials> credentials =
        options_.plaintext ? grpc::InsecureChannelCredentials() : grpc::SslCredentials(tls);
    channel_ = grpc::CreateChannel(options_.endpoint.toStdString(), credentials);
    stub_ = v1::Firestore::NewStub(channel_);
    thread_ = std::thread([this] { run(); });
}

GrpcDocumentTransport::Worker::~Worker()
{
    {
        std::lock_guard lock(postMutex_);
        closed_ = true;
        // The last closure, after everything posted: what is in flight is
        // cancelled, and the queue shuts down once the cancellations are back.
        enqueue([this] {
            stopping_ = true;
            for (auto &[id, c] : connections_)
                closeStream(c);
            connections_.clear();
            for (grpc::ClientContext *context : live_)
                context->TryCancel();
        });
    }
    thread_.join();
}

void *GrpcDocumentTransport::Worker::tag(std::function<void(bool)> fn)
{
    ++outstanding_;
    return new Tag{std::move(fn)};
}

void GrpcDocumentTransport::Worker::run()
{
    void *got = nullptr;
    bool ok = false;
    while (queue_.Next(&got, &ok)) {
        std::unique_ptr<Tag> t(static_cast<Tag *>(got));
        t->fn(ok);
        t.reset();
        if (--outstanding_ == 0 && stopping_ && !shutDown_) {
            shutDown_ = true;
            queue_.Shutdown();
        }
    }
}

void GrpcDocumentTransport::Worker::post(std::function<void()> fn)
{
    std::lock_guard lock(postMutex_);
    if (!closed_)
        enqueue(std::move(fn));
}

void GrpcDocumentTransport::Worker::enqueue(std::function<void()> fn)
{
    posted_.push_back(std::move(fn));
    if (wakeSet_)
        return;
    // Alarms due at the same time may come in any order: one alarm wakes the
    // thread, which runs what was posted in the order it was posted.
    wakeSet_ = true;
    auto *alarm = new grpc::Alarm;
    alarm->Set(&queue_, after(0), tag([this, alarm](bool) {
                   delete alarm;
                   std::deque<std::function<void()>> work;
                   {
                       std::lock_guard lock(postMutex_);
                       work.swap(posted_);
                       wakeSet_ = false;
                   }
                   for (auto &fn : work)
                       fn();
               }));
}

void GrpcDocumentTransport::Worker::prepare(grpc::ClientContext &context, const Token &token, bool withDeadline)
{
    if (token && !token->isEmpty())
        context.AddMetadata("authorization", "Bearer " + token->toStdString());
    context.AddMetadata("google-cloud-resource-prefix", names_.database());
    if (withDeadline)
        context.set_deadline(after(timings_.callTimeoutMs));
}

template <typename Response, typename Start>
void GrpcDocumentTransport::Worker::unary(const Token &token, Start start,
                                          std::function<void(const grpc::Status &, const Response &)> done)
{
    struct Call
    {
        grpc::ClientContext context;
        Response response;
        grpc::Status status;
        std::unique_ptr<grpc::ClientAsyncResponseReader<Response>> reader;
    };
    if (stopping_)
        return;
    auto call = std::make_shared<Call>();
    prepare(call->context, token, true);
    call->reader = start(&call->context);
    call->reader->StartCall();
    live_.insert(&call->context);
    call->reader->Finish(&call->response, &call->status, tag([this, call, done = std::move(done)](bool) {
                             live_.erase(&call->context);
                             done(call->status, call->response);
                         }));
}

template <typename Response, typename Start>
void GrpcDocumentTransport::Worker::streamed(const Token &token, Start start,
                                             std::function<void(const Response &)> onMessage,
                                             std::function<void(const grpc::Status &)> done)
{
    if (stopping_)
        return;
    auto call = std::make_shared<StreamCall<Response>>();
    call->onMessage = std::move(onMessage);
    call->done = std::move(done);
    prepare(call->context, token, true);
    call->reader = start(&call->context);
    live_.insert(&call->context);
    call->reader->StartCall(tag([this, call](bool ok) {
        if (ok)
            readOn(call);
        else
            finishStream(call);
    }));
}

template <typename Response>
void GrpcDocumentTransport::Worker::readOn(std::shared_ptr<StreamCall<Response>> call)
{
    call->reader->Read(&call->message, tag([this, call](bool ok) {
                           if (!ok) {
                               finishStream(call);
                               return;
                           }
                           call->onMessage(call->message);
                           readOn(call);
                       }));
}

template <typename Response>
void GrpcDocumentTransport::Worker::finishStream(std::shared_ptr<StreamCall<Response>> call)
{
    call->reader->Finish(&call->status, tag([this, call](bool) {
                             live_.erase(&call->context);
                             call->done(call->status);
                         }));
}

// ---------------------------------------------------------------------------
// Reads

void GrpcDocumentTransport::Worker::batchGet(const Token &token, const QList<ResourcePath> &paths,
                                             const std::string &transaction, std::optional<Timestamp> readTime,
                                             std::function<void(Result<Found>)> done)
{
    v1::BatchGetDocumentsRequest request;
    request.set_database(names_.database());
    for (const ResourcePath &p : paths)
        request.add_documents(names_.documentName(p));
    if (!transaction.empty())
        request.set_transaction(transaction);
    else if (readTime)
        *request.mutable_read_time() = toProto(*readTime);
    auto found = std::make_shared<Found>();
    auto failure = std::make_shared<std::optional<BackendError>>();
    const QString subject = paths.size() == 1 ? paths.first().toString() : QString();
    streamed<v1::BatchGetDocumentsResponse>(
        token, [this, request](grpc::ClientContext *c) { return stub_->PrepareAsyncBatchGetDocuments(c, request, &queue_); },
        [this, found, failure](const v1::BatchGetDocumentsResponse &r) {
            if (*failure)
                return;
            if (r.has_found()) {
                auto doc = documentFromProto(r.found(), names_);
                if (!doc) {
                    *failure = doc.error();
                } else {
                    const QString key = doc->path.toString();
                    found->insert(key, std::move(*doc));
                }
            } else if (!r.missing().empty()) {
                auto path = names_.pathOf(r.missing());
                if (!path)
                    *failure = path.error();
                else
                    found->insert(path->toString(), std::nullopt);
            }
        },
        [found, failure, subject, done = std::move(done)](const grpc::Status &s) {
            if (!s.ok()) {
                log::failure(kTag, QStringLiteral("lecture de documents refusée"), QString::fromStdString(s.error_message()));
                done(errorFromStatus(s, subject));
            } else if (*failure) {
                done(**failure);
            } else {
                done(std::move(*found));
            }
        });
}

void GrpcDocumentTransport::Worker::get(quint64 conn, const Token &token, const ResourcePath &path,
                                        Reply<std::optional<Document>> reply)
{
    if (!path.isDocument()) {
        replyTo(conn, std::move(reply),
                Result<std::optional<Document>>(firestoreError(
                    code::InvalidArgument, QStringLiteral("Chemin de document invalide : %1").arg(path.toString()))));
        return;
    }
    batchGet(token, {path}, {}, std::nullopt, [this, conn, path, reply = std::move(reply)](Result<Found> r) mutable {
        if (!r) {
            replyTo(conn, std::move(reply), Result<std::optional<Document>>(r.error()));
            return;
        }
        replyTo(conn, std::move(reply), Result<std::optional<Document>>(r->value(path.toString())));
    });
}

void GrpcDocumentTransport::Worker::query(quint64 conn, const Token &token, const QuerySpec &q,
                                          Reply<QList<Document>> reply)
{
    auto proto = queryToProto(q, names_);
    if (!proto) {
        replyTo(conn, std::move(reply), Result<QList<Document>>(proto.error()));
        return;
    }
    v1::RunQueryRequest request;
    request.set_parent(proto->parent);
    *request.mutable_structured_query() = std::move(proto->query);
    auto docs = std::make_shared<QList<Document>>();
    auto failure = std::make_shared<std::optional<BackendError>>();
    streamed<v1::RunQueryResponse>(
        token, [this, request](grpc::ClientContext *c) { return stub_->PrepareAsyncRunQuery(c, request, &queue_); },
        [this, docs, failure](const v1::RunQueryResponse &r) {
            if (*failure || !r.has_document())
                return;
            auto doc = documentFromProto(r.document(), names_);
            if (doc)
                docs->append(std::move(*doc));
            else
                *failure = doc.error();
        },
        [this, conn, docs, failure, subject = q.collection.toString(), reply = std::move(reply)](const grpc::Status &s) {
            if (!s.ok()) {
                log::failure(kTag, QStringLiteral("requête refusée"), QString::fromStdString(s.error_message()));
                replyTo(conn, reply, Result<QList<Document>>(errorFromStatus(s, subject)));
            } else if (*failure) {
                replyTo(conn, reply, Result<QList<Document>>(**failure));
            } else {
                replyTo(conn, reply, Result<QList<Document>>(std::move(*docs)));
            }
        });
}

void GrpcDocumentTransport::Worker::count(quint64 conn, const Token &token, const QuerySpec &q, Reply<qint64> reply)
{
    auto proto = queryToProto(q, names_);
    if (!proto) {
        replyTo(conn, std::move(reply), Result<qint64>(proto.error()));
        return;
    }
    v1::RunAggregationQueryRequest request;
    request.set_parent(proto->parent);
    auto *aggregation = request.mutable_structured_aggregation_query();
    *aggregation->mutable_structured_query() = std::move(proto->query);
    auto *counted = aggregation->add_aggregations();
    counted->set_alias(kCountAlias);
    counted->mutable_count();
    auto total = std::make_shared<std::optional<qint64>>();
    streamed<v1::RunAggregationQueryResponse>(
        token,
        [this, request](grpc::ClientContext *c) { return stub_->PrepareAsyncRunAggregationQuery(c, request, &queue_); },
        [total](const v1::RunAggregationQueryResponse &r) {
            if (!r.has_result())
                return;
            const auto &fields = r.result().aggregate_fields();
            const auto it = fields.find(kCountAlias);
            if (it != fields.end() && it->second.value_type_case() == v1::Value::kIntegerValue)
                *total = it->second.integer_value();
        },
        [this, conn, total, subject = q.collection.toString(), reply = std::move(reply)](const grpc::Status &s) {
            if (!s.ok()) {
                log::failure(kTag, QStringLiteral("comptage refusé"), QString::fromStdString(s.error_message()));
                replyTo(conn, reply, Result<qint64>(errorFromStatus(s, subject)));
            } else if (!*total) {
                replyTo(conn, reply,
                        Result<qint64>(firestoreError(code::Internal,
                                                      QStringLiteral("Réponse du serveur de documents illisible : "
                                                                     "le comptage manque."))));
            } else {
                replyTo(conn, reply, Result<qint64>(**total));
            }
        });
}

// ---------------------------------------------------------------------------
// Writes

void GrpcDocumentTransport::Worker::commit(quint64 conn, const Token &token, const QList<WriteOp> &writes,
                                           std::string transaction, Reply<WriteAck> reply)
{
    v1::CommitRequest request;
    request.set_database(names_.database());
    for (const WriteOp &op : writes) {
        auto w = writeToProto(op, names_);
        if (!w) {
            if (!transaction.empty())
                rollback(token, transaction);
            replyTo(conn, std::move(reply), Result<WriteAck>(w.error()));
            return;
        }
        *request.add_writes() = std::move(*w);
    }
    if (!transaction.empty())
        request.set_transaction(transaction);
    unary<v1::CommitResponse>(
        token, [this, request](grpc::ClientContext *c) { return stub_->PrepareAsyncCommit(c, request, &queue_); },
        [this, conn, token, writes, reply = std::move(reply)](const grpc::Status &s, const v1::CommitResponse &answer) {
            if (!s.ok()) {
                log::failure(kTag, QStringLiteral("écritures refusées"), QString::fromStdString(s.error_message()));
                replyTo(conn, reply, Result<WriteAck>(commitErrorFromStatus(s, writes, names_)));
                return;
            }
            acknowledge(conn, token, writes, answer, reply);
        });
}

void GrpcDocumentTransport::Worker::acknowledge(quint64 conn, const Token &token, const QList<WriteOp> &writes,
                                                const v1::CommitResponse &answer, Reply<WriteAck> reply)
{
    WriteAck ack;
    ack.commitTime = fromProto(answer.commit_time());
    QList<ResourcePath> paths;
    QSet<QString> seen;
    for (const WriteOp &op : writes) {
        if (!seen.contains(op.path.toString())) {
            seen.insert(op.path.toString());
            paths.append(op.path);
        }
    }
    if (paths.isEmpty()) {
        replyTo(conn, std::move(reply), Result<WriteAck>(std::move(ack)));
        return;
    }
    // The versions the commit made, read as of its time.
    batchGet(token, paths, {}, ack.commitTime,
             [this, conn, paths, ack, reply = std::move(reply)](Result<Found> r) mutable {
                 if (!r) {
                     // The writes are done: refusing the acknowledgement would
                     // make the device take them back. Their versions come
                     // with the next read or listen instead.
                     log::failure(kTag, QStringLiteral("versions écrites non relues"), r.error().toString());
                 } else {
                     for (const ResourcePath &p : paths) {
                         const std::optional<Document> doc = r->value(p.toString());
                         if (doc)
                             ack.docs.append(*doc);
                         else
                             ack.deleted.append(p);
                     }
                 }
                 replyTo(conn, std::move(reply), Result<WriteAck>(std::move(ack)));
             });
}

void GrpcDocumentTransport::Worker::rollback(const Token &token, const std::string &transaction)
{
    v1::RollbackRequest request;
    request.set_database(names_.database());
    request.set_transaction(transaction);
    unary<google::protobuf::Empty>(
        token, [this, request](grpc::ClientContext *c) { return stub_->PrepareAsyncRollback(c, request, &queue_); },
        [](const grpc::Status &s, const google::protobuf::Empty &) {
            if (!s.ok())
                log::failure(kTag, QStringLiteral("abandon de transaction refusé"),
                             QString::fromStdString(s.error_message()));
        });
}

void GrpcDocumentTransport::Worker::commitTransaction(quint64 conn, const Token &token,
                                                      const QList<TransactionRead> &reads,
                                                      const QList<WriteOp> &writes, Reply<WriteAck> reply)
{
    for (const WriteOp &op : writes) {
        if (auto s = op.validate(); !s) {
            replyTo(conn, std::move(reply), Result<WriteAck>(s.error()));
            return;
        }
    }
    if (reads.isEmpty()) {
        commit(conn, token, writes, {}, std::move(reply));
        return;
    }
    v1::BeginTransactionRequest begin;
    begin.set_database(names_.database());
    begin.mutable_options()->mutable_read_write();
    unary<v1::BeginTransactionResponse>(
        token, [this, begin](grpc::ClientContext *c) { return stub_->PrepareAsyncBeginTransaction(c, begin, &queue_); },
        [this, conn, token, reads, writes, reply = std::move(reply)](const grpc::Status &s,
                                                                     const v1::BeginTransactionResponse &answer) {
            if (!s.ok()) {
                log::failure(kTag, QStringLiteral("transaction refusée"), QString::fromStdString(s.error_message()));
                replyTo(conn, reply, Result<WriteAck>(errorFromStatus(s)));
                return;
            }
            const std::string transaction = answer.transaction();
            QList<ResourcePath> paths;
            for (const TransactionRead &r : reads)
                paths.append(r.path);
            // Read again within the transaction, which holds them until the
            // commit: unchanged now means unchanged at the commit.
            batchGet(token, paths, transaction, std::nullopt,
                     [this, conn, token, reads, writes, transaction, reply](Result<Found> found) {
                         if (!found) {
                             rollback(token, transaction);
                             replyTo(conn, reply, Result<WriteAck>(found.error()));
                             return;
                         }
                         for (const TransactionRead &r : reads) {
                             const std::optional<Document> now = found->value(r.path.toString());
                             const bool unchanged =
                                 r.updateTime ? now && now->updateTime.truncatedToMicros()
                                                           == r.updateTime->truncatedToMicros()
                                              : !now;
                             if (!unchanged) {
                                 rollback(token, transaction);
                                 replyTo(conn, reply,
                                         Result<WriteAck>(firestoreError(
                                             code::Aborted,
                                             QStringLiteral("Transaction interrompue : %1 a changé depuis sa lecture.")
                                                 .arg(r.path.toString()))));
                                 return;
                             }
                         }
                         commit(conn, token, writes, transaction, reply);
                     });
        });
}

// ---------------------------------------------------------------------------
// Listen

v1::ListenRequest GrpcDocumentTransport::Worker::addRequest(const TargetState &t) const
{
    v1::ListenRequest request;
    request.set_database(names_.database());
    v1::Target *target = request.mutable_add_target();
    *target = t.proto;
    if (!t.resumeToken.empty())
        target->set_resume_token(t.resumeToken);
    return request;
}

void GrpcDocumentTransport::Worker::listen(quint64 conn, const Token &token, qint64 targetId,
                                           const ListenTarget &target)
{
    auto it = connections_.find(conn);
    if (it == connections_.end())
        return;
    Connection &c = it->second;
    TargetState t;
    t.id = targetId;
    t.what = target;
    t.proto.set_target_id(qint32(targetId));
    if (target.document && target.document->isDocument()) {
        t.proto.mutable_documents()->add_documents(names_.documentName(*target.document));
    } else if (target.query) {
        auto q = queryToProto(*target.query, names_);
        if (!q) {
            TargetUpdate u;
            u.targetId = targetId;
            u.error = q.error();
            pushTo(c, std::move(u));
            return;
        }
        t.proto.mutable_query()->set_parent(q->parent);
        *t.proto.mutable_query()->mutable_structured_query() = std::move(q->query);
    } else {
        TargetUpdate u;
        u.targetId = targetId;
        u.error = firestoreError(code::InvalidArgument, QStringLiteral("Cible d'écoute vide."));
        pushTo(c, std::move(u));
        return;
    }
    const bool newIdentity = c.stream && c.stream->token != token;
    c.token = token;
    const v1::ListenRequest request = addRequest(t);
    c.targets[targetId] = std::move(t);
    if (newIdentity) {
        // A stream speaks with the identity it was opened with.
        closeStream(c);
        for (auto &[id, other] : c.targets) {
            other.resetting = other.resumeToken.empty();
            other.current = false;
            other.changes.clear();
        }
    }
    if (c.stream)
        send(conn, request);
    else if (!c.retry)
        openStream(conn);
}

void GrpcDocumentTransport::Worker::unlisten(quint64 conn, qint64 targetId)
{
    auto it = connections_.find(conn);
    if (it == connections_.end() || !it->second.targets.erase(targetId))
        return;
    if (it->second.targets.empty()) {
        closeStream(it->second); // nothing left to follow
        return;
    }
    if (it->second.stream) {
        v1::ListenRequest request;
        request.set_database(names_.database());
        request.set_remove_target(qint32(targetId));
        send(conn, std::move(request));
    }
}

void GrpcDocumentTransport::Worker::dropTargets(quint64 conn)
{
    auto it = connections_.find(conn);
    if (it == connections_.end())
        return;
    it->second.targets.clear();
    closeStream(it->second);
}

void GrpcDocumentTransport::Worker::closeStream(Connection &c)
{
    if (c.retry) {
        c.retry->Cancel();
        c.retry.reset(); // cancelled: its completion still comes, and finds nothing to do
    }
    if (c.stream) {
        c.stream->closedByUs = true;
        c.stream->context.TryCancel();
        c.stream.reset();
    }
    c.failures = 0;
}

void GrpcDocumentTransport::Worker::interruptStreams()
{
    for (auto &[id, c] : connections_) {
        if (c.stream) {
            c.stream->interrupted = true;
            c.stream->context.TryCancel();
        }
    }
}

void GrpcDocumentTransport::Worker::openStream(quint64 conn)
{
    Connection &c = connections_.at(conn);
    if (stopping_ || c.targets.empty())
        return;
    auto s = std::make_shared<ListenStream>();
    s->token = c.token;
    prepare(s->context, c.token, false);
    s->stream = stub_->PrepareAsyncListen(&s->context, &queue_);
    for (const auto &[id, t] : c.targets)
        s->outbox.push_back(addRequest(t));
    c.stream = s;
    live_.insert(&s->context);
    s->stream->StartCall(tag([this, conn, s](bool ok) {
        if (!ok) {
            s->stream->Finish(&s->status, tag([this, conn, s](bool) { streamEnded(conn, s); }));
            return;
        }
        s->open = true;
        readNext(conn, s);
        pumpWrites(conn, s);
    }));
}

void GrpcDocumentTransport::Worker::send(quint64 conn, v1::ListenRequest request)
{
    Connection &c = connections_.at(conn);
    c.stream->outbox.push_back(std::move(request));
    pumpWrites(conn, c.stream);
}

void GrpcDocumentTransport::Worker::pumpWrites(quint64 conn, const std::shared_ptr<ListenStream> &s)
{
    if (!s->open || s->writing || s->outbox.empty())
        return;
    s->writing = true;
    s->stream->Write(s->outbox.front(), tag([this, conn, s](bool ok) {
                         s->writing = false;
                         if (!ok)
                             return; // the stream broke: its read ends it
                         s->outbox.pop_front();
                         pumpWrites(conn, s);
                     }));
}

void GrpcDocumentTransport::Worker::readNext(quint64 conn, const std::shared_ptr<ListenStream> &s)
{
    s->stream->Read(&s->incoming, tag([this, conn, s](bool ok) {
                        if (!ok) {
                            s->open = false;
                            s->stream->Finish(&s->status, tag([this, conn, s](bool) { streamEnded(conn, s); }));
                            return;
                        }
                        auto it = connections_.find(conn);
                        if (!s->closedByUs && it != connections_.end() && it->second.stream == s) {
                            it->second.failures = 0;
                            onListenResponse(conn, s->incoming);
                        }
                        readNext(conn, s);
                    }));
}

void GrpcDocumentTransport::Worker::streamEnded(quint64 conn, const std::shared_ptr<ListenStream> &s)
{
    live_.erase(&s->context);
    auto it = connections_.find(conn);
    if (s->closedByUs || it == connections_.end() || it->second.stream != s)
        return;
    Connection &c = it->second;
    c.stream.reset();
    if (!s->interrupted && isLasting(s->status.error_code())) {
        log::failure(kTag, QStringLiteral("écoute refusée"), QString::fromStdString(s->status.error_message()));
        QList<qint64> ids;
        for (const auto &[id, t] : c.targets)
            ids.append(id);
        failTargets(c, s->status, ids);
        return;
    }
    // What came after the last consistent point is sent again on resumption;
    // without a resume token the server sends the whole result again.
    for (auto &[id, t] : c.targets) {
        t.changes.clear();
        t.current = false;
        t.resetting = t.resumeToken.empty();
        t.pendingToken.clear();
        t.expectedCount.reset();
    }
    if (c.targets.empty())
        return;
    const int delay =
        std::min<qint64>(qint64(timings_.reconnectFirstMs) << std::min(c.failures, 16), timings_.reconnectMaxMs);
    ++c.failures;
    log::line(kTag, QStringLiteral("flux d'écoute interrompu (%1) : reprise dans %2 ms")
                        .arg(QString::fromStdString(s->status.error_message()))
                        .arg(delay));
    c.retry = std::make_unique<grpc::Alarm>();
    grpc::Alarm *alarm = c.retry.get();
    alarm->Set(&queue_, after(delay), tag([this, conn, alarm](bool fired) {
                   auto it = connections_.find(conn);
                   if (!fired || it == connections_.end() || it->second.retry.get() != alarm)
                       return;
                   it->second.retry.reset();
                   openStream(conn);
               }));
}

void GrpcDocumentTransport::Worker::failTargets(Connection &c, const grpc::Status &status, const QList<qint64> &ids)
{
    for (qint64 id : ids) {
        auto t = c.targets.find(id);
        if (t == c.targets.end())
            continue;
        const ListenTarget &what = t->second.what;
        TargetUpdate u;
        u.targetId = id;
        u.error = errorFromStatus(status, what.document ? what.document->toString() : what.query->collection.toString());
        c.targets.erase(t);
        pushTo(c, std::move(u));
    }
    if (c.targets.empty())
        closeStream(c);
}

void GrpcDocumentTransport::Worker::onListenResponse(quint64 conn, const v1::ListenResponse &response)
{
    Connection &c = connections_.at(conn);
    // The targets a message is about; none named means every target.
    auto each = [&c](const auto &ids, auto fn) {
        if (ids.empty()) {
            for (auto &[id, t] : c.targets)
                fn(t);
            return;
        }
        for (const auto id : ids) {
            auto t = c.targets.find(id);
            if (t != c.targets.end())
                fn(t->second);
        }
    };
    switch (response.response_type_case()) {
    case v1::ListenResponse::kTargetChange: {
        const v1::TargetChange &tc = response.target_change();
        if (!tc.resume_token().empty())
            each(tc.target_ids(), [&tc](TargetState &t) { t.pendingToken = tc.resume_token(); });
        switch (tc.target_change_type()) {
        case v1::TargetChange::NO_CHANGE:
            if (tc.target_ids().empty() && tc.has_read_time())
                consistentPoint(conn);
            break;
        case v1::TargetChange::CURRENT: each(tc.target_ids(), [](TargetState &t) { t.current = true; }); break;
        case v1::TargetChange::RESET:
            each(tc.target_ids(), [](TargetState &t) {
                t.resetting = true;
                t.changes.clear();
            });
            break;
        case v1::TargetChange::REMOVE:
            if (tc.has_cause()) {
                const grpc::Status cause(grpc::StatusCode(tc.cause().code()), tc.cause().message());
                log::failure(kTag, QStringLiteral("cible d'écoute retirée par le serveur"),
                             QString::fromStdString(cause.error_message()));
                QList<qint64> ids(tc.target_ids().begin(), tc.target_ids().end());
                failTargets(c, cause, ids);
            }
            break;
        case v1::TargetChange::ADD:
        default: break;
        }
        return;
    }
    case v1::ListenResponse::kDocumentChange: {
        const v1::DocumentChange &dc = response.document_change();
        auto doc = documentFromProto(dc.document(), names_);
        if (!doc) {
            log::failure(kTag, QStringLiteral("document reçu illisible"), doc.error().toString());
            return;
        }
        const QString key = doc->path.toString();
        for (const auto id : dc.target_ids()) {
            if (auto t = c.targets.find(id); t != c.targets.end())
                t->second.changes[key] = Change{Change::Kind::Upsert, doc->path, *doc};
        }
        for (const auto id : dc.removed_target_ids()) {
            if (auto t = c.targets.find(id); t != c.targets.end())
                t->second.changes[key] = Change{Change::Kind::Removed, doc->path, std::nullopt};
        }
        return;
    }
    case v1::ListenResponse::kDocumentDelete:
    case v1::ListenResponse::kDocumentRemove: {
        const bool deleted = response.response_type_case() == v1::ListenResponse::kDocumentDelete;
        const std::string &name = deleted ? response.document_delete().document() : response.document_remove().document();
        const auto &ids =
            deleted ? response.document_delete().removed_target_ids() : response.document_remove().removed_target_ids();
        auto path = names_.pathOf(name);
        if (!path) {
            log::failure(kTag, QStringLiteral("document reçu illisible"), path.error().toString());
            return;
        }
        for (const auto id : ids) {
            if (auto t = c.targets.find(id); t != c.targets.end())
                t->second.changes[path->toString()] =
                    Change{deleted ? Change::Kind::Deleted : Change::Kind::Removed, *path, std::nullopt};
        }
        return;
    }
    case v1::ListenResponse::kFilter:
        if (auto t = c.targets.find(response.filter().target_id()); t != c.targets.end())
            t->second.expectedCount = response.filter().count();
        return;
    default: return;
    }
}

void GrpcDocumentTransport::Worker::consistentPoint(quint64 conn)
{
    Connection &c = connections_.at(conn);
    QList<qint64> ids;
    for (const auto &[id, t] : c.targets)
        ids.append(id);
    for (qint64 id : ids) {
        auto t = c.targets.find(id);
        if (t != c.targets.end())
            settle(conn, t->second);
    }
}

void GrpcDocumentTransport::Worker::settle(quint64 conn, TargetState &t)
{
    Connection &c = connections_.at(conn);
    if (!t.current)
        return;
    if (!t.pendingToken.empty())
        t.resumeToken = std::exchange(t.pendingToken, {});

    std::map<QString, Known> next = t.resetting ? std::map<QString, Known>() : t.known;
    QSet<QString> deletedNow;
    for (const auto &[key, change] : t.changes) {
        if (change.kind == Change::Kind::Upsert) {
            next[key] = Known{change.path, change.doc->updateTime};
            continue;
        }
        next.erase(key);
        if (change.kind == Change::Kind::Deleted)
            deletedNow.insert(key);
    }
    if (t.expectedCount && qint64(next.size()) != *t.expectedCount) {
        // The server counts another result than the one built here: listen
        // again from nothing, the answer replaces the result.
        log::line(kTag, QStringLiteral("cible %1 : résultat divergent, nouvelle écoute").arg(t.id));
        t.expectedCount.reset();
        t.changes.clear();
        t.current = false;
        t.resetting = true;
        t.resumeToken.clear();
        if (c.stream) {
            v1::ListenRequest remove;
            remove.set_database(names_.database());
            remove.set_remove_target(qint32(t.id));
            send(conn, std::move(remove));
            send(conn, addRequest(t));
        }
        return;
    }
    t.expectedCount.reset();

    const bool isDocument = t.what.document.has_value();
    TargetUpdate u;
    u.targetId = t.id;
    u.initial = !t.initialSent;
    for (const auto &[key, change] : t.changes) {
        if (change.kind != Change::Kind::Upsert)
            continue;
        const auto was = t.known.find(key);
        if (was == t.known.end())
            u.added.append(change.path);
        if (was == t.known.end() || was->second.version != change.doc->updateTime)
            u.upserts.append(*change.doc);
    }
    QList<ResourcePath> unsure; // left the result, maybe still there
    for (const auto &[key, known] : t.known) {
        if (next.count(key))
            continue;
        u.removed.append(known.path);
        if (isDocument || deletedNow.contains(key))
            u.deletes.append(known.path);
        else
            unsure.append(known.path);
    }
    for (const QString &key : std::as_const(deletedNow)) {
        if (!t.known.count(key))
            u.deletes.append(t.changes.at(key).path);
    }
    if (isDocument && u.initial && next.empty() && !u.deletes.contains(*t.what.document))
        u.deletes.append(*t.what.document); // the document does not exist
    t.known = std::move(next);
    t.changes.clear();
    t.resetting = false;
    t.initialSent = true;
    if (u.initial || !u.upserts.isEmpty() || !u.deletes.isEmpty() || !u.added.isEmpty() || !u.removed.isEmpty())
        pushTo(c, std::move(u));

    if (unsure.isEmpty())
        return;
    // Whether those documents still exist: the cache must not keep a
    // document that is gone.
    const qint64 targetId = t.id;
    batchGet(c.token, unsure, {}, std::nullopt, [this, conn, targetId, unsure](Result<Found> found) {
        auto it = connections_.find(conn);
        if (it == connections_.end() || !it->second.targets.count(targetId))
            return;
        if (!found) {
            log::failure(kTag, QStringLiteral("documents sortis d'une requête non vérifiés"), found.error().toString());
            return;
        }
        TargetUpdate u;
        u.targetId = targetId;
        for (const ResourcePath &p : unsure) {
            const std::optional<Document> doc = found->value(p.toString());
            if (doc)
                u.upserts.append(*doc);
            else
                u.deletes.append(p);
        }
        pushTo(it->second, std::move(u));
    });
}

// ---------------------------------------------------------------------------
// The transport

GrpcDocumentTransport::GrpcDocumentTransport(GrpcTransportOptions options, GrpcTransportTimings timings)
    : worker_(std::make_unique<Worker>(std::move(options), timings))
{
}

GrpcDocumentTransport::~GrpcDocumentTransport() = default;

quint64 GrpcDocumentTransport::attachClient(std::shared_ptr<ReplyMailbox> mailbox, PushHandler onPush)
{
    const quint64 conn = nextConnection_++;
    worker_->post([w = worker_.get(), conn, mailbox = std::move(mailbox), push = std::move(onPush)]() mutable {
        w->attach(conn, std::move(mailbox), std::move(push));
    });
    return conn;
}

void GrpcDocumentTransport::detachClient(quint64 connection)
{
    worker_->post([w = worker_.get(), connection] { w->detach(connection); });
}

void GrpcDocumentTransport::get(quint64 connection, Token token, ResourcePath path,
                                Reply<std::optional<Document>> reply)
{
    worker_->post([w = worker_.get(), connection, token = std::move(token), path = std::move(path),
                   reply = std::move(reply)]() mutable { w->get(connection, token, path, std::move(reply)); });
}

void GrpcDocumentTransport::query(quint64 connection, Token token, QuerySpec query, Reply<QList<Document>> reply)
{
    worker_->post([w = worker_.get(), connection, token = std::move(token), query = std::move(query),
                   reply = std::move(reply)]() mutable { w->query(connection, token, query, std::move(reply)); });
}

void GrpcDocumentTransport::count(quint64 connection, Token token, QuerySpec query, Reply<qint64> reply)
{
    worker_->post([w = worker_.get(), connection, token = std::move(token), query = std::move(query),
                   reply = std::move(reply)]() mutable { w->count(connection, token, query, std::move(reply)); });
}

void GrpcDocumentTransport::commitBatch(quint64 connection, Token token, BatchRequest batch, Reply<WriteAck> reply)
{
    worker_->post([w = worker_.get(), connection, token = std::move(token), writes = std::move(batch.writes),
                   reply = std::move(reply)]() mutable { w->commit(connection, token, writes, {}, std::move(reply)); });
}

void GrpcDocumentTransport::commitTransaction(quint64 connection, Token token, QList<TransactionRead> reads,
                                              QList<WriteOp> writes, Reply<WriteAck> reply)
{
    worker_->post([w = worker_.get(), connection, token = std::move(token), reads = std::move(reads),
                   writes = std::move(writes), reply = std::move(reply)]() mutable {
        w->commitTransaction(connection, token, reads, writes, std::move(reply));
    });
}

void GrpcDocumentTransport::listen(quint64 connection, Token token, qint64 targetId, ListenTarget target)
{
    worker_->post([w = worker_.get(), connection, token = std::move(token), targetId, target = std::move(target)] {
        w->listen(connection, token, targetId, target);
    });
}

void GrpcDocumentTransport::unlisten(quint64 connection, qint64 targetId)
{
    worker_->post([w = worker_.get(), connection, targetId] { w->unlisten(connection, targetId); });
}

void GrpcDocumentTransport::dropTargets(quint64 connection)
{
    worker_->post([w = worker_.get(), connection] { w->dropTargets(connection); });
}

void GrpcDocumentTransport::interruptListenStreams()
{
    worker_->post([w = worker_.get()] { w->interruptStreams(); });
}

} // namespace kovra::backend::hosted
