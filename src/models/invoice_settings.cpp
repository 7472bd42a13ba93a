#include "models/invoice_settings.h"

#include "models/map_fields.h"
#include "models/number_fields.h"

namespace kovra {

InvoiceSettings InvoiceSettings::fromMap(const QVariantMap &map)
{
    InvoiceSettings s;
    s.autres = map;
    const QVariant nom = s.autres.take(QStringLiteral("companyName"));
    s.companyName = fields::isText(nom) ? nom.toString() : QString();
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
    m.insert(QStringLiteral("plafondRemise"), plafondRemise);
    return m;
}

} // namespace kovra
