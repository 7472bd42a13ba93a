// The register of uploads under way: what a view reads of a transfer (bytes,
// total, state, progress), when a transfer leaves the register, and pause,
// resume and cancel on a real upload of the embedded storage.
#include "core/data/data_fixture.h"
#include "platform/backend/file_storage.h"
#include "services/transferts.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

using backend::UploadTask;
using test::await;
using test::waitUntil;

// An upload task driven by the test, event by event.
class TacheDeTest : public UploadTask
{
public:
    explicit TacheDeTest(qint64 total) : UploadTask(total, nullptr) {}

    bool pause() override
    {
        if (state() != State::Running)
            return false;
        setState(State::Paused);
        return true;
    }
    bool resume() override
    {
        if (state() != State::Paused)
            return false;
        setState(State::Running);
        return true;
    }
    bool cancel() override
    {
        if (isFinished())
            return false;
        finishWithError(State::Canceled,
                        backend::storageError(backend::storage_code::Canceled, QStringLiteral("Envoi annulé.")));
        return true;
    }

    void avancer(qint64 envoyes) { reportProgress(envoyes); }
    void reussir() { succeed(backend::StorageMetadata{}); }
    void echouer()
    {
        finishWithError(State::Error, backend::storageError(backend::storage_code::Unknown, QStringLiteral("panne")));
    }
};

// What listeners saw: for each notification, the key's transfer as it was
// then ("-" when none).
struct Journal
{
    explicit Journal(const QString &cle)
    {
        connexion = QObject::connect(&Transferts::instance(), &Transferts::changed, [this, cle] {
            const std::shared_ptr<Transfert> t = Transferts::instance()[cle];
            vus << (t ? QStringLiteral("%1/%2:%3").arg(t->envoyes()).arg(t->total()).arg(int(t->etat()))
                      : QStringLiteral("-"));
        });
    }
    ~Journal() { QObject::disconnect(connexion); }

    QStringList vus;
    QMetaObject::Connection connexion;
};

QString vu(qint64 envoyes, qint64 total, EtatTransfert etat)
{
    return QStringLiteral("%1/%2:%3").arg(envoyes).arg(total).arg(int(etat));
}

class TransfertsTest : public ::testing::Test
{
protected:
    void SetUp() override { Transferts::instance().reinitialiser(); }
    void TearDown() override { Transferts::instance().reinitialiser(); }

    Transferts &registre() { return Transferts::instance(); }
};

TEST_F(TransfertsTest, EventsMoveTheTransferAndItsEndRemovesIt)
{
    struct Cas
    {
        const char *nom;
        std::function<void(TacheDeTest &)> finir;
        EtatTransfert etatFinal;
    };
    const std::vector<Cas> cas = {
        {"réussi", [](TacheDeTest &t) { t.reussir(); }, EtatTransfert::termine},
        {"échoué", [](TacheDeTest &t) { t.echouer(); }, EtatTransfert::echec},
        {"annulé", [](TacheDeTest &t) { t.cancel(); }, EtatTransfert::annule},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        TacheDeTest tache(1000);
        Journal journal(QStringLiteral("m1"));
        registre().suivre(QStringLiteral("m1"), &tache, 800);
        ASSERT_TRUE(registre()[QStringLiteral("m1")]);
        EXPECT_EQ(registre()[QStringLiteral("m1")]->tache(), &tache);

        tache.avancer(250);
        tache.pause();
        tache.resume();
        c.finir(tache);

        // Given total first, then the task's own; the last event is seen
        // with its state before the transfer leaves.
        const QStringList attendus = {vu(0, 800, EtatTransfert::enCours),   vu(250, 1000, EtatTransfert::enCours),
                                      vu(250, 1000, EtatTransfert::enPause), vu(250, 1000, EtatTransfert::enCours),
                                      vu(250, 1000, c.etatFinal),            QStringLiteral("-")};
        EXPECT_EQ(journal.vus, attendus);
        EXPECT_FALSE(registre().contient(QStringLiteral("m1")));
    }
}

TEST_F(TransfertsTest, ProgressNeedsATotalAndStaysWithinZeroAndOne)
{
    TacheDeTest sansTotal(0);
    registre().suivre(QStringLiteral("a"), &sansTotal, 0);
    EXPECT_EQ(registre()[QStringLiteral("a")]->avancement(), std::nullopt);
    sansTotal.avancer(40);
    EXPECT_EQ(registre()[QStringLiteral("a")]->avancement(), std::nullopt);

    // A task that reports no total keeps the one given at the start.
    TacheDeTest muette(0);
    registre().suivre(QStringLiteral("b"), &muette, 200);
    muette.avancer(50);
    EXPECT_EQ(registre()[QStringLiteral("b")]->total(), 200);
    EXPECT_DOUBLE_EQ(*registre()[QStringLiteral("b")]->avancement(), 0.25);
    muette.avancer(260);
    EXPECT_DOUBLE_EQ(*registre()[QStringLiteral("b")]->avancement(), 1.0);
}

TEST_F(TransfertsTest, ForgettingStopsFollowingAndNotifiesOnlyWhenThereWasOne)
{
    Journal journal(QStringLiteral("m"));
    registre().oublier(QStringLiteral("inconnu"));
    EXPECT_TRUE(journal.vus.isEmpty());

    TacheDeTest tache(100);
    registre().suivre(QStringLiteral("m"), &tache, 100);
    const std::shared_ptr<Transfert> garde = registre()[QStringLiteral("m")];
    registre().oublier(QStringLiteral("m"));
    EXPECT_EQ(journal.vus.size(), 2);
    tache.avancer(60);
    tache.reussir();
    EXPECT_EQ(journal.vus.size(), 2);
    EXPECT_FALSE(registre().contient(QStringLiteral("m")));
    // A view that still holds it sees it as it was left.
    EXPECT_EQ(garde->envoyes(), 0);
    EXPECT_EQ(garde->etat(), EtatTransfert::enCours);
}

TEST_F(TransfertsTest, AReplacedTransferNoLongerActsOnItsKey)
{
    TacheDeTest ancienne(100);
    TacheDeTest nouvelle(300);
    registre().suivre(QStringLiteral("m"), &ancienne, 100);
    registre().suivre(QStringLiteral("m"), &nouvelle, 300);
    ancienne.avancer(90);
    ancienne.echouer();
    ASSERT_TRUE(registre().contient(QStringLiteral("m")));
    EXPECT_EQ(registre()[QStringLiteral("m")]->tache(), &nouvelle);
    EXPECT_EQ(registre()[QStringLiteral("m")]->envoyes(), 0);
    EXPECT_EQ(registre()[QStringLiteral("m")]->etat(), EtatTransfert::enCours);
}

TEST_F(TransfertsTest, ATaskThatIsGoneOrAlreadyOverLeavesTheRegister)
{
    auto tache = std::make_unique<TacheDeTest>(100);
    registre().suivre(QStringLiteral("supprimee"), tache.get(), 100);
    tache.reset();
    EXPECT_FALSE(registre().contient(QStringLiteral("supprimee")));

    TacheDeTest finie(100);
    finie.reussir();
    registre().suivre(QStringLiteral("finie"), &finie, 100);
    EXPECT_FALSE(registre().contient(QStringLiteral("finie")));
}

TEST_F(TransfertsTest, CancellingWaitsForTheEndOfTheTask)
{
    TacheDeTest tache(100);
    registre().suivre(QStringLiteral("m"), &tache, 100);
    const std::shared_ptr<Transfert> t = registre()[QStringLiteral("m")];
    await(t->annuler());
    EXPECT_TRUE(tache.isFinished());
    EXPECT_EQ(tache.state(), UploadTask::State::Canceled);
    EXPECT_EQ(t->etat(), EtatTransfert::annule);
    EXPECT_FALSE(registre().contient(QStringLiteral("m")));
    // Once over there is nothing left to cancel, pause or resume.
    await(t->annuler());
    EXPECT_FALSE(t->pause());
    EXPECT_FALSE(t->reprendre());
}

// ---------------------------------------------------------------------------
// A real upload of the embedded storage

class TransfertsStockageTest : public test::EmbeddedDataTest
{
protected:
    void SetUp() override
    {
        EmbeddedDataTest::SetUp();
        Transferts::instance().reinitialiser();
    }
    void TearDown() override
    {
        Transferts::instance().reinitialiser();
        EmbeddedDataTest::TearDown();
    }

    // Four pieces of the storage's size and a bit more.
    static QByteArray contenu() { return QByteArray(4 * 256 * 1024 + 17, 'k'); }
};

TEST_F(TransfertsStockageTest, PauseHoldsTheBytesAndResumeFinishesTheUpload)
{
    const QByteArray donnees = contenu();
    UploadTask *tache = backend_->storage().ref(QStringLiteral("tenants/t1/outbox/essai.bin")).putData(donnees);
    Transferts::instance().suivre(QStringLiteral("m"), tache, donnees.size());
    const std::shared_ptr<Transfert> t = Transferts::instance()[QStringLiteral("m")];

    // Paused from a listener as soon as some bytes have left.
    bool demandee = false;
    const QMetaObject::Connection c = QObject::connect(&Transferts::instance(), &Transferts::changed, [&] {
        if (!demandee && t->envoyes() > 0 && t->etat() == EtatTransfert::enCours)
            demandee = t->pause();
    });
    ASSERT_TRUE(waitUntil([&] { return t->etat() == EtatTransfert::enPause; }));
    QObject::disconnect(c);
    // A piece already on its way when the pause came may still land.
    test::pumpEvents(50);
    const qint64 envoyes = t->envoyes();
    EXPECT_GT(envoyes, 0);
    EXPECT_LT(envoyes, donnees.size());
    EXPECT_EQ(t->total(), donnees.size());
    test::pumpEvents(150);
    EXPECT_EQ(t->envoyes(), envoyes);
    EXPECT_EQ(t->etat(), EtatTransfert::enPause);
    EXPECT_TRUE(Transferts::instance().contient(QStringLiteral("m")));

    ASSERT_TRUE(t->reprendre());
    EXPECT_EQ(t->etat(), EtatTransfert::enCours);
    const backend::StorageMetadata fait = await(tache->result());
    EXPECT_EQ(fait.size, donnees.size());
    EXPECT_EQ(t->etat(), EtatTransfert::termine);
    EXPECT_EQ(t->avancement(), 1.0);
    EXPECT_FALSE(Transferts::instance().contient(QStringLiteral("m")));
}

TEST_F(TransfertsStockageTest, CancelStopsARealUpload)
{
    UploadTask *tache = backend_->storage().ref(QStringLiteral("tenants/t1/outbox/annule.bin")).putData(contenu());
    Transferts::instance().suivre(QStringLiteral("m"), tache, contenu().size());
    const std::shared_ptr<Transfert> t = Transferts::instance()[QStringLiteral("m")];
    await(t->annuler());
    EXPECT_EQ(t->etat(), EtatTransfert::annule);
    EXPECT_FALSE(Transferts::instance().contient(QStringLiteral("m")));
    EXPECT_THROW(await(backend_->storage().ref(QStringLiteral("tenants/t1/outbox/annule.bin")).getMetadata()),
                 backend::BackendException);
}

} // namespace
} // namespace kovra
