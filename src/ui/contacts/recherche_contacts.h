#pragma once
// The rules of the contacts tab's list that hold no widget: how a typed
// query matches a loaded contact (every word in the contact's search text,
// accents and case folded as the shared search field folds them, or 4
// digits or more found in the number), how the server's results and the
// local matches are joined, and the French count line above the list.
#include "models/conversation.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kovra::contacts {

// At most this many results are drawn while a query is active.
inline constexpr int kPlafondResultats = 300;

// The query's words: folded (lower case, accents removed), split on runs of
// white space, empty pieces dropped.
QStringList motsDe(const QString &requete);
// The query's digits (0 to 9 only).
QString chiffresDe(const QString &requete);
// The folded search text of a contact: name, number, company, e-mail and
// customer identifier, joined by single spaces.
QString texteRecherche(const Conversation &contact);

// Whether the contact matches: every word is in its search text, or the
// query holds 4 digits or more that its number contains.
bool correspond(const QStringList &mots, const QString &chiffres, const Conversation &contact);
// The loaded contacts that match the query, in their order; none without a
// word.
QList<Conversation> chercherLocalement(const QString &requete, const QList<Conversation> &charges);
// The server's contacts in its order, then the local ones it did not
// return; each identifier once, its first occurrence kept.
QList<Conversation> fusionner(const QList<Conversation> &serveur, const QList<Conversation> &locaux);

// The count line: `affiches` is the size of the list shown before the cut
// at 300 (with a query), or the number of loaded contacts (without).
QString ligneCompte(bool avecRequete, bool enRecherche, int affiches, bool aEncore);

} // namespace kovra::contacts
