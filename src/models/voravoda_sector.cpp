#include "models/voravoda_sector.h"

#include "models/map_fields.h"

#include <algorithm>
#include <cmath>

namespace kovra {

VoravodaSector VoravodaSector::fromMap(const QString &id, const QVariantMap &data)
{
    VoravodaSector s;
    s.id_ = id;
    const QVariant name = data.value(QStringLiteral("name"));
    s.name_ = fields::isNull(name) ? QString() : fields::textForm(name).trimmed();
    s.active_ = fields::isNotFalse(data.value(QStringLiteral("active")));
    const QVariant order = data.value(QStringLiteral("order"));
    switch (order.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong: s.order_ = order.toLongLong(); break;
    case QMetaType::Float:
    case QMetaType::Double: {
        const double d = order.toDouble();
        s.order_ = std::isfinite(d) ? qint64(std::trunc(d)) : 0;
        break;
    }
    default: break;
    }
    const QVariant modules = data.value(QStringLiteral("modules"));
    if (fields::isList(modules)) {
        for (const QVariant &m : modules.toList())
            s.modules_.insert(fields::textForm(m));
    }
    return s;
}

QVariantMap VoravodaSector::toMap() const
{
    QStringList modules(modules_.cbegin(), modules_.cend());
    std::sort(modules.begin(), modules.end());
    return {{QStringLiteral("name"), name_},
            {QStringLiteral("active"), active_},
            {QStringLiteral("order"), order_},
            {QStringLiteral("modules"), modules}};
}

} // namespace kovra
