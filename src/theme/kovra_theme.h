#pragma once
// The application's one visual theme, in a light and a dark form, both built
// from a single brand colour: a palette and a small style sheet applied to
// the whole application. Widgets opt into the shared button and bar looks
// with the dynamic property "kovraRole":
//   "topBar" (and "topBarTitle" for its title), "raised", "text",
//   "outlined", "fab".
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

namespace kovra {

enum class ThemeMode;

// The colours of one form, derived from the brand.
struct ThemeColors
{
    bool dark = false;
    QColor brand;
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor surface;
    QColor onSurface;
    QColor onSurfaceVariant;
    QColor outline;
    QColor background;
    QColor divider;
    QColor topBar;
    QColor onTopBar; // the top bar's texts and icons, light in both forms
    QColor inputFill;
    QColor progress;
    QColor error;
    QColor errorContainer;
    QColor onErrorContainer;
};

class KovraTheme
{
public:
    static inline const QColor kDefaultBrand = QColor::fromRgb(0xFFE4322Bu);
    // Progress indicators keep this red whatever the brand.
    static inline const QColor kProgress = QColor::fromRgb(0xFFE4322Bu);
    static inline const QString kFontFamily = QStringLiteral("Roboto");

    static ThemeColors light(const QColor &brand);
    static ThemeColors dark(const QColor &brand);
    static ThemeColors forMode(ThemeMode mode, const QColor &brand);

    static QPalette palette(const ThemeColors &colors);
    static QString styleSheet(const ThemeColors &colors);
    // Roboto first; the platform's sans-serif stands in when it is missing.
    static QFont font(const QFont &base = QFont());

    // Sets the palette, the style sheet and the font of the whole
    // application and remembers the colours for current().
    static void apply(const ThemeColors &colors);
    // The colours last applied; the light form of the default brand before.
    static const ThemeColors &current();

    // "#rrggbb" or "rgba(r, g, b, a)" for style sheets.
    static QString css(const QColor &color);

    // The colour of an icon made without one (Icones): the palette's text
    // colour, or the colour a CouleurIcones holds while it lives (the top
    // bar's controls are drawn under one, see StyleKovra).
    static QColor couleurIcones();
    class CouleurIcones
    {
    public:
        explicit CouleurIcones(const QColor &couleur);
        ~CouleurIcones();
        CouleurIcones(const CouleurIcones &) = delete;
        CouleurIcones &operator=(const CouleurIcones &) = delete;

    private:
        QColor avant_;
    };
};

} // namespace kovra
