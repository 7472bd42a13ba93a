#include "platform/plugins/file_cache.h"

#include "utils/app_folders.h"
#include "utils/log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimer>
#include <algorithm>
#include <coroutine>

namespace kovra {

namespace {

// A download silent for this long is given up.
constexpr int kSilenceMaxMs = 30000;

const QString kTag = QStringLiteral("CACHE");

// The outcome of one download, awaited by fichier().
struct Issue
{
    std::optional<QString> fichier;
    std::optional<QString> erreur;
    std::coroutine_handle<> suite;
    bool finie = false;
};

struct AttendreIssue
{
    std::shared_ptr<Issue> issue;
    bool await_ready() const noexcept { return issue->finie; }
    void await_suspend(std::coroutine_handle<> h) noexcept { issue->suite = h; }
    void await_resume() const noexcept {}
};

} // namespace

class FileCache::Telechargement : public QObject
{
public:
    Telechargement(FileCache *cache, const QUrl &adresse, const QString &cible)
        : QObject(cache)
        , url(adresse)
        , fichier(cible)
    {
    }

    void rapporter()
    {
        // A listener may leave (or resume a coroutine that leaves) while
        // the reports go out.
        const auto copie = auditeurs;
        for (auto it = copie.cbegin(); it != copie.cend(); ++it) {
            if (auditeurs.contains(it.key()))
                it.value()(etat);
        }
    }

    QUrl url;
    QSaveFile fichier;
    EtatTelechargement etat;
    QHash<quint64, std::function<void(const EtatTelechargement &)>> auditeurs;
    quint64 prochain = 0;
    bool ecritureEchouee = false;
    bool fini = false;
};

FileCache::FileCache(const QString &dossier, QObject *parent, FileCacheLimites limites)
    : QObject(parent)
    , dossier_(dossier.isEmpty() ? AppFolders::cacheDir() + QStringLiteral("/fichiers") : dossier)
    , limites_(std::move(limites))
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

bool FileCache::enCache(const QUrl &url) const
{
    return QFileInfo(chemin(url)).isFile();
}

QDateTime FileCache::maintenant() const
{
    return limites_.maintenant ? limites_.maintenant() : QDateTime::currentDateTimeUtc();
}

void FileCache::marquerUtilise(const QString &chemin) const
{
    QFile f(chemin);
    if (f.open(QIODevice::Append))
        f.setFileTime(maintenant(), QFileDevice::FileModificationTime);
}

QCoro::Task<QString> FileCache::fichier(const QUrl &url)
{
    const QString cible = chemin(url);
    if (QFileInfo(cible).isFile()) {
        marquerUtilise(cible);
        co_return cible;
    }
    auto issue = std::make_shared<Issue>();
    Subscription suivi = suivre(url, [issue](const EtatTelechargement &e) {
        if (issue->finie || (!e.fichier && !e.erreur))
            return;
        issue->fichier = e.fichier;
        issue->erreur = e.erreur;
        issue->finie = true;
        if (auto suite = std::exchange(issue->suite, {}))
            suite.resume();
    });
    // A named awaiter: g++ 12 destroys a temporary awaiter twice, which here
    // released the shared state once too often.
    AttendreIssue attente{issue};
    co_await attente;
    if (issue->erreur)
        throw EchecTelechargement(issue->erreur->toStdString());
    co_return *issue->fichier;
}

QCoro::Task<QByteArray> FileCache::octets(const QUrl &url)
{
    QFile f(co_await fichier(url));
    if (!f.open(QIODevice::ReadOnly))
        throw EchecTelechargement("fichier du cache illisible");
    co_return f.readAll();
}

Subscription FileCache::suivre(const QUrl &url, std::function<void(const EtatTelechargement &)> rapport,
                              EnTetes entetes)
{
    const QString cible = chemin(url);
    if (!enCours_.contains(url) && QFileInfo(cible).isFile()) {
        marquerUtilise(cible);
        auto vivant = std::make_shared<bool>(true);
        QTimer::singleShot(0, this, [vivant, rapport, cible] {
            if (!*vivant)
                return;
            EtatTelechargement e;
            e.recus = e.total = QFileInfo(cible).size();
            e.fichier = cible;
            rapport(e);
        });
        return Subscription([vivant] { *vivant = false; });
    }
    Telechargement *t = demarrer(url, entetes);
    const quint64 id = t->prochain++;
    t->auditeurs.insert(id, std::move(rapport));
    return Subscription([t = QPointer<Telechargement>(t), id] {
        if (t)
            t->auditeurs.remove(id);
    });
}

FileCache::Telechargement *FileCache::demarrer(const QUrl &url, const EnTetes &entetes)
{
    if (Telechargement *t = enCours_.value(url))
        return t;
    auto *t = new Telechargement(this, url, chemin(url));
    enCours_.insert(url, t);

    const auto terminer = [this, t](std::optional<QString> erreur) {
        if (t->fini)
            return;
        t->fini = true;
        enCours_.remove(t->url);
        if (erreur) {
            t->fichier.cancelWriting();
            log::failure(kTag, QStringLiteral("Téléchargement impossible"), *erreur);
            t->etat.erreur = erreur;
        } else {
            t->etat.fichier = t->fichier.fileName();
        }
        t->rapporter();
        t->deleteLater();
        if (!erreur)
            elaguer(t->fichier.fileName());
    };

    std::optional<QString> refus;
    if (!url.isValid() || url.scheme().isEmpty())
        refus = QStringLiteral("adresse invalide");
    else if (!QDir().mkpath(dossier_))
        refus = QStringLiteral("dossier du cache inaccessible");
    else if (!t->fichier.open(QIODevice::WriteOnly))
        refus = QStringLiteral("écriture du cache impossible");
    if (refus) {
        // Told from the event loop, once the caller has started listening.
        QTimer::singleShot(0, t, [terminer, refus] { terminer(refus); });
        return t;
    }

    QNetworkRequest requete(url);
    requete.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    requete.setTransferTimeout(kSilenceMaxMs);
    for (const auto &[nom, valeur] : entetes)
        requete.setRawHeader(nom, valeur);
    QNetworkReply *reponse = reseau_->get(requete);
    reponse->setParent(t);
    const auto ecrire = [t, reponse] {
        const QByteArray bloc = reponse->readAll();
        if (!t->ecritureEchouee && t->fichier.write(bloc) != bloc.size()) {
            t->ecritureEchouee = true;
            reponse->abort();
        }
    };
    connect(reponse, &QNetworkReply::readyRead, t, ecrire);
    connect(reponse, &QNetworkReply::downloadProgress, t, [this, t](qint64 recus, qint64 total) {
        t->etat.recus = recus;
        t->etat.total = total;
        Q_EMIT progression(t->url, recus, total);
        t->rapporter();
    });
    connect(reponse, &QNetworkReply::finished, t, [t, reponse, ecrire, terminer] {
        ecrire();
        if (t->ecritureEchouee)
            terminer(QStringLiteral("écriture du cache impossible"));
        else if (reponse->error() != QNetworkReply::NoError)
            terminer(reponse->errorString());
        else if (!t->fichier.commit())
            terminer(QStringLiteral("écriture du cache impossible"));
        else
            terminer(std::nullopt);
    });
    return t;
}

int FileCache::elaguer(const QString &garder)
{
    // Only the cache's own names: a download's temporary file has another.
    static const QRegularExpression nomDuCache(QStringLiteral("^[0-9a-f]{40}(\\.[a-z0-9]{1,8})?$"));
    struct Entree
    {
        QString chemin;
        qint64 taille;
        QDateTime usage;
    };
    QList<Entree> entrees;
    QDirIterator it(dossier_, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (!nomDuCache.match(info.fileName()).hasMatch())
            continue;
        entrees.append({info.absoluteFilePath(), info.size(), info.lastModified()});
    }
    const QDateTime perime = maintenant().addDays(-limites_.joursSansUsage);
    const QString garde = garder.isEmpty() ? QString() : QFileInfo(garder).absoluteFilePath();
    int retires = 0;
    qint64 total = 0;
    QList<Entree> gardees;
    for (const Entree &e : std::as_const(entrees)) {
        if (e.chemin != garde && e.usage < perime && QFile::remove(e.chemin)) {
            ++retires;
            continue;
        }
        total += e.taille;
        gardees.append(e);
    }
    std::sort(gardees.begin(), gardees.end(), [](const Entree &a, const Entree &b) { return a.usage < b.usage; });
    for (const Entree &e : std::as_const(gardees)) {
        if (total <= limites_.octetsMax)
            break;
        if (e.chemin == garde || !QFile::remove(e.chemin))
            continue;
        total -= e.taille;
        ++retires;
    }
    if (retires > 0)
        log::line(kTag, QStringLiteral("%1 fichier(s) retiré(s) du cache").arg(retires));
    return retires;
}

} // namespace kovra
