#pragma once
// Reading a catalogue workbook and planning its import, and the template
// workbook users fill in. `analyserCatalogue` reads the rows of every sheet
// but the help sheet ("Mode d'emploi"), finds the header among the first 20
// rows by the columns' names (never their position) and turns each data row
// into a CatalogItem, or into a French message naming the row when it cannot
// be used (no name, unknown type, unknown currency). `planifierImport` matches
// the rows with the existing items (barcode, then reference, then nature and
// folded name), drops repeated rows with a message, and plans the items to
// create, the items to update (stored values kept where the file is silent)
// and the categories to create. Nothing here writes: CatalogRepository
// applies the plan. Pure functions, safe on any thread.
#include "models/catalogue/catalog_item.h"
#include "models/catalogue/plans_catalogue.h"
#include "services/import/lecture_tableur.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace kovra::import {

struct LigneCatalogue
{
    int numero = 0;
    CatalogItem article;
    QString categorie;
    QString codeCategorie;
};

struct AnalyseCatalogue
{
    QSet<QString> colonnes;
    QList<LigneCatalogue> lignes;
    QStringList messages;
    bool colonneTypeAbsente() const { return !colonnes.contains(QStringLiteral("nature")); }
};

inline const QString kSansEnTete = QStringLiteral(
    "Aucune ligne d'en-tête reconnue. La première ligne doit nommer les colonnes — téléchargez le modèle pour voir "
    "la forme attendue.");
inline const QString kAucuneLigne = QStringLiteral("Le fichier ne contient aucune ligne sous l'en-tête.");

// Lower case, accents taken off, every other character than a–z and 0–9 a
// blank, runs of blanks made one, trimmed.
QString foldText(const QString &texte);
// "1 500 FC" → 1500, "1.234,56" → 1234.56, "1.500" → 1500; none without a digit.
std::optional<double> lireMontant(const QString &texte);
// "31/12/2027", "12/2027" (last day), "2027" (31 December), a spreadsheet
// day serial, an ISO date; none for anything else or a date that does not exist.
std::optional<QDate> lireDateExcel(const QString &texte);

// The workbook's bytes; throws FichierIlisible when they are no workbook.
// `avancement` receives the part read (0 to 1000) from the calling thread.
AnalyseCatalogue analyserCatalogue(const QByteArray &octets, const Avancement &avancement = {});
// The rows of a table already read (every sheet's rows, the help sheet left out).
AnalyseCatalogue comprendreCatalogue(const Tableau &lignes);

PlanImport planifierImport(const AnalyseCatalogue &analyse, const QList<Categorie> &categories,
                           const QList<CatalogItem> &articles);

// The template workbook: "Produits & services" (13 columns, four examples)
// and "Mode d'emploi". Throws FichierIlisible when it cannot be written.
QByteArray construireModeleCatalogue();

} // namespace kovra::import
