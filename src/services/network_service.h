#pragma once
// Whether the device is judged online, for every caller that must decide
// between asking the servers and keeping its work local (server functions,
// resilient reads, the outbox), and the watch that moves that judgement:
//
// - the operating system's connectivity (Connectivity): a change of
//   interfaces recycles the database link, no interface at all starts the
//   "without link" state, in which the servers are asked every 5 s whether
//   they answer anyway;
// - a probe, every 15 s while the application is in the foreground with a
//   workspace set (about once a minute for an idle user): a server read of a
//   small document of the workspace; a read that neither answers nor fails
//   means a frozen database link, which is revived by turning the database
//   client's network off and on (recycling), or a dead network, after which
//   the service tries for about a minute to regain it before going offline;
// - the application's return to the screen, after which the network is
//   regained the same way.
//
// Every step catches and logs its own failures ("[RESEAU]", "[SONDE]");
// none reaches a caller. Delays and the clock: network_timings.h.
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <exception>
#include <functional>
#include <optional>

namespace kovra {

namespace backend {
struct BackendError;
}

struct BackendConfig;
class Connectivity;

class NetworkService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enLigne READ enLigne NOTIFY enLigneChanged)
    Q_PROPERTY(bool recyclageEnCours READ recyclageEnCours NOTIFY recyclageEnCoursChanged)
public:
    static constexpr int kDelaiSondeMs = 6000;

    // One instance for the process, created on first use.
    static NetworkService &instance();

    // True at start.
    bool enLigne() const { return enLigne_; }
    // Moves the flag (the watch itself, tests). Emits enLigneChanged only on
    // a change.
    void setEnLigne(bool enLigne);

    // A recycling of the database link is under way.
    bool recyclageEnCours() const { return recyclageEnCours_; }

    // Starts the watch of the system's connectivity; runs once per process.
    // A failed connectivity query leaves the service online.
    QCoro::Task<void> start();
    bool demarre() const { return demarre_; }

    // The application went to the background / came back to the foreground.
    void appPaused();
    void appResumed();
    bool auPremierPlan() const { return auPremierPlan_; }

    // Records the present time as the last user interaction (each pointer press).
    void signalerInteraction();
    // The last interaction is at most 120 s old.
    bool attentionRecente() const;

    // Sets the workspace whose document "counters/_sonde" is probed.
    void watchTenant(const QString &tenantId);
    const QString &tenantSurveille() const { return tenantId_; }

    // True at once when online. Otherwise asks internetRepond(); when the
    // servers answer, goes back online, ends the without-link state, starts
    // a forced recycling (not awaited) and emits retourVerifie(). Answers
    // what internetRepond() answered.
    QCoro::Task<bool> verifierMaintenant();

    // Turns the database client's network off and on (at most 8 s each).
    // One at a time; a recycling stuck for more than 25 s is released by the
    // next request. An automatic one (not forced) is skipped within 45 s of
    // the previous automatic one.
    QCoro::Task<void> recycle(bool force = false);

    // Whether the document database service's public endpoint answers an
    // HTTPS HEAD request within 6 s; any answer, whatever its status, counts.
    // Embedded backend: false at once while its simulated link is offline.
    QCoro::Task<bool> internetRepond();

    // One tick of the probe (what the probe timer runs).
    QCoro::Task<void> sonder();
    // Tries for about a minute (25 attempts) to find the servers answering
    // again; on failure the service goes offline without link. One at a time.
    QCoro::Task<void> reprendreLeReseau();

    // State of the watch (diagnostics, tests).
    bool sansLien() const { return sansLien_; }
    bool regainEnCours() const { return regainEnCours_; }
    int silencesConsecutifs() const { return silences_; }
    QStringList connectivite() const { return resultats_; }
    bool sondeProgrammee() const { return sonde_.isActive(); }
    bool contreVerificationArmee() const { return contreVerification_.isActive(); }
    bool repriseProgrammee() const { return reprise_.isActive(); }

    // Replaces the check behind internetRepond() (tests); an empty function
    // restores the HEAD request.
    using Verification = std::function<QCoro::Task<bool>()>;
    void setVerification(Verification verification);

    // The endpoint probed by the HEAD request; empty: adresseSondeParDefaut().
    void setAdresseSonde(const QUrl &url) { adresseSonde_ = url; }
    QUrl adresseSonde() const;
    // Time limit of the HEAD request (tests shorten it).
    void setDelaiSonde(int ms) { delaiSondeMs_ = ms; }

    // The connectivity facility followed by start(); the service takes it
    // over. None set: the system's, joined to the embedded backend's
    // simulated link when one is installed.
    void setConnectivite(Connectivity *connectivite);

    // Turns the database client's network off (false) or on (true); empty:
    // the installed backend's database.
    using InterrupteurBase = std::function<QCoro::Task<void>(bool actif)>;
    void setInterrupteurBase(InterrupteurBase interrupteur);

    // Back to the state at creation: not started, online, in the
    // foreground, no workspace, timers stopped, injected replacements dropped
    // (tests). Steps still running end without effect.
    void reinitialiser();

Q_SIGNALS:
    void enLigneChanged(bool enLigne);
    void recyclageEnCoursChanged(bool enCours);
    // verifierMaintenant() found the servers answering while offline.
    void retourVerifie();

private:
    explicit NetworkService(QObject *parent = nullptr);
    QCoro::Task<bool> requeteHead(QUrl url, int delaiMs);
    QCoro::Task<QStringList> lireConnectivite();
    Connectivity *facilite();

    void setRecyclageEnCours(bool enCours);
    QCoro::Task<void> onChange(QStringList resultats);
    static bool memeLien(const QStringList &avant, const QStringList &apres);
    static bool actif(const QStringList &resultats);
    QCoro::Task<void> verifierSansLien();
    void armerContreVerification();
    void finSansLien();
    void reprogrammerSonde();
    QCoro::Task<void> basculerBase(bool actif);

    bool enLigne_ = true;
    bool recyclageEnCours_ = false;
    QStringList resultats_;
    std::optional<QStringList> dernierSignale_;
    bool demarre_ = false;
    QString tenantId_;
    bool auPremierPlan_ = true;
    QTimer sonde_;
    QTimer reprise_;
    QTimer contreVerification_;
    std::optional<qint64> dernierRecyclageAuto_;
    std::optional<qint64> debutRecyclage_;
    // Which recycling holds the flag: one released as stuck leaves it alone when it ends.
    quint64 recyclageCourant_ = 0;
    int silences_ = 0;
    qint64 derniereInteraction_ = 0;
    qint64 derniereSonde_ = 0;
    bool regainEnCours_ = false;
    bool sansLien_ = false;
    // Raised by reinitialiser(): steps started before it stop touching the state.
    quint64 generation_ = 0;

    Verification verification_;
    InterrupteurBase interrupteur_;
    Connectivity *facilite_ = nullptr;
    QUrl adresseSonde_;
    int delaiSondeMs_ = kDelaiSondeMs;
};

// The endpoint asked by internetRepond() without an explicit address: the
// embedded backend's loopback server when one is installed; else the
// configured database endpoint, or failing that the server functions'
// address.
QUrl adresseSondeParDefaut(const BackendConfig &config);

// Whether an error is a network outage (callers queue their work for those
// and show the others). A CallableException: exactly the codes "unavailable"
// and "deadline-exceeded". Any other error: its lower-cased text contains
// "unavailable", "deadline", "socket", "network", "timeout" or
// "failed host lookup".
bool estPanneReseau(const std::exception_ptr &error);
bool estPanneReseau(const std::exception &error);
bool estPanneReseau(const backend::BackendError &error);
bool estPanneReseau(const QString &errorText);

} // namespace kovra
