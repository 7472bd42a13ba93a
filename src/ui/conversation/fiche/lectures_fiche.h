#pragma once
// The lenient readings and the French forms of the customer record block.
// The answer of "ficheClientComplete" is read key by key and never fails the
// display: a value of an unexpected kind reads as empty, zero or absent.
// Dates are "d MMM yyyy" ("d MMM yyyy · HH:mm" for a moment) in French;
// elapsed times are counted against the `maintenant` the caller gives.
#include <QColor>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace kovra::fiche {

inline const QColor kRouge = QColor(0xD3, 0x2F, 0x2F);
inline const QColor kVert = QColor(0x38, 0x8E, 0x3C);
inline const QColor kOrange = QColor(0xEF, 0x6C, 0x00);

// The text form, trimmed ("" for none).
QString s(const QVariant &v);
// The whole part of a number, 0 for anything else.
qint64 entier(const QVariant &v);
// The whole part of a number as text, "" for anything else.
QString entierOuVide(const QVariant &v);
// A copy of a map, else an empty map.
QVariantMap carte(const QVariant &v);
// The items of a list, else none.
QVariantList liste(const QVariant &v);

QString jour(const QDateTime &t);
QString moment(const QDateTime &t);
// At most three decimals, thousands grouped, decimal comma.
QString nombre(double v);

// "d MMM yyyy" of a time in milliseconds when at least 1, else "".
QString date(const QVariant &v);
// "<date> (<elapsed>)", "" below 1.
QString dateAgo(const QVariant &v, const QDateTime &maintenant);
// An ISO date text as "d MMM yyyy"; a text that does not parse, as it is.
QString texteDate(const QString &texte);
// "<moment> (<elapsed>)" of an ISO text; "" when empty; the text as it is
// when it does not parse.
QString texteDateAgo(const QVariant &v, const QDateTime &maintenant);
// "à l'instant", "il y a N min", "il y a N h", "il y a N j", "il y a N mois",
// "il y a N an(s)".
QString ago(const QDateTime &t, const QDateTime &maintenant);
// Each amount with `nombre`, a space and the currency, joined by " · ".
QString montants(const QVariantMap &m);

QString libelleContrat(const QVariantMap &contrat);
QColor couleurContrat(const QString &etat);
QString statutTicket(const QString &stocke);

} // namespace kovra::fiche
