#include "sync/push_ingest.h"

#include "db/app_database.h"
#include "db/conversation_dao.h"
#include "db/message_dao.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QHash>
#include <memory>
#include <mutex>
#include <vector>

#include <QDateTime>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("PUSH");
const QString kImpossible = QStringLiteral("ingestion impossible");
const QString kInconnue = QStringLiteral("erreur inconnue");
const QStringList kTables = {QStringLiteral("messages"), QStringLiteral("conversations")};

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

// Pushes that arrive while the store's worker is busy wait together and are
// written in one transaction (each push under a savepoint of its own): a
// burst of pushes pays one commit, not one per push.
struct Attente
{
    MessagePousse message;
    std::shared_ptr<db::detail::CallState<IssueIngestion>> etat;
};

struct Lot
{
    std::mutex verrou;
    bool pris = false; // the worker has taken its pushes
    std::vector<Attente> attentes;
};

// The lot still open per store; caller's thread only.
QHash<const db::Database *, std::shared_ptr<Lot>> &lotsOuverts()
{
    static QHash<const db::Database *, std::shared_ptr<Lot>> lots;
    return lots;
}

QList<IssueIngestion> ecrireLot(db::Connection &c, Lot &lot)
{
    std::vector<MessagePousse> messages;
    {
        std::lock_guard garde(lot.verrou);
        lot.pris = true;
        for (const Attente &a : lot.attentes)
            messages.push_back(a.message);
    }
    QList<IssueIngestion> issues;
    for (const MessagePousse &m : messages) {
        try {
            db::Transaction t(c);
            const IssueIngestion issue = ecrire(c, m);
            t.commit();
            issues.append(issue);
            if (issue == IssueIngestion::Ecrite)
                log::line(kTag, m.conversationId + QStringLiteral(" : message ") + m.messageId +
                                    QStringLiteral(" écrit en base locale"));
        } catch (const std::exception &e) {
            log::failure(kTag, QStringLiteral("ingestion impossible"), QString::fromUtf8(e.what()));
            issues.append(IssueIngestion::Echec);
        }
    }
    return issues;
}

// Back on the caller's thread: the lot is closed and every waiting push is
// answered. Kept out of the coroutine below, whose body holds no container
// (g++ 12 destroys some coroutine locals twice).
void terminerLot(const db::Database *cle, const std::shared_ptr<Lot> &lot, const QList<IssueIngestion> &issues)
{
    if (lotsOuverts().value(cle) == lot)
        lotsOuverts().remove(cle);
    std::vector<Attente> attentes;
    {
        std::lock_guard garde(lot->verrou);
        lot->pris = true;
        attentes.swap(lot->attentes);
    }
    for (size_t i = 0; i < attentes.size(); ++i) {
        attentes[i].etat->value.emplace(qsizetype(i) < issues.size() ? issues[qsizetype(i)] : IssueIngestion::Echec);
        db::detail::finisher(attentes[i].etat)(nullptr);
    }
}

void journaliserEchec(const QString &erreur)
{
    log::failure(kTag, kImpossible, erreur);
}

QCoro::Task<void> executerLot(QCoro::Task<QList<IssueIngestion>> ecriture, const db::Database *cle,
                              std::shared_ptr<Lot> lot)
{
    QList<IssueIngestion> issues;
    try {
        issues = co_await std::move(ecriture);
    } catch (const std::exception &e) {
        journaliserEchec(QString::fromUtf8(e.what()));
    } catch (...) {
        journaliserEchec(kInconnue);
    }
    terminerLot(cle, lot, issues);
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
    auto etat = std::make_shared<db::detail::CallState<IssueIngestion>>();
    const db::Database *cle = &database.db();
    if (const std::shared_ptr<Lot> ouvert = lotsOuverts().value(cle)) {
        std::lock_guard garde(ouvert->verrou);
        if (!ouvert->pris) {
            ouvert->attentes.push_back({*m, etat});
            return db::detail::awaitState<IssueIngestion>(std::move(etat));
        }
    }
    auto lot = std::make_shared<Lot>();
    lot->attentes.push_back({*m, etat});
    lotsOuverts().insert(cle, lot);
    auto ecriture = database.db().transaction(kTables, [lot](db::Connection &c) { return ecrireLot(c, *lot); });
    async::fireAndForget(executerLot(std::move(ecriture), cle, lot), kTag);
    return db::detail::awaitState<IssueIngestion>(std::move(etat));
}

} // namespace kovra
