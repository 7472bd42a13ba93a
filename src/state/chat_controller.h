#pragma once
// The state behind every messaging screen, for as long as a workspace user
// stays signed in: the inbox list with its filters, paging, search and chip
// counters, and the open conversation with its messages, reply target,
// sending and desktop alerts. Screens read it and redraw on changed().
//
// Local-first: lists, pages, searches and fallback counts come from the
// workspace's local chat repository; the live counters from the workspace's
// counters documents; the branches from CityRepository. Every send and
// change is handed to the repository, which writes locally and queues.
//
// Results that arrive late are dropped: each filtered query, server search
// and message subscription carries a generation, and a result whose
// generation is no longer current is ignored. Delays: ChatTimings.
#include "data/crm_stage_repository.h"
#include "db/chip_counts.h"
#include "models/city.h"
#include "models/client_details.h"
#include "models/conversation.h"
#include "models/message.h"
#include "utils/subscription.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

namespace kovra {

class DriftChatRepository;

// Delays of the controller; tests shorten them.
struct ChatTimings
{
    // Quiet time after the last change of the search text before the
    // server is asked.
    int rechercheMs = 260;
    // A local recount when forced, or the first one.
    int recompteMs = 700;
    // At most one unforced local recount in this time.
    int intervalleRecompteMs = 25000;
    // Retry while the open conversation's messages are still loading.
    int attenteMessagesMs = 3000;
    // Retry while the device is offline.
    int horsLigneMs = 20000;
    // At most one typing signal in this time.
    int frappeMs = 15000;
    // The clock in milliseconds since 1970 (the system's when empty).
    std::function<qint64()> nowMs;
};

class ChatController : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPage = 50;
    static constexpr int kPlafond = 400;
    static constexpr int kFenetreInitiale = 80;
    static constexpr int kPasFenetre = 150;
    static constexpr int kFenetreRecherche = 400;
    static constexpr int kConversationsEnCache = 8;
    static constexpr int kMinChiffres = 4;
    static inline const QString kTagCloison = QStringLiteral("CLOISON");
    static inline const QString kTagFlux = QStringLiteral("FLUX");
    static inline const QString kJalonCompteurs = QStringLiteral("Compteurs des puces");
    static inline const QString kFonctionLu = QStringLiteral("marquerLuWhatsApp");

    // One page of the contacts directory.
    struct ContactsPage
    {
        // The lower-cased name of the page's last row before the
        // restriction to the user's own conversations; the given cursor
        // when the page is empty.
        std::optional<QString> cursor;
        bool hasMore = false;
        QList<Conversation> page;
    };

    // `onlyMine`: the user only sees the conversations assigned to them
    // (role "commercial"), for the life of the instance. `repository` must
    // not be null; a null `crm` pushes no won stage.
    ChatController(std::shared_ptr<DriftChatRepository> repository, std::shared_ptr<CrmStageRepository> crm,
                   bool onlyMine, QString myUid, ChatTimings timings = {}, QObject *parent = nullptr);
    ~ChatController() override;

    // The local-first repository it reads and writes through (screens that
    // page the store themselves, such as the thread, share it).
    const std::shared_ptr<DriftChatRepository> &repository() const { return repository_; }

    // Stops every subscription and timer; changed() is not emitted again.
    void dispose();
    bool disposed() const { return disposed_; }

    // ---------------------------------------------------------------- Inbox

    // The list the inbox shows: the filtered results while filtering, else
    // the newest conversations merged with the older pages.
    const QList<Conversation> &conversations() const;
    bool isFiltering() const;
    // A filter the user can take off (the back action clears them).
    bool hasRemovableFilter() const;
    bool hasMore() const;
    // Paging stopped at the ceiling of 400 (unfiltered list only).
    bool chargementPlafonne() const { return capped_ && !isFiltering(); }
    // The counter that matches the current filters; none while searching or
    // when that counter is not known.
    std::optional<qint64> visibleTotal() const;
    // The user's own branches when they have any, else all of them.
    QList<City> cities() const;
    qint64 countForStage(const QString &stage) const { return stageCounts_.value(stage, 0); }
    db::BranchCount cityCountFor(const QString &cityName) const { return cityCounts_.value(cityName); }

    const QString &search() const { return search_; }
    const std::optional<QString> &stageFilter() const { return stageFilter_; }
    const std::optional<QString> &statusFilter() const { return statusFilter_; }
    const std::optional<QString> &cityFilter() const { return cityFilter_; }
    bool unreadOnly() const { return unreadOnly_; }
    bool assignedToMe() const { return assignedToMe_; }
    bool onlyMine() const { return onlyMine_; }
    const QString &myUid() const { return myUid_; }
    bool searching() const { return searching_; }
    bool loadingMore() const { return loadingMore_; }

    qint64 countTotal() const { return countTotal_; }
    qint64 countUnread() const { return countUnread_; }
    qint64 countMine() const { return countMine_; }
    qint64 countPending() const { return countPending_; }
    qint64 countResolved() const { return countResolved_; }

    // Notify for every incoming customer message, not only the user's own.
    bool receivesAllConversations() const { return receivesAllConversations_; }
    void setReceivesAllConversations(bool receives) { receivesAllConversations_ = receives; }

    void setSearch(const QString &text);
    // A stage clears the branch filter and the reverse.
    void setStageFilter(std::optional<QString> stage);
    void setCityFilter(std::optional<QString> cityName);
    // A status clears assigned-to-me (unless the user only sees their own);
    // assigned-to-me clears the status.
    void setStatusFilter(std::optional<QString> status);
    void setAssignedToMe(bool on);
    void setUnreadOnly(bool on);
    void clearFilters();
    // The next page of the list (50 more), up to 400 unfiltered.
    QCoro::Task<void> loadMore();
    void refreshCounts();
    // The stages whose counters the inbox shows.
    void updateCountStages(const QStringList &stages);

    // ---------------------------------------------------- Open conversation

    const std::optional<QString> &selectedId() const { return selectedId_; }
    // The open conversation as the list shows it, else as last seen.
    std::optional<Conversation> selected() const;
    // Oldest first, at most the window's newest.
    const QList<Message> &messages() const { return messages_; }
    bool messagesLoaded() const { return messagesLoaded_; }
    const std::optional<Message> &replyingTo() const { return replyingTo_; }
    int messageWindow() const { return messageWindow_; }

    void select(const QString &conversationId, std::optional<Conversation> seed = std::nullopt);
    void clearSelection();
    bool canLoadOlderMessages() const;
    void loadOlderMessages();
    // A search inside the conversation sees at least its 400 newest messages.
    void ensureSearchWindow();
    void setReplyingTo(const Message &message);
    void cancelReply();
    // Called on each change of the composer's text.
    void signalerFrappe();

    // Sends (each needs an open conversation unless it names its target;
    // failures reach the caller).
    QCoro::Task<void> sendText(QString text);
    QCoro::Task<void> sendTextTo(QString conversationId, QString text);
    // An automatic-message content ("text", "kind", "buttons", "listItems",
    // "listButtonLabel", "mediaType", "mediaUrl", ...), sent when valid.
    QCoro::Task<void> sendQuickReply(QVariantMap content);
    QCoro::Task<void> sendQuickReplyMedia(QString text, QString mediaUrl, std::optional<QString> mimeType,
                                          MessageType type);
    QCoro::Task<void> sendMediaFile(QString filePath, QString mimeType, MessageType type,
                                    std::optional<qint64> durationMs = std::nullopt,
                                    std::optional<QString> fileName = std::nullopt);
    QCoro::Task<void> sendTemplate(QStringList buttons, QString footer, QString header, QStringList variables,
                                   QString filledBody, QString language, QString templateName);
    // `options`: maps of "title" and an optional "description".
    QCoro::Task<void> sendInteractive(QString body, QString kind, QString listButtonLabel, QVariantList options);
    QCoro::Task<void> sendContacts(QList<FicheContact> contacts);
    QCoro::Task<void> sendLocation(QString address, QString name, double latitude, double longitude);
    QCoro::Task<void> resend(Message message);
    QCoro::Task<void> forwardMessage(QString targetConversationId, Message message);
    QCoro::Task<void> annulerEnvoi(QString conversationId, QString messageId);

    // Conversation and contact changes.
    QCoro::Task<void> markUnread(QStringList conversationIds);
    // A won stage is also pushed to the CRM, without waiting.
    QCoro::Task<void> setStage(QString conversationId, std::optional<QString> stage, bool won,
                               std::optional<QString> lostReason = std::nullopt,
                               std::optional<QString> note = std::nullopt);
    QCoro::Task<void> setBlocked(QString conversationId, bool blocked);
    QCoro::Task<void> deleteConversation(QString conversationId);
    QCoro::Task<void> updateCity(QString conversationId, std::optional<QString> cityName);
    QCoro::Task<void> updateContact(QString conversationId, ClientDetails details, QString name);
    QCoro::Task<void> renameContact(QString conversationId, QString name);
    QCoro::Task<void> setWorker(QString conversationId, bool worker);
    // The conversation of the details' new WhatsApp number, none when
    // nothing moved.
    QCoro::Task<std::optional<QString>> migratePhone(QString conversationId, ClientDetails details,
                                                     std::optional<QString> name = std::nullopt);
    QCoro::Task<QList<Conversation>> listContacts(QString query, int limit = 50);
    QCoro::Task<ContactsPage> listContactsPage(std::optional<QString> cursor);
    Subscription watchBlocked(std::function<void(QList<Conversation>)> onValue);

Q_SIGNALS:
    void changed();

private:
    void notify();
    qint64 now() const;

    // Inbox (chat_controller.cpp).
    void subscribeHead();
    void onHead(const QList<Conversation> &list);
    void subscribeCounters();
    void onCounters(const db::ChipCounts &counts);
    bool countersLive() const;
    void appliquerCompteurs();
    void onCities(const QList<City> &cities);
    void reprendreMedias();
    void applyQuery();
    void filterChanged();
    void lancerRechercheServeur();
    void onFiltered(quint64 generation, const QList<Conversation> &list);
    QList<Conversation> chercherLocalement(const QString &text) const;
    QList<Conversation> restrictVisible(const QList<Conversation> &list) const;
    void scheduleCounts(bool force = false);
    void armerRecompte(int ms);
    void refreshCountsNow();
    void oublierCachesPerimes(const QList<Conversation> &list);
    std::optional<Conversation> findLoaded(const QString &conversationId) const;
    void retirerDesListes(const QString &conversationId);

    struct Recompte;
    static QCoro::Task<void> recompter(QPointer<ChatController> self, std::shared_ptr<DriftChatRepository> repository,
                                       std::shared_ptr<Recompte> recompte);
    void appliquerRecompte(const Recompte &recompte);
    static QCoro::Task<void> rechercherAuServeur(QPointer<ChatController> self,
                                                 std::shared_ptr<DriftChatRepository> repository, quint64 generation,
                                                 QString text, QList<Conversation> localMatches);
    static QCoro::Task<void> chargerPageAncienne(QPointer<ChatController> self,
                                                 std::shared_ptr<DriftChatRepository> repository, QDateTime cursor);

    // Open conversation (chat_controller_conversation.cpp).
    void ecouterMessages(bool widening);
    void onMessages(quint64 generation, const QString &conversationId, const QList<Message> &list);
    void onMessagesError(quint64 generation, const QString &conversationId, const QString &error);
    void onRecord(const QString &conversationId, const std::optional<Conversation> &record);
    bool messagesVivants(quint64 generation) const;
    bool aUnHistorique(const QString &conversationId) const;
    void cacheMessages(const QString &conversationId, const QList<Message> &list);
    void notifyDesktopIncoming(const QList<Conversation> &list);
    void notifierAssignation(const Conversation &conversation);
    void prevenirLu(const QString &conversationId, bool typing);

    std::shared_ptr<DriftChatRepository> repository_;
    std::shared_ptr<CrmStageRepository> crm_;
    ChatTimings timings_;
    QMetaObject::Connection network_;

    // Messages per conversation, and the order they were stored in (least
    // recent first).
    QHash<QString, QList<Message>> messageCache_;
    QStringList cacheOrder_;
    // The last message time and assignee seen per conversation, to tell new
    // messages and new assignments from known ones.
    QHash<QString, QDateTime> lastSeenAt_;
    QHash<QString, QString> assigneeSeen_;
    bool seeded_ = false;
    bool reseed_ = false;

    Subscription headSub_;
    Subscription messagesSub_;
    Subscription previousMessagesSub_;
    Subscription conversationSub_;
    Subscription querySub_;
    Subscription citiesSub_;
    Subscription countersSub_;
    quint64 messagesGeneration_ = 0;
    quint64 messagesSubGeneration_ = 0;
    std::optional<quint64> previousGeneration_;

    QList<Conversation> head_;
    bool loadingMore_ = false;
    bool hasMorePages_ = true;
    QList<Conversation> pages_;
    bool capped_ = false;
    QString myUid_;
    QString search_;
    std::optional<QString> stageFilter_;
    bool unreadOnly_ = false;
    bool assignedToMe_ = false;
    bool onlyMine_ = false;
    std::optional<QString> statusFilter_;
    QList<City> cities_;
    QSet<QString> attachedCityNames_;
    std::optional<QString> cityFilter_;
    QHash<QString, db::BranchCount> cityCounts_;
    bool searching_ = false;
    QList<Conversation> results_;
    int resultCount_ = 0;
    quint64 queryGeneration_ = 0;
    int queryLimit_ = kPage;

    std::optional<QString> selectedId_;
    QList<Message> messages_;
    std::optional<Message> replyingTo_;
    int messageWindow_ = kFenetreInitiale;
    mutable std::optional<QList<Conversation>> visibleMemo_;

    qint64 countTotal_ = 0;
    qint64 countUnread_ = 0;
    qint64 countMine_ = 0;
    qint64 countPending_ = 0;
    qint64 countResolved_ = 0;
    QHash<QString, qint64> stageCounts_;
    QStringList countStages_;
    QTimer countsTimer_;
    std::optional<qint64> lastCountAt_;
    bool counting_ = false;
    std::optional<db::ChipCounts> counters_;

    bool messagesLoaded_ = false;
    std::optional<Conversation> seed_;
    bool receivesAllConversations_ = true;
    std::optional<qint64> lastTypingAt_;
    QTimer searchTimer_;
    // What the debounced server search will ask once the timer fires.
    struct RechercheEnAttente
    {
        quint64 generation = 0;
        QString text;
        QList<Conversation> localMatches;
    };
    std::optional<RechercheEnAttente> rechercheEnAttente_;
    bool disposed_ = false;
};

} // namespace kovra
