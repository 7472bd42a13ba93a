#include "services/update/identifiant_appareil.h"

#include "utils/preferences.h"

#include <QByteArray>
#include <QRandomGenerator>

namespace kovra {

QString identifiantAppareil()
{
    Preferences &prefs = Preferences::instance();
    const QString present = prefs.getString(kCleIdentifiantAppareil);
    if (!present.isEmpty())
        return present;
    QByteArray octets(16, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(octets.data()),
                                         reinterpret_cast<quint32 *>(octets.data() + octets.size()));
    const QString nouveau = QString::fromLatin1(octets.toHex());
    prefs.setString(kCleIdentifiantAppareil, nouveau);
    return nouveau;
}

} // namespace kovra
