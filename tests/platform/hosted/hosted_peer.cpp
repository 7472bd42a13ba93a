#include "platform/hosted/hosted_peer.h"

#include "platform/backend/hosted/hosted_rest.h"
#include "support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

namespace kovra::test {

namespace {

// A loaded two-core machine needs far more than the usual twenty seconds.
constexpr int kStartLimitMs = 240000;
constexpr int kStopLimitMs = 20000;

QString peersDir()
{
    const QString fromEnv = qEnvironmentVariable("KOVRA_TEST_PEERS_DIR");
    return fromEnv.isEmpty() ? QStringLiteral(KOVRA_TEST_PEERS_DIR) : fromEnv;
}

// Distinct free loopback ports: each is held until all are chosen.
QList<quint16> freePorts(int count)
{
    std::vector<std::unique_ptr<QTcpServer>> held;
    QList<quint16> ports;
    for (int i = 0; i < count; ++i) {
        auto server = std::make_unique<QTcpServer>();
        if (!server->listen(QHostAddress::LocalHost, 0))
            return {};
        ports.append(server->serverPort());
        held.push_back(std::move(server));
    }
    return ports;
}

QJsonObject onLoopback(quint16 port)
{
    return QJsonObject{{QStringLiteral("host"), QStringLiteral("127.0.0.1")}, {QStringLiteral("port"), int(port)}};
}

// The last lines of the peer's output, for a failure message.
QString tail(const QByteArray &output)
{
    const QList<QByteArray> lines = output.trimmed().split('\n');
    QStringList last;
    for (qsizetype i = std::max<qsizetype>(0, lines.size() - 25); i < lines.size(); ++i)
        last.append(QString::fromUtf8(lines[i]));
    return last.join(QLatin1Char('\n'));
}

// Stops the program's peer at the end of the test program, while the
// application object still exists.
class PeerEnvironment : public ::testing::Environment
{
public:
    void TearDown() override
    {
        HostedPeer::stopShared();
        FirestorePeer::stopShared();
    }
};

[[maybe_unused]] ::testing::Environment *const kPeerEnvironment =
    ::testing::AddGlobalTestEnvironment(new PeerEnvironment);

std::unique_ptr<HostedPeer> &sharedSlot()
{
    static std::unique_ptr<HostedPeer> peer;
    return peer;
}

QString &sharedFailure()
{
    static QString failure;
    return failure;
}

std::unique_ptr<FirestorePeer> &sharedFirestoreSlot()
{
    static std::unique_ptr<FirestorePeer> peer;
    return peer;
}

// Ends a peer's process: asked first, then forced.
void endProcess(QProcess &p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(kStopLimitMs)) {
        p.kill();
        p.waitForFinished(kStopLimitMs);
    }
}

} // namespace

struct HostedPeer::Process
{
    QTemporaryDir dir;
    QProcess process;
    QByteArray output;
};

HostedPeer *HostedPeer::shared(QString *why)
{
    static bool tried = false;
    if (!tried) {
        tried = true;
        std::unique_ptr<HostedPeer> peer(new HostedPeer);
        QString failure;
        if (peer->start(&failure))
            sharedSlot() = std::move(peer);
        else
            sharedFailure() = failure;
    }
    if (!sharedSlot() && why)
        *why = sharedFailure();
    return sharedSlot().get();
}

void HostedPeer::stopShared()
{
    sharedSlot().reset();
}

HostedPeer::~HostedPeer()
{
    stop();
}

bool HostedPeer::start(QString *why)
{
    QElapsedTimer clock;
    clock.start();
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) {
        *why = QStringLiteral("Node.js is not installed: run scripts/install-deps");
        return false;
    }
    const QDir peers(peersDir());
    const QString cli = peers.filePath(QStringLiteral("node_modules/firebase-tools/lib/bin/firebase.js"));
    if (!QFile::exists(cli)) {
        *why = QStringLiteral("the test peers are not installed in %1: run scripts/install-deps").arg(peers.path());
        return false;
    }

    process_ = std::make_unique<Process>();
    const QDir dir(process_->dir.path());
    const QList<quint16> ports = freePorts(6);
    if (ports.size() != 6) {
        *why = QStringLiteral("no free loopback port");
        return false;
    }
    authPort_ = ports[0];
    functionsPort_ = ports[1];
    QJsonObject emulators{
        {QStringLiteral("auth"), onLoopback(ports[0])},     {QStringLiteral("functions"), onLoopback(ports[1])},
        {QStringLiteral("hub"), onLoopback(ports[2])},      {QStringLiteral("logging"), onLoopback(ports[3])},
        {QStringLiteral("eventarc"), onLoopback(ports[4])}, {QStringLiteral("tasks"), onLoopback(ports[5])},
        {QStringLiteral("ui"), QJsonObject{{QStringLiteral("enabled"), false}}},
    };
    const QJsonObject functions{
        {QStringLiteral("source"), dir.relativeFilePath(peers.filePath(QStringLiteral("functions")))},
        {QStringLiteral("codebase"), QStringLiteral("default")}};
    const QJsonObject config{{QStringLiteral("emulators"), emulators},
                             {QStringLiteral("functions"), QJsonArray{functions}}};
    QFile file(dir.filePath(QStringLiteral("firebase.json")));
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(config).toJson()) < 0) {
        *why = QStringLiteral("cannot write %1").arg(file.fileName());
        return false;
    }
    file.close();

    QProcess &p = process_->process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Everything the tools write (their settings, the hub's locator file)
    // stays in the peer's folder: two programs never share a peer by mistake.
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("TMPDIR"), dir.path());
    env.insert(QStringLiteral("NO_UPDATE_NOTIFIER"), QStringLiteral("1"));
    env.insert(QStringLiteral("FORCE_COLOR"), QStringLiteral("0"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    p.setProcessChannelMode(QProcess::MergedChannels);
#ifdef Q_OS_LINUX
    // A test program that dies takes its peer with it.
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
    QObject::connect(&p, &QProcess::readyRead, &p, [this] { process_->output += process_->process.readAll(); });
    p.start(node, {cli, QStringLiteral("emulators:start"), QStringLiteral("--only"), QStringLiteral("auth,functions"),
                   QStringLiteral("--project"), QString::fromLatin1(kProjectId), QStringLiteral("--config"),
                   file.fileName()});
    const bool ready = waitUntil(
        [this] {
            return process_->output.contains("All emulators ready") || process_->process.state() == QProcess::NotRunning;
        },
        kStartLimitMs);
    if (!ready || p.state() == QProcess::NotRunning) {
        *why = QStringLiteral("the emulators did not start within %1 s:\n%2")
                   .arg(kStartLimitMs / 1000)
                   .arg(tail(process_->output));
        stop();
        return false;
    }
    startMs_ = clock.elapsed();
    std::fprintf(stderr, "[peer] sign-in and functions emulators ready in %lld ms (ports %u, %u)\n",
                 static_cast<long long>(startMs_), unsigned(authPort_), unsigned(functionsPort_));
    return true;
}

void HostedPeer::stop()
{
    if (!process_)
        return;
    endProcess(process_->process);
    process_.reset();
}

QString HostedPeer::identityUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/identitytoolkit.googleapis.com").arg(authPort_);
}

QString HostedPeer::secureTokenUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/securetoken.googleapis.com").arg(authPort_);
}

QString HostedPeer::functionsUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/%2/%3")
        .arg(functionsPort_)
        .arg(QString::fromLatin1(kProjectId), QString::fromLatin1(kRegion));
}

bool HostedPeer::adminPost(const QString &path, const QVariantMap &body, QVariantMap *answer)
{
    QNetworkAccessManager network;
    backend::hosted::RestRequest request = backend::hosted::jsonPost(
        backend::hosted::joinUrl(identityUrl(), path), QJsonObject::fromVariantMap(body));
    // The emulator's administrator: what a server holding the project's
    // service account would be.
    request.headers.append({QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer owner")});
    const backend::hosted::RestReply reply = await(backend::hosted::exchange(network, std::move(request)));
    if (!reply.ok()) {
        ADD_FAILURE() << "emulator refused " << path.toStdString() << ": " << reply.status << " "
                      << reply.rawBody.toStdString();
        return false;
    }
    if (answer)
        *answer = reply.body.toVariantMap();
    return true;
}

QString HostedPeer::createUser(const QString &email, const QString &password, const QString &displayName)
{
    QVariantMap body{{QStringLiteral("email"), email}, {QStringLiteral("password"), password}};
    if (!displayName.isEmpty())
        body.insert(QStringLiteral("displayName"), displayName);
    QVariantMap answer;
    if (!adminPost(QStringLiteral("/v1/projects/%1/accounts").arg(QString::fromLatin1(kProjectId)), body, &answer))
        return {};
    return answer.value(QStringLiteral("localId")).toString();
}

bool HostedPeer::setCustomClaims(const QString &uid, const QVariantMap &claims)
{
    const QString attributes =
        QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(claims)).toJson(QJsonDocument::Compact));
    return adminPost(QStringLiteral("/v1/projects/%1/accounts:update").arg(QString::fromLatin1(kProjectId)),
                     {{QStringLiteral("localId"), uid}, {QStringLiteral("customAttributes"), attributes}});
}

bool HostedPeer::setDisabled(const QString &uid, bool disabled)
{
    return adminPost(QStringLiteral("/v1/projects/%1/accounts:update").arg(QString::fromLatin1(kProjectId)),
                     {{QStringLiteral("localId"), uid}, {QStringLiteral("disableUser"), disabled}});
}

bool HostedPeer::deleteUser(const QString &uid)
{
    return adminPost(QStringLiteral("/v1/projects/%1/accounts:delete").arg(QString::fromLatin1(kProjectId)),
                     {{QStringLiteral("localId"), uid}});
}

QList<QVariantMap> HostedPeer::oobCodes()
{
    QNetworkAccessManager network;
    backend::hosted::RestRequest request;
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/emulator/v1/projects/%2/oobCodes")
                           .arg(authPort_)
                           .arg(QString::fromLatin1(kProjectId)));
    request.method = QByteArrayLiteral("GET");
    request.contentType.clear();
    const backend::hosted::RestReply reply = await(backend::hosted::exchange(network, std::move(request)));
    QList<QVariantMap> codes;
    if (!reply.ok()) {
        ADD_FAILURE() << "emulator refused the e-mail list: " << reply.status;
        return codes;
    }
    for (const QJsonValue &v : reply.body.value(QStringLiteral("oobCodes")).toArray())
        codes.append(v.toObject().toVariantMap());
    return codes;
}

// ---------------------------------------------------------------------------
// The document database's peer

struct FirestorePeer::Process
{
    QProcess process;
    QByteArray output;
};

FirestorePeer *FirestorePeer::shared(QString *why)
{
    static bool tried = false;
    static QString failure;
    if (!tried) {
        tried = true;
        std::unique_ptr<FirestorePeer> peer(new FirestorePeer);
        if (peer->start(&failure))
            sharedFirestoreSlot() = std::move(peer);
    }
    if (!sharedFirestoreSlot() && why)
        *why = failure;
    return sharedFirestoreSlot().get();
}

void FirestorePeer::stopShared()
{
    sharedFirestoreSlot().reset();
}

FirestorePeer::~FirestorePeer()
{
    if (process_)
        endProcess(process_->process);
}

bool FirestorePeer::start(QString *why)
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) {
        *why = QStringLiteral("Node.js is not installed: run scripts/install-deps");
        return false;
    }
    const QDir peers(peersDir());
    if (!QFile::exists(peers.filePath(QStringLiteral("node_modules/@firestore-emulator/server/package.json")))) {
        *why = QStringLiteral("the document database's peer is not installed in %1: run scripts/install-deps")
                   .arg(peers.path());
        return false;
    }
    process_ = std::make_unique<Process>();
    QProcess &p = process_->process;
    p.setWorkingDirectory(peers.path());
    p.setProcessChannelMode(QProcess::MergedChannels);
#ifdef Q_OS_LINUX
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
    QObject::connect(&p, &QProcess::readyRead, &p, [this] { process_->output += process_->process.readAll(); });
    // Port 0: the peer takes a free port and says which.
    p.start(node, {peers.filePath(QStringLiteral("firestore-peer.js")), QStringLiteral("0")});
    static const QRegularExpression ready(QStringLiteral("firestore peer ready on 127\\.0\\.0\\.1:(\\d+)"));
    QRegularExpressionMatch match;
    const bool started = waitUntil(
        [&] {
            match = ready.match(QString::fromUtf8(process_->output));
            return match.hasMatch() || process_->process.state() == QProcess::NotRunning;
        },
        kStartLimitMs);
    if (!started || !match.hasMatch()) {
        *why = QStringLiteral("the document database's peer did not start:\n%1").arg(tail(process_->output));
        endProcess(p);
        process_.reset();
        return false;
    }
    port_ = quint16(match.captured(1).toUInt());
    return true;
}

QString FirestorePeer::endpoint() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port_);
}

} // namespace kovra::test
