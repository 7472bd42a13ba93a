#pragma once
// What the catalogue's bulk tools hand to CatalogRepository: the plan of a
// spreadsheet import (items to create, items to update, categories to
// create) and a bulk price change (one line per item, written only when the
// price moves by more than 0.009). The tools that build these plans are not
// part of this layer; these records hold only what the repository reads.
#include "models/catalogue/catalog_item.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <QString>
#include <cmath>

namespace kovra {

struct Categorie
{
    QString id;
    QString name;
    bool active = true;
    int order = 0;
};

struct PlanImport
{
    QList<CatalogItem> aCreer;
    QList<CatalogItem> aMettreAJour;
    QList<Categorie> categoriesACreer;
    // What the reading of the workbook adds: the French message of every row
    // left out, whether the "Type" column was missing, the columns found.
    QStringList messages;
    bool colonneTypeAbsente = false;
    QSet<QString> colonnes;

    bool vide() const { return aCreer.isEmpty() && aMettreAJour.isEmpty(); }
    bool colonneQuantiteAbsente() const { return !colonnes.contains(QStringLiteral("qte")); }
};

struct LigneMarge
{
    CatalogItem item;
    double prixActuel = 0;
    double nouveauPrix = 0;
    // A move of 0.009 or less, as typed in cents, is no change: the margin
    // absorbs the binary error of the subtraction (10.009 - 10 > 0.009).
    bool change() const { return std::fabs(nouveauPrix - prixActuel) > 0.009 + 1e-9; }
};

struct PlanMarge
{
    QList<LigneMarge> lignes;
};

} // namespace kovra
