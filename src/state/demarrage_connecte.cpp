#include "state/demarrage_connecte.h"

#include "data/notification_sound_repository.h"
#include "data/quick_reply_cache.h"
#include "services/activity_service.h"
#include "services/firestore_health.h"
#include "services/network_service.h"
#include "services/notification_service.h"
#include "services/suivi_position.h"
#include "state/prise_de_service.h"
#include "state/veilles_notices.h"
#include "sync/sync_coordinator.h"
#include "utils/async.h"
#include "utils/horloge.h"
#include "utils/log.h"

#include <QGuiApplication>
#include <memory>

namespace kovra {

// ---------------------------------------------------------------------------
// The application's services

void ServicesDemarrage::surveillerBase(const QString &tenantId)
{
    FirestoreHealth::instance().watch(tenantId);
}

void ServicesDemarrage::sonderReseau(const QString &tenantId)
{
    NetworkService::instance().watchTenant(tenantId);
}

void ServicesDemarrage::synchroniser(const QString &tenantId, const QString &uid)
{
    SyncCoordinator::instance().start(tenantId, uid);
}

void ServicesDemarrage::prechaufferReponses(const QString &tenantId)
{
    QuickReplyCache::instance().warm(tenantId);
}

void ServicesDemarrage::demarrerPriseDeService(const AppUser &user)
{
    PriseDeService::instance().demarrer(user);
}

void ServicesDemarrage::arreterPriseDeService()
{
    PriseDeService::instance().arreter();
}

void ServicesDemarrage::demarrerSuiviPosition(const QString &tenantId, const QString &uid)
{
    SuiviPosition::instance().demarrer(tenantId, uid);
}

void ServicesDemarrage::arreterSuiviPosition()
{
    SuiviPosition::instance().arreter();
}

Subscription ServicesDemarrage::veillerEncaissements(const QString &tenantId, const AppUser &user)
{
    auto veille = std::make_shared<VeilleEncaissements>();
    veille->demarrer(tenantId, user);
    return Subscription([veille] { veille->arreter(); });
}

Subscription ServicesDemarrage::veillerSon(const QString &tenantId)
{
    return NotificationSoundRepository(tenantId).watch([](const SonNotification &son) {
        async::fireAndForget(NotificationService::instance().configureSound(son.enabled, son.url),
                             QStringLiteral("NOTIF"));
    });
}

Subscription ServicesDemarrage::veillerEmails(const QString &tenantId)
{
    auto veille = std::make_shared<VeilleEmails>();
    veille->demarrer(tenantId);
    return Subscription([veille] { veille->arreter(); });
}

void ServicesDemarrage::pingActivite()
{
    async::fireAndForget(ActivityService::instance().ping(), QStringLiteral("ACTIVITE"));
}

void ServicesDemarrage::etapesParDefaut(const QString &) {}

ServicesDemarrage &ServicesDemarrage::application()
{
    static ServicesDemarrage services;
    return services;
}

// ---------------------------------------------------------------------------
// The sequence

DemarrageConnecte::DemarrageConnecte(std::function<std::optional<AppUser>()> utilisateur, Crochets crochets,
                                     QObject *parent)
    : QObject(parent), utilisateur_(std::move(utilisateur)), crochets_(std::move(crochets))
{
}

DemarrageConnecte::~DemarrageConnecte()
{
    if (enCours_)
        arreter();
}

Horloge &DemarrageConnecte::horloge() const
{
    return horloge_ ? *horloge_ : Horloge::systeme();
}

ServicesDemarrage &DemarrageConnecte::services() const
{
    return services_ ? *services_ : ServicesDemarrage::application();
}

void DemarrageConnecte::plusTard(int ms, std::function<void()> fn)
{
    minuteurs_.add(horloge().apres(ms, [this, fn = std::move(fn)] {
        if (enCours_)
            fn();
    }));
}

void DemarrageConnecte::creer()
{
    enCours_ = true;
    NotificationService &notices = NotificationService::instance();
    conversationEnAttente_ = connect(&notices, &NotificationService::conversationAOuvrirChangee, this, [this] {
        if (enCours_ && crochets_.ouvrirConversation)
            crochets_.ouvrirConversation();
    });
    elementEnAttente_ = connect(&notices, &NotificationService::cibleAOuvrirChangee, this, [this] {
        if (enCours_ && crochets_.ouvrirElement)
            crochets_.ouvrirElement();
    });
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        cycleDeVie_ = connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState etat) {
            if (etat == Qt::ApplicationActive)
                plusTard(timings_.repriseBatterieMs, [this] { services().verifierBatterie(); });
        });
    }
}

void DemarrageConnecte::apresPremiereImage()
{
    if (!enCours_ || premiereImageVue_)
        return;
    premiereImageVue_ = true;
    if (crochets_.ouvrirConversation)
        crochets_.ouvrirConversation();
    if (crochets_.ouvrirElement)
        crochets_.ouvrirElement();
    if (const std::optional<AppUser> user = utilisateur_(); user && !user->comptesGeres().isEmpty())
        services().demarrerSmsPaiements(*user);
    plusTard(timings_.batterieMs, [this] {
        if (utilisateur_())
            services().verifierBatterie();
    });
    if (const std::optional<AppUser> user = utilisateur_())
        services().demarrerSuiviPosition(user->tenantId(), user->uid());
    if (crochets_.caler)
        crochets_.caler();
    demarrageDiffere();
}

void DemarrageConnecte::demarrageDiffere()
{
    const std::optional<AppUser> user = utilisateur_();
    if (!user || user->tenantId().isEmpty())
        return;
    const QString tenantId = user->tenantId();
    ServicesDemarrage &s = services();
    s.surveillerBase(tenantId);
    s.sonderReseau(tenantId);
    s.synchroniser(tenantId, user->uid());
    s.prechaufferReponses(tenantId);
    s.demarrerPriseDeService(*user);

    plusTard(timings_.encaissementsMs, [this, tenantId, user] {
        encaissements_ = services().veillerEncaissements(tenantId, *user);
        son_ = services().veillerSon(tenantId);
        plusTard(timings_.emailsMs, [this, tenantId] {
            emails_ = services().veillerEmails(tenantId);
            services().pingActivite();
            plusTard(timings_.etapesMs, [this, tenantId] {
                try {
                    services().etapesParDefaut(tenantId);
                } catch (const std::exception &e) {
                    log::line(QStringLiteral("DEMARRAGE"), QStringLiteral("Étapes par défaut : ") + QString::fromUtf8(e.what()));
                }
            });
        });
    });
}

void DemarrageConnecte::arreter()
{
    if (!enCours_)
        return;
    enCours_ = false;
    minuteurs_.clear();
    disconnect(cycleDeVie_);
    ServicesDemarrage &s = services();
    s.arreterSuiviPosition();
    s.arreterPriseDeService();
    if (crochets_.couperCompteurs)
        crochets_.couperCompteurs();
    disconnect(conversationEnAttente_);
    disconnect(elementEnAttente_);
    encaissements_.cancel();
    son_.cancel();
    emails_.cancel();
}

} // namespace kovra
