#pragma once
// What the templates screen loads, and the loading of its billing block.
// ChargementModeles reads, for the signed-in user's workspace, its WhatsApp
// account id, then (only when there is one) its templates and their
// creation dates, and for the operator the shared library, so that the list
// can mark the templates already offered. ChargementFacturation reads what
// Meta charged ("billingSummary"). Each applies its results only while it
// lives; the screen draws from them on change().
#include "models/app_user.h"
#include "models/modele_partage.h"
#include "models/whatsapp_template.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace kovra {

struct ServicesChargementModeles
{
    // The signed-in user (default: the session's; none when signed out).
    std::function<std::optional<AppUser>()> utilisateur;
    // Default: TemplateRepository and ModelePartageRepository.
    std::function<QCoro::Task<std::optional<QString>>(QString tenantId)> compteWhatsapp;
    std::function<QCoro::Task<QList<WhatsAppTemplate>>()> modeles;
    std::function<QCoro::Task<QHash<QString, QDateTime>>(QString tenantId)> creations;
    std::function<QCoro::Task<QList<ModelePartage>>()> partages;
};

class ChargementModeles : public QObject
{
    Q_OBJECT
public:
    // Reads the user and starts init() and, for the operator, chargerPartages().
    explicit ChargementModeles(ServicesChargementModeles services = {}, QObject *parent = nullptr);

    const std::optional<QString> &tenantId() const { return tenantId_; }
    bool administrateur() const { return administrateur_; }
    bool peutGerer() const { return peutGerer_; }
    bool superAdmin() const { return superAdmin_; }
    bool enChargement() const { return chargement_; }
    const std::optional<QString> &erreur() const { return erreur_; }
    const std::optional<QString> &compteWhatsapp() const { return compteWhatsapp_; }
    const QList<WhatsAppTemplate> &modeles() const { return modeles_; }
    const QHash<QString, QDateTime> &creations() const { return creations_; }
    const QHash<QString, ModelePartage> &partages() const { return partages_; }

    // Also run again after the composer or the library sheet closes with true.
    QCoro::Task<void> init();
    QCoro::Task<void> chargerPartages();

Q_SIGNALS:
    void change();

private:
    ServicesChargementModeles services_;
    std::optional<QString> tenantId_;
    bool administrateur_ = false;
    bool peutGerer_ = false;
    bool superAdmin_ = false;
    bool chargement_ = true;
    quint64 generation_ = 0;
    std::optional<QString> erreur_;
    std::optional<QString> compteWhatsapp_;
    QList<WhatsAppTemplate> modeles_;
    QHash<QString, QDateTime> creations_;
    QHash<QString, ModelePartage> partages_;
};

class ChargementFacturation : public QObject
{
    Q_OBJECT
public:
    // `facturation` default: TemplateRepository::billing. Loads at once.
    explicit ChargementFacturation(std::function<QCoro::Task<QVariantMap>()> facturation = {},
                                   QObject *parent = nullptr);

    const std::optional<QVariantMap> &reponse() const { return reponse_; }
    const std::optional<QString> &erreur() const { return erreur_; }
    bool enChargement() const { return chargement_; }

    QCoro::Task<void> charger();

Q_SIGNALS:
    void change();

private:
    std::function<QCoro::Task<QVariantMap>()> facturation_;
    std::optional<QVariantMap> reponse_;
    std::optional<QString> erreur_;
    bool chargement_ = true;
};

} // namespace kovra
