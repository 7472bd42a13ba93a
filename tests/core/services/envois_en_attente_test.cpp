// The queues of files waiting on the device (catalogue photos, staff files)
// on the embedded backend: counted from their stored lists, kept while the
// network is away, sent when it comes back.
#include "core/data/data_fixture.h"
#include "services/envois_en_attente.h"
#include "services/network_service.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kovra::test {
namespace {

class EnvoisEnAttenteTest : public EmbeddedDataTest
{
protected:
    QString fichier(const QString &nom, const QByteArray &octets)
    {
        const QString chemin = dir_.filePath(nom);
        QFile f(chemin);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(octets);
        return chemin;
    }
    static void stocker(const QString &cle, const QJsonArray &liste)
    {
        Preferences::instance().setString(cle, QString::fromUtf8(QJsonDocument(liste).toJson()));
    }
    backend::Map document(const QString &chemin)
    {
        const auto doc = await(backend_->documentServer().adminGet(backend::ResourcePath::parse(chemin).take()));
        return doc ? doc->fields : backend::Map{};
    }
};

TEST_F(EnvoisEnAttenteTest, CataloguePhotosWaitOfflineAndLeaveWhenTheNetworkReturns)
{
    serverSet("tenants/t1/catalog/savon", {{"name", backend::Value("Savon")}});
    const QString photo = fichier("savon.jpg", QByteArray(2048, 'j'));
    stocker(PhotosEnAttente::cle("t1"),
            QJsonArray{QJsonObject{{"productId", "savon"}, {"fichier", photo}, {"nom", "savon.jpg"}, {"mime", "image/jpeg"}},
                       // Its file is gone: not counted, never sent.
                       QJsonObject{{"productId", "riz"}, {"fichier", dir_.filePath("absent.jpg")}}});

    PhotosEnAttente &photos = PhotosEnAttente::instance();
    NetworkService::instance().setEnLigne(false);
    photos.demarrer("t1");
    EXPECT_EQ(photos.enAttente(), 1);
    EXPECT_EQ(photos.parArticle(), (QMap<QString, QString>{{"savon", photo}}));
    pumpEvents(50);
    EXPECT_EQ(document("tenants/t1/catalog/savon").count("photoUrl"), 0u);

    NetworkService::instance().setEnLigne(true);
    ASSERT_TRUE(waitUntil([&] { return photos.enAttente() == 0; }, 10000));
    EXPECT_TRUE(photos.parArticle().isEmpty());
    const backend::Map apres = document("tenants/t1/catalog/savon");
    ASSERT_EQ(apres.count("photoUrl"), 1u);
    EXPECT_FALSE(apres.at("photoUrl").toString().isEmpty());
    EXPECT_FALSE(QFile::exists(photo));
}

TEST_F(EnvoisEnAttenteTest, StaffFilesOfTheWorkspaceAreSentAndRecordedOnTheWorker)
{
    serverSet("tenants/t1/rhTravailleurs/w42", {{"nom", backend::Value("Kabila")}});
    const QString cv = fichier("w42_cv_1.pdf", QByteArray("%PDF-1.4 cv"));
    const QString autre = fichier("w9_photo_1.jpg", QByteArray(100, 'p'));
    stocker(FichiersTravailleur::kCle,
            QJsonArray{QJsonObject{{"tid", "t1"}, {"cle", "w42|cv"}, {"travailleurId", "w42"}, {"sorte", "cv"},
                                   {"fichier", cv}, {"nom", "CV Kabila.pdf"}, {"taille", 11}, {"version", 1}},
                       // Another workspace's file waits for its own session.
                       QJsonObject{{"tid", "t2"}, {"cle", "w9|photo"}, {"travailleurId", "w9"}, {"sorte", "photo"},
                                   {"fichier", autre}, {"nom", "photo.jpg"}, {"taille", 100}, {"version", 1}}});

    FichiersTravailleur &fichiers = FichiersTravailleur::instance();
    NetworkService::instance().setEnLigne(true);
    fichiers.demarrer("t1");
    ASSERT_TRUE(waitUntil([&] { return document("tenants/t1/rhTravailleurs/w42").count("cvUrl") == 1; }, 10000));
    const backend::Map w = document("tenants/t1/rhTravailleurs/w42");
    EXPECT_TRUE(w.at("cvUrl").toString().contains("#v="));
    EXPECT_EQ(w.at("cvChemin").toString(), QStringLiteral("tenants/t1/rh/travailleurs/w42/cv.pdf"));
    EXPECT_EQ(w.at("cvNom").toString(), QStringLiteral("CV Kabila.pdf"));
    ASSERT_TRUE(waitUntil([&] { return fichiers.enAttente() == 0; }));
    EXPECT_TRUE(QFile::exists(autre));
    const QJsonArray reste = QJsonDocument::fromJson(Preferences::instance().getString(FichiersTravailleur::kCle).toUtf8()).array();
    ASSERT_EQ(reste.size(), 1);
    EXPECT_EQ(reste.first().toObject().value("tid").toString(), QStringLiteral("t2"));
}

} // namespace
} // namespace kovra::test
