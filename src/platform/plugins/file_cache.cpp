#include "platform/plugins/file_cache.h"

#include "utils/app_folders.h"
#include "utils/log.h"

#include <QCoroNetworkReply>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSaveFile>
#include <QScopeGuard>

namespace kovra {

namespace {

// A download silent for this long is given up.
constexpr int kSilenceMaxMs = 30000;

} // namespace

FileCache::FileCache(const QString &dossier, QObject *parent)
    : QObject(parent)
    , dossier_(dossier.isEmpty() ? AppFolders::cacheDir() + QStringLiteral("/fichiers") : dossier)
    , reseau_(new QNetworkAccessManager(this))
{
}

FileCache::~FileCache() = default;

FileCache &FileCache::instance()
{
    static FileCache *cache = new FileCache();
    return *cache;
}

QString FileCache::chemin(const QUrl &url) const
{
    const QByteArray cle = QCryptographicHash::hash(url.toEncoded(), QCryptographicHash::Sha256).toHex();
    QString extension = QFileInfo(url.path()).suffix().toLower();
    if (extension.size() > 8 || !std::all_of(extension.begin(), extension.end(), [](QChar c) {
            return c.isLetterOrNumber() && c.unicode() < 128;
        }))
        extension.clear();
    return dossier_ + QLatin1Char('/') + QString::fromLatin1(cle.left(40)) +
           (extension.isEmpty() ? QString() : QLatin1Char('.') + extension);
}

QCoro::Task<QString> FileCache::fichier(const QUrl &url)
{
    const QString cible = chemin(url);
    if (QFileInfo(cible).isFile())
        co_return cible;
    if (!url.isValid() || url.scheme().isEmpty())
        throw EchecTelechargement("adresse invalide");
    if (!QDir().mkpath(dossier_))
        throw EchecTelechargement("dossier du cache inaccessible");

    QNetworkRequest requete(url);
    requete.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    requete.setTransferTimeout(kSilenceMaxMs);
    QNetworkReply *reponse = reseau_->get(requete);
    // The coroutine resumes inside the reply's finished signal.
    const auto menage = qScopeGuard([reponse] { reponse->deleteLater(); });
    connect(reponse, &QNetworkReply::downloadProgress, this,
            [this, url](qint64 recus, qint64 total) { Q_EMIT progression(url, recus, total); });
    co_await reponse;
    if (reponse->error() != QNetworkReply::NoError) {
        log::failure(QStringLiteral("CACHE"), QStringLiteral("Téléchargement impossible"), reponse->errorString());
        throw EchecTelechargement(reponse->errorString().toStdString());
    }
    const QByteArray octets = reponse->readAll();
    // Written whole or not at all: a reader never meets half a file.
    QSaveFile fichier(cible);
    if (!fichier.open(QIODevice::WriteOnly) || fichier.write(octets) != octets.size() || !fichier.commit())
        throw EchecTelechargement("écriture du cache impossible");
    co_return cible;
}

} // namespace kovra
