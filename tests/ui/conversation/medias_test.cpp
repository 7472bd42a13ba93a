// The media viewers of a conversation: the zoomable photo and the video
// page, against a loopback file server and a cache folder of their own.
#include "platform/backend/embedded/http_server.h"
#include "platform/plugins/file_cache.h"
#include "platform/plugins/partage.h"
#include "support/test_support.h"
#include "ui/common/rangement_fichier.h"
#include "ui/conversation/image_viewer_screen.h"
#include "ui/conversation/medias/image_zoomable.h"
#include "ui/conversation/medias/video_player_screen.h"

#include <QBuffer>
#include <QFile>
#include <QMediaPlayer>
#include <QMenu>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kovra;

namespace {

class MediasTest : public testing::Test
{
protected:
    void SetUp() override
    {
        QImage bleu(400, 300, QImage::Format_RGB32);
        bleu.fill(QColor(0, 0, 255));
        QBuffer tampon(&png);
        tampon.open(QIODevice::WriteOnly);
        bleu.save(&tampon, "PNG");
        ASSERT_TRUE(serveur.listen(0).ok());
        serveur.route("GET", QStringLiteral("/m/"), [this](const backend::HttpRequest &req, backend::HttpResponder &r) {
            ++demandes;
            if (req.path.endsWith(QStringLiteral(".png")))
                r.respond(200, png, "image/png");
            else if (req.path.endsWith(QStringLiteral("abime.mp4")))
                r.respond(200, QByteArray(4096, 'z'), "video/mp4");
            else
                r.respond(404, "introuvable");
        });
    }

    QString adresse(const QString &nom) const { return serveur.baseUrl() + QStringLiteral("/m/") + nom; }

    backend::HttpServer serveur;
    QTemporaryDir dossier;
    FileCache cache{dossier.path()};
    QByteArray png;
    int demandes = 0;
};

bool proche(const QPointF &a, const QPointF &b)
{
    return std::abs(a.x() - b.x()) < 0.5 && std::abs(a.y() - b.y()) < 0.5;
}

TEST_F(MediasTest, ADoubleClickZoomsAroundThePointThenBackToTheWholePhoto)
{
    ImageZoomable vue(adresse(QStringLiteral("photo.png")), nullptr, &cache);
    vue.resize(600, 400);
    vue.show();
    ASSERT_TRUE(test::waitUntil([&] { return vue.etat() == ImageZoomable::Etat::affichee; }));
    // The photo fills the middle of the widget, fitted.
    EXPECT_EQ(vue.grab().toImage().pixelColor(300, 200).blue(), 255);

    const QPointF point(150, 100);
    vue.doubleClicEn(point);
    ASSERT_TRUE(test::waitUntil([&] { return !vue.animationEnCours(); }));
    EXPECT_NEAR(vue.transformation().m11(), 2.6, 1e-9);
    EXPECT_TRUE(proche(vue.transformation().map(point), point));

    vue.doubleClicEn(QPointF(500, 300));
    ASSERT_TRUE(test::waitUntil([&] { return !vue.animationEnCours(); }));
    EXPECT_TRUE(vue.transformation().isIdentity());

    // Barely zoomed (below 1.05): a double click zooms in again.
    vue.setTransformation(QTransform::fromScale(1.04, 1.04));
    vue.doubleClicEn(point);
    ASSERT_TRUE(test::waitUntil([&] { return !vue.animationEnCours(); }));
    EXPECT_NEAR(vue.transformation().m11(), 2.6, 1e-9);
}

TEST_F(MediasTest, APhotoThatCannotBeHadShowsTheBrokenSign)
{
    ImageZoomable vue(adresse(QStringLiteral("absente.jpg")), nullptr, &cache);
    ASSERT_TRUE(test::waitUntil([&] { return vue.etat() == ImageZoomable::Etat::echec; }));
    EXPECT_TRUE(vue.image().isNull());
}

TEST_F(MediasTest, ACachedVideoPlaysFromItsFileWithoutADownload)
{
    const QUrl url(adresse(QStringLiteral("clip.mp4")));
    QFile deja(cache.chemin(url));
    ASSERT_TRUE(deja.open(QIODevice::WriteOnly));
    deja.write(QByteArray(1024, 'v'));
    deja.close();

    VideoPlayerScreen page(url.toString(), nullptr, &cache);
    ASSERT_TRUE(test::waitUntil([&] { return !page.lecteur()->source().isEmpty(); }));
    EXPECT_EQ(page.lecteur()->source(), QUrl::fromLocalFile(cache.chemin(url)));
    EXPECT_EQ(demandes, 0);
}

TEST_F(MediasTest, AVideoTheCacheCannotHaveIsPlayedFromItsAddress)
{
    const QString url = adresse(QStringLiteral("absente.mp4"));
    VideoPlayerScreen page(url, nullptr, &cache);
    ASSERT_TRUE(test::waitUntil([&] { return !page.lecteur()->source().isEmpty(); }));
    EXPECT_EQ(page.lecteur()->source(), QUrl(url));
}

TEST_F(MediasTest, AnUnplayableVideoSaysWhyAndOffersTheDevicesPlayer)
{
    VideoPlayerScreen page(adresse(QStringLiteral("abime.mp4")), nullptr, &cache);
    page.show();
    ASSERT_TRUE(test::waitUntil([&] { return page.erreur().has_value(); }, 15000));
    EXPECT_FALSE(page.pret());
    EXPECT_EQ(*page.erreur(), QStringLiteral("Impossible de lire la vidéo ici."));
}

TEST_F(MediasTest, SavingAVideoRunsOnceAtATimeUnderItsSuggestedName)
{
    QStringList proposes;
    remplacerChoixEmplacement([&](QWidget *, QString nom) -> QCoro::Task<std::optional<QString>> {
        proposes << nom;
        co_return std::nullopt;
    });
    const auto retablir = qScopeGuard([] { remplacerChoixEmplacement({}); });
    VideoPlayerScreen page(adresse(QStringLiteral("abime.mp4")), nullptr, &cache);
    auto premier = page.enregistrer();
    EXPECT_TRUE(page.occupe());
    EXPECT_FALSE(page.menu()->actions().at(0)->isEnabled());
    test::await(page.enregistrer());
    test::await(std::move(premier));
    EXPECT_FALSE(page.occupe());
    EXPECT_EQ(proposes, QStringList{QStringLiteral("abime.mp4")});
    QStringList entrees;
    for (QAction *a : page.menu()->actions())
        entrees << a->text();
    EXPECT_EQ(entrees, (QStringList{QStringLiteral("Enregistrer"), QStringLiteral("Partager"),
                                    QStringLiteral("Ouvrir en externe")}));
}

TEST_F(MediasTest, ThePhotoPageSavesAndSharesThroughTheCache)
{
    QStringList proposes;
    const QString copie = dossier.path() + QStringLiteral("/copie.png");
    remplacerChoixEmplacement([&](QWidget *, QString nom) -> QCoro::Task<std::optional<QString>> {
        proposes << nom;
        const std::optional<QString> choisi = copie;
        co_return choisi;
    });
    QList<DemandePartage> partages;
    Partage::setHandler([&](const DemandePartage &d) {
        partages.append(d);
        return false;
    });
    const auto retablir = qScopeGuard([] {
        remplacerChoixEmplacement({});
        Partage::setHandler({});
    });
    ImageViewerScreen page(adresse(QStringLiteral("photo.png")) + QStringLiteral("?x=1"), nullptr, &cache);
    test::await(page.enregistrer());
    QFile f(copie);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), png);
    EXPECT_EQ(proposes, QStringList{QStringLiteral("photo.png")});
    // A photo the cache cannot have never reaches the save dialog.
    ImageViewerScreen absente(adresse(QStringLiteral("absente")), nullptr, &cache);
    test::await(absente.enregistrer());
    EXPECT_EQ(proposes.size(), 1);

    test::await(page.partager());
    ASSERT_EQ(partages.size(), 2);
    ASSERT_TRUE(partages[0].fichier.has_value());
    EXPECT_EQ(partages[0].fichier->typeMime, QStringLiteral("image/jpeg"));
    EXPECT_EQ(partages[0].fichier->nom, QStringLiteral("photo.jpg"));
    EXPECT_EQ(partages[1].texte, page.adresse());
    QStringList entrees;
    for (QAction *a : page.menu()->actions())
        entrees << a->text();
    EXPECT_EQ(entrees, (QStringList{QStringLiteral("Enregistrer"), QStringLiteral("Partager"),
                                    QStringLiteral("Ouvrir dans le navigateur")}));
}

TEST_F(MediasTest, SharingRunsOnceAtATimeAndFallsBackToTheAddress)
{
    QList<DemandePartage> demandes;
    bool accepteFichier = false;
    Partage::setHandler([&](const DemandePartage &d) {
        demandes.append(d);
        return d.fichier ? accepteFichier : true;
    });
    const auto retablir = qScopeGuard([] { Partage::setHandler({}); });

    const QString url = adresse(QStringLiteral("abime.mp4"));
    VideoPlayerScreen page(url, nullptr, &cache);
    auto premier = page.partager();
    EXPECT_TRUE(page.occupe());
    test::await(page.partager()); // a second press while the first runs
    test::await(std::move(premier));
    EXPECT_FALSE(page.occupe());
    // The file was refused, then the address went as text; once only.
    ASSERT_EQ(demandes.size(), 2);
    ASSERT_TRUE(demandes[0].fichier.has_value());
    EXPECT_EQ(demandes[0].fichier->typeMime, QStringLiteral("video/mp4"));
    EXPECT_EQ(demandes[0].fichier->nom, QStringLiteral("video.mp4"));
    EXPECT_FALSE(demandes[1].fichier.has_value());
    EXPECT_EQ(demandes[1].texte, url);
}

} // namespace
