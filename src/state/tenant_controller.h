#pragma once
// The current workspace of the process, followed live: the workspace
// document, its business sector, its staff-bonus settings and the
// commercial pay-model settings. The application root creates one, loads it
// with the signed-in user's workspace and clears it on sign-out; screens read
// it and rebuild on changed().
#include "models/primes_personnel.h"
#include "models/tenant.h"
#include "models/voravoda_sector.h"
#include "utils/subscription.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace kovra::backend {
class DocumentSnapshot;
}

namespace kovra {

class TenantController : public QObject
{
    Q_OBJECT
public:
    static inline const QString kVersionContratParDefaut = QStringLiteral("defaut-2026-11-11");
    static inline const QString kJalonNomEntreprise = QStringLiteral("Nom de l'entreprise");

    // The application's brand: its name, and a colour that, when set,
    // overrides the workspace's.
    struct Brand
    {
        QString nom = QStringLiteral("Kovra Voravoda");
        std::optional<QColor> couleur;
    };
    // Records a start-up milestone (name, detail); the recorder keeps only
    // the first mark of a name.
    using MilestoneHook = std::function<void(const QString &milestone, const QString &detail)>;

    explicit TenantController(QObject *parent = nullptr);
    ~TenantController() override;

    void setBrand(Brand brand);
    const Brand &brand() const { return brand_; }
    void setMilestoneHook(MilestoneHook hook);

    // Starts (or restarts) the four watches for this workspace, in this
    // order: bonus settings, pay-model settings, workspace document (which
    // follows the sector). Returns at once.
    void load(const QString &tenantId);
    // Stops the watches and forgets the workspace; notifies once.
    void clear();
    // Cancels the watches and releases the listeners; the controller stays
    // silent afterwards.
    void dispose();

    const std::optional<Tenant> &tenant() const { return tenant_; }
    const std::optional<VoravodaSector> &secteur() const { return secteur_; }
    const PrimesPersonnel &primes() const { return primes_; }
    bool modeleE() const { return modeleE_; }
    bool contratRequis() const { return contratRequis_; }
    const QString &versionContrat() const { return versionContrat_; }
    bool contratObligatoire() const { return contratObligatoire_; }

    // The brand's colour when set, else the workspace's, else the default red.
    QColor brandColor() const;
    // The workspace's header name; without a workspace, the brand name.
    QString headerName() const;
    // The workspace's display name (even empty); without one, the brand name.
    QString displayName() const;
    // A workspace is loaded, its WhatsApp module is on and its number is not blank.
    bool peutEnvoyerWhatsapp() const;
    bool hasEmail() const;
    // A workspace is loaded and both its modules are off.
    bool hasNoChannel() const;
    // Whether the current business sector opens this module; false without one.
    bool aModule(const QString &moduleKey) const;
    bool primesVisiblesPour(const QString &role) const;

    // The identifier of the sector being followed ("" when none).
    const QString &sectorIdSuivi() const { return sectorId_; }

Q_SIGNALS:
    void changed();

private:
    void notify();
    Subscription watch(const QString &path, std::function<void(const backend::DocumentSnapshot &)> onSnapshot);
    void onPrimes(const backend::DocumentSnapshot &snap);
    void onModeleE(const backend::DocumentSnapshot &snap);
    void onWorkspace(const QString &tenantId, const backend::DocumentSnapshot &snap);
    void followSector(const QString &sectorId);
    void onSector(const QString &sectorId, const backend::DocumentSnapshot &snap);

    Brand brand_;
    MilestoneHook milestone_;
    bool disposed_ = false;

    std::optional<Tenant> tenant_;
    std::optional<VoravodaSector> secteur_;
    PrimesPersonnel primes_;
    bool modeleE_ = false;
    bool contratRequis_ = true;
    QString versionContrat_ = kVersionContratParDefaut;
    bool contratObligatoire_ = true;

    QString sectorId_;
    Subscription primesWatch_;
    Subscription modeleWatch_;
    Subscription tenantWatch_;
    Subscription sectorWatch_;
};

} // namespace kovra
