#include "models/invoice_settings.h"

#include "models/map_fields.h"
#include "models/number_fields.h"

namespace kovra {

InvoiceSettings InvoiceSettings::fromMap(const QVariantMap &map)
{
    InvoiceSettings s;
    const auto texte = [&](const QString &key) {
        const QVariant v = map.value(key);
        return fields::isText(v) ? v.toString() : QString();
    };
    s.companyName = texte(QStringLiteral("companyName"));
    s.facturePrefixe = texte(QStringLiteral("facturePrefixe"));
    const QVariant longueur = map.value(QStringLiteral("factureLongueur"));
    if (fields::isNumber(longueur))
        s.factureLongueur = fields::wholePart(longueur);
    const QVariant plafond = map.value(QStringLiteral("plafondRemise"));
    if (fields::isNumber(plafond))
        s.plafondRemise = plafond.toDouble();
    return s;
}

QVariantMap InvoiceSettings::toMap() const
{
    return {{QStringLiteral("companyName"), companyName},
            {QStringLiteral("facturePrefixe"), facturePrefixe},
            {QStringLiteral("factureLongueur"), factureLongueur},
            {QStringLiteral("plafondRemise"), plafondRemise}};
}

bool InvoiceSettings::numerotationReglee() const
{
    return factureLongueur > 0 && !facturePrefixe.trimmed().isEmpty();
}

QString InvoiceSettings::formatNumero(qint64 n) const
{
    const QString prefixe = facturePrefixe.trimmed();
    const int chiffres = factureLongueur - int(prefixe.size());
    return prefixe + QString::number(n).rightJustified(std::max(chiffres, 0), QLatin1Char('0'));
}

} // namespace kovra
