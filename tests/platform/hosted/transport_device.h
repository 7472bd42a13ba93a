#pragma once
// A device of the tests over a DocumentTransport: its answers and pushes come
// through a mailbox to this thread, as they come to a document client, and
// each call waits for its answer on the event loop.
#include "platform/backend/document_transport.h"
#include "support/test_support.h"

#include <QObject>

namespace kovra::test {

class TransportDevice
{
public:
    using Token = backend::DocumentTransport::Token;

    explicit TransportDevice(backend::DocumentTransport &transport, Token token = std::nullopt)
        : transport_(transport), token_(std::move(token))
    {
        mailbox_ = std::make_shared<backend::ReplyMailbox>(&receiver_);
        connection_ = transport_.attachClient(mailbox_, [this](const backend::TargetUpdate &u) { pushes.append(u); });
    }
    ~TransportDevice()
    {
        mailbox_->close();
        transport_.detachClient(connection_);
    }

    backend::Result<backend::WriteAck> commit(QList<backend::WriteOp> writes)
    {
        backend::BatchRequest batch;
        batch.clientId = QStringLiteral("appareil-essai");
        batch.batchId = ++batches_;
        batch.writes = std::move(writes);
        return wait<backend::WriteAck>(
            [&](auto reply) { transport_.commitBatch(connection_, token_, batch, std::move(reply)); });
    }
    backend::Result<std::optional<backend::Document>> get(const backend::ResourcePath &path)
    {
        return wait<std::optional<backend::Document>>(
            [&](auto reply) { transport_.get(connection_, token_, path, std::move(reply)); });
    }
    backend::Result<QList<backend::Document>> query(const backend::QuerySpec &q)
    {
        return wait<QList<backend::Document>>(
            [&](auto reply) { transport_.query(connection_, token_, q, std::move(reply)); });
    }
    backend::Result<qint64> count(const backend::QuerySpec &q)
    {
        return wait<qint64>([&](auto reply) { transport_.count(connection_, token_, q, std::move(reply)); });
    }
    backend::Result<backend::WriteAck> transact(QList<backend::TransactionRead> reads, QList<backend::WriteOp> writes)
    {
        return wait<backend::WriteAck>([&](auto reply) {
            transport_.commitTransaction(connection_, token_, reads, writes, std::move(reply));
        });
    }
    void listen(qint64 targetId, backend::ListenTarget target)
    {
        transport_.listen(connection_, token_, targetId, std::move(target));
    }
    // The identity changes from this call on (a refreshed token).
    void listen(qint64 targetId, backend::ListenTarget target, Token token)
    {
        token_ = std::move(token);
        listen(targetId, std::move(target));
    }
    void unlisten(qint64 targetId) { transport_.unlisten(connection_, targetId); }

    // The first push from index `from` on that satisfies the condition.
    std::optional<backend::TargetUpdate> waitPush(const std::function<bool(const backend::TargetUpdate &)> &condition,
                                                  qsizetype from = 0)
    {
        std::optional<backend::TargetUpdate> found;
        waitUntil(
            [&] {
                for (qsizetype i = from; i < pushes.size(); ++i) {
                    if (condition(pushes[i])) {
                        found = pushes[i];
                        return true;
                    }
                }
                return false;
            },
            kWaitMs);
        return found;
    }

    QList<backend::TargetUpdate> pushes;

    static constexpr int kWaitMs = 60000;

private:
    template <typename T>
    backend::Result<T> wait(const std::function<void(backend::DocumentTransport::Reply<T>)> &start)
    {
        auto got = std::make_shared<std::optional<backend::Result<T>>>();
        start([got](backend::Result<T> r) { got->emplace(std::move(r)); });
        if (!waitUntil([&] { return got->has_value(); }, kWaitMs))
            return backend::firestoreError(backend::code::DeadlineExceeded, QStringLiteral("aucune réponse"));
        return std::move(**got);
    }

    backend::DocumentTransport &transport_;
    Token token_;
    QObject receiver_;
    std::shared_ptr<backend::ReplyMailbox> mailbox_;
    quint64 connection_ = 0;
    qint64 batches_ = 0;
};

} // namespace kovra::test
