#pragma once
// The folded form of a text that the stored search words are made of, shared
// by the conversation search (remote repository) and the catalogue: lower
// case, French accents dropped (à…å → a, ç → c, è…ë → e, ì…ï → i, ñ → n,
// ò…ö → o, ù…ü → u, ý ÿ → y), every other character outside a–z and 0–9 a
// blank, then trimmed with runs of blanks reduced to one.
//
// The screens' own accent-insensitive matching (KovraSearchField::normalise)
// keeps punctuation and folds ligatures: it compares what the user sees,
// whereas these functions build the words stored on the server.
#include <QString>
#include <QStringList>
#include <optional>

namespace kovra {

QString foldText(const QString &text);

// The words of the folded query of 2 characters or more, each cut to its
// first 14, without duplicates, longest first.
QStringList queryWords(const QString &query);

// The one word a server query filters on: none for an empty folded query; for
// a query holding "@", the folded query without blanks (2 characters or more)
// cut to 14; else the first of queryWords, or none.
std::optional<QString> queryToken(const QString &query);

} // namespace kovra
