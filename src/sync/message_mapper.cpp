#include "sync/message_mapper.h"

#include "models/map_fields.h"
#include "sync/document_fields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace kovra {

namespace {

using docfields::find;
using docfields::msOr0;
using docfields::optBool;
using docfields::optText;
using docfields::optWhole;

const QString kRecord = QStringLiteral("Message");

std::optional<QString> buttonsJson(const backend::Map &data)
{
    const backend::Value *v = find(data, QStringLiteral("templateButtons"));
    if (!v || v->type() != backend::ValueType::Array)
        return std::nullopt;
    QJsonArray labels;
    for (const backend::Value &e : v->toArray())
        labels.append(fields::textForm(e.toVariant()));
    return QString::fromUtf8(QJsonDocument(labels).toJson(QJsonDocument::Compact));
}

std::optional<QStringList> stringListFromJson(const std::optional<QString> &json)
{
    if (!json || json->isEmpty())
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue &e : doc.array())
        list << (e.isNull() ? QStringLiteral("null") : fields::textForm(e.toVariant()));
    return list;
}

MessageStatus statusFrom(const QString &text)
{
    if (text == QLatin1String("queued"))
        return MessageStatus::queued;
    if (text == QLatin1String("pending"))
        return MessageStatus::pending;
    if (text == QLatin1String("delivered"))
        return MessageStatus::delivered;
    if (text == QLatin1String("read"))
        return MessageStatus::read;
    if (text == QLatin1String("failed"))
        return MessageStatus::failed;
    return MessageStatus::sent;
}

MessageType typeFrom(const QString &text)
{
    static const std::pair<QLatin1String, MessageType> kTypes[] = {
        {QLatin1String("image"), MessageType::image},
        {QLatin1String("audio"), MessageType::audio},
        {QLatin1String("video"), MessageType::video},
        {QLatin1String("document"), MessageType::document},
        {QLatin1String("template"), MessageType::template_},
        {QLatin1String("interactive"), MessageType::interactive},
        {QLatin1String("system"), MessageType::system},
    };
    for (const auto &[word, type] : kTypes) {
        if (text == word)
            return type;
    }
    return MessageType::text;
}

} // namespace

db::MessagesCompanion messageCompanionFromData(const QString &tenantId, const QString &conversationId,
                                               const QString &messageId, const backend::Map &data)
{
    auto text = [&](const char *key) { return optText(data, QString::fromLatin1(key), kRecord); };
    db::MessagesCompanion m;
    m.id = messageId;
    m.tenantId = tenantId;
    m.conversationId = text("conversationId").value_or(conversationId);
    m.direction = text("direction").value_or(QStringLiteral("incoming"));
    m.type = text("type").value_or(QStringLiteral("text"));
    m.messageText = text("text").value_or(QString());
    // A message still waiting for its server time shows its client time.
    const backend::Value *ts = find(data, QStringLiteral("timestamp"));
    m.timestamp = msOr0(ts && !ts->isNull() ? ts : find(data, QStringLiteral("clientAt")));
    m.status = text("status").value_or(QStringLiteral("sent"));
    m.mediaUrl = text("mediaUrl");
    m.mimeType = text("mimeType");
    m.caption = text("caption");
    m.mediaSize = optWhole(data, QStringLiteral("mediaSize"), kRecord);
    m.mediaDurationMs = optWhole(data, QStringLiteral("mediaDurationMs"), kRecord);
    m.agentName = text("agentName");
    m.wamid = std::optional<QString>(text("wamid").value_or(messageId));
    m.replyToWamid = text("replyToWamid");
    m.replyToText = text("replyToText");
    m.replyToFromMe = optBool(data, QStringLiteral("replyToFromMe"), kRecord);
    m.templateHeader = text("templateHeader");
    m.templateFooter = text("templateFooter");
    m.templateButtonsJson = buttonsJson(data);
    m.reaction = text("reaction");
    m.localPath = text("localPath");
    m.transcript = text("transcript");
    m.transcriptStatus = text("transcriptStatus");
    m.extrasJson = extrasDepuisFirestore(data);
    m.serverUpdatedAt = std::optional<qint64>(QDateTime::currentMSecsSinceEpoch());
    return m;
}

Message messageFromRow(const db::MessageRow &row)
{
    Message m;
    m.id = row.id;
    m.conversationId = row.conversationId;
    m.direction = row.direction == QLatin1String("outgoing") ? MessageDirection::outgoing : MessageDirection::incoming;
    m.type = typeFrom(row.type);
    m.text = row.messageText;
    m.timestamp = QDateTime::fromMSecsSinceEpoch(row.timestamp);
    m.status = statusFrom(row.status);
    m.mediaUrl = row.mediaUrl;
    m.mimeType = row.mimeType;
    m.caption = row.caption;
    m.mediaSize = row.mediaSize;
    m.mediaDurationMs = row.mediaDurationMs;
    m.agentName = row.agentName;
    m.wamid = row.wamid;
    m.replyToWamid = row.replyToWamid;
    m.replyToText = row.replyToText;
    m.replyToFromMe = row.replyToFromMe;
    m.templateHeader = row.templateHeader;
    m.templateFooter = row.templateFooter;
    m.templateButtons = stringListFromJson(row.templateButtonsJson);
    m.reaction = row.reaction;
    m.localPath = row.localPath;
    m.transcript = row.transcript;
    m.extrasJson = row.extrasJson;
    return m;
}

} // namespace kovra
