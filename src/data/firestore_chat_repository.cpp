// Placeholder bodies, replaced by the repository's implementation.
#include "data/firestore_chat_repository.h"

#include <stdexcept>

namespace kovra {

namespace {
template <typename T>
QCoro::Task<T> pasEncore()
{
    throw std::logic_error("FirestoreChatRepository: pas encore disponible");
    co_return T{};
}
QCoro::Task<void> pasEncoreVoid()
{
    throw std::logic_error("FirestoreChatRepository: pas encore disponible");
    co_return;
}
} // namespace

FirestoreChatRepository::FirestoreChatRepository(QString tenantId, QString agentName)
    : tenantId_(std::move(tenantId)), agentName_(std::move(agentName))
{
}
FirestoreChatRepository::~FirestoreChatRepository() = default;

QCoro::Task<void> FirestoreChatRepository::sendTextAs(QString, QString, QDateTime, QString, std::optional<bool>,
                                                      std::optional<QString>, std::optional<QString>)
{
    return pasEncoreVoid();
}
QCoro::Task<void> FirestoreChatRepository::markRead(QString) { return pasEncoreVoid(); }
QCoro::Task<void> FirestoreChatRepository::markUnread(QString) { return pasEncoreVoid(); }
QCoro::Task<void> FirestoreChatRepository::renameContact(QString, QString) { return pasEncoreVoid(); }
QCoro::Task<void> FirestoreChatRepository::updateVoravoda(QString, ClientDetails) { return pasEncoreVoid(); }
QCoro::Task<void> FirestoreChatRepository::updateCity(QString, std::optional<QString>) { return pasEncoreVoid(); }
QCoro::Task<void> FirestoreChatRepository::setWorker(QString, bool) { return pasEncoreVoid(); }
QCoro::Task<void> FirestoreChatRepository::setStage(QString, std::optional<QString>, std::optional<QString>,
                                                    std::optional<QString>)
{
    return pasEncoreVoid();
}
QCoro::Task<void> FirestoreChatRepository::setBlocked(QString, bool) { return pasEncoreVoid(); }
QCoro::Task<void> FirestoreChatRepository::registerOperationRaw(QVariantMap) { return pasEncoreVoid(); }
QCoro::Task<void> FirestoreChatRepository::registerPaymentRaw(QVariantMap) { return pasEncoreVoid(); }
QCoro::Task<void> FirestoreChatRepository::settleDebtRaw(QVariantMap) { return pasEncoreVoid(); }
QCoro::Task<void> FirestoreChatRepository::pointerPresenceRaw(QVariantMap) { return pasEncoreVoid(); }
QCoro::Task<void> FirestoreChatRepository::presenceManuelleRaw(QVariantMap) { return pasEncoreVoid(); }
QCoro::Task<void> FirestoreChatRepository::registerStockMovesRaw(QVariantMap) { return pasEncoreVoid(); }
QCoro::Task<void> FirestoreChatRepository::importContactsRaw(QVariantMap) { return pasEncoreVoid(); }
QCoro::Task<void> FirestoreChatRepository::ticketRaw(QString, QVariantMap) { return pasEncoreVoid(); }
QCoro::Task<std::optional<QList<VerdictLot>>> FirestoreChatRepository::registerOperationsLotRaw(QList<QVariantMap>)
{
    return pasEncore<std::optional<QList<VerdictLot>>>();
}
Subscription FirestoreChatRepository::watchCounters(QString, bool, std::function<void(db::ChipCounts)>)
{
    return {};
}
QCoro::Task<void> FirestoreChatRepository::sendMediaUrl(QString, QString, QString, std::optional<QString>,
                                                        std::optional<QString>)
{
    return pasEncoreVoid();
}
QCoro::Task<std::optional<QString>> FirestoreChatRepository::migratePhone(QString, ClientDetails,
                                                                          std::optional<QString>)
{
    return pasEncore<std::optional<QString>>();
}
QCoro::Task<int> FirestoreChatRepository::reprendreMediasEnAttente(int) { return pasEncore<int>(); }
QCoro::Task<void> FirestoreChatRepository::deleteConversation(QString) { return pasEncoreVoid(); }
QCoro::Task<QList<Conversation>> FirestoreChatRepository::listContacts(QString, int)
{
    return pasEncore<QList<Conversation>>();
}
QCoro::Task<QList<Conversation>> FirestoreChatRepository::listContactsPage(std::optional<QString>, int)
{
    return pasEncore<QList<Conversation>>();
}
QCoro::Task<QList<Conversation>> FirestoreChatRepository::searchConversations(QString, int)
{
    return pasEncore<QList<Conversation>>();
}
QCoro::Task<void> FirestoreChatRepository::resendMessage(QString, Message) { return pasEncoreVoid(); }
QCoro::Task<void> FirestoreChatRepository::sendMediaFile(QString, std::optional<qint64>, std::optional<QString>,
                                                         QString, QString, MessageType)
{
    return pasEncoreVoid();
}
QCoro::Task<void> FirestoreChatRepository::sendTemplate(QString, QStringList, QString, QString, QStringList, QString,
                                                        QString, QString)
{
    return pasEncoreVoid();
}
QCoro::Task<void> FirestoreChatRepository::sendInteractive(QString, QString, QString, QString, QVariantList,
                                                           std::optional<QVariantMap>)
{
    return pasEncoreVoid();
}
QCoro::Task<void> FirestoreChatRepository::sendContacts(QString, QVariantList) { return pasEncoreVoid(); }
QCoro::Task<void> FirestoreChatRepository::sendLocation(QString, QString, QString, double, double)
{
    return pasEncoreVoid();
}
QCoro::Task<void> FirestoreChatRepository::sendAutoContent(QString, QVariantMap) { return pasEncoreVoid(); }
QCoro::Task<void> FirestoreChatRepository::annulerEnvoi(QString, QString) { return pasEncoreVoid(); }

} // namespace kovra
