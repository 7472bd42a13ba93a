#include "platform/plugins/file_cache.h"

#include "platform/backend/embedded/http_server.h"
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

TEST_F(FileCacheTest, CallersOfOneAddressShareOneDownloadAndFollowItsProgress)
{
    const QUrl url(adresse(QStringLiteral("clip.mp4")));
    QList<EtatTelechargement> rapports;
    Subscription suivi = cache.suivre(url, [&](const EtatTelechargement &e) { rapports.append(e); });
    auto premier = cache.fichier(url);
    auto second = cache.octets(url);
    const QString chemin = test::await(std::move(premier));
    EXPECT_EQ(test::await(std::move(second)).size(), 200000);
    EXPECT_EQ(demandes, 1);

    ASSERT_TRUE(test::waitUntil([&] { return !rapports.isEmpty() && rapports.last().fichier; }));
    EXPECT_EQ(rapports.last().fichier, chemin);
    EXPECT_EQ(rapports.last().fraction(), 1.0);
    for (const EtatTelechargement &e : std::as_const(rapports))
        EXPECT_FALSE(e.erreur);

    // A cached file is reported at once, without a request.
    std::optional<QString> servi;
    Subscription encore = cache.suivre(url, [&](const EtatTelechargement &e) { servi = e.fichier; });
    ASSERT_TRUE(test::waitUntil([&] { return servi.has_value(); }));
    EXPECT_EQ(*servi, chemin);
    EXPECT_EQ(demandes, 1);
}

TEST_F(FileCacheTest, AFollowerHearsTheFailureAndALeaverHearsNothing)
{
    const QUrl url(adresse(QStringLiteral("absent.pdf")));
    std::optional<QString> erreur;
    int rapportsApresDepart = 0;
    Subscription suivi = cache.suivre(url, [&](const EtatTelechargement &e) { erreur = e.erreur; });
    Subscription parti = cache.suivre(url, [&](const EtatTelechargement &) { ++rapportsApresDepart; });
    parti.cancel();
    ASSERT_TRUE(test::waitUntil([&] { return erreur.has_value(); }));
    EXPECT_EQ(rapportsApresDepart, 0);
    EXPECT_FALSE(cache.enCache(url));
}

TEST(FileCacheFraction, KnownOnlyWhenTheTotalCoversWhatCame)
{
    struct Case
    {
        const char *name;
        qint64 recus, total;
        std::optional<double> fraction;
    };
    const Case cases[] = {
        {"no size given", 500, -1, std::nullopt},
        {"size zero", 0, 0, std::nullopt},
        {"more than announced", 900, 800, std::nullopt},
        {"half", 400, 800, 0.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EtatTelechargement e;
        e.recus = c.recus;
        e.total = c.total;
        EXPECT_EQ(e.fraction(), c.fraction);
    }
}

TEST(FileCachePruning, StaleFilesThenTheLeastRecentlyUsedGo)
{
    QTemporaryDir dossier;
    const QDateTime maintenant = QDateTime::fromString(QStringLiteral("2026-03-10T12:00:00Z"), Qt::ISODate);
    FileCacheLimites limites;
    limites.octetsMax = 2500;
    limites.joursSansUsage = 30;
    limites.maintenant = [maintenant] { return maintenant; };
    FileCache cache(dossier.path(), nullptr, limites);

    const auto poser = [&](const QString &nom, int jours) {
        const QString chemin = cache.chemin(QUrl(QStringLiteral("https://media.test/") + nom));
        QFile f(chemin);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1000, 'x'));
        f.flush();
        f.setFileTime(maintenant.addDays(-jours), QFileDevice::FileModificationTime);
        return chemin;
    };
    const QString perime = poser(QStringLiteral("perime.jpg"), 40);
    const QString ancien = poser(QStringLiteral("ancien.jpg"), 10);
    const QString moyen = poser(QStringLiteral("moyen.jpg"), 5);
    const QString recent = poser(QStringLiteral("recent.jpg"), 1);
    const QString garde = poser(QStringLiteral("garde.jpg"), 20);
    // Another program's file is not the cache's.
    QFile etranger(dossier.path() + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(etranger.open(QIODevice::WriteOnly));
    etranger.write(QByteArray(5000, 'y'));
    etranger.close();

    EXPECT_EQ(cache.elaguer(garde), 3);
    EXPECT_FALSE(QFile::exists(perime));
    EXPECT_FALSE(QFile::exists(ancien));
    EXPECT_FALSE(QFile::exists(moyen));
    EXPECT_TRUE(QFile::exists(recent));
    EXPECT_TRUE(QFile::exists(garde));
    EXPECT_TRUE(QFile::exists(etranger.fileName()));
}

} // namespace
