// The installation half of the update service: download with progress and
// cancel, size and digest checks, the local store closed, the installer
// started detached and the process ended; at the next start, the report of
// the installation and its confirmation; the download folder emptied.
#include "services/update/app_update_service.h"

#include "db/app_database.h"
#include "platform/process/processus.h"
#include "services/update/telechargement.h"
#include "sync/sync_coordinator.h"
#include "utils/app_folders.h"
#include "utils/async.h"
#include "utils/log.h"
#include "utils/preferences.h"

#include <QCoroFuture>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QProcess>
#include <QPromise>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <memory>

namespace kovra {

namespace {

// Deletes every entry of the folder; an entry that resists stays.
void viderDossier(const QString &dossier)
{
    const QFileInfoList entrees =
        QDir(dossier).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entree : entrees) {
        if (entree.isDir() && !entree.isSymLink())
            QDir(entree.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entree.absoluteFilePath());
    }
}

// The file's SHA-256 in lower-case hexadecimal, read as a stream on a thread
// of its own; empty when the file cannot be read.
QFuture<QString> empreinteSha256(const QString &chemin)
{
    auto promesse = std::make_shared<QPromise<QString>>();
    QFuture<QString> resultat = promesse->future();
    promesse->start();
    QThread *ouvrier = QThread::create([chemin, promesse] {
        QString empreinte;
        QFile fichier(chemin);
        if (fichier.open(QIODevice::ReadOnly)) {
            QCryptographicHash hachage(QCryptographicHash::Sha256);
            if (hachage.addData(&fichier))
                empreinte = QString::fromLatin1(hachage.result().toHex());
        }
        promesse->addResult(empreinte);
        promesse->finish();
    });
    ouvrier->setObjectName(QStringLiteral("kovra-empreinte"));
    QObject::connect(ouvrier, &QThread::finished, ouvrier, &QObject::deleteLater);
    ouvrier->start();
    return resultat;
}

// The program to start and its arguments: the configured command followed by
// the package and the switches; without one, the package itself on Windows.
// An error text when there is nothing that can be started.
struct Commande
{
    QString programme;
    QStringList arguments;
    QString erreur;
};

Commande commandeInstallateur(const QString &configuree, const QString &paquet)
{
    Commande commande;
    const QStringList morceaux = QProcess::splitCommand(configuree);
    if (!morceaux.isEmpty()) {
        commande.programme = morceaux.first();
        commande.arguments = morceaux.mid(1);
        commande.arguments.append(paquet);
    } else {
#ifdef Q_OS_WIN
        commande.programme = paquet;
#else
        commande.erreur = QStringLiteral("aucune commande d'installation n'est configurée sur ce système");
        return commande;
#endif
    }
    commande.arguments.append(AppUpdateService::kOptionsInstallateur);
    // Checked before the store is closed: a command that cannot run must not
    // leave the application without its store.
    const QFileInfo programme(commande.programme);
    const bool trouve = programme.isAbsolute() ? programme.isFile()
                                               : !QStandardPaths::findExecutable(commande.programme).isEmpty();
    if (!trouve)
        commande.erreur = QStringLiteral("programme d'installation introuvable (") + commande.programme
                          + QLatin1Char(')');
    return commande;
}

} // namespace

QString AppUpdateService::dossierPaquets()
{
    return AppFolders::dataDir() + QStringLiteral("/maj");
}

QString AppUpdateService::nomPaquet(int build)
{
    return kNomProduit + QStringLiteral("_Setup_") + QString::number(build) + QStringLiteral(".exe");
}

QCoro::Task<void> AppUpdateService::telechargerEtInstaller(VersionDistante distante, QPointer<QObject> contexte)
{
    if (installation_ || contexte.isNull() || !dialogues_)
        co_return;
    const quint64 generation = generation_;
    const bool accepte = co_await dialogues_->confirmerFermeture(contexte, distante);
    if (!accepte || generation != generation_ || installation_)
        co_return;

    installation_ = true;
    annulationDemandee_ = false;
    minuterieInfo_.stop();
    MajBandeau bandeau;
    bandeau.phase = MajPhase::telechargement;
    bandeau.version = distante;
    bandeau.texte = kTexteConnexion;
    montrerBandeau(bandeau);

    QString chemin;
    std::optional<ErreurMaj> echec;
    try {
        const QString dossier = dossierPaquets();
        if (!QDir().mkpath(dossier))
            throw ErreurMaj(ErreurMaj::Genre::autre, QStringLiteral("dossier de téléchargement inaccessible"));
        viderDossier(dossier);
        chemin = dossier + QLatin1Char('/') + nomPaquet(distante.build);

        const QUrl url(distante.url);
        // The address comes from the site: only a web address is followed.
        if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
            throw ErreurMaj(ErreurMaj::Genre::autre, QStringLiteral("adresse du fichier non valide"));
        co_await telecharger(distante, chemin);
        if (generation != generation_)
            co_return;

        bandeau.phase = MajPhase::verification;
        bandeau.texte = kTexteVerification;
        bandeau.progression.reset();
        montrerBandeau(bandeau);
        const qint64 longueur = QFileInfo(chemin).size();
        if (distante.taille > 0 && longueur != distante.taille)
            throw ErreurMaj(ErreurMaj::Genre::autre, QStringLiteral("taille inattendue (%1 ≠ %2)")
                                                         .arg(longueur)
                                                         .arg(distante.taille));
        QFuture<QString> calcul = empreinteSha256(chemin);
        const QString empreinte = co_await calcul;
        if (generation != generation_)
            co_return;
        if (!distante.sha256 || empreinte.isEmpty() || empreinte != *distante.sha256)
            throw ErreurMaj(ErreurMaj::Genre::autre, QStringLiteral("empreinte SHA-256 différente"));

        Preferences &prefs = Preferences::instance();
        prefs.setInt(kCleBuildAttendu, distante.build);
        prefs.setString(kCleVersionAttendue, distante.version);
        prefs.setInt(kCleBuildPrecedent, buildLocal());
        prefs.sync();
        cacherBandeau();
        co_await lancerInstalleur(chemin);
    } catch (const ErreurMaj &e) {
        echec = e;
    } catch (const std::exception &e) {
        echec.emplace(ErreurMaj::Genre::autre, QString::fromUtf8(e.what()));
    }
    if (generation != generation_)
        co_return;
    if (echec) {
        if (!chemin.isEmpty())
            QFile::remove(chemin);
        if (annulationDemandee_ || echec->genre() == ErreurMaj::Genre::annulee) {
            log::line(kTag, QStringLiteral("téléchargement annulé"));
            infoBandeau(kTexteAnnule, timings_.infoMs);
        } else {
            log::failure(kTag, QStringLiteral("installation"), echec->texte());
            infoBandeau(echec->genre() == ErreurMaj::Genre::reseau
                            ? kTexteEchecReseau
                            : QString(QStringLiteral("Mise à jour impossible : ") + echec->texte()),
                        timings_.echecMs);
        }
    }
    installation_ = false;
}

QCoro::Task<void> AppUpdateService::telecharger(VersionDistante distante, QString chemin)
{
    Telechargement::Options options;
    options.entetesMs = timings_.entetesMs;
    options.silenceMs = timings_.silenceMs;
    options.tailleAnnoncee = distante.taille;
    const quint64 generation = generation_;
    auto *telechargement = new Telechargement(
        QUrl(distante.url), chemin, options,
        [this, distante, generation](qint64 recus, qint64 total) {
            if (generation == generation_)
                publierProgres(distante, recus, total);
        },
        this);
    telechargement_ = telechargement;
    auto liberer = qScopeGuard([telechargement] { telechargement->deleteLater(); });
    if (annulationDemandee_)
        telechargement->annuler();
    try {
        co_await telechargement->executer();
    } catch (const ErreurMaj &e) {
        if (generation == generation_)
            telechargement_ = nullptr;
        if (annulationDemandee_)
            throw ErreurMaj(ErreurMaj::Genre::annulee, e.texte());
        throw;
    }
    if (generation == generation_)
        telechargement_ = nullptr;
}

void AppUpdateService::publierProgres(const VersionDistante &distante, qint64 recus, qint64 total)
{
    MajBandeau bandeau;
    bandeau.phase = MajPhase::telechargement;
    bandeau.version = distante;
    if (total < 1) {
        bandeau.texte = megaOctets(recus) + QStringLiteral(" Mo téléchargés");
    } else {
        const double part = std::clamp(static_cast<double>(recus) / static_cast<double>(total), 0.0, 1.0);
        // A thousandth is finer than any bar draws: the banner is not redrawn
        // for every chunk.
        bandeau.progression = std::round(part * 1000.0) / 1000.0;
        bandeau.texte = QString::number(qRound(part * 100.0)) + QStringLiteral(" % · ") + megaOctets(recus)
                        + QStringLiteral(" Mo / ") + megaOctets(total) + QStringLiteral(" Mo");
    }
    if (bandeau_ && *bandeau_ == bandeau)
        return;
    montrerBandeau(std::move(bandeau));
}

void AppUpdateService::annulerTelechargement()
{
    annulationDemandee_ = true;
    if (telechargement_)
        telechargement_->annuler();
}

QCoro::Task<void> AppUpdateService::lancerInstalleur(QString chemin)
{
    const Commande commande = commandeInstallateur(config().commandeInstallateur, chemin);
    const QString manuellement =
        QStringLiteral(". Ouvrez le fichier ") + QDir::toNativeSeparators(chemin) + QStringLiteral(" manuellement.");
    if (!commande.erreur.isEmpty()) {
        log::failure(kTag, QStringLiteral("installateur"), commande.erreur);
        infoBandeau(QStringLiteral("Installation impossible : ") + commande.erreur + manuellement,
                    timings_.installateurMs);
        co_return;
    }
    co_await fermerBaseLocale();
    Processus &processus = processus_ ? *processus_ : SystemProcessus::instance();
    const std::optional<QString> erreur = processus.demarrerDetache(commande.programme, commande.arguments);
    if (erreur) {
        log::failure(kTag, QStringLiteral("installateur"), *erreur);
        infoBandeau(QStringLiteral("Installation impossible : ") + *erreur + manuellement, timings_.installateurMs);
        co_return;
    }
    log::line(kTag, QStringLiteral("installateur démarré : ") + commande.programme);
    Processus *sortie = &processus;
    const quint64 generation = generation_;
    QTimer::singleShot(timings_.sortieMs, this, [this, generation, sortie] {
        if (generation_ == generation)
            sortie->terminer(0);
    });
}

QCoro::Task<void> AppUpdateService::fermerBaseLocale()
{
    try {
        if (fermerBase_)
            co_await fermerBase_();
        else
            co_await SyncCoordinator::instance().db().checkpointAndClose();
    } catch (const std::exception &e) {
        log::failure(kTag, QStringLiteral("fermeture base"), QString::fromUtf8(e.what()));
    }
}

void AppUpdateService::nettoyerAnciensPaquets()
{
    const QString dossier = dossierPaquets();
    if (QFileInfo(dossier).isDir())
        viderDossier(dossier);
}

void AppUpdateService::confirmerApresMaj()
{
    try {
        Preferences &prefs = Preferences::instance();
        const int attendu = prefs.getInt(kCleBuildAttendu, 0);
        if (attendu < 1 || buildLocal() < attendu)
            return;
        const int precedent = prefs.getInt(kCleBuildPrecedent, 0);
        for (const QString &cle : {kCleBuildAttendu, kCleVersionAttendue, kCleBuildPrecedent, kCleReporteeBuild})
            prefs.remove(cle);
        async::fireAndForget(confirmerAuServeur(precedent), kTag);
        const InfosPaquetMaj &infos = infoLocale();
        if (dialogues_)
            dialogues_->montrerApresMaj(infos.version, infos.buildNumber);
    } catch (const std::exception &e) {
        log::failure(kTag, QStringLiteral("confirmation"), QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> AppUpdateService::confirmerAuServeur(int buildPrecedent)
{
    try {
        if (config().site.isEmpty())
            throw std::runtime_error("aucun site de mise à jour configuré");
        QList<std::pair<QString, QString>> parametres{{QStringLiteral("action"), QStringLiteral("installee")}};
        parametres.append(parametresAppareil());
        parametres.append({QStringLiteral("build_precedent"), QString::number(buildPrecedent)});
        const QUrl url = adresse(kCheminApi, parametres);
        co_await get(url);
    } catch (const std::exception &e) {
        log::failure(kTag, QStringLiteral("confirmation serveur"), QString::fromUtf8(e.what()));
    }
}

} // namespace kovra
