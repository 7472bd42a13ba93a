#pragma once
// The small device settings that the first screens and the first printed
// documents need, read from the preferences at start-up: the ink of PDF
// titles, the receipt width and the chosen printers. Only their loading
// lives here until the document and printer features take them over.
#include <QColor>
#include <QString>

namespace kovra {

class Preferences;

// Ink of PDF titles: preference "pdf_encre_titres" (boolean).
class EncrePdf
{
public:
    static inline const QColor kArdoise = QColor::fromRgb(0xFF1F2933u);
    static inline const QColor kRouge = QColor::fromRgb(0xFFE4322Bu);
    static inline const QString kCle = QStringLiteral("pdf_encre_titres");

    // Dark slate when the stored value is true; red when false, absent or
    // unreadable.
    static void charger(Preferences &prefs);
    static QColor titres();

private:
    static QColor &courante();
};

// Receipt width in millimetres: preference "ticket_largeur_mm", else the
// width in the chosen receipt printer's name ("TrukelPrinter R-<n>mm").
class LargeurTicket
{
public:
    static inline const QString kCle = QStringLiteral("ticket_largeur_mm");
    static constexpr int kParDefaut = 80;

    // Sets and returns the current width; nothing readable leaves it as it is.
    static int charger(Preferences &prefs);
    static int actuelle();
    static void setActuelle(int mm);
};

// The receipt, label and document printers chosen on this device
// ("imprimante_recu", "imprimante_etiquette", "imprimante_document").
class ImprimantesChoisies
{
public:
    static inline const QString kCleRecu = QStringLiteral("imprimante_recu");
    static inline const QString kCleEtiquette = QStringLiteral("imprimante_etiquette");
    static inline const QString kCleDocument = QStringLiteral("imprimante_document");

    struct Choix
    {
        QString recu;
        QString etiquette;
        QString document;
    };

    static void charger(Preferences &prefs);
    static const Choix &actuels();

private:
    static Choix &courants();
};

} // namespace kovra
