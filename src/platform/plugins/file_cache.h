#pragma once
// Files of network resources kept on disk (photos, PDF documents): a file is
// downloaded once, then served from the cache folder. Downloads report their
// progress; a failed or partial download leaves nothing behind, so the next
// call tries again. One instance for the process (instance()); tests make
// their own over a folder of their own.
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <stdexcept>

class QNetworkAccessManager;

namespace kovra {

class EchecTelechargement : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class FileCache : public QObject
{
    Q_OBJECT
public:
    // `dossier`: the cache folder; empty: "fichiers" under the application's cache folder.
    explicit FileCache(const QString &dossier = QString(), QObject *parent = nullptr);
    ~FileCache() override;

    static FileCache &instance();

    // The local path of the resource, downloaded first when not cached.
    // Throws EchecTelechargement (network failure, HTTP error, disk full).
    QCoro::Task<QString> fichier(const QUrl &url);
    // The path the resource has (or will have) in the cache.
    QString chemin(const QUrl &url) const;

Q_SIGNALS:
    void progression(const QUrl &url, qint64 recus, qint64 total);

private:
    QString dossier_;
    QNetworkAccessManager *reseau_ = nullptr;
};

} // namespace kovra
