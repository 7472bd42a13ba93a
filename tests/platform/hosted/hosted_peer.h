#pragma once
// The hosted platform's emulators of sign-in and server functions
// (tests/peers: npm firebase-tools with the callable functions of
// tests/peers/functions), run offline on free loopback ports chosen at start.
// They take seconds to start, so one peer serves the whole test program:
// started by the first test that asks for it, stopped when the program ends.
// When it cannot start (no Node.js, peers not installed, a start that fails),
// every test asking for it fails with the reason.
#include <QString>
#include <QVariantMap>
#include <memory>

namespace kovra::test {

class HostedPeer
{
public:
    static constexpr auto kProjectId = "demo-kovra";
    static constexpr auto kRegion = "europe-west1";

    // The program's peer, started on first use; null with `why` set when it
    // could not start.
    static HostedPeer *shared(QString *why);
    ~HostedPeer();

    QString identityUrl() const;    // http://127.0.0.1:<auth>/identitytoolkit.googleapis.com
    QString secureTokenUrl() const; // http://127.0.0.1:<auth>/securetoken.googleapis.com
    QString functionsUrl() const;   // http://127.0.0.1:<functions>/demo-kovra/europe-west1
    quint16 authPort() const { return authPort_; }
    quint16 functionsPort() const { return functionsPort_; }
    // How long the start took, in milliseconds.
    qint64 startMs() const { return startMs_; }

    // The emulator's administration (no sign-in needed); each fails the
    // current test and returns empty/false when the emulator refuses.
    QString createUser(const QString &email, const QString &password, const QString &displayName = {});
    bool setCustomClaims(const QString &uid, const QVariantMap &claims);
    bool setDisabled(const QString &uid, bool disabled);
    bool deleteUser(const QString &uid);
    // The e-mail actions the emulator recorded instead of sending them
    // ({"email", "requestType", "oobCode"} each).
    QList<QVariantMap> oobCodes();

    // Stops the peer now (the program's end does it otherwise).
    static void stopShared();

private:
    HostedPeer() = default;
    bool start(QString *why);
    void stop();
    bool adminPost(const QString &path, const QVariantMap &body, QVariantMap *answer = nullptr);

    struct Process;
    std::unique_ptr<Process> process_;
    quint16 authPort_ = 0;
    quint16 functionsPort_ = 0;
    qint64 startMs_ = 0;
};

// The document database's gRPC peer (tests/peers/firestore-peer.js over npm
// @firestore-emulator/server) on a free loopback port. It starts in about a
// second; one serves the whole test program, started by the first test that
// asks for it and stopped at the program's end. Its data lives in memory:
// tests keep to collections of their own.
class FirestorePeer
{
public:
    static constexpr auto kProjectId = "demo-kovra";

    // The program's peer, started on first use; null with `why` set when it
    // could not start.
    static FirestorePeer *shared(QString *why);
    ~FirestorePeer();

    QString endpoint() const; // 127.0.0.1:<port>
    quint16 port() const { return port_; }

    static void stopShared();

private:
    FirestorePeer() = default;
    bool start(QString *why);

    struct Process;
    std::unique_ptr<Process> process_;
    quint16 port_ = 0;
};

} // namespace kovra::test
