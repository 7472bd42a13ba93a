#pragma once
// The rules that turn a table of rows (a spreadsheet or a CSV, read by
// lecture_tableur) into contact records for the contact import: a header
// looked for on the first three rows, read by its words, else each row by
// position (the first cell of 8 digits or more is the phone, the first
// other cell holding a letter the name); rows without a phone dropped, and
// one record per phone. Pure functions, safe on any thread; ContactRepository
// runs them off the user-interface thread for big files.
#include "services/import/lecture_tableur.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <array>

namespace kovra::import {

// One contact as the import sends it: eleven texts under fixed keys, always
// all present ("" when missing).
struct ContactImporte
{
    enum Champ {
        Phone,
        Name,
        Entreprise,
        TelAppel,
        Email,
        Adresse,
        Secteur,
        Stage,
        IdmClient,
        FinAbonnement,
        MontantAbonnement,
        NombreDeChamps
    };
    // The map keys, in the record's order.
    static const std::array<QString, NombreDeChamps> &cles();

    // A list rather than an array: g++ 12 cannot copy an array member into
    // a coroutine's frame.
    QStringList valeurs = QStringList(NombreDeChamps);

    const QString &operator[](Champ c) const { return valeurs[c]; }
    QString &operator[](Champ c) { return valeurs[c]; }
    QVariantMap toMap() const;
    bool operator==(const ContactImporte &) const = default;
};

// The column of each key found in a header row, or an empty map when the row
// is no header (a cell of 8 digits or more, or no phone column).
QHash<int, int> colonnesDeLEntete(const QStringList &ligne);

// "2025-01-31" from "2025-01-31…" or "31/1/2025"; "" for anything else.
QString dateNormalisee(const QString &texte);

// The contacts of a table, in order, one per phone.
QList<ContactImporte> contactsDuTableau(const Tableau &lignes);

// The file read by its extension ("csv", any case; anything else a workbook)
// and turned into contacts. Throws FichierIlisible for a workbook that cannot
// be read. `avancement` reports the reading (0 to 1000).
QList<ContactImporte> contactsDuFichier(const QByteArray &octets, const QString &extension,
                                        const Avancement &avancement = {});

} // namespace kovra::import
