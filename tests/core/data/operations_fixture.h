#pragma once
// The operations tests' world: the embedded backend with a signed-in member
// of "t1", a real local store held by the synchronisation coordinator, the
// outbox drain sending through the real remote repository, and server
// functions the test answers itself.
#include "core/data/data_fixture.h"
#include "data/firestore_chat_repository.h"
#include "data/operation_repository.h"
#include "db/app_database.h"
#include "sync/sync_coordinator.h"

#include <QJsonObject>
#include <memory>

namespace kovra::test {

// What a test function receives, and how it answers.
struct FonctionEnregistree
{
    QList<QJsonObject> donnees;
    QJsonValue reponse = QJsonObject();
    QString codeErreur; // fails with it when set
};

inline QCoro::Task<QJsonValue> repondreA(std::shared_ptr<FonctionEnregistree> f, QJsonValue data)
{
    f->donnees.append(data.toObject());
    if (!f->codeErreur.isEmpty())
        throw backend::FunctionError(f->codeErreur, QStringLiteral("Refus du serveur."));
    co_return f->reponse;
}

class OperationsTest : public EmbeddedDataTest
{
protected:
    void SetUp() override
    {
        EmbeddedDataTest::SetUp();
        resilientTimings().resubscriptionWait = [](qint64) { return 1; };
        coordinator().reinitialiser();
        ouvrirStore();
        SyncTimings timings;
        timings.rattrapageMs = {3600000};
        timings.prechauffageMs = 3600000;
        timings.menageMs = 3600000;
        timings.drain.baseDelayMs = 1;
        timings.drain.maxDelayMs = 1;
        timings.drain.minWakeMs = 1;
        coordinator().setTimings(timings);
    }
    void TearDown() override
    {
        coordinator().reinitialiser();
        fermerStore();
        EmbeddedDataTest::TearDown();
    }

    static SyncCoordinator &coordinator() { return SyncCoordinator::instance(); }

    void ouvrirStore()
    {
        store_ = std::make_unique<db::AppDatabase>(dir_.filePath(QStringLiteral("kovra.sqlite")));
        coordinator().useDatabase(store_.get());
    }
    void fermerStore()
    {
        if (!store_)
            return;
        await(store_->close());
        store_.reset();
    }

    // The signed-in workspace's outbox, drained through the real repository.
    void demarrerFile()
    {
        coordinator().configureOutbox(QStringLiteral("t1"),
                                      std::make_shared<FirestoreChatRepository>(QStringLiteral("t1"), QStringLiteral("Awa")));
        coordinator().start(QStringLiteral("t1"), uid_);
    }

    // No network at all: the flag is down and the immediate check finds none.
    void horsLigne()
    {
        NetworkService::instance().setVerification([]() -> QCoro::Task<bool> { co_return false; });
        NetworkService::instance().setEnLigne(false);
        link().setState(backend::NetworkLink::State::Offline);
    }
    void retourDuReseau()
    {
        NetworkService::instance().setVerification({});
        link().setState(backend::NetworkLink::State::Online);
        NetworkService::instance().setEnLigne(true);
    }

    std::shared_ptr<FonctionEnregistree> fonction(const QString &name)
    {
        auto f = std::make_shared<FonctionEnregistree>();
        backend_->functions().registerFunction(
            name, [f](const backend::CallContext &, const QJsonValue &data) { return repondreA(f, data); });
        return f;
    }

    QList<QVariantMap> lignesOutbox()
    {
        return await(store_->db().customSelect(
            QStringLiteral("SELECT local_id, kind, status, payload_json FROM outbox ORDER BY rowid"), {}));
    }
    QList<QVariantMap> lignesStock()
    {
        return await(store_->db().customSelect(
            QStringLiteral("SELECT local_id, product_id, type, delta FROM outbox_stock ORDER BY product_id"), {}));
    }

    // A delivered sale of two products, paid in full.
    static OperationARegistrer vente(const QString &iu)
    {
        OperationARegistrer op;
        op.client.entreprise = QStringLiteral("Kin Services");
        op.conversationId = QStringLiteral("243810000000");
        op.devise = QStringLiteral("USD");
        op.invoiceNumber = QStringLiteral("F00001");
        op.iu = iu;
        op.due = 30;
        op.paid = 30;
        op.kind = OperationKind::sale;
        OperationLine l1;
        l1.productId = QStringLiteral("p1");
        l1.name = QStringLiteral("Savon");
        l1.nature = QStringLiteral("produit");
        l1.pv = 5;
        l1.qte = 2;
        OperationLine l2 = l1;
        l2.productId = QStringLiteral("p2");
        l2.name = QStringLiteral("Huile");
        l2.pv = 10;
        OperationLine l3 = l1; // the same product again: its quantities add up
        l3.qte = 1;
        op.lines = {l1, l2, l3};
        op.receiptChannel = QStringLiteral("auto");
        op.payments = {{30.0, QStringLiteral("USD")}};
        return op;
    }

    std::unique_ptr<db::AppDatabase> store_;
};

} // namespace kovra::test
