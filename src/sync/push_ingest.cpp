#include "sync/push_ingest.h"

#include "db/app_database.h"
#include "db/conversation_dao.h"
#include "db/message_dao.h"
#include "utils/log.h"

#include <QDateTime>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("PUSH");

QString texte(const QVariantMap &data, const char *cle)
{
    const QVariant v = data.value(QLatin1String(cle));
    return v.isNull() ? QString() : v.toString();
}

std::optional<qint64> entier(const QVariantMap &data, const char *cle)
{
    bool ok = false;
    const qint64 n = texte(data, cle).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

std::optional<QString> sansVide(const QString &s)
{
    return s.isEmpty() ? std::nullopt : std::optional<QString>(s);
}

db::MessagesCompanion ligneMessage(const MessagePousse &m)
{
    auto row = db::MessagesCompanion::insert(m.messageId, m.tenantId, m.conversationId, QStringLiteral("incoming"),
                                             m.msgType, m.timestampMs);
    row.wamid = std::optional<QString>(m.messageId);
    row.status = QStringLiteral("delivered");
    row.messageText = m.text;
    row.caption = sansVide(m.caption);
    row.mediaUrl = sansVide(m.mediaUrl);
    row.mimeType = sansVide(m.mimeType);
    row.mediaSize = m.mediaSize;
    row.mediaDurationMs = m.mediaDurationMs;
    return row;
}

// On the store's worker, in one transaction.
IssueIngestion ecrire(db::Connection &c, const MessagePousse &m)
{
    if (db::MessageDao::existsIn(c, m.tenantId, m.conversationId, m.messageId))
        return IssueIngestion::DejaConnue;
    db::MessageDao::upsertIn(c, {ligneMessage(m)});
    const QString apercu = m.apercu();
    const std::optional<db::ConversationRow> conversation = db::ConversationDao::findIn(c, m.tenantId, m.conversationId);
    if (!conversation) {
        auto row = db::ConversationsCompanion::insert(m.conversationId, m.tenantId, m.timestampMs);
        row.contactName = m.contactName;
        row.contactNameLower = m.contactName.toLower();
        row.phone = m.conversationId;
        row.lastMessagePreview = apercu;
        row.unreadCount = qint64(1);
        row.hasUnread = true;
        db::ConversationDao::upsertIn(c, m.tenantId, {row});
    } else if (m.timestampMs >= conversation->lastMessageTime) {
        db::ConversationsCompanion changes;
        changes.lastMessagePreview = apercu;
        changes.lastMessageTime = m.timestampMs;
        changes.unreadCount = conversation->unreadCount + 1;
        changes.hasUnread = true;
        changes.lastFromMe = false;
        db::ConversationDao::applyLocalIn(c, m.tenantId, m.conversationId, changes);
    }
    return IssueIngestion::Ecrite;
}

QCoro::Task<IssueIngestion> journaliser(QCoro::Task<IssueIngestion> ecriture, QString conversationId, QString messageId)
{
    try {
        const IssueIngestion issue = co_await std::move(ecriture);
        if (issue == IssueIngestion::Ecrite)
            log::line(kTag, conversationId + QStringLiteral(" : message ") + messageId +
                                QStringLiteral(" écrit en base locale"));
        co_return issue;
    } catch (const std::exception &e) {
        log::failure(kTag, QStringLiteral("ingestion impossible"), QString::fromUtf8(e.what()));
    } catch (...) {
        log::failure(kTag, QStringLiteral("ingestion impossible"), QStringLiteral("erreur inconnue"));
    }
    co_return IssueIngestion::Echec;
}

} // namespace

std::optional<MessagePousse> MessagePousse::lire(const QVariantMap &data, qint64 nowMs)
{
    if (texte(data, "type") != QLatin1String("message"))
        return std::nullopt;
    MessagePousse m;
    m.tenantId = texte(data, "tenantId");
    m.conversationId = texte(data, "conversationId");
    m.messageId = texte(data, "messageId");
    if (m.tenantId.isEmpty() || m.conversationId.isEmpty() || m.messageId.isEmpty())
        return std::nullopt;
    m.timestampMs = entier(data, "timestampMs").value_or(nowMs);
    m.text = texte(data, "text");
    m.caption = texte(data, "caption");
    m.msgType = texte(data, "msgType");
    if (m.msgType.isEmpty())
        m.msgType = QStringLiteral("text");
    m.mediaUrl = texte(data, "mediaUrl");
    m.mimeType = texte(data, "mimeType");
    m.mediaSize = entier(data, "mediaSize");
    m.mediaDurationMs = entier(data, "mediaDurationMs");
    m.contactName = texte(data, "contactName");
    if (m.contactName.isEmpty())
        m.contactName = m.conversationId;
    return m;
}

QString MessagePousse::apercu() const
{
    if (!text.isEmpty())
        return text;
    if (!caption.isEmpty())
        return caption;
    if (msgType == QLatin1String("image"))
        return QStringLiteral("📷 Photo");
    if (msgType == QLatin1String("video"))
        return QStringLiteral("🎬 Vidéo");
    if (msgType == QLatin1String("audio"))
        return QStringLiteral("🎤 Message vocal");
    if (msgType == QLatin1String("document"))
        return QStringLiteral("📄 Document");
    return QStringLiteral("Message");
}

QCoro::Task<IssueIngestion> ingestPushMessage(db::AppDatabase &database, QVariantMap data)
{
    const std::optional<MessagePousse> m = MessagePousse::lire(data, QDateTime::currentMSecsSinceEpoch());
    if (!m) {
        if (texte(data, "type") == QLatin1String("message"))
            log::line(kTag, QStringLiteral("push de message incomplet ignoré (espace, conversation ou message "
                                           "manquant)"));
        return db::detail::ready(IssueIngestion::Ignoree);
    }
    auto ecriture = database.db().transaction({QStringLiteral("messages"), QStringLiteral("conversations")},
                                              [m = *m](db::Connection &c) { return ecrire(c, m); });
    return journaliser(std::move(ecriture), m->conversationId, m->messageId);
}

} // namespace kovra
