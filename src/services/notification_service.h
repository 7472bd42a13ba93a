#pragma once
// The desktop alerts of the process: which conversation is open (no alert is
// raised for it), the system notifications for incoming messages, new
// assignments, collections and mail, the incoming-message sound, and the two
// pending values a chosen notice leaves for the home shell to open (a
// conversation, or an item: an internal mail item id or a prefixed
// "document:", "commande:", "registre:", "depenses:", "modeleE:" text).
//
// The system side (the tray notification, the sound player) subscribes to
// the signals below once it has set itself up and calls
// setSystemeInitialise(true); until then no notification is requested.
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace kovra {

struct DesktopNotification
{
    // The same conversation always gets the same identifier, so that a new
    // alert replaces the previous one of that conversation.
    int id = 0;
    QString title;
    QString body;
    // What a click on the notification opens: the conversation id.
    QString payload;

    bool operator==(const DesktopNotification &) const = default;
};

class NotificationService : public QObject
{
    Q_OBJECT
public:
    static constexpr int kIntervalleSonMs = 1200;
    static inline const QString kTitreAssignation = QStringLiteral("Nouveau client à suivre");
    static inline const QString kPrefixeAssignation = QStringLiteral("asg_");

    // One instance for the process, created on first use.
    static NotificationService &instance();

    bool systemeInitialise() const { return systemeInitialise_; }
    void setSystemeInitialise(bool initialise) { systemeInitialise_ = initialise; }

    // Whether notification sounds are wanted (the user's setting).
    bool sonsActives() const { return sonsActives_; }
    void setSonsActives(bool actives) { sonsActives_ = actives; }

    // The conversation on screen; none when no conversation is open.
    const std::optional<QString> &conversationOuverte() const { return conversationOuverte_; }
    void setConversationOuverte(std::optional<QString> conversationId);

    // Requests a notification titled `title` (the brand's name when empty)
    // showing `body`, unless the system side is not ready or the
    // conversation is the open one.
    void notifyDesktopMessage(const QString &body, const QString &title, const QString &conversationId);
    // "Nouveau client à suivre" / "<name> vous a été assigné.", under the
    // same conditions.
    void notifyDesktopAssignment(const QString &contactName, const QString &conversationId);
    // A colleague's collection (id "op_<id>") or any business event keyed by
    // `id`, when the system side is ready.
    void notifyDesktopOperation(const QString &body, const QString &id, const QString &title);
    // A new internal mail item: id "courrier_<itemId>", payload
    // "courrier:<itemId>", when the system side is ready.
    void notifyDesktopCourrier(const QString &body, const QString &itemId, const QString &title);
    // Requests the incoming-message sound when sounds are on, at most once
    // every 1.2 s.
    void playIncomingSound();
    // The workspace's own incoming sound: used when enabled and an address is
    // given, else the standard one.
    void configureSound(bool enabled, const std::optional<QString> &adresse);
    const std::optional<QString> &sonPersonnalise() const { return sonPersonnalise_; }

    // What the user chose in a notice: "courrier:<id>" leaves the item <id>
    // pending; any other non-empty payload is a conversation id.
    void choisirNotification(const QString &payload);

    // The pending conversation and item; setting a value (even the same one
    // again) signals it, clearing it signals nothing.
    const std::optional<QString> &conversationEnAttente() const { return conversationEnAttente_; }
    void setConversationEnAttente(const QString &conversationId);
    void effacerConversationEnAttente() { conversationEnAttente_.reset(); }
    const std::optional<QString> &elementEnAttente() const { return elementEnAttente_; }
    void setElementEnAttente(const QString &element);
    void effacerElementEnAttente() { elementEnAttente_.reset(); }

    // The notification identifier of a key: its hash, halved.
    static int identifiantPour(const QString &key);

    // Tests: the clock (milliseconds since 1970; the system's when empty),
    // and back to the state at creation.
    void setHorloge(std::function<qint64()> nowMs) { nowMs_ = std::move(nowMs); }
    void reinitialiser();

Q_SIGNALS:
    void notificationDemandee(const kovra::DesktopNotification &notification);
    void sonEntrantDemande();
    void conversationEnAttenteChangee();
    void elementEnAttenteChangee();

private:
    explicit NotificationService(QObject *parent = nullptr);
    bool peutNotifier(const QString &conversationId) const;
    qint64 now() const;

    bool systemeInitialise_ = false;
    bool sonsActives_ = true;
    std::optional<QString> conversationOuverte_;
    std::optional<qint64> dernierSon_;
    std::optional<QString> sonPersonnalise_;
    std::optional<QString> conversationEnAttente_;
    std::optional<QString> elementEnAttente_;
    std::function<qint64()> nowMs_;
};

} // namespace kovra
