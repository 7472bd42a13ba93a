#pragma once
// Phone numbers as the whole application stores them: the dialling code
// followed by the national digits ("243812345678"), or the same with a "+".
// The country table (212 countries, in the order of the country picker) and
// the pure functions on it: splitting a stored or pasted number back into
// country and national part, composing it again, the leading-zero rule, the
// length rule and the country search. The phone field (ChampTelephone) is
// built on them; importers and client searches call them directly.
#include <QList>
#include <QString>

namespace kovra {

struct Pays
{
    QString iso;       // ISO 3166 two letters, capitals
    QString nom;       // French name
    QString indicatif; // dialling code, digits only, without "+"
    qint64 minChiffres = 0;
    qint64 maxChiffres = 0;
    // Leading zeros of the national part are part of the number.
    bool gardeZero = false;

    // The flag emoji: each letter of the ISO code as its regional indicator.
    QString drapeau() const;
    // "CD +243".
    QString texte() const;

    bool operator==(const Pays &autre) const { return iso == autre.iso; }
};

// The 212 countries, in the picker's order; RD Congo first.
const QList<Pays> &tousLesPays();
// RD Congo: the country of a number written without dialling code.
const Pays &paysParDefaut();
// The country of that ISO code (any case), or nullptr.
const Pays *paysParIso(const QString &iso);

struct NumeroDecoupe
{
    Pays pays;
    QString national; // digits, possibly empty

    // "+243 812345678".
    QString texte() const;
};

enum class FormatTelephone {
    Chiffres, // dialling code then national digits
    Plus,     // the same with "+" in front
};

// Splits any stored, typed or pasted number. "+" and a leading "00" mark an
// international number; a national number (trunk "0", or fewer than ten
// digits) belongs to RD Congo and keeps all its digits.
NumeroDecoupe decouperTelephone(const QString &texte);

// The composed number, or the empty text when the national part has no digit.
QString composerTelephone(const Pays &pays, const QString &national,
                          FormatTelephone format = FormatTelephone::Chiffres);

// The national part without its leading zeros, unless the country keeps them.
QString sansZeroInitial(const QString &national, const Pays &pays);

// The field's message when the national length is not allowed; empty when it
// is (an empty national part included).
QString erreurLongueur(const Pays &pays, const QString &national);

// The countries the picker shows for a query, in table order: by the start
// of the dialling code for a query of digits ("+24", "24"), else by the
// accent-folded name or the exact ISO code.
QList<Pays> chercherPays(const QString &requete);

} // namespace kovra
