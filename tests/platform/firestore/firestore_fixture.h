#pragma once
// A server on a temporary file and devices (client + own cache file + own
// network link) over it, with helpers that wait for tasks and record
// listener events without ever blocking forever.
#include "platform/backend/device/embedded_document_client.h"
#include "platform/backend/embedded/documents/embedded_document_server.h"
#include "platform/backend/firestore.h"
#include "support/test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kovra::test {

using namespace kovra::backend;

// Tokens of the fake sign-in service: "tok:<uid>:<tenant>".
inline Result<CallerIdentity> verifyFakeToken(const QString &token)
{
    const QStringList parts = token.split(QLatin1Char(':'));
    if (parts.size() != 3 || parts[0] != QLatin1String("tok"))
        return firestoreError(code::Unauthenticated, QStringLiteral("jeton inconnu"));
    CallerIdentity id;
    id.uid = parts[1];
    if (!parts[2].isEmpty())
        id.claims.insert(QStringLiteral("tenantId"), parts[2]);
    return id;
}

inline QString tokenFor(const QString &uid, const QString &tenant)
{
    return QStringLiteral("tok:%1:%2").arg(uid, tenant);
}

inline QCoro::Task<std::optional<QString>> tokenTask(QString token)
{
    if (token.isEmpty())
        co_return std::nullopt;
    co_return token;
}

template <typename T>
struct Outcome
{
    bool done = false;
    std::optional<T> value;
    std::optional<BackendError> error;
    QString errorCode() const { return error ? error->code : QString(); }
};

template <typename T>
QCoro::Task<void> runInto(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out)
{
    try {
        out->value.emplace(co_await std::move(task));
    } catch (const BackendException &e) {
        out->error = e.error();
    } catch (const std::exception &e) {
        out->error = BackendError{ErrorDomain::Firestore, QStringLiteral("std"), QString::fromUtf8(e.what())};
    }
    out->done = true;
}

inline QCoro::Task<void> runIntoVoid(QCoro::Task<void> task, std::shared_ptr<Outcome<Ok>> out)
{
    try {
        co_await std::move(task);
        out->value.emplace();
    } catch (const BackendException &e) {
        out->error = e.error();
    } catch (const std::exception &e) {
        out->error = BackendError{ErrorDomain::Firestore, QStringLiteral("std"), QString::fromUtf8(e.what())};
    }
    out->done = true;
}

// Starts watching a task (it is already running).
template <typename T>
std::shared_ptr<Outcome<T>> track(QCoro::Task<T> task)
{
    auto out = std::make_shared<Outcome<T>>();
    runInto(std::move(task), out);
    return out;
}
inline std::shared_ptr<Outcome<Ok>> track(QCoro::Task<void> task)
{
    auto out = std::make_shared<Outcome<Ok>>();
    runIntoVoid(std::move(task), out);
    return out;
}

// Waits (at most ms) for the task; the outcome says whether it finished.
template <typename T>
auto finish(QCoro::Task<T> task, int ms = 5000)
{
    auto out = track(std::move(task));
    waitUntil([&] { return out->done; }, ms);
    return *out;
}

struct DocEvents
{
    QList<DocumentSnapshot> snaps;
    QList<BackendError> errors;
    Subscription sub;
};

struct QueryEvents
{
    QList<QuerySnapshot> snaps;
    QList<BackendError> errors;
    Subscription sub;
};

inline std::shared_ptr<DocEvents> listen(const DocumentRef &ref, bool includeMetadata = false)
{
    auto ev = std::make_shared<DocEvents>();
    DocEvents *raw = ev.get();
    ev->sub = ref.onSnapshot([raw](const DocumentSnapshot &s) { raw->snaps.append(s); },
                             [raw](const BackendError &e) { raw->errors.append(e); }, includeMetadata);
    return ev;
}

inline std::shared_ptr<QueryEvents> listen(const Query &q, bool includeMetadata = false)
{
    auto ev = std::make_shared<QueryEvents>();
    QueryEvents *raw = ev.get();
    ev->sub = q.onSnapshot([raw](const QuerySnapshot &s) { raw->snaps.append(s); },
                           [raw](const BackendError &e) { raw->errors.append(e); }, includeMetadata);
    return ev;
}

inline QStringList ids(const QuerySnapshot &s)
{
    QStringList out;
    for (const DocumentSnapshot &d : s.docs())
        out.append(d.id());
    return out;
}

struct Device
{
    NetworkLink link;
    QString token;
    QString cacheFile;
    int ackCommitDelayMs = EmbeddedDocumentClient::Options().ackCommitDelayMs;
    EmbeddedDocumentClient::TokenProvider tokenProvider; // empty: the token above, at once
    std::shared_ptr<EmbeddedDocumentClient> client;
    std::unique_ptr<Firestore> db;
};

class FirestoreFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        auto s = EmbeddedDocumentServer::start(dir.filePath(QStringLiteral("server.db")), verifyFakeToken);
        ASSERT_TRUE(s.ok()) << s.error().toString().toStdString();
        server = *s;
    }

    void TearDown() override
    {
        devices.clear();
        server.reset();
    }

    Device &device(const QString &name, const QString &token = tokenFor(QStringLiteral("u1"), QStringLiteral("t1")))
    {
        auto d = std::make_unique<Device>();
        d->token = token;
        d->cacheFile = dir.filePath(name + QStringLiteral(".cache.db"));
        Device &ref = *d;
        devices.push_back(std::move(d));
        open(ref);
        return ref;
    }

    // (Re)creates the device's client on its cache file.
    void open(Device &d)
    {
        Device *raw = &d;
        EmbeddedDocumentClient::Options options;
        options.cacheFile = d.cacheFile;
        options.link = &d.link;
        options.tokenProvider = d.tokenProvider ? d.tokenProvider
                                                : EmbeddedDocumentClient::TokenProvider(
                                                      [raw] { return tokenTask(raw->token); });
        options.ackCommitDelayMs = d.ackCommitDelayMs;
        auto c = EmbeddedDocumentClient::create(server, options);
        ASSERT_TRUE(c.ok()) << c.error().toString().toStdString();
        d.client = *c;
        d.db = std::make_unique<Firestore>(d.client);
    }

    // Drops the client at once, as a crash would: nothing more is processed.
    void crash(Device &d)
    {
        d.db.reset();
        d.client.reset();
    }

    std::optional<Document> serverDoc(const QString &path)
    {
        auto out = finish(server->adminGet(ResourcePath::parse(path).take()));
        EXPECT_TRUE(out.done && out.value) << path.toStdString();
        return out.value ? *out.value : std::nullopt;
    }

    void seed(const QList<WriteOp> &writes)
    {
        auto out = finish(server->adminCommit(writes));
        ASSERT_TRUE(out.done && out.value) << out.errorCode().toStdString();
    }

    static WriteOp setOp(const QString &path, Map data) { return WriteOp::set(ResourcePath::parse(path).take(), std::move(data)); }

    QTemporaryDir dir;
    std::shared_ptr<EmbeddedDocumentServer> server;
    std::vector<std::unique_ptr<Device>> devices;
};

} // namespace kovra::test
