#pragma once
// Cutting a text where a reader sees characters end: an emoji made of several
// code points, a letter with its combining accents or a flag stay whole.
#include <QString>

namespace kovra {

// The first `n` user-perceived characters of the text (all of it when it has
// no more; the empty text for n <= 0).
QString premiersCaracteres(const QString &texte, int n);

// Initials of a person's name: the first character of its first word and of
// its last one, upper-cased, each kept whole; "?" for a blank name.
QString initialesDuNom(const QString &nom);

} // namespace kovra
