#include "models/external_origin.h"

#include "models/map_fields.h"

namespace kovra {

ExternalOrigin ExternalOrigin::fromMap(const QVariantMap &map)
{
    const QString record = QStringLiteral("ExternalOrigin");
    return ExternalOrigin{fields::text(map, QStringLiteral("templateName"), record),
                          fields::text(map, QStringLiteral("description"), record)};
}

} // namespace kovra
