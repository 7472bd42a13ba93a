#pragma once
// A workspace's catalogue (tenants/<t>/catalog, one CatalogItem a document)
// and the settings documents beside it (automations/invoice, conversion,
// adProduct, onlineProducts). Nearly every money screen reads the catalogue,
// so the process keeps one in-memory copy of the active items per workspace:
// fetchActive serves it at once and, once the last server read is older than
// 15 minutes, refreshes it behind the caller. Every change is announced by
// the process-wide counter CatalogueChangements, which screens holding a
// catalogue follow to reload.
//
// Instances are cheap (the workspace id and a server-function client); the
// state that matters is process-wide and lives on the user-interface
// thread. Single writes and the availability, margin and closing batches go
// through the local-write guard (ecritureLocale); import batches wait for the
// server's acknowledgement. Bulk writes go in batches of 400; a failed batch
// stops the operation with its error, earlier batches stay written.
#include "data/callable_client.h"
#include "data/resilient_stream.h"
#include "models/catalogue/ad_product.h"
#include "models/catalogue/catalog_item.h"
#include "models/catalogue/plans_catalogue.h"
#include "models/conversion_devise.h"
#include "models/invoice_settings.h"
#include "utils/subscription.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

namespace kovra {

class Horloge;

// The process-wide change counter of the catalogue.
class CatalogueChangements : public QObject
{
    Q_OBJECT
public:
    static CatalogueChangements &instance();
    int valeur() const { return valeur_; }
    void incrementer();

Q_SIGNALS:
    void change(int valeur);

private:
    int valeur_ = 0;
};

struct ResultatImportCatalogue
{
    int crees = 0;
    int majs = 0;
};

// An import stopped by a failed batch: what was written before it (the
// earlier batches stay), and a French message that says so.
class ImportInterrompu : public std::runtime_error
{
public:
    ImportInterrompu(ResultatImportCatalogue ecrit, int categories, const QString &cause);
    const ResultatImportCatalogue &ecrit() const { return ecrit_; }
    int categories() const { return categories_; }
    const QString &message() const { return message_; }

private:
    ResultatImportCatalogue ecrit_;
    int categories_ = 0;
    QString message_;
};

class CatalogRepository
{
public:
    static constexpr int kParLot = 400;
    static constexpr qint64 kFraicheurMs = 15 * 60 * 1000;
    static constexpr int kDelaiServeurMs = 12000;

    explicit CatalogRepository(QString tenantId, CallableClient client = {})
        : tenantId_(std::move(tenantId))
        , client_(std::move(client))
    {
    }

    QCoro::Task<QList<CatalogItem>> fetchActive(bool memoire = true) const;
    // None when offline, when the copy is fresh and siPerime is asked, and on
    // any failure (never raises).
    QCoro::Task<std::optional<QList<CatalogItem>>> fetchActiveServeur(bool siPerime = false) const;
    // Every item, active or not, ordered by name. A document that cannot be
    // read fails the list (onError).
    Subscription watch(std::function<void(QList<CatalogItem>)> onList, StreamErrorCallback onError = {}) const;

    QCoro::Task<QString> save(CatalogItem item) const;
    QCoro::Task<void> supprimer(QString itemId) const;
    // Drops the workspace's copy (every copy for an empty id) and counts a change.
    static void signalerChangement(const QString &tenantId);

    const QString &tenantId() const { return tenantId_; }

    // `avancement` is told the number of items written after each batch. A
    // failed batch throws ImportInterrompu. New items that carry a document
    // id are written under it.
    QCoro::Task<ResultatImportCatalogue> appliquerImport(PlanImport plan,
                                                         std::function<void(int ecrits)> avancement = {}) const;
    // The plan with a document id of its own for every new item that has
    // none: written twice (after a failure part-way), it makes no doubles.
    PlanImport identifierCreations(PlanImport plan) const;
    QCoro::Task<int> appliquerMarge(PlanMarge plan, QString brancheId) const;
    QCoro::Task<void> majDisponibilite(QStringList itemIds, QStringList branches) const;
    QCoro::Task<int> fermerCatalogueA(QString brancheId) const;

    QCoro::Task<void> toggleOnlineProduct(CatalogItem item, bool enLigne) const;
    Subscription watchOnlineProductIds(std::function<void(QStringList)> onIds, StreamErrorCallback onError = {}) const;

    QCoro::Task<AdProduct> fetchAdProduct() const;
    Subscription watchAdProduct(std::function<void(AdProduct)> onValue, StreamErrorCallback onError = {}) const;
    QCoro::Task<void> setAdProduct(std::optional<CatalogItem> item) const;

    QCoro::Task<InvoiceSettings> fetchInvoice() const;
    Subscription watchInvoice(std::function<void(InvoiceSettings)> onValue, StreamErrorCallback onError = {}) const;
    QCoro::Task<void> saveInvoice(InvoiceSettings settings) const;

    QCoro::Task<ConversionDevise> fetchConversion() const;
    Subscription watchConversion(std::function<void(ConversionDevise)> onValue,
                                 StreamErrorCallback onError = {}) const;
    QCoro::Task<void> saveConversion(ConversionDevise conversion) const;

    QCoro::Task<QVariantMap> exportToCrm(std::optional<QStringList> itemIds = std::nullopt) const;

    // Tests: the clock of the freshness rule, and back to the state at start.
    static void utiliserHorloge(Horloge *horloge);
    static void oublierTout();
    static bool aUneCopie(const QString &tenantId);

private:
    QString tenantId_;
    CallableClient client_;
};

} // namespace kovra
