// Confirmed writes on the embedded backend, one after the other, the way the
// outbox sends texts: a look in the device's cache for the message, then one
// batch of the message (set) and its conversation's summary (merge), awaited
// until the server has confirmed it. A signed-in user of workspace "t1"; the
// identity token is checked by the server on every batch as usual.
// The figure is wall-clock for 10,000 writes spread over 200 conversations.
#include "bench_main.h"

#include "platform/backend/auth.h"
#include "platform/backend/auth_server.h"
#include "platform/backend/embedded_backend.h"
#include "platform/backend/embedded_document_server.h"
#include "platform/backend/firestore.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

using namespace kovra::backend;

namespace {

constexpr int kWrites = 10'000;
constexpr int kConversations = 200;

template <typename T>
T attendre(QCoro::Task<T> &&task)
{
    return QCoro::waitFor(std::move(task));
}

Map messageData(int i)
{
    Map m;
    m[QStringLiteral("conversationId")] = Value(QStringLiteral("c%1").arg(i % kConversations));
    m[QStringLiteral("direction")] = Value(QStringLiteral("outgoing"));
    m[QStringLiteral("type")] = Value(QStringLiteral("text"));
    m[QStringLiteral("text")] = Value(QStringLiteral("Bonjour, message %1").arg(i));
    m[QStringLiteral("timestamp")] = Value::serverTimestamp();
    m[QStringLiteral("clientAt")] = Value(Timestamp::fromMillis(1'700'000'000'000 + i));
    m[QStringLiteral("status")] = Value(QStringLiteral("pending"));
    m[QStringLiteral("agentName")] = Value(QStringLiteral("Agent"));
    return m;
}

Map summaryData(int i)
{
    Map m;
    m[QStringLiteral("lastMessagePreview")] = Value(QStringLiteral("Vous : Bonjour, message %1").arg(i));
    m[QStringLiteral("lastMessageTime")] = Value::serverTimestamp();
    m[QStringLiteral("lastFromMe")] = Value(true);
    m[QStringLiteral("unreadCount")] = Value(0);
    m[QStringLiteral("hasUnread")] = Value(false);
    m[QStringLiteral("slaWarnedAt")] = Value();
    m[QStringLiteral("slaEscalatedAt")] = Value();
    return m;
}

DocumentRef conversationRef(Firestore &db, int i)
{
    return db.doc(QStringLiteral("tenants/t1/conversations/c%1").arg(i % kConversations));
}

DocumentRef messageRef(Firestore &db, int i)
{
    return conversationRef(db, i).collection(QStringLiteral("messages")).doc(QStringLiteral("m%1").arg(i, 6, 10, QLatin1Char('0')));
}

QCoro::Task<int> writeAll(Firestore *db)
{
    int existing = 0;
    for (int i = 0; i < kWrites; ++i) {
        const DocumentRef message = messageRef(*db, i);
        QCoro::Task<DocumentSnapshot> lecture = message.get(Source::Cache);
        try {
            const DocumentSnapshot snapshot = co_await std::move(lecture);
            if (snapshot.exists())
                ++existing;
        } catch (const BackendException &) {
        }
        WriteBatch batch = db->batch();
        batch.set(message, messageData(i));
        batch.merge(conversationRef(*db, i), summaryData(i));
        QCoro::Task<void> commit = batch.commit();
        co_await std::move(commit);
    }
    co_return existing;
}

void BM_ConfirmedWrites(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        EmbeddedBackend::Options options;
        options.folder = dir.filePath(QStringLiteral("backend"));
        options.port = 0;
        std::unique_ptr<EmbeddedBackend> backend = attendre(EmbeddedBackend::open(options));
        auto uid = backend->authServer().createUser(QStringLiteral("bench@kovra.test"), QStringLiteral("motdepasse1"));
        backend->authServer().setCustomClaims(*uid, QVariantMap{{QStringLiteral("tenantId"), QStringLiteral("t1")}});
        attendre(backend->auth().signInWithEmailAndPassword(QStringLiteral("bench@kovra.test"),
                                                             QStringLiteral("motdepasse1")));
        state.ResumeTiming();

        QElapsedTimer t;
        t.start();
        const int existing = attendre(writeAll(&backend->firestore()));
        const double seconds = t.elapsed() / 1000.0;

        state.PauseTiming();
        const auto last = attendre(backend->documentServer().adminGet(
            ResourcePath::parse(QStringLiteral("tenants/t1/conversations/c%1/messages/m%2")
                                    .arg((kWrites - 1) % kConversations)
                                    .arg(kWrites - 1, 6, 10, QLatin1Char('0')))
                .take()));
        std::fprintf(stderr, "[bench] %d écritures confirmées : %.2f s (%.3f ms l'une)\n", kWrites, seconds,
                     seconds * 1000.0 / kWrites);
        if (existing != 0 || !last)
            state.SkipWithError("écritures manquantes ou en double");
        backend.reset();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_ConfirmedWrites)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

KOVRA_BENCH_MAIN();
