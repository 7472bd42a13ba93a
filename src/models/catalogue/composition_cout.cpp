#include "models/catalogue/composition_cout.h"

#include "models/map_fields.h"
#include "models/number_fields.h"

namespace kovra {

std::optional<CompositionCout> CompositionCout::depuis(const QVariant &valeur)
{
    if (!fields::isMap(valeur))
        return std::nullopt;
    const QVariantMap m = valeur.toMap();
    CompositionCout c;
    c.lignes = m.value(QStringLiteral("lignes")).toList();
    c.devise = m.value(QStringLiteral("devise")).toString();
    const QVariant contenu = m.value(QStringLiteral("contenu"));
    c.contenu = fields::isNumber(contenu) ? contenu.toDouble() : 1;
    const QVariant total = m.value(QStringLiteral("total"));
    c.total = fields::isNumber(total) ? total.toDouble() : 0;
    c.calculeLe = m.value(QStringLiteral("calculeLe"));
    return c;
}

QVariantMap CompositionCout::toMap() const
{
    QVariantMap m{{QStringLiteral("lignes"), lignes},
                  {QStringLiteral("devise"), devise},
                  {QStringLiteral("contenu"), contenu},
                  {QStringLiteral("total"), total}};
    if (calculeLe.isValid() && !calculeLe.isNull())
        m.insert(QStringLiteral("calculeLe"), calculeLe);
    return m;
}

} // namespace kovra
