// The contact repository against the embedded backend's functions host and
// a real local store: bulk import and lenient answers, a client registered
// online, queued with its local echo when the network fails, refused from
// the queue when its phone is too short, and a contact file read on a
// worker thread with its progress.
#include "core/data/data_fixture.h"
#include "data/contact_repository.h"
#include "data/firestore_chat_repository.h"
#include "db/app_database.h"
#include "db/conversation_dao.h"
#include "db/outbox_kinds.h"
#include "services/import/modele_contacts.h"
#include "sync/sync_coordinator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kovra::test {
namespace {

FicheClient ficheDe(const QString &nom)
{
    FicheClient f;
    f.name = nom;
    return f;
}

// Keeps every queued import waiting: the server is out of reach.
class ImportsInjoignables : public FirestoreChatRepository
{
public:
    using FirestoreChatRepository::FirestoreChatRepository;
    QCoro::Task<void> importContactsRaw(QVariantMap) override
    {
        throw CallableException(QStringLiteral("Serveur injoignable."), QStringLiteral("unavailable"));
        co_return;
    }
};

class ContactRepositoryTest : public EmbeddedDataTest
{
protected:
    void SetUp() override
    {
        EmbeddedDataTest::SetUp();
        coordinator().reinitialiser();
        store_ = std::make_unique<db::AppDatabase>(dir_.filePath(QStringLiteral("kovra.sqlite")));
        SyncTimings timings;
        timings.rattrapageMs = {3600000};
        timings.prechauffageMs = 3600000;
        timings.menageMs = 3600000;
        coordinator().setTimings(timings);
        coordinator().useDatabase(store_.get());
    }
    void TearDown() override
    {
        coordinator().reinitialiser();
        await(store_->close());
        store_.reset();
        EmbeddedDataTest::TearDown();
    }
    static SyncCoordinator &coordinator() { return SyncCoordinator::instance(); }

    void demarrerLaFile()
    {
        coordinator().start(QStringLiteral("t1"), uid_);
        coordinator().configureOutbox(QStringLiteral("t1"),
                                      std::make_shared<ImportsInjoignables>(QStringLiteral("t1"), QStringLiteral("Agent")));
        ASSERT_NE(coordinator().drain(), nullptr);
    }

    // Answers "importContacts" with fixed counts and records what it got.
    void serveurDImport(QJsonValue reponse = QJsonObject{{"created", 2.9}, {"updated", 1}})
    {
        backend_->functions().registerFunction(
            QStringLiteral("importContacts"),
            [this, reponse](const backend::CallContext &, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
                recus_.append(data.toObject());
                co_return reponse;
            });
    }

    QList<QVariantMap> lignesEnFile()
    {
        return await(store_->db().customSelect(
            QStringLiteral("SELECT kind, payload_json FROM outbox WHERE tenant_id = 't1'"), {}));
    }

    std::unique_ptr<db::AppDatabase> store_;
    QList<QJsonObject> recus_;
};

TEST_F(ContactRepositoryTest, ImportSendsEveryRecordAndReadsCountsLeniently)
{
    serveurDImport();
    ContactRepository repo;
    EXPECT_EQ(await(repo.importer({}, true)), (ResultatImport{0, 0, 0}));
    EXPECT_TRUE(recus_.isEmpty()) << "an empty list makes no call";

    const ResultatImport r = await(repo.addOne(u"Kabeya SARL"_qs, u"Amani"_qs, u"243812345678"_qs, u"a@b.cd"_qs));
    EXPECT_EQ(r, (ResultatImport{2, 0, 1}));
    ASSERT_EQ(recus_.size(), 1);
    EXPECT_EQ(recus_[0].value("overwrite").toBool(), false);
    const QJsonObject envoye = recus_[0].value("contacts").toArray().at(0).toObject();
    EXPECT_EQ(envoye.size(), 11);
    EXPECT_EQ(envoye.value("phone").toString(), QStringLiteral("243812345678"));
    EXPECT_EQ(envoye.value("entreprise").toString(), QStringLiteral("Kabeya SARL"));
    EXPECT_EQ(envoye.value("stage").toString(), QString());
}

TEST_F(ContactRepositoryTest, CountPurgeAndRefreshReadTheirAnswers)
{
    QJsonObject demandePurge;
    backend_->functions().registerFunction(
        QStringLiteral("countClientData"), [](const backend::CallContext &, const QJsonValue &) -> QCoro::Task<QJsonValue> {
            co_return QJsonObject{{"idm", "IDM-9"},
                                  {"messages", 41.7},
                                  {"dudire", QJsonObject{{"datefin", "2026-09-30"}, {"deleted", 3}}},
                                  {"tables", QJsonArray{QJsonObject{{"table", "ventes"}, {"deleted", 5}}, "bruit", 7}}};
        });
    backend_->functions().registerFunction(
        QStringLiteral("purgeClientData"),
        [&demandePurge](const backend::CallContext &, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
            demandePurge = data.toObject();
            co_return QJsonObject{{"deletedMessages", 41},
                                  {"zomt", QJsonObject{{"totalDeleted", 8}}},
                                  {"notified", QJsonObject{{"email", false}, {"whatsapp", true}}}};
        });
    QJsonObject demandeZomt{{"pas", "appelé"}};
    backend_->functions().registerFunction(
        QStringLiteral("refreshZomtInfo"),
        [&demandeZomt](const backend::CallContext &, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
            demandeZomt = data.toObject();
            co_return QJsonObject{{"matched", 4}};
        });

    ContactRepository repo;
    const ClientDataCount n = await(repo.countClientData(u"243812345678"_qs));
    EXPECT_EQ(n.idm, QStringLiteral("IDM-9"));
    EXPECT_EQ(n.messages, 41);
    EXPECT_EQ(n.total, 0);
    EXPECT_EQ(n.datefin, QStringLiteral("2026-09-30"));
    EXPECT_EQ(n.deleted, 3);
    EXPECT_EQ(n.error, QString());
    ASSERT_EQ(n.tables.size(), 1);
    EXPECT_EQ(n.tables[0].table, QStringLiteral("ventes"));
    EXPECT_EQ(n.tables[0].rows, 5);

    const ResultatPurge p = await(repo.purgeClient(u"243812345678"_qs, true));
    EXPECT_EQ(demandePurge.value("purgeZomt").toBool(), true);
    EXPECT_EQ(demandePurge.value("notify").toBool(), true);
    EXPECT_EQ(p.deletedMessages, 41);
    EXPECT_EQ(p.zomtDeleted, 8);
    EXPECT_TRUE(p.notified);

    const ResultatZomt z = await(repo.refreshZomtInfo(u"  "_qs));
    EXPECT_TRUE(demandeZomt.isEmpty()) << "a blank id is not sent";
    EXPECT_EQ(z.matched, 4);
    EXPECT_EQ(z.updated, 0);
    await(repo.refreshZomtInfo(u" IDM-9 "_qs));
    EXPECT_EQ(demandeZomt.value("idm").toString(), QStringLiteral("IDM-9"));
}

TEST_F(ContactRepositoryTest, RegistrationOnlineIsSentAndNotQueued)
{
    demarrerLaFile();
    serveurDImport(QJsonObject{{"created", 1}});
    const ResultatEnregistrement r =
        await(ContactRepository().enregistrerUnClient(u"+243 81 234 5678"_qs, ficheDe(u"Amani"_qs), true));
    EXPECT_EQ(r, (ResultatEnregistrement{1, false, 0, 0}));
    ASSERT_EQ(recus_.size(), 1);
    EXPECT_EQ(recus_[0].value("overwrite").toBool(), true);
    EXPECT_EQ(recus_[0].value("contacts").toArray().at(0).toObject().value("phone").toString(),
              QStringLiteral("+243 81 234 5678")) << "the phone goes unchanged";
    EXPECT_TRUE(lignesEnFile().isEmpty());
}

TEST_F(ContactRepositoryTest, RegistrationOfflineIsQueuedAndEchoedLocally)
{
    demarrerLaFile();
    NetworkService::instance().setEnLigne(false);
    FicheClient fiche;
    fiche.name = u"  "_qs;
    fiche.entreprise = u"Kabeya SARL"_qs;
    fiche.stage = u"Contact établi"_qs;
    const ResultatEnregistrement r = await(ContactRepository().enregistrerUnClient(u"+243 81 234 5678"_qs, fiche));
    EXPECT_EQ(r, (ResultatEnregistrement{1, true, 0, 0}));

    const QList<QVariantMap> file = lignesEnFile();
    ASSERT_EQ(file.size(), 1);
    EXPECT_EQ(file[0].value("kind").toString(), QString(db::outbox::kImportContacts));
    const QJsonObject charge = QJsonDocument::fromJson(file[0].value("payload_json").toString().toUtf8()).object();
    EXPECT_EQ(charge.value("contacts").toArray().at(0).toObject().value("entreprise").toString(),
              QStringLiteral("Kabeya SARL"));

    const QList<QVariantMap> echo = await(store_->db().customSelect(
        QStringLiteral("SELECT contact_name, stage FROM conversations WHERE tenant_id = 't1' AND id = '243812345678'"),
        {}));
    ASSERT_EQ(echo.size(), 1);
    EXPECT_EQ(echo[0].value("contact_name").toString(), QStringLiteral("243812345678")) << "blank name: the digits";
    EXPECT_EQ(echo[0].value("stage").toString(), QStringLiteral("Contact établi"));
}

TEST_F(ContactRepositoryTest, AnExistingLocalConversationIsNeverOverwrittenByTheEcho)
{
    demarrerLaFile();
    db::ConversationsCompanion existante =
        db::ConversationsCompanion::insert(u"243812345678"_qs, u"t1"_qs, 1000);
    existante.contactName = u"Amani Kabeya"_qs;
    await(store_->conversationDao().upsertBatch(u"t1"_qs, {existante}));

    // The call fails for the network: the server function does not exist here.
    const ResultatEnregistrement r =
        await(ContactRepository().enregistrerUnClient(u"243812345678"_qs, ficheDe(u"Autre nom"_qs)));
    EXPECT_TRUE(r.enFile);
    EXPECT_EQ(lignesEnFile().size(), 1);
    const QList<QVariantMap> lignes = await(store_->db().customSelect(
        QStringLiteral("SELECT contact_name, last_message_time FROM conversations WHERE id = '243812345678'"), {}));
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_EQ(lignes[0].value("contact_name").toString(), QStringLiteral("Amani Kabeya"));
    EXPECT_EQ(lignes[0].value("last_message_time").toLongLong(), 1000);
}

TEST_F(ContactRepositoryTest, NotQueuedWhenThePhoneIsTooShortOrTheFailureIsNoOutage)
{
    demarrerLaFile();
    NetworkService::instance().setEnLigne(false);
    // Five digits: not queued, the online call is tried and its outage passes on.
    EXPECT_THROW(await(ContactRepository().enregistrerUnClient(u"12345"_qs)), CallableException);
    EXPECT_TRUE(lignesEnFile().isEmpty());

    NetworkService::instance().setEnLigne(true);
    backend_->functions().registerFunction(
        QStringLiteral("importContacts"), [](const backend::CallContext &, const QJsonValue &) -> QCoro::Task<QJsonValue> {
            throw backend::FunctionError(QStringLiteral("invalid-argument"), QStringLiteral("Numéro refusé."));
            co_return QJsonValue();
        });
    try {
        await(ContactRepository().enregistrerUnClient(u"243812345678"_qs));
        ADD_FAILURE();
    } catch (const CallableException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Numéro refusé."));
    }
    EXPECT_TRUE(lignesEnFile().isEmpty());
}

TEST_F(ContactRepositoryTest, WithoutADrainTheFailurePassesOn)
{
    coordinator().start(QStringLiteral("t1"), uid_);
    EXPECT_THROW(await(ContactRepository().enregistrerUnClient(u"243812345678"_qs)), CallableException);
    EXPECT_TRUE(lignesEnFile().isEmpty());
}

TEST_F(ContactRepositoryTest, FileReadOnAWorkerThreadReportsProgress)
{
    QString csv = QStringLiteral("Numéro WhatsApp;Nom\n");
    for (int i = 0; i < 30000; ++i)
        csv += QStringLiteral("2438%1;Client %2\n").arg(10000000 + i).arg(i);
    QList<int> avis;
    const QList<ContactImporte> contacts = await(ContactRepository::lisFichierEnArriere(
        csv.toUtf8(), QStringLiteral("csv"), [&avis](int p) { avis.append(p); }));
    EXPECT_EQ(contacts.size(), 30000);
    EXPECT_EQ(contacts, ContactRepository::parseFile(csv.toUtf8(), QStringLiteral("csv")));
    ASSERT_TRUE(waitUntil([&] { return !avis.isEmpty() && avis.last() == 1000; }));

    try {
        await(ContactRepository::lisFichierEnArriere(QByteArray("PK\x03\x04 abîmé"), QStringLiteral("xlsx")));
        ADD_FAILURE();
    } catch (const import::FichierIlisible &e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
    EXPECT_EQ(ContactRepository::parseFile(ContactRepository::buildTemplateXlsx(), QStringLiteral("xlsx")).size(), 2);
}

} // namespace
} // namespace kovra::test
