#pragma once
// The result of one clients report (purchases per customer): built by the
// report builder, read by the report screen and its PDF and spreadsheet
// exports. Immutable.
#include <QList>
#include <QMap>
#include <QString>

namespace kovra {

// One customer in one currency: the amount bought per product category and
// the number of sales documents counted.
struct LigneClient
{
    QString cle; // the customer's key
    QString nom;
    QString devise;
    QMap<QString, double> parCategorie; // category id -> amount
    int pieces = 0;

    // The sum of the category amounts.
    double ca() const;
    bool operator==(const LigneClient &) const = default;
};

struct CaCategorie
{
    double ca = 0;
    QString id;
    QString nom;
    bool operator==(const CaCategorie &) const = default;
};

class RapportClients
{
public:
    RapportClients() = default;
    // The categories are kept highest turnover first (equal ones in the
    // order given).
    RapportClients(QList<LigneClient> lignes, QList<CaCategorie> categories, QMap<QString, double> totauxParDevise,
                   int pieces);

    // One line per customer and currency, in the builder's order.
    const QList<LigneClient> &lignes() const { return lignes_; }
    const QList<CaCategorie> &categories() const { return categories_; }
    // Currency code -> total.
    const QMap<QString, double> &totauxParDevise() const { return totauxParDevise_; }
    int pieces() const { return pieces_; }

private:
    QList<LigneClient> lignes_;
    QList<CaCategorie> categories_;
    QMap<QString, double> totauxParDevise_;
    int pieces_ = 0;
};

} // namespace kovra
