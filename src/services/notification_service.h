#pragma once
// The desktop notifications of the process and the two open requests of the
// home shell. One instance (instance()), created at first use:
//
// - init() prepares the system's notification facility once
//   (NotificationsBureau: D-Bus on Linux); until then no show operation does
//   anything. The application entry calls it once the root view runs.
// - The show operations (messages, assignments, business events, internal
//   mail, staff chat) compute each notification's identifier from a key
//   (identifiantPour), so a second notice of one conversation replaces the
//   first; none is raised for the conversation open in the chat screen.
// - A click on a notification (the facility's activation) becomes a request:
//   conversationAOuvrir for a customer conversation, cibleAOuvrir for
//   another target ("document:<id>", "commande:<id>", "modeleE:",
//   "depenses:<branch>", "registre:<id>", or a mail id), or
//   messagerieAOuvrir for a staff-chat thread. The home shell listens, takes
//   the value, clears it and opens it. Setting a request signals it, also
//   with the value it already holds; clearing it signals nothing.
// - The incoming-message sound: the workspace's own sound (downloaded once
//   into the file cache) or the built-in chime, at most once per 1.2 s.
// - onSignedIn/onSignedOut start and stop the per-user watchers (the in-app
//   inbox, BoiteNotifications); every sign-out path awaits onSignedOut.
//
// Every notice that is shown is also signalled (notificationDemandee), and
// each sound started (sonEntrantDemande), for whoever watches the service.
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

namespace kovra {

class LecteurSon;
class NotificationsBureau;

struct DesktopNotification
{
    int id = 0;
    QString title;
    QString body;
    // What a click opens; none: nothing.
    std::optional<QString> payload;

    bool operator==(const DesktopNotification &) const = default;
};

class NotificationService : public QObject
{
    Q_OBJECT
public:
    static constexpr int kIntervalleSonMs = 1200;
    static inline const QString kIdModeleApplication = QStringLiteral("GroupeOvrel.Kovra");
    static inline const QString kGuidActivation = QStringLiteral("{5B0E3C9A-7F41-4D2B-9C6E-2A8D1F03B7E4}");
    static inline const QString kTitreAssignation = QStringLiteral("Nouveau client à suivre");
    static inline const QString kPrefixeAssignation = QStringLiteral("asg_");

    static NotificationService &instance();
    ~NotificationService() override;

    // Prepares the facility once per process; a second call returns at once.
    // A failure of the facility reaches the caller; the service stays ready.
    QCoro::Task<void> init();
    QCoro::Task<void> onSignedIn(QString tenantId, QString uid);
    QCoro::Task<void> onSignedOut();
    // Back in the foreground: nothing to do on a desktop.
    QCoro::Task<void> reenregistrer();

    bool systemeInitialise() const { return pret_; }
    // Tests: ready without a facility's initialisation.
    void setSystemeInitialise(bool pret) { pret_ = pret; }

    // The customer conversation on the chat screen, and the staff-chat thread
    // open in the staff chat: no notice is raised for them.
    const std::optional<QString> &conversationOuverte() const { return conversationOuverte_; }
    void setConversationOuverte(std::optional<QString> conversationId);
    const std::optional<QString> &messagerieOuverte() const { return messagerieOuverte_; }
    void setMessagerieOuverte(std::optional<QString> conversationId) { messagerieOuverte_ = std::move(conversationId); }

    void notifyDesktopMessage(const QString &texte, const QString &nom, const QString &conversationId);
    void notifyDesktopAssignment(const QString &nom, const QString &conversationId);
    void notifyDesktopOperation(const QString &texte, const QString &cle, const QString &titre);
    void notifyDesktopCourrier(const QString &texte, const QString &courrierId, const QString &titre);
    void notifierMessagerie(const QString &compteId, const QString &conversationId, const QString &texte,
                            const QString &nom);
    void retirerNotificationAppel(const QString &callId);
    static int idNotificationAppel(const QString &callId) { return identifiantPour(callId); }

    // The incoming sound: at most once in 1.2 s, when it is on.
    void playIncomingSound();
    QCoro::Task<void> configureSound(bool actif, std::optional<QString> url);
    bool sonsActives() const { return sonActif_; }
    void setSonsActives(bool actif) { sonActif_ = actif; }
    const std::optional<QString> &sonUrl() const { return sonUrl_; }
    const std::optional<QString> &sonFichier() const { return sonFichier_; }

    // What a click on a notification does with its payload.
    void activer(const QString &payload, const QString &action = QString());

    // An inbox notification's routing data: whether it leads somewhere, and
    // acting on it (true when something was done).
    static bool ouvrable(const QVariantMap &data);
    bool ouvrirDonnees(const QVariantMap &data);

    // The open requests.
    const std::optional<QString> &conversationAOuvrir() const { return conversationAOuvrir_; }
    void setConversationAOuvrir(std::optional<QString> conversationId);
    const std::optional<QString> &cibleAOuvrir() const { return cibleAOuvrir_; }
    void setCibleAOuvrir(std::optional<QString> cible);

    // The identifier of a key: the low 31 bits of its hash.
    static int identifiantPour(const QString &key);

    // Tests: the facility, the sound player, the download of a sound (the
    // file cache by default), the clock (ms since 1970), and back to the
    // state at creation (the facility and player stay).
    void setFacilite(std::unique_ptr<NotificationsBureau> facilite);
    void setLecteur(std::unique_ptr<LecteurSon> lecteur);
    void setTelechargement(std::function<QCoro::Task<QString>(QUrl)> telecharger);
    void setHorloge(std::function<qint64()> nowMs) { nowMs_ = std::move(nowMs); }
    void reinitialiser();

Q_SIGNALS:
    void notificationDemandee(const kovra::DesktopNotification &notification);
    void sonEntrantDemande();
    void conversationAOuvrirChangee();
    void cibleAOuvrirChangee();
    // The staff-chat service opens this thread of the account.
    void messagerieAOuvrir(const QString &compteId, const QString &conversationId);

private:
    explicit NotificationService(QObject *parent = nullptr);
    void montrer(const QString &cle, const QString &titre, const QString &corps, std::optional<QString> payload);
    NotificationsBureau &facilite();
    qint64 now() const;

    bool pret_ = false;
    std::optional<QString> conversationOuverte_;
    std::optional<QString> messagerieOuverte_;
    std::optional<QString> conversationAOuvrir_;
    std::optional<QString> cibleAOuvrir_;
    bool sonActif_ = false;
    std::optional<QString> sonUrl_;
    std::optional<QString> sonFichier_;
    std::optional<qint64> dernierSon_;
    std::unique_ptr<NotificationsBureau> facilite_;
    std::unique_ptr<LecteurSon> lecteur_;
    std::function<QCoro::Task<QString>(QUrl)> telecharger_;
    std::function<qint64()> nowMs_;
};

} // namespace kovra
