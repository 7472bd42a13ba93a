#include "state/tenant_controller.h"

#include "data/resilient_reads.h"
#include "models/map_fields.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/firestore.h"
#include "utils/log.h"

namespace kovra {

using backend::DocumentSnapshot;

namespace {

const QString kTag = QStringLiteral("FLUX");

QVariantMap dataOf(const DocumentSnapshot &snap)
{
    return snap.exists() ? backend::mapToVariant(snap.data()) : QVariantMap{};
}

} // namespace

TenantController::TenantController(QObject *parent) : QObject(parent) {}

TenantController::~TenantController() = default;

void TenantController::setBrand(Brand brand)
{
    brand_ = std::move(brand);
}

void TenantController::setMilestoneHook(MilestoneHook hook)
{
    milestone_ = std::move(hook);
}

void TenantController::notify()
{
    if (!disposed_)
        Q_EMIT changed();
}

Subscription TenantController::watch(const QString &path,
                                     std::function<void(const DocumentSnapshot &)> onSnapshot)
{
    backend::Firestore *db = backend::BackendServices::current().firestore;
    if (!db) {
        log::failure(kTag, QStringLiteral("Lecture de %1 impossible").arg(path),
                     QStringLiteral("aucune base de documents installée"));
        return {};
    }
    try {
        return safeSnapshots(db->doc(path)).listen(std::move(onSnapshot));
    } catch (const backend::BackendException &e) {
        log::failure(kTag, QStringLiteral("Lecture de %1 impossible").arg(path), QString::fromUtf8(e.what()));
        return {};
    }
}

void TenantController::load(const QString &tenantId)
{
    if (disposed_)
        return;
    const QString base = QStringLiteral("tenants/") + tenantId;

    primesWatch_.cancel();
    primesWatch_ = watch(base + QStringLiteral("/automations/primesPersonnel"),
                         [this](const DocumentSnapshot &snap) { onPrimes(snap); });

    modeleWatch_.cancel();
    modeleWatch_ = watch(base + QStringLiteral("/automations/modeleE"),
                         [this](const DocumentSnapshot &snap) { onModeleE(snap); });

    tenantWatch_.cancel();
    tenantWatch_ = watch(base, [this, tenantId](const DocumentSnapshot &snap) { onWorkspace(tenantId, snap); });
}

void TenantController::onPrimes(const DocumentSnapshot &snap)
{
    primes_ = PrimesPersonnel::fromMap(snap.exists() ? std::optional<QVariantMap>(dataOf(snap)) : std::nullopt);
    notify();
}

void TenantController::onModeleE(const DocumentSnapshot &snap)
{
    const QVariantMap data = dataOf(snap);
    modeleE_ = fields::isTrue(data.value(QStringLiteral("actif")));
    contratRequis_ = fields::isNotFalse(data.value(QStringLiteral("contratRequis")));
    const QVariant contrat = data.value(QStringLiteral("contrat"));
    if (fields::isMap(contrat)) {
        const QVariantMap c = contrat.toMap();
        const QVariant version = c.value(QStringLiteral("version"));
        const QString texte = fields::isNull(version) ? QString() : fields::textForm(version);
        versionContrat_ = texte.isEmpty() ? kVersionContratParDefaut : texte;
        contratObligatoire_ = fields::isTrue(c.value(QStringLiteral("obligatoire")));
    } else {
        versionContrat_ = kVersionContratParDefaut;
        contratObligatoire_ = true;
    }
    notify();
}

void TenantController::onWorkspace(const QString &tenantId, const DocumentSnapshot &snap)
{
    // A deleted (or not yet created) workspace keeps what is shown.
    if (!snap.exists())
        return;
    if (milestone_)
        milestone_(kJalonNomEntreprise,
                   snap.metadata().fromCache ? QStringLiteral("cache local") : QStringLiteral("serveur"));
    const QVariantMap data = dataOf(snap);
    try {
        tenant_ = Tenant::fromMap(tenantId, data);
    } catch (const RecordTypeError &e) {
        log::failure(kTag, QStringLiteral("Espace de travail %1 illisible, version précédente gardée").arg(tenantId),
                     QString::fromUtf8(e.what()));
        return;
    }
    if (tenant_->sectorId() != sectorId_) {
        sectorId_ = tenant_->sectorId();
        followSector(sectorId_);
    }
    notify();
}

void TenantController::followSector(const QString &sectorId)
{
    sectorWatch_.cancel();
    if (sectorId.isEmpty()) {
        secteur_.reset();
        notify();
        return;
    }
    sectorWatch_ = watch(QStringLiteral("voravodaSectors/") + sectorId,
                         [this, sectorId](const DocumentSnapshot &snap) { onSector(sectorId, snap); });
}

void TenantController::onSector(const QString &sectorId, const DocumentSnapshot &snap)
{
    if (snap.exists())
        secteur_ = VoravodaSector::fromMap(sectorId, dataOf(snap));
    else
        secteur_.reset();
    notify();
}

void TenantController::clear()
{
    primesWatch_.cancel();
    primes_ = PrimesPersonnel();
    modeleWatch_.cancel();
    modeleE_ = false;
    tenantWatch_.cancel();
    sectorWatch_.cancel();
    secteur_.reset();
    tenant_.reset();
    sectorId_.clear();
    notify();
}

void TenantController::dispose()
{
    primesWatch_.cancel();
    modeleWatch_.cancel();
    tenantWatch_.cancel();
    sectorWatch_.cancel();
    disposed_ = true;
    disconnect(this, &TenantController::changed, nullptr, nullptr);
}

QColor TenantController::brandColor() const
{
    if (brand_.couleur)
        return *brand_.couleur;
    if (tenant_)
        return tenant_->brandColor();
    return Tenant::defaultBrandColor();
}

QString TenantController::headerName() const
{
    return tenant_ ? tenant_->headerName(brand_.nom) : brand_.nom;
}

QString TenantController::displayName() const
{
    return tenant_ ? tenant_->displayName() : brand_.nom;
}

bool TenantController::peutEnvoyerWhatsapp() const
{
    return tenant_ && tenant_->modules().whatsapp() && !tenant_->displayPhoneNumber().trimmed().isEmpty();
}

bool TenantController::hasEmail() const
{
    return tenant_ && tenant_->modules().email();
}

bool TenantController::hasNoChannel() const
{
    return tenant_ && !tenant_->modules().whatsapp() && !tenant_->modules().email();
}

bool TenantController::aModule(const QString &moduleKey) const
{
    return secteur_ && secteur_->ouvre(moduleKey);
}

bool TenantController::primesVisiblesPour(const QString &role) const
{
    return primes_.visiblesPour(role);
}

} // namespace kovra
