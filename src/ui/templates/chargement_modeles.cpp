#include "ui/templates/chargement_modeles.h"

#include "data/modele_partage_repository.h"
#include "data/template_repository.h"
#include "state/auth_controller.h"
#include "ui/common/contexte_session.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QPointer>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("MODELES");
const QString kChargementImpossible = QStringLiteral("Chargement impossible.");

std::optional<AppUser> utilisateurDeLaSession()
{
    AuthController *auth = ContexteSession::instance().auth();
    return auth ? auth->user() : std::nullopt;
}

QCoro::Task<std::optional<QString>> compteDuDepot(QString tenantId)
{
    const TemplateRepository repo;
    QCoro::Task<std::optional<QString>> lecture = repo.currentWabaId(std::move(tenantId));
    co_return co_await std::move(lecture);
}

QCoro::Task<QList<WhatsAppTemplate>> modelesDuDepot()
{
    const TemplateRepository repo;
    QCoro::Task<QList<WhatsAppTemplate>> lecture = repo.list();
    co_return co_await std::move(lecture);
}

QCoro::Task<QHash<QString, QDateTime>> creationsDuDepot(QString tenantId)
{
    const TemplateRepository repo;
    QCoro::Task<QHash<QString, QDateTime>> lecture = repo.creations(std::move(tenantId));
    co_return co_await std::move(lecture);
}

QCoro::Task<QList<ModelePartage>> partagesDuDepot()
{
    const ModelePartageRepository repo;
    QCoro::Task<QList<ModelePartage>> lecture = repo.fetch();
    co_return co_await std::move(lecture);
}

QCoro::Task<QVariantMap> facturationDuDepot()
{
    const TemplateRepository repo;
    QCoro::Task<QVariantMap> lecture = repo.billing();
    co_return co_await std::move(lecture);
}

} // namespace

ChargementModeles::ChargementModeles(ServicesChargementModeles services, QObject *parent)
    : QObject(parent), services_(std::move(services))
{
    if (!services_.utilisateur)
        services_.utilisateur = utilisateurDeLaSession;
    if (!services_.compteWhatsapp)
        services_.compteWhatsapp = compteDuDepot;
    if (!services_.modeles)
        services_.modeles = modelesDuDepot;
    if (!services_.creations)
        services_.creations = creationsDuDepot;
    if (!services_.partages)
        services_.partages = partagesDuDepot;

    if (const std::optional<AppUser> u = services_.utilisateur()) {
        if (!u->tenantId().isEmpty())
            tenantId_ = u->tenantId();
        administrateur_ = u->isAdmin();
        peutGerer_ = administrateur_ || u->canModelesWhatsapp();
        superAdmin_ = u->isSuperAdmin();
    }
    async::fireAndForget(init(), kTag);
    if (superAdmin_)
        async::fireAndForget(chargerPartages(), kTag);
}

QCoro::Task<void> ChargementModeles::init()
{
    QPointer<ChargementModeles> self(this);
    if (!tenantId_) {
        chargement_ = false;
        Q_EMIT change();
        co_return;
    }
    const QString tid = *tenantId_;
    // A load started later (an id saved during a refresh) overtakes this one.
    const quint64 generation = ++generation_;
    chargement_ = true;
    erreur_.reset();
    Q_EMIT change();
    try {
        QCoro::Task<std::optional<QString>> lectureCompte = services_.compteWhatsapp(tid);
        std::optional<QString> compte = co_await std::move(lectureCompte);
        if (!self || self->generation_ != generation)
            co_return;
        compteWhatsapp_ = std::move(compte);
        if (compteWhatsapp_) {
            QCoro::Task<QList<WhatsAppTemplate>> lectureModeles = services_.modeles();
            QList<WhatsAppTemplate> modeles = co_await std::move(lectureModeles);
            if (!self || self->generation_ != generation)
                co_return;
            modeles_ = std::move(modeles);
            QHash<QString, QDateTime> creations;
            try {
                QCoro::Task<QHash<QString, QDateTime>> lectureCreations = services_.creations(tid);
                creations = co_await std::move(lectureCreations);
            } catch (const std::exception &e) {
                log::failure(kTag, QStringLiteral("dates de création illisibles"), QString::fromUtf8(e.what()));
            }
            if (!self || self->generation_ != generation)
                co_return;
            creations_ = std::move(creations);
        }
    } catch (const TemplateException &e) {
        if (self && self->generation_ == generation)
            erreur_ = e.message();
    } catch (const std::exception &e) {
        log::failure(kTag, QStringLiteral("modèles illisibles"), QString::fromUtf8(e.what()));
        if (self && self->generation_ == generation)
            erreur_ = kChargementImpossible;
    } catch (...) {
        if (self && self->generation_ == generation)
            erreur_ = kChargementImpossible;
    }
    if (!self || self->generation_ != generation)
        co_return;
    chargement_ = false;
    Q_EMIT change();
}

QCoro::Task<void> ChargementModeles::chargerPartages()
{
    QPointer<ChargementModeles> self(this);
    QList<ModelePartage> lus;
    try {
        QCoro::Task<QList<ModelePartage>> lecture = services_.partages();
        lus = co_await std::move(lecture);
    } catch (const std::exception &e) {
        log::failure(kTag, QStringLiteral("bibliothèque de modèles illisible"), QString::fromUtf8(e.what()));
        co_return;
    }
    if (!self)
        co_return;
    QHash<QString, ModelePartage> parNom;
    for (const ModelePartage &p : lus)
        parNom.insert(p.id, p);
    partages_ = std::move(parNom);
    Q_EMIT change();
}

ChargementFacturation::ChargementFacturation(std::function<QCoro::Task<QVariantMap>()> facturation, QObject *parent)
    : QObject(parent), facturation_(facturation ? std::move(facturation) : facturationDuDepot)
{
    async::fireAndForget(charger(), kTag);
}

QCoro::Task<void> ChargementFacturation::charger()
{
    QPointer<ChargementFacturation> self(this);
    chargement_ = true;
    erreur_.reset();
    std::optional<QVariantMap> reponse;
    std::optional<QString> erreur;
    try {
        QCoro::Task<QVariantMap> lecture = facturation_();
        reponse = co_await std::move(lecture);
    } catch (const TemplateException &e) {
        erreur = e.message();
    } catch (...) {
        erreur = QStringLiteral("Facturation indisponible.");
    }
    if (!self)
        co_return;
    if (reponse)
        reponse_ = std::move(reponse);
    erreur_ = std::move(erreur);
    chargement_ = false;
    Q_EMIT change();
}

} // namespace kovra
