#include "sync/outbox_payloads.h"

#include <QJsonDocument>
#include <QUuid>

namespace kovra::sync::outbox {

namespace {

QJsonValue textOrNull(const std::optional<QString> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

} // namespace

QJsonObject sendTextPayload(const QString &text, qint64 clientAtMs, const std::optional<ReplyTo> &replyTo)
{
    QJsonObject o;
    o.insert(QStringLiteral("text"), text);
    o.insert(QStringLiteral("clientAt"), clientAtMs);
    if (replyTo) {
        o.insert(QStringLiteral("replyToWamid"), replyTo->wamid);
        o.insert(QStringLiteral("replyToText"), replyTo->text);
        o.insert(QStringLiteral("replyToFromMe"), replyTo->fromMe);
    }
    return o;
}

QJsonObject emptyPayload()
{
    return {};
}

QJsonObject renameContactPayload(const QString &name)
{
    QJsonObject o;
    o.insert(QStringLiteral("name"), name);
    return o;
}

QJsonObject updateVoravodaPayload(const QVariantMap &voravoda)
{
    QJsonObject o;
    o.insert(QStringLiteral("voravoda"), QJsonObject::fromVariantMap(voravoda));
    return o;
}

QJsonObject updateCityPayload(const std::optional<QString> &city)
{
    QJsonObject o;
    o.insert(QStringLiteral("city"), textOrNull(city));
    return o;
}

QJsonObject setWorkerPayload(bool worker)
{
    QJsonObject o;
    o.insert(QStringLiteral("worker"), worker);
    return o;
}

QJsonObject setStagePayload(const std::optional<QString> &stage, const std::optional<QString> &lostReason,
                            const std::optional<QString> &note)
{
    QJsonObject o;
    o.insert(QStringLiteral("stage"), textOrNull(stage));
    o.insert(QStringLiteral("lostReason"), textOrNull(lostReason));
    o.insert(QStringLiteral("note"), textOrNull(note));
    return o;
}

QJsonObject setBlockedPayload(bool blocked)
{
    QJsonObject o;
    o.insert(QStringLiteral("blocked"), blocked);
    return o;
}

QString payloadText(const QJsonObject &payload)
{
    return QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact));
}

db::OutboxCompanion nouvelleOperation(const QString &tenantId, const QString &kind, const QJsonObject &payload,
                                      qint64 nowMs, const std::optional<QString> &conversationId,
                                      const std::optional<QString> &optimisticMessageId)
{
    auto row = db::OutboxCompanion::insert(QUuid::createUuid().toString(QUuid::WithoutBraces), tenantId, kind,
                                           payloadText(payload), nowMs, nowMs);
    row.conversationId = conversationId;
    if (optimisticMessageId)
        row.optimisticMessageId = optimisticMessageId;
    return row;
}

} // namespace kovra::sync::outbox
