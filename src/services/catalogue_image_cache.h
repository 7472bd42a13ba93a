#pragma once
// The article thumbnails' own image cache, apart from the application's
// general file cache: pictures downloaded once into "kovraCatalogueImages"
// under the cache folder, stored at most 512 × 512 pixels, kept 90 days after
// their download and at most 3000 of them (the oldest go first). Pictures
// are handed out decoded at the size asked, cropped to cover a square, and
// kept in memory for the lists that scroll over them.
#include "platform/plugins/file_cache.h"

#include <QCache>
#include <QCoroTask>
#include <QImage>
#include <QString>
#include <memory>

namespace kovra {

class CatalogueImageCache
{
public:
    static constexpr int kCoteStockage = 512;
    static constexpr int kEntreesMax = 3000;
    static constexpr qint64 kDureeMs = 90LL * 24 * 3600 * 1000;

    explicit CatalogueImageCache(QString dossier);
    static CatalogueImageCache &instance();

    // The picture of `adresse` as a square of `cotePx` device pixels, cropped
    // to cover; throws EchecTelechargement when it cannot be had.
    QCoro::Task<QImage> image(QString adresse, int cotePx);
    // Already decoded at that size (no disk or network access).
    std::optional<QImage> enMemoire(const QString &adresse, int cotePx) const;

    const QString &dossier() const { return dossier_; }
    // Removes the expired files and the oldest beyond the maximum.
    void elaguer(qint64 maintenantMs);

private:
    QString dossier_;
    std::unique_ptr<FileCache> fichiers_;
    QCache<QString, QImage> memoire_{400};
};

// A square of `cote` pixels covered by the picture (scaled, centred, cropped).
QImage carreCouvert(const QImage &image, int cote);

} // namespace kovra
