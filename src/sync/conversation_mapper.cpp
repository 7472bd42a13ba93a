#include "sync/conversation_mapper.h"

#include "data/resilient_reads.h"
#include "models/map_fields.h"
#include "sync/document_fields.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <exception>

namespace kovra {

namespace {

using docfields::dateOrNull;
using docfields::find;
using docfields::isTrue;
using docfields::msOr0;
using docfields::msOrNull;
using docfields::optBool;
using docfields::optInt;
using docfields::optText;
using docfields::optWhole;

const QString kRecord = QStringLiteral("Conversation");

std::optional<QString> mapJsonOrNull(const backend::Map &data, const QString &key)
{
    const backend::Value *v = find(data, key);
    if (!v || v->type() != backend::ValueType::Map)
        return std::nullopt;
    return jsonEncodeSafe(v->toMap());
}

std::optional<QVariantMap> decodeMap(const std::optional<QString> &json)
{
    if (!json || json->isEmpty())
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object().toVariantMap();
}

template <typename T, typename Reader>
std::optional<T> mapOrNull(const std::optional<QString> &json, Reader reader)
{
    const std::optional<QVariantMap> map = decodeMap(json);
    if (!map)
        return std::nullopt;
    try {
        return reader(*map);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

bool isWholeNumber(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return true;
    default: return false;
    }
}

ClientDetails voravodaFromJson(const QString &json)
{
    if (json.isEmpty() || json == QStringLiteral("{}"))
        return ClientDetails{};
    std::optional<QVariantMap> map = decodeMap(json);
    if (!map)
        return ClientDetails{};
    const QString key = QStringLiteral("finAbonnement");
    const QVariant fin = map->value(key);
    if (isWholeNumber(fin))
        map->insert(key, QDateTime::fromMSecsSinceEpoch(fin.toLongLong()).toString(Qt::ISODate).left(10));
    else if (map->contains(key) && !fields::isNull(fin) && !fields::isText(fin))
        map->insert(key, fields::textForm(fin));
    try {
        return ClientDetails::fromMap(*map);
    } catch (const std::exception &) {
        return ClientDetails{};
    }
}

} // namespace

db::ConversationsCompanion conversationCompanionFromData(const QString &tenantId, const QString &conversationId,
                                                         const backend::Map &data)
{
    db::ConversationsCompanion c;
    c.id = conversationId;
    c.tenantId = tenantId;
    const QString contactName = optText(data, QStringLiteral("contactName"), kRecord).value_or(conversationId);
    c.contactName = contactName;
    c.contactNameLower =
        optText(data, QStringLiteral("contactNameLower"), kRecord).value_or(contactName.toLower());
    c.phone = optText(data, QStringLiteral("phone"), kRecord).value_or(conversationId);
    c.avatarUrl = optText(data, QStringLiteral("avatarUrl"), kRecord);
    c.lastMessagePreview = optText(data, QStringLiteral("lastMessagePreview"), kRecord).value_or(QString());
    c.lastMessageTime = msOr0(find(data, QStringLiteral("lastMessageTime")));
    c.unreadCount = optInt(data, QStringLiteral("unreadCount"), kRecord).value_or(0);
    c.hasUnread = isTrue(data, QStringLiteral("hasUnread"));
    c.lastFromMe = optBool(data, QStringLiteral("lastFromMe"), kRecord).value_or(false);
    c.windowExpiresAt = msOrNull(find(data, QStringLiteral("windowExpiresAt")));
    c.stage = optText(data, QStringLiteral("stage"), kRecord);
    c.stageAt = msOrNull(find(data, QStringLiteral("stageAt")));
    c.lostReason = optText(data, QStringLiteral("lostReason"), kRecord);
    c.stageNote = optText(data, QStringLiteral("stageNote"), kRecord);
    c.assignedTo = optText(data, QStringLiteral("assignedTo"), kRecord);
    c.assignedToName = optText(data, QStringLiteral("assignedToName"), kRecord);
    c.status = optText(data, QStringLiteral("status"), kRecord).value_or(QStringLiteral("open"));
    c.city = optText(data, QStringLiteral("city"), kRecord);
    c.isWorker = isTrue(data, QStringLiteral("worker"));
    c.aiMuted = isTrue(data, QStringLiteral("aiMuted"));
    c.blocked = isTrue(data, QStringLiteral("blocked"));
    c.invalidPhone = isTrue(data, QStringLiteral("invalidPhone"));
    c.rawPhone = optText(data, QStringLiteral("rawPhone"), kRecord).value_or(QString());
    c.referralJson = mapJsonOrNull(data, QStringLiteral("referral"));
    c.freeWindowExpiresAt = msOrNull(find(data, QStringLiteral("freeWindowExpiresAt")));
    c.externalOriginJson = mapJsonOrNull(data, QStringLiteral("externalOrigin"));
    const backend::Value *voravoda = find(data, QStringLiteral("voravoda"));
    if (!voravoda || voravoda->isNull())
        c.voravodaJson = QStringLiteral("{}");
    else if (voravoda->type() == backend::ValueType::Map)
        c.voravodaJson = jsonEncodeSafe(voravoda->toMap());
    else
        throw RecordTypeError(kRecord, QStringLiteral("voravoda"), QStringLiteral("une table"));
    c.followUpActive = isTrue(data, QStringLiteral("followUpActive"));
    c.followUpDueAt = msOrNull(find(data, QStringLiteral("followUpDueAt")));
    c.followUpStage = optWhole(data, QStringLiteral("followUpStage"), kRecord).value_or(0);
    c.followUpStartedAt = msOrNull(find(data, QStringLiteral("followUpStartedAt")));
    c.followUpBlocked = isTrue(data, QStringLiteral("followUpBlocked"));
    c.serverUpdatedAt = std::optional<qint64>(QDateTime::currentMSecsSinceEpoch());
    return c;
}

QStringList visibilityTokensFromData(const backend::Map &data)
{
    QStringList tokens;
    const backend::Value *v = find(data, QStringLiteral("visibleTo"));
    if (!v || v->type() != backend::ValueType::Array)
        return tokens;
    for (const backend::Value &e : v->toArray())
        tokens << fields::textForm(e.toVariant());
    return tokens;
}

Conversation conversationFromRow(const db::ConversationRow &row)
{
    Conversation c;
    c.id = row.id;
    c.contactName = row.contactName.isEmpty() ? row.id : row.contactName;
    c.phone = row.phone.isEmpty() ? row.id : row.phone;
    c.avatarUrl = row.avatarUrl;
    c.lastMessagePreview = row.lastMessagePreview;
    c.lastMessageTime = QDateTime::fromMSecsSinceEpoch(row.lastMessageTime);
    c.unreadCount = int(row.unreadCount);
    c.lastFromMe = row.lastFromMe;
    c.windowExpiresAt = dateOrNull(row.windowExpiresAt);
    c.stage = row.stage;
    c.stageAt = dateOrNull(row.stageAt);
    c.lostReason = row.lostReason;
    c.stageNote = row.stageNote;
    c.assignedTo = row.assignedTo;
    c.assignedToName = row.assignedToName;
    c.status = row.status;
    c.city = row.city;
    c.worker = row.isWorker;
    c.aiMuted = row.aiMuted;
    c.blocked = row.blocked;
    c.invalidPhone = row.invalidPhone;
    c.rawPhone = row.rawPhone;
    c.referral = mapOrNull<AdReferral>(row.referralJson, &AdReferral::fromMap);
    c.freeWindowExpiresAt = dateOrNull(row.freeWindowExpiresAt);
    c.externalOrigin = mapOrNull<ExternalOrigin>(row.externalOriginJson, &ExternalOrigin::fromMap);
    c.voravoda = voravodaFromJson(row.voravodaJson);
    c.followUpActive = row.followUpActive;
    c.followUpDueAt = dateOrNull(row.followUpDueAt);
    c.followUpStage = int(row.followUpStage);
    c.followUpStartedAt = dateOrNull(row.followUpStartedAt);
    c.followUpBlocked = row.followUpBlocked;
    return c;
}

QList<Conversation> conversationsFromRows(const QList<db::ConversationRow> &rows)
{
    QList<Conversation> out;
    out.reserve(rows.size());
    for (const db::ConversationRow &row : rows)
        out.append(conversationFromRow(row));
    return out;
}

} // namespace kovra
