// The outbox and a power cut: every file of the device and of the embedded
// server goes back to what it held at its last flush to disk. A text the
// server confirmed and whose outbox row the device then forgot (and wrote
// that down durably) must still be on the server; a row not yet forgotten is
// simply sent again.
#include "core/data/data_fixture.h"
#include "data/firestore_chat_repository.h"
#include "db/app_database.h"
#include "db/outbox_dao.h"
#include "db/outbox_kinds.h"
#include "platform/backend/embedded/documents/embedded_document_server.h"
#include "support/coupure_courant.h"
#include "sync/outbox_drain.h"
#include "sync/outbox_payloads.h"

#include <memory>

namespace kovra {
namespace {

const QString kTenant = QStringLiteral("t1");

QCoro::Task<void> rienAvant()
{
    co_return;
}

class OutboxPowerCutTest : public test::EmbeddedDataTest
{
protected:
    void TearDown() override
    {
        if (drain)
            drain->dispose();
        drain.reset();
        if (store)
            test::await(store->close());
        store.reset();
        EmbeddedDataTest::TearDown();
    }

    QString storePath() const { return dir_.filePath(QStringLiteral("kovra.sqlite")); }
    QString serverFile() const { return dir_.filePath(QStringLiteral("backend/server/documents.sqlite")); }

    void queueText(const QString &localId, const QString &conversation, const QString &messageId)
    {
        db::OutboxCompanion row = sync::outbox::nouvelleOperation(
            kTenant, QString(db::outbox::kSendText),
            sync::outbox::sendTextPayload(QStringLiteral("Votre commande est prête"), 1'700'000'000'000),
            1'700'000'000'000, conversation, messageId);
        row.localId = localId;
        test::await(store->outboxDao().enqueue(row));
    }

    QStringList outboxIds(db::AppDatabase &db)
    {
        QStringList out;
        for (const QVariantMap &r : test::await(db.db().customSelect(QStringLiteral("SELECT local_id FROM outbox"))))
            out << r.value(QStringLiteral("local_id")).toString();
        return out;
    }

    // The power goes, everything stops, the machine starts again.
    void powerCut()
    {
        coupure.couper();
        drain->dispose();
        drain.reset();
        test::await(store->close());
        store.reset();
        backend::BackendServices::clear();
        backend_.reset();
        coupure.retablir();
    }

    bool serverHas(const QString &path)
    {
        auto server = backend::EmbeddedDocumentServer::start(serverFile(), {});
        EXPECT_TRUE(server.ok());
        if (!server.ok())
            return false;
        const auto doc = test::await((*server)->adminGet(backend::ResourcePath::parse(path).take()));
        return doc.has_value();
    }

    // Declared first: every file opened by the test goes through it.
    test::CoupureDeCourant coupure;
    std::unique_ptr<db::AppDatabase> store;
    std::shared_ptr<OutboxDrain> drain;
};

TEST_F(OutboxPowerCutTest, ATextWhoseRowWasForgottenIsStillOnTheServerAfterAPowerCut)
{
    store = std::make_unique<db::AppDatabase>(storePath());
    queueText(QStringLiteral("row-1"), QStringLiteral("243810000001"), QStringLiteral("msg-1"));
    auto remote = std::make_shared<FirestoreChatRepository>(kTenant, QStringLiteral("Agent"));
    drain = OutboxDrain::create(*store, kTenant, remote, rienAvant);
    test::await(drain->drain());
    ASSERT_TRUE(outboxIds(*store).isEmpty()); // confirmed, then forgotten

    // The user's next write is durable, and the forgetting with it.
    queueText(QStringLiteral("row-2"), QStringLiteral("243810000002"), QStringLiteral("msg-2"));

    powerCut();
    store = std::make_unique<db::AppDatabase>(storePath());
    EXPECT_EQ(outboxIds(*store), QStringList{QStringLiteral("row-2")});
    EXPECT_TRUE(serverHas(QStringLiteral("tenants/t1/conversations/243810000001/messages/msg-1")));
}

TEST_F(OutboxPowerCutTest, ManyTextsCostTheServerOneFlushNotOneEach)
{
    store = std::make_unique<db::AppDatabase>(storePath());
    for (int i = 0; i < 20; ++i)
        queueText(QStringLiteral("row-%1").arg(i), QStringLiteral("24381000000%1").arg(i % 3),
                  QStringLiteral("msg-%1").arg(i));
    auto remote = std::make_shared<FirestoreChatRepository>(kTenant, QStringLiteral("Agent"));
    drain = OutboxDrain::create(*store, kTenant, remote, rienAvant);
    const int before = coupure.flushes("documents.sqlite-wal");
    test::await(drain->drain());
    EXPECT_TRUE(outboxIds(*store).isEmpty());
    EXPECT_LE(coupure.flushes("documents.sqlite-wal") - before, 2);

    powerCut();
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(serverHas(QStringLiteral("tenants/t1/conversations/24381000000%1/messages/msg-%2").arg(i % 3).arg(i)))
            << i;
    }
}

} // namespace
} // namespace kovra
