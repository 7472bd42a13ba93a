#include "models/texte_plie.h"

#include <algorithm>

namespace kovra {

namespace {

constexpr int kLongueurMot = 14;

QChar lettreDeBase(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9'))
        return c;
    switch (u) {
    case u'à': case u'á': case u'â': case u'ã': case u'ä': case u'å':
        return QLatin1Char('a');
    case u'ç':
        return QLatin1Char('c');
    case u'è': case u'é': case u'ê': case u'ë':
        return QLatin1Char('e');
    case u'ì': case u'í': case u'î': case u'ï':
        return QLatin1Char('i');
    case u'ñ':
        return QLatin1Char('n');
    case u'ò': case u'ó': case u'ô': case u'õ': case u'ö':
        return QLatin1Char('o');
    case u'ù': case u'ú': case u'û': case u'ü':
        return QLatin1Char('u');
    case u'ý': case u'ÿ':
        return QLatin1Char('y');
    default:
        return QLatin1Char(' ');
    }
}

} // namespace

QString foldText(const QString &text)
{
    const QString lower = text.toLower();
    QString out;
    out.reserve(lower.size());
    for (QChar c : lower)
        out.append(lettreDeBase(c));
    return out.simplified();
}

QStringList queryWords(const QString &query)
{
    QStringList mots;
    for (const QString &mot : foldText(query).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (mot.size() < 2)
            continue;
        const QString coupe = mot.left(kLongueurMot);
        if (!mots.contains(coupe))
            mots << coupe;
    }
    std::stable_sort(mots.begin(), mots.end(), [](const QString &x, const QString &y) { return x.size() > y.size(); });
    return mots;
}

std::optional<QString> queryToken(const QString &query)
{
    const QString plie = foldText(query);
    if (plie.isEmpty())
        return std::nullopt;
    if (query.contains(QLatin1Char('@'))) {
        QString colle = plie;
        colle.remove(QLatin1Char(' '));
        if (colle.size() >= 2)
            return colle.left(kLongueurMot);
    }
    const QStringList mots = queryWords(query);
    if (mots.isEmpty())
        return std::nullopt;
    return mots.first();
}

} // namespace kovra
