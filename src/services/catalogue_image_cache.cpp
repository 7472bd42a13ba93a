#include "services/catalogue_image_cache.h"

#include "utils/app_folders.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>

namespace kovra {

namespace {

QString cleMemoire(const QString &adresse, int cote)
{
    return QString::number(cote) + QLatin1Char('|') + adresse;
}

QString dossierParDefaut()
{
    return AppFolders::cacheDir() + QStringLiteral("/kovraCatalogueImages");
}

// The stored file made no larger than the storage side, once.
void reduireLeFichier(const QString &chemin)
{
    QImageReader lecteur(chemin);
    const QSize taille = lecteur.size();
    if (!taille.isValid() || std::max(taille.width(), taille.height()) <= CatalogueImageCache::kCoteStockage)
        return;
    lecteur.setAutoTransform(true);
    const QImage image = lecteur.read();
    if (image.isNull())
        return;
    image.scaled(CatalogueImageCache::kCoteStockage, CatalogueImageCache::kCoteStockage, Qt::KeepAspectRatio,
                 Qt::SmoothTransformation)
        .save(chemin, "PNG");
}

} // namespace

QImage carreCouvert(const QImage &image, int cote)
{
    if (image.isNull() || cote <= 0)
        return {};
    const QImage couverte = image.scaled(cote, cote, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return couverte.copy((couverte.width() - cote) / 2, (couverte.height() - cote) / 2, cote, cote);
}

CatalogueImageCache::CatalogueImageCache(QString dossier)
    : dossier_(std::move(dossier))
    , fichiers_(std::make_unique<FileCache>(dossier_))
{
}

CatalogueImageCache &CatalogueImageCache::instance()
{
    static CatalogueImageCache *cache = [] {
        auto *c = new CatalogueImageCache(dossierParDefaut());
        c->elaguer(QDateTime::currentMSecsSinceEpoch());
        return c;
    }();
    return *cache;
}

std::optional<QImage> CatalogueImageCache::enMemoire(const QString &adresse, int cotePx) const
{
    if (const QImage *image = memoire_.object(cleMemoire(adresse, cotePx)))
        return *image;
    return std::nullopt;
}

QCoro::Task<QImage> CatalogueImageCache::image(QString adresse, int cotePx)
{
    if (auto deja = enMemoire(adresse, cotePx))
        co_return *deja;
    const QUrl url(adresse);
    const QString prevu = fichiers_->chemin(url);
    const QFileInfo info(prevu);
    if (info.exists() && QDateTime::currentMSecsSinceEpoch() - info.lastModified().toMSecsSinceEpoch() > kDureeMs)
        QFile::remove(prevu);
    const bool nouveau = !QFileInfo::exists(prevu);
    const QString chemin = co_await fichiers_->fichier(url);
    if (nouveau) {
        reduireLeFichier(chemin);
        elaguer(QDateTime::currentMSecsSinceEpoch());
    }
    const QImage image = carreCouvert(QImage(chemin), cotePx);
    if (image.isNull())
        throw EchecTelechargement("image illisible");
    memoire_.insert(cleMemoire(adresse, cotePx), new QImage(image), 1);
    co_return image;
}

void CatalogueImageCache::elaguer(qint64 maintenantMs)
{
    QDir dossier(dossier_);
    QFileInfoList fichiers = dossier.entryInfoList(QDir::Files, QDir::Time); // newest first
    QFileInfoList gardes;
    for (const QFileInfo &f : fichiers) {
        if (maintenantMs - f.lastModified().toMSecsSinceEpoch() > kDureeMs)
            QFile::remove(f.absoluteFilePath());
        else
            gardes.append(f);
    }
    for (qsizetype i = kEntreesMax; i < gardes.size(); ++i)
        QFile::remove(gardes.at(i).absoluteFilePath());
}

} // namespace kovra
