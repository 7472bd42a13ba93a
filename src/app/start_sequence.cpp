#include "app/start_sequence.h"

#include "app/device_settings.h"
#include "app/embedded_start.h"
#include "app/error_net.h"
#include "db/app_database.h"
#include "platform/backend/embedded/http_server.h"
#include "services/diag_micro.h"
#include "services/notification_service.h"
#include "services/push_messages.h"
#include "platform/backend/embedded/embedded_push.h"
#include "services/app_info.h"
#include "services/boot_trace.h"
#include "services/local_wipe_hook.h"
#include "services/network_service.h"
#include "services/session_appareil.h"
#include "platform/backend/embedded/documents/embedded_document_server.h"
#include "platform/backend/hosted/documents/hosted_backend.h"
#include "services/regles_documents.h"
#include "services/inscription_functions.h"
#include "services/operation_functions.h"
#include "services/account_functions.h"
#include "services/reminder_functions.h"
#include "services/session_functions.h"
#include "services/update/app_update_service.h"
#include "sync/sync_coordinator.h"
#include "utils/app_config.h"
#include "utils/app_folders.h"
#include "utils/async.h"
#include "utils/log.h"
#include "utils/preferences.h"

#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPixmapCache>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("DÉMARRAGE");

QCoro::Task<void> oublierLocalement(db::AppDatabase *base, std::function<void()> arreterSynchro,
                                    QString tenantId)
{
    if (arreterSynchro)
        arreterSynchro();
    if (base)
        co_await base->oublierLesDiscussions(std::move(tenantId));
}

} // namespace

Demarrage::Demarrage(DemarrageOptions options, QObject *parent) : QObject(parent), options_(std::move(options)) {}

Demarrage::~Demarrage()
{
    // The screens and controllers use the backend and the store: they go
    // first; the hook that names the store goes with it.
    app_.reset();
    if (base_) {
        setOublierDiscussionsLocales({});
        SyncCoordinator::instance().useDatabase(nullptr);
    }
    if (backend_ || heberge_) {
        SessionAppareil::setAdresseReprise({});
        backend::BackendServices::clear();
    }
    backend_.reset();
    heberge_.reset();
    base_.reset();
}

void Demarrage::avertir(const QString &texte)
{
    log::line(kTag, QStringLiteral("avis à l'utilisateur : ") + texte);
    avis_.append(texte);
    if (!options_.afficher || !app_)
        return;
    auto *boite = new QMessageBox(QMessageBox::Warning, QStringLiteral("Avertissement"), texte,
                                  QMessageBox::Ok, &app_->window());
    boite->setAttribute(Qt::WA_DeleteOnClose);
    boite->open();
}

bool Demarrage::diagnosticMicroDemande(const QByteArray &valeur)
{
    return valeur == "1";
}

QCoro::Task<void> Demarrage::executer()
{
    BootTrace::instance();

    poserLeFiletDErreurs();
    etape(QStringLiteral("filet d'erreurs"));

    // The cache counts kilobytes and has no limit on the number of images.
    QPixmapCache::setCacheLimit(kCacheImagesOctets / 1024);
    etape(QStringLiteral("cache d'images"));

    co_await ouvrirLeBackend();
    etape(QStringLiteral("backend"));

    if (backend_ || heberge_) {
        const backend::BackendServices &installe = backend::BackendServices::current();
        backend::Firestore::Settings reglages = installe.firestore->settings();
        reglages.persistenceEnabled = true;
        reglages.cacheSizeBytes = kCacheBaseOctets;
        installe.firestore->setSettings(reglages);
        installe.storage->setMaxUploadRetryTime(kReessaiEnvoiMs);
        etape(QStringLiteral("réglages du backend"));
        BootTrace::instance().mark(kJalonBackend);
        etape(QStringLiteral("jalon"));
    }

    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    etape(QStringLiteral("formats de dates"));

    Preferences &prefs = Preferences::instance();
    EncrePdf::charger(prefs);
    LargeurTicket::charger(prefs);
    ImprimantesChoisies::charger(prefs);
    etape(QStringLiteral("réglages de l'appareil"));

    base_ = options_.ouvrirBaseLocale ? options_.ouvrirBaseLocale() : db::AppDatabase::defaults();
    db::AppDatabase *base = base_.get();
    base->db().setDamageNotice([self = QPointer<Demarrage>(this)](const QString &texte) {
        if (self)
            self->avertir(texte);
    });
    SyncCoordinator::instance().useDatabase(base);
    if (backend_)
        backend_->push().setHandler([base](const QString &espace, const QVariantMap &data) {
            async::fireAndForget(firebaseMessagingBackgroundHandler(espace, data, base), QStringLiteral("PUSH"));
        });
    if (!options_.arreterSynchro)
        options_.arreterSynchro = [] { SyncCoordinator::instance().stop(); };
    std::function<void()> arreter = options_.arreterSynchro;
    setOublierDiscussionsLocales(
        [base, arreter](QString tenantId) { return oublierLocalement(base, arreter, std::move(tenantId)); });
    etape(QStringLiteral("crochet d'effacement"));

    app_ = std::make_unique<KovraApp>(RootHooks{base, options_.arreterSynchro}, options_.authTimings);
    if (options_.afficher)
        app_->show();
    else
        app_->window();
    etape(QStringLiteral("racine"));
    Q_EMIT racineAffichee();
    async::fireAndForget(NotificationService::instance().init(), QStringLiteral("NOTIF"));
    etape(QStringLiteral("notifications du bureau"));
    for (const QString &texte : std::exchange(avisDuBackend_, {}))
        avertir(texte);

    const bool micro = diagnosticMicroDemande(qgetenv("KOVRA_DIAG_MICRO"));
    if (options_.diagnosticMicro)
        options_.diagnosticMicro(micro);
    else
        async::fireAndForget(diagMicroAuLancement(micro), QStringLiteral("DIAG MICRO"));
    etape(QStringLiteral("diagnostic micro"));

    if (options_.demarrerMiseAJour)
        AppUpdateService::instance().demarrer(options_.arguments);
    etape(QStringLiteral("mise à jour"));

    if (options_.demarrerReseau)
        async::fireAndForget(NetworkService::instance().start(), QStringLiteral("RESEAU"));
    etape(QStringLiteral("veille réseau"));

    AppInfo::instance().load();
    etape(QStringLiteral("version"));
}

QCoro::Task<void> Demarrage::ouvrirLeBackend()
{
    auto ouvrir = options_.ouvrirBackend;
    if (!ouvrir && BackendConfig::load().isHosted()) {
        co_await ouvrirLeBackendHeberge();
        co_return;
    }
    if (!ouvrir)
        ouvrir = [] { return backend::EmbeddedBackend::open(app::embeddedOptions()); };
    std::unique_ptr<backend::EmbeddedBackend> ouvert;
    try {
        auto resultat = co_await async::withTimeout(ouvrir(), options_.limiteBackendMs);
        if (!resultat) {
            log::failure(kTag, QStringLiteral("Firebase ne répond pas"),
                         QStringLiteral("délai de %1 s dépassé").arg(options_.limiteBackendMs / 1000.0));
            co_return;
        }
        ouvert = std::move(*resultat);
    } catch (const backend::BackendException &e) {
        log::failure(kTag, QStringLiteral("Firebase ne répond pas"), e.error().toString());
        // A damaged server file does not heal by waiting: the user is told which.
        if (e.error().is(backend::code::DataLoss))
            avisDuBackend_.append(e.error().message);
        co_return;
    } catch (...) {
        log::failure(kTag, QStringLiteral("Firebase ne répond pas"), texteDeLErreur(std::current_exception()));
        co_return;
    }
    if (!ouvert) {
        log::failure(kTag, QStringLiteral("Firebase ne répond pas"), QStringLiteral("aucun backend"));
        co_return;
    }
    backend_ = std::move(ouvert);
    avisDuBackend_.append(backend_->openingNotices());
    // A lost device session is not resumed from the cached profile: the user signs in again.
    if (backend_->sessionDropped())
        AuthController::oublierLeProfilEnCache();
    else
        co_await oublierUnProfilSansSession();

    backend_->documentServer().setRuleHook(reglesDocuments());
    registerSessionFunctions(*backend_);
    registerOperationFunctions(*backend_);
    registerInscriptionFunctions(*backend_, courrierParDepot(AppFolders::backendDir() + QStringLiteral("/server/courriels")));
    registerReminderFunctions(*backend_);
    registerAccountFunctions(*backend_);
    // The resume call is plain HTTPS on the functions endpoint, beside the functions.
    routeSessionReprise(backend_->http(), *backend_);
    SessionAppareil::setAdresseReprise(backend_->functionsBaseUrl());
    backend::BackendServices::install(backend_->services());

    if (options_.provisionnerDemo) {
        try {
            co_await app::provisionnerDemoSiVide(*backend_);
        } catch (...) {
            log::failure(kTag, QStringLiteral("espace de démonstration non créé"),
                         texteDeLErreur(std::current_exception()));
        }
    }
}

QCoro::Task<void> Demarrage::oublierUnProfilSansSession()
{
    // A cached profile opens the home screen at once, offline, while its
    // session comes back: from the tokens the sign-in service kept, else by
    // the device session's resume. Where neither was kept (a system without
    // a secret store keeps them for the run only), nothing can bring it back:
    // the sign-in screen shows at once rather than an offline home that the
    // session watch would close only after its refusals.
    const QString uid = Preferences::instance().getString(AuthController::kCleUid);
    if (uid.isEmpty() || backend_->auth().currentUser())
        co_return;
    auto envisageable = SessionAppareil::repriseEnvisageable(uid);
    if (co_await std::move(envisageable))
        co_return;
    log::line(kTag, QStringLiteral("aucune session à reprendre sur cet appareil : écran de connexion"));
    AuthController::oublierLeProfilEnCache();
}

} // namespace kovra
