#include "utils/graphemes.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace kovra {

QString premiersCaracteres(const QString &texte, int n)
{
    if (n <= 0)
        return QString();
    // Every character takes at least one UTF-16 unit.
    if (texte.size() <= n)
        return texte;
    QTextBoundaryFinder limites(QTextBoundaryFinder::Grapheme, texte);
    qsizetype fin = 0;
    for (int vus = 0; vus < n; ++vus) {
        fin = limites.toNextBoundary();
        if (fin < 0)
            return texte;
    }
    return texte.left(fin);
}

QString initialesDuNom(const QString &nom)
{
    static const QRegularExpression blancs(QStringLiteral("\\s+"));
    const QStringList mots = nom.trimmed().split(blancs, Qt::SkipEmptyParts);
    if (mots.isEmpty())
        return QStringLiteral("?");
    QString sortie = premiersCaracteres(mots.first(), 1);
    if (mots.size() > 1)
        sortie += premiersCaracteres(mots.last(), 1);
    return sortie.toUpper();
}

} // namespace kovra
