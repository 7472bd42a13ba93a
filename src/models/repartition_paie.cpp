#include "models/repartition_paie.h"

#include "models/map_fields.h"
#include "models/number_fields.h"

namespace kovra {

namespace {

const QString kRecord = QStringLiteral("RepartitionPaie");

double montantOf(const QVariantMap &m)
{
    const QVariant v = m.value(QStringLiteral("montant"));
    if (fields::isNull(v))
        return 0;
    if (!fields::isNumber(v))
        throw RecordTypeError(kRecord, QStringLiteral("montant"), QStringLiteral("un nombre"));
    return v.toDouble();
}

} // namespace

QList<RepartitionPaie> RepartitionPaie::depuis(const QVariant &value)
{
    QList<RepartitionPaie> out;
    if (!fields::isList(value))
        return out;
    for (const QVariant &element : value.toList()) {
        if (!fields::isMap(element))
            continue;
        const QVariantMap m = element.toMap();
        RepartitionPaie share;
        share.uid = fields::text(m, QStringLiteral("uid"), kRecord).trimmed();
        share.montant = montantOf(m);
        if (share.uid.isEmpty() || !(share.montant > 0))
            continue;
        share.nom = fields::text(m, QStringLiteral("nom"), kRecord).trimmed();
        share.nature = fields::text(m, QStringLiteral("nature"), kRecord).trimmed();
        share.devise = fields::text(m, QStringLiteral("devise"), kRecord, QStringLiteral("USD")).trimmed();
        out.append(share);
    }
    return out;
}

} // namespace kovra
