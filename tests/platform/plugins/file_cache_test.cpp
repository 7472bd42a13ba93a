#include "platform/plugins/file_cache.h"

#include "platform/backend/http_server.h"
#include "support/test_support.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kovra;
using namespace kovra::backend;

namespace {

class FileCacheTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(serveur.listen(0).ok());
        serveur.route("GET", QStringLiteral("/docs/"), [this](const HttpRequest &req, HttpResponder &r) {
            ++demandes;
            if (req.path.endsWith(QStringLiteral("absent.pdf")))
                r.respond(404, "introuvable");
            else
                r.respond(200, QByteArray(200000, 'k'), "application/pdf");
        });
    }

    QString adresse(const QString &nom) const { return serveur.baseUrl() + QStringLiteral("/docs/") + nom; }

    HttpServer serveur;
    QTemporaryDir dossier;
    FileCache cache{dossier.path()};
    int demandes = 0;
};

TEST_F(FileCacheTest, ADocumentIsDownloadedOnceThenServedFromDisk)
{
    QSignalSpy progression(&cache, &FileCache::progression);
    const QString chemin = test::await(cache.fichier(QUrl(adresse(QStringLiteral("cv.pdf")))));
    EXPECT_TRUE(chemin.startsWith(dossier.path()));
    EXPECT_TRUE(chemin.endsWith(QStringLiteral(".pdf")));
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.size(), 200000);
    EXPECT_FALSE(progression.isEmpty());
    EXPECT_EQ(progression.last().at(1).toLongLong(), 200000);

    EXPECT_EQ(test::await(cache.fichier(QUrl(adresse(QStringLiteral("cv.pdf"))))), chemin);
    EXPECT_EQ(demandes, 1);
}

TEST_F(FileCacheTest, AFailureLeavesNothingBehind)
{
    const QUrl url(adresse(QStringLiteral("absent.pdf")));
    EXPECT_THROW(test::await(cache.fichier(url)), EchecTelechargement);
    EXPECT_FALSE(QFile::exists(cache.chemin(url)));
    EXPECT_THROW(test::await(cache.fichier(url)), EchecTelechargement);
    EXPECT_EQ(demandes, 2);
    EXPECT_THROW(test::await(cache.fichier(QUrl(QStringLiteral("pas une adresse")))), EchecTelechargement);
}

} // namespace
