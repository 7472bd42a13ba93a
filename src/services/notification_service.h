#pragma once
// The desktop alerts of the process: which conversation is open (no alert is
// raised for it), the system notifications for incoming messages and new
// assignments, and the incoming-message sound.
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
    // Requests the incoming-message sound when sounds are on, at most once
    // every 1.2 s.
    void playIncomingSound();

    // The notification identifier of a key: its hash, halved.
    static int identifiantPour(const QString &key);

    // Tests: the clock (milliseconds since 1970; the system's when empty),
    // and back to the state at creation.
    void setHorloge(std::function<qint64()> nowMs) { nowMs_ = std::move(nowMs); }
    void reinitialiser();

Q_SIGNALS:
    void notificationDemandee(const kovra::DesktopNotification &notification);
    void sonEntrantDemande();

private:
    explicit NotificationService(QObject *parent = nullptr);
    bool peutNotifier(const QString &conversationId) const;
    qint64 now() const;

    bool systemeInitialise_ = false;
    bool sonsActives_ = true;
    std::optional<QString> conversationOuverte_;
    std::optional<qint64> dernierSon_;
    std::function<qint64()> nowMs_;
};

} // namespace kovra
