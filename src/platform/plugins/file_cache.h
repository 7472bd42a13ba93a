#pragma once
// Files of network resources kept on disk (photos, videos, voice notes, PDF
// documents): a file is downloaded once, then served from the cache folder.
// The one instance of the process (instance()) is the media cache of the
// conversations and the loader of network pictures, so a photo shown in a
// bubble is not downloaded again for the viewer, a save or a share; tests
// make their own over a folder of their own.
//
// A download streams into a temporary file and is committed whole or not at
// all, so a reader never meets half a file and a failure leaves nothing
// behind. Several callers of one address share one download. Whoever wants
// the progress follows the address (suivre). The folder is kept within its
// limits (FileCacheLimites): after each download, files unused for a month
// go, then the least recently used until the folder fits its size; a file
// served from the cache counts as used.
#include "utils/subscription.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;

namespace kovra {

class EchecTelechargement : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct FileCacheLimites
{
    qint64 octetsMax = 512LL * 1024 * 1024;
    int joursSansUsage = 30;
    // The clock (the system's when empty).
    std::function<QDateTime()> maintenant;
};

// One report of a followed download: progress (total < 0 when the server
// gives no size), then either the local file or the error, once.
struct EtatTelechargement
{
    qint64 recus = 0;
    qint64 total = -1;
    std::optional<QString> fichier;
    std::optional<QString> erreur;

    // The fraction downloaded, when the total is known and not below what
    // was received; none otherwise (a spinning indicator).
    std::optional<double> fraction() const
    {
        if (total <= 0 || total < recus)
            return std::nullopt;
        return double(recus) / double(total);
    }
};

class FileCache : public QObject
{
    Q_OBJECT
public:
    // Request headers a server asks of its clients (a tile server wants the
    // application named in User-Agent); the first request of an address sends them.
    using EnTetes = QList<QPair<QByteArray, QByteArray>>;

    // `dossier`: the cache folder; empty: "fichiers" under the application's cache folder.
    explicit FileCache(const QString &dossier = QString(), QObject *parent = nullptr, FileCacheLimites limites = {});
    ~FileCache() override;

    static FileCache &instance();

    // The local path of the resource, downloaded first when not cached.
    // Throws EchecTelechargement (network failure, HTTP error, disk full).
    QCoro::Task<QString> fichier(const QUrl &url);
    // The bytes of fichier(url).
    QCoro::Task<QByteArray> octets(const QUrl &url);
    // Follows the resource: reports progress while it downloads (starting
    // the download when nobody has), then its file or its error. A cached
    // file is reported at once, from the event loop, without a download.
    Subscription suivre(const QUrl &url, std::function<void(const EtatTelechargement &)> rapport,
                        EnTetes entetes = {});

    // The path the resource has (or will have) in the cache.
    QString chemin(const QUrl &url) const;
    bool enCache(const QUrl &url) const;
    // Applies the limits now; answers the files removed. `garder` is never removed.
    int elaguer(const QString &garder = QString());
    const FileCacheLimites &limites() const { return limites_; }

Q_SIGNALS:
    void progression(const QUrl &url, qint64 recus, qint64 total);

private:
    class Telechargement;
    Telechargement *demarrer(const QUrl &url, const EnTetes &entetes);
    void marquerUtilise(const QString &chemin) const;
    QDateTime maintenant() const;

    QString dossier_;
    FileCacheLimites limites_;
    QNetworkAccessManager *reseau_ = nullptr;
    QHash<QUrl, Telechargement *> enCours_;
};

} // namespace kovra
