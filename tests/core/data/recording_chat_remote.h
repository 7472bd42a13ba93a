#pragma once
// A remote chat repository that records the operations the device hands it
// (the rich sends, the cancelling of a send, the deletion of a
// conversation) instead of writing them, and fails the one the test names.
// Everything it does not override is the real repository.
#include "data/firestore_chat_repository.h"

#include <QJsonDocument>
#include <QVariantList>
#include <ostream>
#include <stdexcept>

namespace kovra::test {

struct RemoteCall
{
    QString name;
    QVariantList args;
    bool operator==(const RemoteCall &) const = default;
};

inline void PrintTo(const RemoteCall &call, std::ostream *os)
{
    *os << call.name.toStdString() << QJsonDocument::fromVariant(call.args).toJson(QJsonDocument::Compact).toStdString();
}

template <typename T>
QVariant optValue(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

class RecordingChatRemoteBase : public FirestoreChatRepository
{
public:
    using FirestoreChatRepository::FirestoreChatRepository;

    QList<RemoteCall> calls;
    QString failing; // the operation that fails, by name

    static QCoro::Task<void> done() { co_return; }
    static QCoro::Task<void> refused(QString why)
    {
        throw std::runtime_error(why.toStdString());
        co_return;
    }

    QCoro::Task<void> record(const QString &name, QVariantList args)
    {
        calls.append({name, std::move(args)});
        return name == failing ? refused(name + QStringLiteral(" refusé")) : done();
    }
    QList<RemoteCall> callsNamed(const QString &name) const
    {
        QList<RemoteCall> out;
        for (const RemoteCall &c : calls)
            if (c.name == name)
                out.append(c);
        return out;
    }

    QCoro::Task<void> deleteConversation(QString conversationId) override
    {
        return record(QStringLiteral("deleteConversation"), {conversationId});
    }
    QCoro::Task<void> sendMediaUrl(QString conversationId, QString type, QString mediaUrl,
                                   std::optional<QString> mimeType, std::optional<QString> caption,
                                   std::optional<QString> text) override
    {
        return record(QStringLiteral("sendMediaUrl"),
                      {conversationId, type, mediaUrl, optValue(mimeType), optValue(caption), optValue(text)});
    }
    QCoro::Task<void> sendMediaFile(QString conversationId, std::optional<qint64> durationMs,
                                    std::optional<QString> fileName, QString localPath, QString mimeType,
                                    MessageType type) override
    {
        return record(QStringLiteral("sendMediaFile"),
                      {conversationId, optValue(durationMs), optValue(fileName), localPath, mimeType, int(type)});
    }
    QCoro::Task<void> sendTemplate(QString conversationId, QStringList buttonLabels, QString footer, QString header,
                                   QStringList parameters, QString renderedBody, QString language,
                                   QString templateName) override
    {
        return record(QStringLiteral("sendTemplate"), {conversationId, buttonLabels, footer, header, parameters,
                                                       renderedBody, language, templateName});
    }
    QCoro::Task<void> sendInteractive(QString conversationId, QString body, QString kind, QString listButtonLabel,
                                      QVariantList options, std::optional<QVariantMap> header) override
    {
        return record(QStringLiteral("sendInteractive"),
                      {conversationId, body, kind, listButtonLabel, options, optValue(header)});
    }
    QCoro::Task<void> sendContacts(QString conversationId, QVariantList contacts) override
    {
        return record(QStringLiteral("sendContacts"), {conversationId, contacts});
    }
    QCoro::Task<void> sendLocation(QString conversationId, QString address, QString name, double latitude,
                                   double longitude) override
    {
        return record(QStringLiteral("sendLocation"), {conversationId, address, name, latitude, longitude});
    }
    QCoro::Task<void> sendAutoContent(QString conversationId, QVariantMap content) override
    {
        return record(QStringLiteral("sendAutoContent"), {conversationId, content});
    }
    QCoro::Task<void> annulerEnvoi(QString conversationId, QString messageId) override
    {
        return record(QStringLiteral("annulerEnvoi"), {conversationId, messageId});
    }
};

} // namespace kovra::test
