// Copies installed from an application store: the store first, and a warned
// switch to the directly downloaded build. On the desktop the store facts
// are constant and none of this is reached; the forms stay for the builds
// that have a store.
#include "services/update/app_update_service.h"

#include "db/app_database.h"
#include "db/outbox_dao.h"
#include "sync/sync_coordinator.h"
#include "utils/async.h"
#include "utils/log.h"
#include "utils/preferences.h"
#include "utils/subscription.h"

#include <QCoroSignal>
#include <QDesktopServices>
#include <memory>

namespace kovra {

namespace {

// The first counts of the outbox watch, delivered through a signal that the
// waiting coroutine awaits.
class PremierComptage : public QObject
{
    Q_OBJECT
public:
    std::optional<int> total;
    bool echoue = false;
    Subscription abonnement;

    void recevoir(const QMap<QString, int> &comptes)
    {
        if (total || echoue)
            return;
        int somme = 0;
        for (int n : comptes)
            somme += n;
        total = somme;
        Q_EMIT fini();
    }
    void echouer()
    {
        if (total || echoue)
            return;
        echoue = true;
        Q_EMIT fini();
    }

Q_SIGNALS:
    void fini();
};

QCoro::Task<void> attendreComptage(std::shared_ptr<PremierComptage> comptage)
{
    if (comptage->total || comptage->echoue)
        co_return;
    co_await qCoro(comptage.get(), &PremierComptage::fini);
}

} // namespace

bool AppUpdateService::ouvrir(const QUrl &url)
{
    return ouvrirUrl_ ? ouvrirUrl_(url) : QDesktopServices::openUrl(url);
}

void AppUpdateService::ouvrirStore()
{
    try {
        if (ouvrir(QUrl(QStringLiteral("market://details?id=") + kIdentifiantMagasin)))
            return;
        if (!ouvrir(QUrl(QStringLiteral("https://play.google.com/store/apps/details?id=") + kIdentifiantMagasin)))
            log::failure(kTag, QStringLiteral("magasin"), QStringLiteral("aucune application n'ouvre le lien"));
    } catch (const std::exception &e) {
        log::failure(kTag, QStringLiteral("magasin"), QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> AppUpdateService::installerHorsPlayEnConnaissance(VersionDistante distante,
                                                                    QPointer<QObject> contexte)
{
    if (contexte.isNull() || !dialogues_)
        co_return;
    const quint64 generation = generation_;
    if (installationDirectePossible()) {
        const bool directe = co_await dialogues_->confirmerVersionDirecte(contexte, distante);
        if (directe && !contexte.isNull() && generation == generation_)
            co_await telechargerEtInstaller(distante, contexte);
        co_return;
    }
    const int enAttente = co_await elementsEnAttente();
    if (contexte.isNull() || generation != generation_ || !dialogues_)
        co_return;
    const bool telecharger = co_await dialogues_->confirmerPassageHorsPlay(contexte, distante, enAttente);
    if (telecharger && generation == generation_)
        telechargerViaNavigateur(distante);
}

QCoro::Task<int> AppUpdateService::elementsEnAttente()
{
    if (tenantId_.isEmpty())
        co_return -1;
    try {
        auto comptage = std::make_shared<PremierComptage>();
        std::weak_ptr<PremierComptage> faible = comptage;
        comptage->abonnement = SyncCoordinator::instance().db().outboxDao().watchParGenre(
            tenantId_,
            [faible](QMap<QString, int> comptes) {
                if (auto c = faible.lock())
                    c->recevoir(comptes);
            },
            [faible](const db::DatabaseError &) {
                if (auto c = faible.lock())
                    c->echouer();
            });
        const bool arrive = co_await async::withTimeout(attendreComptage(comptage), timings_.fileMs);
        comptage->abonnement.cancel();
        if (!arrive || !comptage->total)
            co_return -1;
        co_return *comptage->total;
    } catch (const std::exception &e) {
        log::failure(kTag, QStringLiteral("file d'attente"), QString::fromUtf8(e.what()));
    }
    co_return -1;
}

void AppUpdateService::telechargerViaNavigateur(const VersionDistante &distante)
{
    try {
        Preferences &prefs = Preferences::instance();
        prefs.setInt(kCleBuildAttendu, distante.build);
        prefs.setString(kCleVersionAttendue, distante.version);
        cacherBandeau();
        const QUrl url(distante.url);
        const bool web = url.isValid()
                         && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
        if (web && ouvrir(url))
            infoBandeau(QStringLiteral("Téléchargement lancé. Une fois le fichier ") + nomPaquet(distante.build)
                            + QStringLiteral(" reçu : désinstallez ") + kNomProduit
                            + QStringLiteral(", puis ouvrez le fichier pour installer la nouvelle version."),
                        timings_.navigateurMs);
        else
            infoBandeau(QStringLiteral("Impossible d'ouvrir le navigateur pour télécharger."), timings_.navigateurMs);
    } catch (const std::exception &e) {
        infoBandeau(QStringLiteral("Téléchargement impossible : ") + QString::fromUtf8(e.what()), timings_.echecMs);
    }
}

} // namespace kovra

#include "app_update_magasin.moc"
