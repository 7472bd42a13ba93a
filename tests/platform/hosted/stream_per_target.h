#pragma once
// The document database's gRPC peer serves one target per Listen stream
// (it reads only the first request of a stream). The hosted database
// multiplexes targets on one stream, which is what GrpcDocumentTransport
// does and what the recorded exchanges (GrpcExchange) check. So that a
// device with several listeners can run against the peer, this transport
// gives each listen target a connection of its own on the transport it
// wraps, hence a stream of its own; every other call goes through as is.
// Used on the client's thread only, as every DocumentTransport call.
#include "platform/backend/document_transport.h"

#include <QHash>
#include <map>

namespace kovra::test {

class StreamPerTarget final : public backend::DocumentTransport
{
public:
    explicit StreamPerTarget(std::shared_ptr<backend::DocumentTransport> inner) : inner_(std::move(inner)) {}

    quint64 attachClient(std::shared_ptr<backend::ReplyMailbox> mailbox, PushHandler onPush) override
    {
        const quint64 conn = inner_->attachClient(mailbox, onPush);
        clients_[conn] = Client{std::move(mailbox), std::move(onPush), {}};
        return conn;
    }
    void detachClient(quint64 connection) override
    {
        dropTargets(connection);
        clients_.erase(connection);
        inner_->detachClient(connection);
    }
    void get(quint64 c, Token t, backend::ResourcePath path, Reply<std::optional<backend::Document>> reply) override
    {
        inner_->get(c, std::move(t), std::move(path), std::move(reply));
    }
    void query(quint64 c, Token t, backend::QuerySpec q, Reply<QList<backend::Document>> reply) override
    {
        inner_->query(c, std::move(t), std::move(q), std::move(reply));
    }
    void count(quint64 c, Token t, backend::QuerySpec q, Reply<qint64> reply) override
    {
        inner_->count(c, std::move(t), std::move(q), std::move(reply));
    }
    void commitBatch(quint64 c, Token t, backend::BatchRequest batch, Reply<backend::WriteAck> reply) override
    {
        inner_->commitBatch(c, std::move(t), std::move(batch), std::move(reply));
    }
    void commitTransaction(quint64 c, Token t, QList<backend::TransactionRead> reads, QList<backend::WriteOp> writes,
                           Reply<backend::WriteAck> reply) override
    {
        inner_->commitTransaction(c, std::move(t), std::move(reads), std::move(writes), std::move(reply));
    }
    void listen(quint64 c, Token t, qint64 targetId, backend::ListenTarget target) override
    {
        auto it = clients_.find(c);
        if (it == clients_.end())
            return;
        unlisten(c, targetId);
        const quint64 own = inner_->attachClient(it->second.mailbox, it->second.onPush);
        it->second.targets[targetId] = own;
        inner_->listen(own, std::move(t), targetId, std::move(target));
    }
    void unlisten(quint64 c, qint64 targetId) override
    {
        auto it = clients_.find(c);
        if (it == clients_.end())
            return;
        auto target = it->second.targets.find(targetId);
        if (target == it->second.targets.end())
            return;
        inner_->unlisten(target->second, targetId);
        inner_->detachClient(target->second);
        it->second.targets.erase(target);
    }
    void dropTargets(quint64 c) override
    {
        auto it = clients_.find(c);
        if (it == clients_.end())
            return;
        for (const auto &[targetId, own] : std::exchange(it->second.targets, {})) {
            inner_->dropTargets(own);
            inner_->detachClient(own);
        }
    }
    quint64 durabilityMark() const override { return inner_->durabilityMark(); }
    bool isDurable(quint64 mark) const override { return inner_->isDurable(mark); }
    void whenDurable(quint64 mark, std::function<void(bool)> done) override
    {
        inner_->whenDurable(mark, std::move(done));
    }

private:
    struct Client
    {
        std::shared_ptr<backend::ReplyMailbox> mailbox;
        PushHandler onPush;
        std::map<qint64, quint64> targets; // listen target -> its own connection
    };
    std::shared_ptr<backend::DocumentTransport> inner_;
    std::map<quint64, Client> clients_;
};

} // namespace kovra::test
