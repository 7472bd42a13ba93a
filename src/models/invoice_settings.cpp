#include "models/invoice_settings.h"

#include "models/map_fields.h"
#include "models/number_fields.h"

namespace kovra {

InvoiceSettings InvoiceSettings::fromMap(const QVariantMap &map)
{
    InvoiceSettings s;
    s.autres = map;
    const auto texte = [&s](const QString &key) {
        const QVariant v = s.autres.take(key);
        return fields::isText(v) ? v.toString() : QString();
    };
    s.companyName = texte(QStringLiteral("companyName"));
    s.facturePrefixe = texte(QStringLiteral("facturePrefixe"));
    const QVariant longueur = s.autres.take(QStringLiteral("factureLongueur"));
    if (fields::isNumber(longueur))
        s.factureLongueur = fields::wholePart(longueur);
    const QVariant plafond = s.autres.take(QStringLiteral("plafondRemise"));
    if (fields::isNumber(plafond))
        s.plafondRemise = plafond.toDouble();
    s.autres.remove(QStringLiteral("updatedAt"));
    return s;
}

QVariantMap InvoiceSettings::toMap() const
{
    QVariantMap m = autres;
    m.insert(QStringLiteral("companyName"), companyName);
    m.insert(QStringLiteral("facturePrefixe"), facturePrefixe);
    m.insert(QStringLiteral("factureLongueur"), factureLongueur);
    m.insert(QStringLiteral("plafondRemise"), plafondRemise);
    return m;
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
