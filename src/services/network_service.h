#pragma once
// Whether the device is judged online, for every caller that must decide
// between asking the servers and keeping its work local (server functions,
// resilient reads, the outbox).
//
// This object holds the flag and the quick "do the servers answer now?"
// check. The watch that moves the flag (system connectivity, the periodic
// probe, the regain after a return to the screen, the recycling of the
// database link) is not here: it sets the flag through setEnLigne() and
// reacts to retourVerifie(), which says that verifierMaintenant() found the
// servers answering while the flag was down.
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <exception>
#include <functional>

namespace kovra {

namespace backend {
struct BackendError;
}

class NetworkService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enLigne READ enLigne NOTIFY enLigneChanged)
public:
    static constexpr int kDelaiSondeMs = 6000;

    // One instance for the process, created on first use.
    static NetworkService &instance();

    // True at start.
    bool enLigne() const { return enLigne_; }
    // The one way to move the flag (the network watch, tests). Emits
    // enLigneChanged only on a change.
    void setEnLigne(bool enLigne);

    // True at once when online. Otherwise asks internetRepond(); when the
    // servers answer, goes back online and emits retourVerifie(). Answers what
    // internetRepond() answered.
    QCoro::Task<bool> verifierMaintenant();

    // Whether the document database service's public endpoint answers an
    // HTTPS HEAD request within 6 s; any answer, whatever its status, counts.
    // Embedded backend: false at once while its simulated link is offline.
    QCoro::Task<bool> internetRepond();

    // Replaces the check behind internetRepond() (tests, or the later watch);
    // an empty function restores the HEAD request.
    using Verification = std::function<QCoro::Task<bool>()>;
    void setVerification(Verification verification);

    // The endpoint probed by the HEAD request; empty: the embedded backend's
    // loopback server when one is installed, else the hosted database
    // service's public endpoint.
    void setAdresseSonde(const QUrl &url) { adresseSonde_ = url; }
    QUrl adresseSonde() const;
    // Time limit of the HEAD request (tests shorten it).
    void setDelaiSonde(int ms) { delaiSondeMs_ = ms; }

Q_SIGNALS:
    void enLigneChanged(bool enLigne);
    // verifierMaintenant() found the servers answering while offline: the
    // watch ends its without-link state and recycles the database link.
    void retourVerifie();

private:
    explicit NetworkService(QObject *parent = nullptr);
    QCoro::Task<bool> requeteHead(QUrl url, int delaiMs);

    bool enLigne_ = true;
    Verification verification_;
    QUrl adresseSonde_;
    int delaiSondeMs_ = kDelaiSondeMs;
};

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
