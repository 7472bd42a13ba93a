// The start's opening of the hosted backend (Demarrage::ouvrirLeBackendHeberge):
// the clients of the configuration's project and the device's document
// cache under the backend folder, one folder per project.
#include "app/start_sequence.h"

#include "platform/backend/backend_error.h"
#include "platform/backend/hosted/documents/hosted_backend.h"
#include "platform/files/private_files.h"
#include "platform/secrets/secret_store.h"
#include "utils/app_config.h"
#include "utils/app_folders.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QRegularExpression>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("DÉMARRAGE");

// A project id names a folder: only the form the hosted platform gives them.
bool identifiantDeProjetValide(const QString &id)
{
    static const QRegularExpression forme(QStringLiteral("^[a-z0-9][a-z0-9-]{0,62}$"));
    return forme.match(id).hasMatch();
}

} // namespace

QCoro::Task<void> Demarrage::ouvrirLeBackendHeberge()
{
    const BackendConfig config = BackendConfig::load();
    if (!identifiantDeProjetValide(config.projectId)) {
        log::failure(kTag, QStringLiteral("Backend hébergé non ouvert"), QStringLiteral("identifiant de projet invalide"));
        avisDuBackend_.append(QStringLiteral("L'identifiant du projet hébergé « %1 » n'est pas valide : la suite "
                                             "démarre sans backend. Corrigez « projectId » dans la configuration.")
                                  .arg(config.projectId.left(80)));
        co_return;
    }
    const QString dossier = AppFolders::backendDir() + QStringLiteral("/heberge/") + config.projectId;
    if (!platform::makePrivateDir(dossier)) {
        log::failure(kTag, QStringLiteral("Backend hébergé non ouvert"), QStringLiteral("dossier %1").arg(dossier));
        avisDuBackend_.append(
            QStringLiteral("Le dossier du cache local (%1) ne peut pas être créé : la suite démarre sans backend.")
                .arg(dossier));
        co_return;
    }
    backend::hosted::HostedBackendOptions options;
    options.cacheFile = dossier + QStringLiteral("/cache.sqlite");
    options.secrets = &SecretStore::instance();
    try {
        auto ouvert = co_await async::withTimeout(backend::hosted::HostedBackend::open(config, options),
                                                  options_.limiteBackendMs);
        if (!ouvert || !*ouvert) {
            log::failure(kTag, QStringLiteral("Backend hébergé non ouvert"),
                         QStringLiteral("délai de %1 s dépassé").arg(options_.limiteBackendMs / 1000.0));
            co_return;
        }
        heberge_ = std::move(*ouvert);
    } catch (const backend::BackendException &e) {
        log::failure(kTag, QStringLiteral("Backend hébergé non ouvert"), e.error().toString());
        avisDuBackend_.append(e.error().message);
        co_return;
    }
    avisDuBackend_.append(heberge_->openingNotices());
    backend::BackendServices::install(heberge_->services());
}

} // namespace kovra
