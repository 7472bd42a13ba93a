#include "models/type_de_mime.h"

namespace kovra {

QString typeDeMime(const QString &mimeType)
{
    const QString m = mimeType.toLower();
    if (m.startsWith(QLatin1String("image/")))
        return QStringLiteral("image");
    if (m.startsWith(QLatin1String("video/")))
        return QStringLiteral("video");
    if (m.startsWith(QLatin1String("audio/")))
        return QStringLiteral("audio");
    return QStringLiteral("document");
}

} // namespace kovra
