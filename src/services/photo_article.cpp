#include "services/photo_article.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QImageReader>
#include <QPainter>
#include <QPromise>
#include <QThread>
#include <cmath>

namespace kovra {

namespace {

constexpr int kLimiteDepart = 1280;
constexpr int kLimitePlancher = 320;
constexpr int kPassesMax = 8;
constexpr int kQualites[] = {85, 78, 70, 60};

QByteArray jpeg(const QImage &image, int qualite)
{
    QByteArray out;
    QBuffer tampon(&out);
    tampon.open(QIODevice::WriteOnly);
    image.save(&tampon, "JPEG", qualite);
    return out;
}

} // namespace

QImage reduireA(const QImage &image, int limite)
{
    const int plusLong = std::max(image.width(), image.height());
    if (plusLong <= limite)
        return image;
    if (image.height() > image.width())
        return image.scaledToHeight(limite, Qt::SmoothTransformation);
    return image.scaledToWidth(limite, Qt::SmoothTransformation);
}

std::optional<PhotoPreparee> preparerPhotoArticleMaintenant(const QByteArray &octets, qsizetype octetsMax)
{
    QBuffer tampon;
    tampon.setData(octets);
    tampon.open(QIODevice::ReadOnly);
    QImageReader lecteur(&tampon);
    lecteur.setAutoTransform(true); // the orientation recorded in the metadata
    QImage image = lecteur.read();
    if (image.isNull())
        return std::nullopt;
    if (image.hasAlphaChannel()) {
        QImage opaque(image.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter peintre(&opaque);
        peintre.drawImage(0, 0, image);
        peintre.end();
        image = opaque;
    } else {
        image = image.convertToFormat(QImage::Format_RGB32);
    }

    int limite = kLimiteDepart;
    QImage reduite = reduireA(image, limite);
    for (int passe = 0; passe < kPassesMax; ++passe) {
        for (int qualite : kQualites) {
            QByteArray essai = jpeg(reduite, qualite);
            if (essai.size() <= octetsMax)
                return PhotoPreparee{std::move(essai), reduite.width(), reduite.height(), qualite};
        }
        const int suivante = int(std::lround(limite * 0.8));
        if (suivante < kLimitePlancher)
            break;
        limite = suivante;
        reduite = reduireA(image, limite);
    }
    return PhotoPreparee{jpeg(reduite, 60), reduite.width(), reduite.height(), 60};
}

QCoro::Task<std::optional<QByteArray>> preparerPhotoArticle(QByteArray octets)
{
    auto promesse = std::make_shared<QPromise<std::optional<QByteArray>>>();
    QFuture<std::optional<QByteArray>> futur = promesse->future();
    promesse->start();
    QThread *ouvrier = QThread::create([promesse, octets = std::move(octets)] {
        std::optional<QByteArray> r;
        try {
            if (auto p = preparerPhotoArticleMaintenant(octets))
                r = std::move(p->jpeg);
        } catch (...) {
        }
        promesse->addResult(r);
        promesse->finish();
    });
    QObject::connect(ouvrier, &QThread::finished, ouvrier, &QObject::deleteLater);
    ouvrier->start();
    co_return co_await futur;
}

QByteArray detourerLeFond(const QByteArray &octets)
{
    try {
        QBuffer tampon;
        tampon.setData(octets);
        tampon.open(QIODevice::ReadOnly);
        QImageReader lecteur(&tampon);
        const QImage premiere = lecteur.read();
        if (premiere.isNull() || premiere.width() < 12 || premiere.height() < 12)
            return octets;
        QImage image = premiere.convertToFormat(QImage::Format_RGBA8888);
        if (image.isNull())
            return octets;
        const int l = image.width();
        const int h = image.height();

        double r = 0, v = 0, b = 0;
        qint64 n = 0;
        const QPoint coins[] = {{0, 0}, {l - 6, 0}, {0, h - 6}, {l - 6, h - 6}};
        for (const QPoint &coin : coins) {
            for (int y = std::max(0, coin.y()); y < std::min(h, coin.y() + 6); ++y) {
                const uchar *ligne = image.constScanLine(y);
                for (int x = std::max(0, coin.x()); x < std::min(l, coin.x() + 6); ++x) {
                    r += ligne[4 * x];
                    v += ligne[4 * x + 1];
                    b += ligne[4 * x + 2];
                    ++n;
                }
            }
        }
        if (n == 0)
            return octets;
        r /= double(n);
        v /= double(n);
        b /= double(n);

        for (int y = 0; y < h; ++y) {
            uchar *ligne = image.scanLine(y);
            for (int x = 0; x < l; ++x) {
                uchar *p = ligne + 4 * x;
                const double d = std::sqrt((p[0] - r) * (p[0] - r) + (p[1] - v) * (p[1] - v) + (p[2] - b) * (p[2] - b));
                if (d >= 60)
                    continue;
                const double facteur = std::min(1.0, std::max(0.0, (d - 30) / 30));
                p[3] = uchar(std::lround(p[3] * facteur));
            }
        }
        QByteArray png;
        QBuffer sortie(&png);
        sortie.open(QIODevice::WriteOnly);
        if (!image.save(&sortie, "PNG") || png.isEmpty())
            return octets;
        return png;
    } catch (...) {
        return octets;
    }
}

} // namespace kovra
