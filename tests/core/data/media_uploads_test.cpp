// Files sent from the device, against the embedded backend: the queued
// message and its private copy, the upload to the storage and the message
// that ends with its address, failures written into the message, the record
// of pending uploads and its resumption after a restart, cancelling and
// resending.
#include "core/data/data_fixture.h"
#include "data/firestore_chat_repository.h"
#include "platform/backend/file_storage.h"
#include "platform/backend/network_link.h"
#include "services/transferts.h"
#include "utils/app_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <gtest/gtest.h>

namespace kovra {
namespace {

using backend::BackendException;
using backend::Document;
using backend::DocumentSnapshot;
using backend::Map;
using backend::NetworkLink;
using backend::ResourcePath;
using backend::Source;
using backend::Value;
using backend::ValueType;
using test::await;
using test::waitUntil;

const QString kConv = QStringLiteral("243810000001");
const QString kCle = QStringLiteral("outbox_medias");

QString messagePath(const QString &id)
{
    return QStringLiteral("tenants/t1/conversations/") + kConv + QStringLiteral("/messages/") + id;
}

QString entreeBibliothequePath(const QString &id)
{
    return QStringLiteral("tenants/t1/mediathequeEnvois/") + id;
}

const QString kConversationPath = QStringLiteral("tenants/t1/conversations/") + kConv;

QString texte(const Map &m, const QString &cle)
{
    auto it = m.find(cle);
    return it == m.end() ? QStringLiteral("<absent>") : it->second.toString();
}

bool present(const Map &m, const QString &cle)
{
    return m.find(cle) != m.end();
}

QByteArray contenuDe(const QString &chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A storage whose every upload fails with the given text.
class TacheEnPanne : public backend::UploadTask
{
public:
    TacheEnPanne(const QString &message, QObject *parent) : UploadTask(10, parent)
    {
        QTimer::singleShot(0, this, [this, message] {
            finishWithError(State::Error, backend::storageError(backend::storage_code::Unknown, message));
        });
    }
    bool pause() override { return false; }
    bool resume() override { return false; }
    bool cancel() override { return false; }
};

class StockageEnPanne : public backend::FileStorage
{
public:
    explicit StockageEnPanne(QString message) : message_(std::move(message)) {}
    QString bucket() const override { return QStringLiteral("panne"); }

protected:
    backend::UploadTask *startUpload(const QString &, const UploadSource &, const QString &,
                                     const QMap<QString, QString> &) override
    {
        return new TacheEnPanne(message_, this);
    }
    QCoro::Task<QString> downloadUrl(QString) override
    {
        throw BackendException(backend::storageError(backend::storage_code::Unknown, QStringLiteral("panne")));
        co_return QString();
    }
    QCoro::Task<backend::StorageMetadata> metadata(QString) override
    {
        throw BackendException(backend::storageError(backend::storage_code::Unknown, QStringLiteral("panne")));
        co_return backend::StorageMetadata();
    }
    QCoro::Task<void> remove(QString) override { co_return; }
    QCoro::Task<QByteArray> data(QString, qint64) override { co_return QByteArray(); }

private:
    QString message_;
};

class MediaUploadsTest : public test::EmbeddedDataTest
{
protected:
    void SetUp() override
    {
        EmbeddedDataTest::SetUp();
        racinePrecedente_ = QFileInfo(AppFolders::documentsDir()).path();
        AppFolders::setRootForTests(dir_.filePath(QStringLiteral("app")));
        Transferts::instance().reinitialiser();
        serverSet(QStringLiteral("tenants/t1/conversations/") + kConv,
                  Map{{QStringLiteral("contactName"), Value(QStringLiteral("Awa Mbuyi"))},
                      {QStringLiteral("unreadCount"), Value(3)}});
        repo = std::make_unique<FirestoreChatRepository>(QStringLiteral("t1"), QStringLiteral("Awa"));
    }

    void TearDown() override
    {
        repo.reset();
        EmbeddedDataTest::TearDown();
        // An upload still waiting ends with the backend: let it finish here,
        // with no backend installed, rather than in the next test.
        test::pumpEvents(20);
        Transferts::instance().reinitialiser();
        AppFolders::setRootForTests(racinePrecedente_);
    }

    QString fichier(const QString &nom, const QByteArray &contenu)
    {
        const QString chemin = dir_.filePath(QStringLiteral("source/") + nom);
        QDir().mkpath(QFileInfo(chemin).path());
        QFile f(chemin);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contenu);
        return chemin;
    }

    static QString dossierCopies() { return AppFolders::documentsDir() + QStringLiteral("/kovra_outbox"); }
    static QStringList copies() { return QDir(dossierCopies()).entryList(QDir::Files); }

    static QJsonArray enAttente()
    {
        return QJsonDocument::fromJson(Preferences::instance().getString(kCle).toUtf8()).array();
    }
    static QStringList messagesEnAttente()
    {
        QStringList ids;
        for (const QJsonValue &e : enAttente())
            ids << e.toObject().value(QStringLiteral("m")).toString();
        return ids;
    }
    static void ecrireEnAttente(const QJsonArray &entrees)
    {
        Preferences::instance().setString(kCle, QString::fromUtf8(QJsonDocument(entrees).toJson()));
    }

    std::optional<Map> serveur(const QString &path)
    {
        const std::optional<Document> d = await(backend_->documentServer().adminGet(ResourcePath::parse(path).take()));
        return d ? std::optional<Map>(d->fields) : std::nullopt;
    }
    QList<Document> messagesServeur()
    {
        backend::QuerySpec q;
        q.collection = ResourcePath::parse(QStringLiteral("tenants/t1/conversations/") + kConv +
                                           QStringLiteral("/messages"))
                           .take();
        return await(backend_->documentServer().adminQuery(q));
    }
    // What this device shows, pending writes included.
    QList<DocumentSnapshot> messagesSurLAppareil()
    {
        return await(db().collection(QStringLiteral("tenants/t1/conversations/") + kConv + QStringLiteral("/messages"))
                         .get(Source::Cache))
            .docs();
    }
    std::optional<Map> surLAppareil(const QString &path)
    {
        const DocumentSnapshot s = await(db().doc(path).get(Source::Cache));
        return s.exists() ? std::optional<Map>(s.data()) : std::nullopt;
    }
    QString statutServeur(const QString &id)
    {
        const std::optional<Map> m = serveur(messagePath(id));
        return m ? texte(*m, QStringLiteral("status")) : QString();
    }

    // The only message the device shows; fails the test otherwise.
    QString seulMessage()
    {
        const QList<DocumentSnapshot> docs = messagesSurLAppareil();
        EXPECT_EQ(docs.size(), 1);
        return docs.isEmpty() ? QString() : docs.first().id();
    }

    QString envoyer(const QString &nomSource, const QByteArray &contenu, const QString &mime, MessageType type,
                    std::optional<QString> nom = std::nullopt, std::optional<qint64> duree = std::nullopt)
    {
        const QString source = fichier(nomSource, contenu);
        await(repo->sendMediaFile(kConv, duree, nom, source, mime, type));
        const QJsonArray attente = enAttente();
        return attente.isEmpty() ? QString() : attente.last().toObject().value(QStringLiteral("m")).toString();
    }

    void horsLigne()
    {
        NetworkService::instance().setEnLigne(false);
        link().setState(NetworkLink::State::Offline);
    }
    void enLigne()
    {
        link().setState(NetworkLink::State::Online);
        NetworkService::instance().setEnLigne(true);
    }

    // The stored object behind a download address.
    backend::StorageRef objetDe(const QString &url)
    {
        backend::Result<backend::StorageRef> ref = backend_->storage().refFromUrl(url);
        EXPECT_TRUE(ref.ok()) << url.toStdString();
        return ref.ok() ? ref.value() : backend::StorageRef();
    }

    std::unique_ptr<FirestoreChatRepository> repo;
    QString racinePrecedente_;
};

// ---------------------------------------------------------------------------
// Sending

TEST_F(MediaUploadsTest, AFileSentEndsAsAMessageWithItsDownloadAddress)
{
    const QByteArray contenu(600 * 1024 + 3, 'p');
    const QString source = fichier(QStringLiteral("devis client.pdf"), contenu);
    await(repo->sendMediaFile(kConv, std::nullopt, QStringLiteral("devis client.pdf"), source,
                              QStringLiteral("application/pdf"), MessageType::document));

    // At once, on the device: the message queued, pointing at its copy.
    const QString id = seulMessage();
    ASSERT_FALSE(id.isEmpty());
    const Map queued = surLAppareil(messagePath(id)).value_or(Map{});
    const QString copie = texte(queued, QStringLiteral("localPath"));
    EXPECT_TRUE(QFileInfo(copie).path() == dossierCopies()) << copie.toStdString();
    EXPECT_TRUE(copie.endsWith(QStringLiteral(".pdf")));
    EXPECT_EQ(contenuDe(copie), contenu);
    const QJsonArray attente = enAttente();
    ASSERT_EQ(attente.size(), 1);
    EXPECT_EQ(attente.first().toObject(),
              (QJsonObject{{"c", kConv},
                           {"m", id},
                           {"p", copie},
                           {"t", "application/pdf"},
                           {"w", QString::fromLatin1(kTenant)}}));

    // Then on the server: "pending" with the address of the stored file.
    ASSERT_TRUE(waitUntil([&] { return statutServeur(id) == QStringLiteral("pending"); }, 10000));
    const Map m = serveur(messagePath(id)).value();
    EXPECT_EQ(texte(m, "conversationId"), kConv);
    EXPECT_EQ(texte(m, "direction"), QStringLiteral("outgoing"));
    EXPECT_EQ(texte(m, "type"), QStringLiteral("document"));
    EXPECT_EQ(texte(m, "text"), QStringLiteral("devis client.pdf"));
    EXPECT_EQ(texte(m, "mimeType"), QStringLiteral("application/pdf"));
    EXPECT_EQ(m.at(QStringLiteral("mediaSize")).toInt(), contenu.size());
    EXPECT_EQ(texte(m, "localPath"), copie);
    EXPECT_EQ(texte(m, "agentName"), QStringLiteral("Awa"));
    EXPECT_EQ(m.at(QStringLiteral("timestamp")).type(), ValueType::Timestamp);
    EXPECT_EQ(m.at(QStringLiteral("clientAt")).type(), ValueType::Timestamp);
    EXPECT_FALSE(present(m, QStringLiteral("mediaDurationMs")));
    EXPECT_FALSE(present(m, QStringLiteral("echecTeleversement")));
    const backend::StorageRef objet = objetDe(texte(m, "mediaUrl"));
    EXPECT_TRUE(objet.fullPath().startsWith(QStringLiteral("tenants/t1/outbox/")));
    EXPECT_TRUE(objet.fullPath().endsWith(QStringLiteral(".pdf")));
    EXPECT_EQ(await(objet.getData()), contenu);
    EXPECT_EQ(await(objet.getMetadata()).contentType, QStringLiteral("application/pdf"));

    const Map conversation = serveur(kConversationPath).value();
    EXPECT_EQ(texte(conversation, "lastMessagePreview"), QStringLiteral("Vous : 📄 Document"));
    EXPECT_EQ(conversation.at(QStringLiteral("unreadCount")).toInt(), 0);
    EXPECT_EQ(conversation.at(QStringLiteral("lastFromMe")).toBool(), true);

    // The record is done with it, the copy stays with the message, and the
    // medium is in the workspace's library.
    ASSERT_TRUE(waitUntil([&] { return enAttente().isEmpty(); }));
    EXPECT_FALSE(Transferts::instance().contient(id));
    EXPECT_TRUE(QFile::exists(copie));
    ASSERT_TRUE(waitUntil([&] { return serveur(entreeBibliothequePath(id)).has_value(); }));
    const Map entree = serveur(entreeBibliothequePath(id)).value();
    EXPECT_EQ(texte(entree, "type"), QStringLiteral("document"));
    EXPECT_EQ(texte(entree, "url"), texte(m, "mediaUrl"));
    EXPECT_EQ(texte(entree, "nom"), QStringLiteral("devis client.pdf"));
    EXPECT_EQ(texte(entree, "contexte"), QStringLiteral("Envoyé au client par Awa"));
    EXPECT_EQ(texte(entree, "par"), QStringLiteral("Awa"));
    EXPECT_EQ(texte(entree, "conversationId"), kConv);
    EXPECT_EQ(entree.at(QStringLiteral("le")).type(), ValueType::Timestamp);
}

TEST_F(MediaUploadsTest, KindNameExtensionAndDurationOfEachSend)
{
    struct Cas
    {
        QString source; // file name under the source folder
        std::optional<QString> nom;
        QString mime;
        MessageType type;
        std::optional<qint64> duree;
        QString typeAttendu;
        QString apercu;
        QString extension;
        std::optional<qint64> dureeAttendue;
        QString nomBibliotheque;
        QString typeBibliotheque;
    };
    const std::vector<Cas> cas = {
        // No point in the name: the MIME type gives the extension.
        {"IMG_0001", std::nullopt, "image/jpeg", MessageType::image, 0, "image", "Vous : 📷 Photo", ".jpg",
         std::nullopt, "Photo", "image"},
        // The name's own extension, capitals kept.
        {"enregistrement", QStringLiteral("note.OGG"), "audio/ogg", MessageType::audio, 4200, "audio",
         "Vous : 🎤 Message vocal", ".OGG", 4200, "note.OGG", "audio"},
        // A MIME type with parameters is not in the table.
        {"vocal", QStringLiteral("vocal"), "audio/ogg; codecs=opus", MessageType::audio, 1, "audio",
         "Vous : 🎤 Message vocal", "", 1, "vocal", "audio"},
        {"clip.mp4", QStringLiteral("clip.mp4"), "video/mp4", MessageType::video, std::nullopt, "video",
         "Vous : 🎬 Vidéo", ".mp4", std::nullopt, "clip.mp4", "video"},
        // A point in a folder of the path is no extension.
        {"dossier.v2/rapport", std::nullopt, "application/x-inconnu", MessageType::text, std::nullopt, "document",
         "Vous : 📄 Document", "", std::nullopt, "Document", "document"},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.source.toStdString());
        const QByteArray contenu = QByteArray("octets de ") + c.source.toUtf8();
        const QString id = envoyer(c.source, contenu, c.mime, c.type, c.nom, c.duree);
        ASSERT_FALSE(id.isEmpty());
        ASSERT_TRUE(waitUntil([&] { return statutServeur(id) == QStringLiteral("pending"); }));
        const Map m = serveur(messagePath(id)).value();
        EXPECT_EQ(texte(m, "type"), c.typeAttendu);
        EXPECT_EQ(texte(m, "text"), c.nom.value_or(QString()));
        EXPECT_EQ(texte(m, "mimeType"), c.mime);
        if (c.dureeAttendue)
            EXPECT_EQ(m.at(QStringLiteral("mediaDurationMs")).toInt(), *c.dureeAttendue);
        else
            EXPECT_FALSE(present(m, QStringLiteral("mediaDurationMs")));
        // Copy and stored object: a UUID followed by the extension.
        const QString copie = QFileInfo(texte(m, "localPath")).fileName();
        EXPECT_EQ(copie.size(), 36 + c.extension.size()) << copie.toStdString();
        EXPECT_TRUE(copie.endsWith(c.extension));
        const QString objet = objetDe(texte(m, "mediaUrl")).name();
        EXPECT_EQ(objet.size(), 36 + c.extension.size()) << objet.toStdString();
        EXPECT_TRUE(objet.endsWith(c.extension));
        EXPECT_EQ(texte(serveur(kConversationPath).value(), "lastMessagePreview"),
                  c.apercu);
        ASSERT_TRUE(waitUntil([&] { return serveur(entreeBibliothequePath(id)).has_value(); }));
        const Map entree = serveur(entreeBibliothequePath(id)).value();
        EXPECT_EQ(texte(entree, "nom"), c.nomBibliotheque);
        EXPECT_EQ(texte(entree, "type"), c.typeBibliotheque);
    }
}

TEST_F(MediaUploadsTest, AnUnreadableFileWritesNothing)
{
    EXPECT_THROW(await(repo->sendMediaFile(kConv, std::nullopt, QStringLiteral("x.jpg"),
                                           dir_.filePath(QStringLiteral("absent.jpg")), QStringLiteral("image/jpeg"),
                                           MessageType::image)),
                 std::exception);
    EXPECT_TRUE(messagesSurLAppareil().isEmpty());
    EXPECT_TRUE(enAttente().isEmpty());
    EXPECT_TRUE(copies().isEmpty());
    EXPECT_EQ(serveur(kConversationPath).value().at(QStringLiteral("unreadCount")).toInt(), 3);
}

TEST_F(MediaUploadsTest, WithoutAWritableDocumentsFolderTheGivenFileIsUploaded)
{
    // Something that is not a folder stands where the copies would go.
    QFile bouchon(dossierCopies());
    ASSERT_TRUE(bouchon.open(QIODevice::WriteOnly));
    bouchon.close();

    const QByteArray contenu("photo sans copie");
    const QString source = fichier(QStringLiteral("photo.png"), contenu);
    await(repo->sendMediaFile(kConv, std::nullopt, std::nullopt, source, QStringLiteral("image/png"),
                              MessageType::image));
    const QString id = seulMessage();
    ASSERT_EQ(enAttente().size(), 1);
    EXPECT_EQ(enAttente().first().toObject().value(QStringLiteral("p")).toString(), source);

    // The upload and the server's write may take a while on a loaded machine.
    ASSERT_TRUE(waitUntil([&] { return statutServeur(id) == QStringLiteral("pending"); }, 15000));
    const Map m = serveur(messagePath(id)).value();
    EXPECT_FALSE(present(m, QStringLiteral("localPath")));
    EXPECT_EQ(await(objetDe(texte(m, "mediaUrl")).getData()), contenu);
}

TEST_F(MediaUploadsTest, TheRecordKeepsTheFiftyMostRecentUploads)
{
    // Offline, every upload waits and keeps its entry.
    horsLigne();
    QStringList ids;
    for (int i = 0; i < 51; ++i)
        ids << envoyer(QStringLiteral("f%1.jpg").arg(i), QByteArray::number(i), QStringLiteral("image/jpeg"),
                       MessageType::image);
    EXPECT_EQ(messagesEnAttente(), ids.mid(1));

    // Every upload still goes out once the link is back.
    enLigne();
    ASSERT_TRUE(waitUntil(
        [&] {
            return std::all_of(ids.cbegin(), ids.cend(),
                               [&](const QString &id) { return statutServeur(id) == QStringLiteral("pending"); });
        },
        30000));
    ASSERT_TRUE(waitUntil([&] { return enAttente().isEmpty(); }));
}

// ---------------------------------------------------------------------------
// Failures

TEST_F(MediaUploadsTest, AFailedUploadMarksTheMessageFailedWithTheCutError)
{
    // The error is longer than what the message keeps, and its 300th
    // character is an emoji of five UTF-16 units.
    const QString emoji = QStringLiteral("👩‍💻");
    const QString prefixe = QStringLiteral("[firebase_storage/unknown] ");
    StockageEnPanne panne(QString(299 - prefixe.size(), QLatin1Char('x')) + emoji + QString(80, QLatin1Char('y')));
    backend::BackendServices services = backend_->services();
    services.storage = &panne;
    backend::BackendServices::install(services);

    const QString id = envoyer(QStringLiteral("photo.jpg"), QByteArray("jpeg"), QStringLiteral("image/jpeg"),
                               MessageType::image);
    ASSERT_TRUE(waitUntil([&] { return statutServeur(id) == QStringLiteral("failed"); }));
    const QString echec = texte(serveur(messagePath(id)).value(), QStringLiteral("echecTeleversement"));
    EXPECT_EQ(echec, prefixe + QString(299 - prefixe.size(), QLatin1Char('x')) + emoji);
    ASSERT_TRUE(waitUntil([&] { return enAttente().isEmpty(); }));
    EXPECT_FALSE(Transferts::instance().contient(id));
    backend::BackendServices::install(backend_->services());
}

TEST_F(MediaUploadsTest, AFailedUploadIsResentUnderTheSameMessage)
{
    // The link stays down longer than an upload waits for it.
    backend_->storage().setMaxUploadRetryTime(60);
    horsLigne();
    const QByteArray contenu("la photo du devis");
    const QString id = envoyer(QStringLiteral("devis.jpg"), contenu, QStringLiteral("image/jpeg"), MessageType::image);
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<Map> m = surLAppareil(messagePath(id));
        return m && texte(*m, QStringLiteral("status")) == QStringLiteral("failed");
    }));
    EXPECT_EQ(texte(surLAppareil(messagePath(id)).value(), QStringLiteral("echecTeleversement")),
              QStringLiteral("[firebase_storage/retry-limit-exceeded] "
                             "Envoi abandonné : pas de connexion depuis plus de 0.1 s."));
    EXPECT_FALSE(Transferts::instance().contient(id));

    enLigne();
    ASSERT_TRUE(waitUntil([&] { return statutServeur(id) == QStringLiteral("failed"); }));
    ASSERT_TRUE(waitUntil([&] { return enAttente().isEmpty(); }));

    backend_->storage().setMaxUploadRetryTime(backend::FileStorage::kDefaultMaxUploadRetryTimeMs);
    const Map echoue = serveur(messagePath(id)).value();
    Message message;
    message.id = id;
    message.type = MessageType::image;
    message.localPath = QStringLiteral(" ") + texte(echoue, QStringLiteral("localPath")) + QStringLiteral(" ");
    message.mimeType = QStringLiteral("image/jpeg");
    // While it uploads again, a restart would find it in the record.
    bool noteePendantLEnvoi = false;
    const QMetaObject::Connection c = QObject::connect(&Transferts::instance(), &Transferts::changed, [&] {
        if (Transferts::instance().contient(id))
            noteePendantLEnvoi = noteePendantLEnvoi || messagesEnAttente().contains(id);
    });
    await(repo->resendMessage(kConv, message));
    QObject::disconnect(c);
    EXPECT_TRUE(noteePendantLEnvoi);

    // Waited for: the same document carries the address when the call returns.
    EXPECT_EQ(messagesServeur().size(), 1);
    const Map renvoye = serveur(messagePath(id)).value();
    EXPECT_EQ(texte(renvoye, QStringLiteral("status")), QStringLiteral("pending"));
    EXPECT_EQ(await(objetDe(texte(renvoye, QStringLiteral("mediaUrl"))).getData()), contenu);
    EXPECT_TRUE(enAttente().isEmpty());
}

TEST_F(MediaUploadsTest, AFailedMediumWithoutFileOrAddressIsResentAsItsText)
{
    serverSet(messagePath(QStringLiteral("vieux")), Map{{QStringLiteral("status"), Value("failed")}});
    Message message;
    message.id = QStringLiteral("vieux");
    message.type = MessageType::image;
    message.localPath = dir_.filePath(QStringLiteral("parti.jpg"));
    message.caption = QStringLiteral("  Voici la photo  ");
    await(repo->resendMessage(kConv, message));
    const QList<Document> docs = messagesServeur();
    ASSERT_EQ(docs.size(), 1);
    EXPECT_NE(docs.first().path.lastSegment(), QStringLiteral("vieux"));
    EXPECT_EQ(texte(docs.first().fields, QStringLiteral("type")), QStringLiteral("text"));
    EXPECT_EQ(texte(docs.first().fields, QStringLiteral("text")), QStringLiteral("Voici la photo"));
    EXPECT_EQ(texte(docs.first().fields, QStringLiteral("status")), QStringLiteral("pending"));
}

// ---------------------------------------------------------------------------
// Cancelling

TEST_F(MediaUploadsTest, CancellingDuringTheUploadLeavesNoMessageAndNoCopy)
{
    const QString id = envoyer(QStringLiteral("video.mp4"), QByteArray(2 * 1024 * 1024, 'v'),
                               QStringLiteral("video/mp4"), MessageType::video);
    const std::shared_ptr<Transfert> transfert = Transferts::instance()[id];
    ASSERT_TRUE(transfert);
    ASSERT_TRUE(transfert->pause());
    ASSERT_EQ(copies().size(), 1);

    await(repo->annulerEnvoi(kConv, id));
    EXPECT_FALSE(Transferts::instance().contient(id));
    EXPECT_EQ(transfert->etat(), EtatTransfert::annule);
    EXPECT_TRUE(messagesSurLAppareil().isEmpty());
    EXPECT_TRUE(copies().isEmpty());
    EXPECT_TRUE(enAttente().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return messagesServeur().isEmpty(); }));
    // Nothing comes back afterwards; the summary is left as it was.
    test::pumpEvents(100);
    EXPECT_TRUE(messagesServeur().isEmpty());
    EXPECT_FALSE(serveur(entreeBibliothequePath(id)).has_value());
    EXPECT_EQ(texte(serveur(kConversationPath).value(), "lastMessagePreview"),
              QStringLiteral("Vous : 🎬 Vidéo"));
}

TEST_F(MediaUploadsTest, CancellingOfflineLeavesNoMessageOnceTheLinkIsBack)
{
    horsLigne();
    const QString id = envoyer(QStringLiteral("photo.jpg"), QByteArray("jpeg"), QStringLiteral("image/jpeg"),
                               MessageType::image);
    await(repo->annulerEnvoi(kConv, id));
    EXPECT_TRUE(messagesSurLAppareil().isEmpty());
    EXPECT_TRUE(copies().isEmpty());
    EXPECT_TRUE(enAttente().isEmpty());

    enLigne();
    await(db().waitForPendingWrites());
    test::pumpEvents(50);
    EXPECT_TRUE(messagesServeur().isEmpty());
}

TEST_F(MediaUploadsTest, CancellingAfterTheUploadStillRemovesTheMessageAndItsCopy)
{
    const QString id = envoyer(QStringLiteral("photo.jpg"), QByteArray("jpeg"), QStringLiteral("image/jpeg"),
                               MessageType::image);
    ASSERT_TRUE(waitUntil([&] { return statutServeur(id) == QStringLiteral("pending"); }));
    ASSERT_TRUE(waitUntil([&] { return enAttente().isEmpty(); }));
    ASSERT_EQ(copies().size(), 1);

    await(repo->annulerEnvoi(kConv, id));
    EXPECT_TRUE(copies().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return messagesServeur().isEmpty(); }));
}

// ---------------------------------------------------------------------------
// Resuming

TEST_F(MediaUploadsTest, ResumingRestartsOnlyUploadsWhoseMessageIsStillQueued)
{
    const QString enCours = fichier(QStringLiteral("a.png"), QByteArray("png a"));
    const QString sansType = fichier(QStringLiteral("scan.tiff"), QByteArray("tiff"));
    const QString parti = dir_.filePath(QStringLiteral("parti.jpg"));
    const Map queued{{QStringLiteral("status"), Value("queued")}, {QStringLiteral("type"), Value("image")}};
    serverSet(messagePath(QStringLiteral("aReprendre")), queued);
    serverSet(messagePath(QStringLiteral("sansType")), queued);
    serverSet(messagePath(QStringLiteral("dejaEnvoye")), Map{{QStringLiteral("status"), Value("pending")}});

    auto entree = [](const QString &m, const QString &p, const QString &t = {}) {
        QJsonObject e{{"c", kConv}, {"m", m}, {"p", p}};
        if (!t.isEmpty())
            e.insert(QStringLiteral("t"), t);
        return e;
    };
    QJsonArray entrees;
    entrees.append(QJsonObject{{"c", kConv}, {"m", "sansChemin"}});
    entrees.append(42); // not an entry
    entrees.append(entree(QStringLiteral("fichierParti"), parti, QStringLiteral("image/jpeg")));
    entrees.append(entree(QStringLiteral("dejaEnvoye"), enCours, QStringLiteral("image/png")));
    entrees.append(entree(QStringLiteral("disparu"), enCours, QStringLiteral("image/png")));
    entrees.append(entree(QStringLiteral("aReprendre"), enCours, QStringLiteral("image/png")));
    entrees.append(entree(QStringLiteral("sansType"), sansType));
    // Stale entries past the first twenty wait for a later call.
    for (int i = 0; i < 18; ++i)
        entrees.append(entree(QStringLiteral("perime%1").arg(i), parti));
    ecrireEnAttente(entrees);

    EXPECT_EQ(await(repo->reprendreMediasEnAttente()), 2);

    ASSERT_TRUE(waitUntil([&] {
        return statutServeur(QStringLiteral("aReprendre")) == QStringLiteral("pending") &&
               statutServeur(QStringLiteral("sansType")) == QStringLiteral("pending");
    }));
    const Map repris = serveur(messagePath(QStringLiteral("aReprendre"))).value();
    EXPECT_EQ(await(objetDe(texte(repris, "mediaUrl")).getData()), QByteArray("png a"));
    EXPECT_TRUE(objetDe(texte(repris, "mediaUrl")).name().endsWith(QStringLiteral(".png")));
    const backend::StorageRef scan =
        objetDe(texte(serveur(messagePath(QStringLiteral("sansType"))).value(), "mediaUrl"));
    EXPECT_TRUE(scan.name().endsWith(QStringLiteral(".tiff")));
    EXPECT_EQ(await(scan.getMetadata()).contentType, QStringLiteral("application/octet-stream"));
    EXPECT_FALSE(present(serveur(messagePath(QStringLiteral("dejaEnvoye"))).value(), QStringLiteral("mediaUrl")));
    EXPECT_FALSE(serveur(messagePath(QStringLiteral("disparu"))).has_value());

    ASSERT_TRUE(waitUntil([&] { return enAttente().size() == 5; }));
    EXPECT_EQ(messagesEnAttente(), (QStringList{"sansChemin", "perime14", "perime15", "perime16", "perime17"}));
}

TEST_F(MediaUploadsTest, AnotherWorkspacesUploadsAreLeftForIt)
{
    // The record belongs to the device: a pending upload of another
    // workspace signed in earlier waits for that workspace.
    const QString fichierAutre = fichier(QStringLiteral("autre.png"), QByteArray("png autre"));
    QJsonArray entrees;
    entrees.append(QJsonObject{{"c", kConv}, {"m", "chezAutre"}, {"p", fichierAutre}, {"w", "autre-espace"}});
    ecrireEnAttente(entrees);

    EXPECT_EQ(await(repo->reprendreMediasEnAttente()), 0);
    EXPECT_EQ(messagesEnAttente(), QStringList{QStringLiteral("chezAutre")});
}

TEST_F(MediaUploadsTest, AnUploadStillRunningIsNotStartedTwice)
{
    horsLigne();
    const QString id = envoyer(QStringLiteral("photo.jpg"), QByteArray("jpeg"), QStringLiteral("image/jpeg"),
                               MessageType::image);
    EXPECT_EQ(await(repo->reprendreMediasEnAttente()), 0);
    EXPECT_EQ(messagesEnAttente(), QStringList{id});

    enLigne();
    ASSERT_TRUE(waitUntil([&] { return statutServeur(id) == QStringLiteral("pending"); }));
    ASSERT_TRUE(waitUntil([&] { return enAttente().isEmpty(); }));
}

TEST_F(MediaUploadsTest, PendingUploadsSurviveARestartAndResume)
{
    horsLigne();
    const QByteArray contenu(300 * 1024, 'r');
    const QString id = envoyer(QStringLiteral("note.m4a"), contenu, QStringLiteral("audio/mp4"), MessageType::audio,
                               std::nullopt, 5300);
    ASSERT_FALSE(id.isEmpty());
    EXPECT_TRUE(messagesServeur().isEmpty());

    // The program stops while the upload waits for the link.
    const QString preferences = Preferences::instance().filePath();
    repo.reset();
    backend::BackendServices::clear();
    backend_.reset();
    test::pumpEvents(20);
    Transferts::instance().reinitialiser();
    Preferences::useFile(preferences);
    EXPECT_EQ(messagesEnAttente(), QStringList{id});

    // It starts again, with the link back.
    reopenBackend();
    NetworkService::instance().setEnLigne(true);
    repo = std::make_unique<FirestoreChatRepository>(QStringLiteral("t1"), QStringLiteral("Awa"));

    EXPECT_EQ(await(repo->reprendreMediasEnAttente()), 1);
    ASSERT_TRUE(waitUntil([&] { return statutServeur(id) == QStringLiteral("pending"); }, 10000));
    const Map m = serveur(messagePath(id)).value();
    EXPECT_EQ(m.at(QStringLiteral("mediaDurationMs")).toInt(), 5300);
    const backend::StorageRef objet = objetDe(texte(m, "mediaUrl"));
    EXPECT_TRUE(objet.name().endsWith(QStringLiteral(".m4a")));
    EXPECT_EQ(await(objet.getData()), contenu);
    ASSERT_TRUE(waitUntil([&] { return enAttente().isEmpty(); }));
    EXPECT_EQ(messagesServeur().size(), 1);
}

} // namespace
} // namespace kovra
