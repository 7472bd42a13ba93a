#include "ui/conversation/bulle/repere_appel.h"

namespace kovra {

std::optional<RepereAppel> styleRepereAppel(const QString &texte)
{
    static const QString kTelephone = QStringLiteral("📞");
    if (!texte.startsWith(kTelephone))
        return std::nullopt;
    const QString propre = texte.mid(kTelephone.size()).trimmed();
    const QString t = propre.toLower();
    const QColor rouge(0xE4, 0x32, 0x2B);
    if (t.startsWith(QStringLiteral("appel sortant"))) {
        if (t.contains(QStringLiteral("sans réponse")) || t.contains(QStringLiteral("refusé")) ||
            t.contains(QStringLiteral("échoué")))
            return RepereAppel{rouge, QStringLiteral("call_missed_outgoing"), propre};
        return RepereAppel{QColor(0x15, 0x65, 0xC0), QStringLiteral("call_made"), propre};
    }
    if (t.startsWith(QStringLiteral("appel entrant")))
        return RepereAppel{QColor(0x2E, 0x7D, 0x32), QStringLiteral("call_received"), propre};
    if (t.startsWith(QStringLiteral("appel manqué")) || t.startsWith(QStringLiteral("appel refusé")))
        return RepereAppel{rouge, QStringLiteral("call_missed"), propre};
    const QColor gris(0x6D, 0x7A, 0x84);
    if (t.contains(QStringLiteral("autorisation")))
        return RepereAppel{gris, QStringLiteral("phone_forwarded"), propre};
    return RepereAppel{gris, QStringLiteral("call"), propre};
}

} // namespace kovra
