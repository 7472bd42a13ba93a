#pragma once
// One product or service that a workspace sells: a document of
// tenants/<t>/catalog, read and written by CatalogRepository. Every screen
// that prices, sells, stocks, labels or publishes articles works on this
// record, and it carries the rules they share: the price of a unit in a
// branch, the retail (base unit) price derived from the bulk price, a
// quantity in base units told in cartons and bottles, the storage location
// of a branch. Immutable: fromMap, toMap and copyWith.
//
// Reading is strict where a stored value has the wrong kind (a text where a
// number, a map or a list is expected): RecordTypeError, and the whole list
// read fails, so that a damaged document is seen rather than read as zeros.
#include "models/catalogue/composition_cout.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace kovra {

enum class UniteVente { base, gros };

class CatalogItem
{
public:
    QString id;
    QString nature = QStringLiteral("produit");
    QString name;
    QString idCategorie;
    QString categoryName;
    QString idProduit;
    QString barcode;
    QString devise = QStringLiteral("USD");
    double pa = 0;
    std::optional<CompositionCout> compositionCout;
    double pv = 0;
    QMap<QString, double> pvByCity;
    QStringList masqueDans;
    QMap<QString, QString> emplacements;
    QString uniteBase;
    QString uniteGros;
    double contenu = 1;
    bool detailActif = false;
    double pvDetail = 0;
    std::optional<double> tvaPercent;
    bool active = true;
    int qte = 0;
    double seuilAlerte = 0;
    std::optional<QDateTime> dateExpiration;
    QString crmId;
    bool inCrm = false;
    QString photoUrl;
    bool numeroSerieObligatoire = false;
    bool localisable = false;
    bool produitDerive = false;
    int garantieMois = 1;

    static CatalogItem fromMap(const QString &id, const QVariantMap &map);
    QVariantMap toMap() const;

    // The values to change; an absent value keeps the current one. Only
    // tvaPercent can be cleared (an explicit empty optional inside).
    struct Changements
    {
        std::optional<bool> active;
        std::optional<QString> barcode;
        std::optional<QString> categoryName;
        std::optional<CompositionCout> compositionCout;
        std::optional<double> contenu;
        std::optional<QDateTime> dateExpiration;
        std::optional<bool> detailActif;
        std::optional<QString> devise;
        std::optional<QMap<QString, QString>> emplacements;
        std::optional<int> garantieMois;
        std::optional<QString> idCategorie;
        std::optional<QString> idProduit;
        std::optional<bool> localisable;
        std::optional<QStringList> masqueDans;
        std::optional<QString> name;
        std::optional<QString> nature;
        std::optional<bool> numeroSerieObligatoire;
        std::optional<double> pa;
        std::optional<QString> photoUrl;
        std::optional<bool> produitDerive;
        std::optional<double> pv;
        std::optional<QMap<QString, double>> pvByCity;
        std::optional<double> pvDetail;
        std::optional<int> qte;
        std::optional<double> seuilAlerte;
        std::optional<std::optional<double>> tvaPercent;
        std::optional<QString> uniteBase;
        std::optional<QString> uniteGros;
    };
    CatalogItem copyWith(const Changements &c) const;

    // Retail by base unit is on, with a base unit named and more than one
    // base unit in a bulk unit: every retail rule rests on this.
    bool seVendAuDetail() const;
    bool isProduct() const { return nature == QLatin1StringView("produit"); }
    QString libelleBase() const;
    QString libelleGros() const;
    QString libelleDe(UniteVente unite) const;
    // Branch ids may be absent or empty: the general price then applies.
    double pvPour(const std::optional<QString> &branche = std::nullopt) const;
    double pvDetailPour(const std::optional<QString> &branche = std::nullopt) const;
    double prixDe(UniteVente unite, const std::optional<QString> &branche = std::nullopt) const;
    double enBase(UniteVente unite, double quantite) const;
    QString emplacementPour(const QString &branche) const;
    // Lower-case name, barcode, reference and category id joined by spaces.
    QString searchIndex() const;
    // "2 cartons et 5 bouteilles" for a quantity in base units; "" for an
    // item not sold by retail or less than one bulk unit.
    QString enClair(double quantite) const;

    // A new 12-digit code from the system's secure random source, never
    // beginning with 0; unchecked for uniqueness.
    static QString newCode();

    bool operator==(const CatalogItem &) const = default;
};

// A unit label for a count: unchanged below 2, when blank or ending in s, x
// or z; else with an "s".
QString plurielUnite(const QString &libelle, double nombre);

// A quantity in French form, at most three decimals, no trailing zeros.
QString quantiteFr(double quantite);

} // namespace kovra
