#include "app/device_settings.h"

#include "utils/preferences.h"

#include <QRegularExpression>

namespace kovra {

QColor &EncrePdf::courante()
{
    static QColor encre = kRouge;
    return encre;
}

void EncrePdf::charger(Preferences &prefs)
{
    bool ardoise = false;
    try {
        // Only a stored boolean true counts: a text "1" or "oui" is not one.
        ardoise = prefs.contains(kCle) && prefs.getString(kCle) == QStringLiteral("true");
    } catch (...) {
        ardoise = false;
    }
    courante() = ardoise ? kArdoise : kRouge;
}

QColor EncrePdf::titres()
{
    return courante();
}

namespace {
int &largeur()
{
    static int mm = LargeurTicket::kParDefaut;
    return mm;
}
} // namespace

int LargeurTicket::charger(Preferences &prefs)
{
    try {
        if (prefs.contains(kCle)) {
            bool ok = false;
            const int mm = prefs.getString(kCle).trimmed().toInt(&ok);
            if (ok && mm > 0) {
                largeur() = mm;
                return mm;
            }
        }
        static const QRegularExpression modele(QStringLiteral("TrukelPrinter R-(\\d+)mm"));
        const QRegularExpressionMatch m = modele.match(prefs.getString(ImprimantesChoisies::kCleRecu));
        if (m.hasMatch()) {
            const int mm = m.captured(1).toInt();
            if (mm > 0)
                largeur() = mm;
        }
    } catch (...) {
    }
    return largeur();
}

int LargeurTicket::actuelle()
{
    return largeur();
}

void LargeurTicket::setActuelle(int mm)
{
    largeur() = mm;
}

ImprimantesChoisies::Choix &ImprimantesChoisies::courants()
{
    static Choix choix;
    return choix;
}

void ImprimantesChoisies::charger(Preferences &prefs)
{
    try {
        courants() = Choix{prefs.getString(kCleRecu), prefs.getString(kCleEtiquette), prefs.getString(kCleDocument)};
    } catch (...) {
    }
}

const ImprimantesChoisies::Choix &ImprimantesChoisies::actuels()
{
    return courants();
}

} // namespace kovra
