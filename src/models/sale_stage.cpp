#include "models/sale_stage.h"

#include "models/map_fields.h"

namespace kovra {

SaleStage SaleStage::fromMap(const QString &id, const QVariantMap &m)
{
    const auto texte = [&m](const char *cle) {
        const QVariant v = m.value(QString::fromLatin1(cle));
        return fields::isText(v) ? v.toString() : QString();
    };
    SaleStage s;
    s.id = id;
    s.name = texte("name");
    s.description = texte("description");
    const QVariant ordre = m.value(QStringLiteral("order"));
    bool ok = false;
    const double o = ordre.toDouble(&ok);
    if (ok && !fields::isText(ordre) && ordre.typeId() != QMetaType::Bool)
        s.order = int(o);
    s.isWon = fields::isTrue(m.value(QStringLiteral("isWon")));
    s.isLost = fields::isTrue(m.value(QStringLiteral("isLost")));
    return s;
}

} // namespace kovra
