#include "theme/kovra_theme.h"

#include "state/theme_controller.h"
#include "theme/style_kovra.h"

#include <QApplication>
#include <QPointer>
#include <QStyle>
#include <utility>

namespace kovra {

namespace {

QColor rgb(quint32 argb)
{
    return QColor::fromRgb(argb);
}

// A colour of the brand's hue at another lightness: the tonal steps of the
// generated scheme.
QColor tone(const QColor &brand, double saturation, double lightness)
{
    const double hue = brand.hslHueF() < 0 ? 0.0 : brand.hslHueF();
    return QColor::fromHslF(float(hue), float(saturation), float(lightness));
}

QColor brandTone(const QColor &brand, double lightness)
{
    return tone(brand, brand.hslSaturationF(), lightness);
}

// Neutral greys slightly tinted by the brand, as the generated neutrals are.
QColor neutral(const QColor &brand, double lightness)
{
    return tone(brand, 0.06, lightness);
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

ThemeColors common(const QColor &brand, bool dark)
{
    ThemeColors c;
    c.dark = dark;
    c.brand = brand;
    c.primary = brand;
    c.onPrimary = Qt::white;
    c.onTopBar = Qt::white;
    c.progress = KovraTheme::kProgress;
    return c;
}

ThemeColors &currentColors()
{
    static ThemeColors colors = KovraTheme::light(KovraTheme::kDefaultBrand);
    return colors;
}

// Drawing happens on the UI thread only; a colour held there by CouleurIcones.
QColor &couleurIconesTenue()
{
    static QColor couleur;
    return couleur;
}

} // namespace

ThemeColors KovraTheme::light(const QColor &brand)
{
    ThemeColors c = common(brand, false);
    c.primaryContainer = brandTone(brand, 0.92);
    c.onPrimaryContainer = brandTone(brand, 0.15);
    c.surface = Qt::white;
    c.onSurface = neutral(brand, 0.11);
    c.onSurfaceVariant = neutral(brand, 0.32);
    c.outline = neutral(brand, 0.50);
    c.background = rgb(0xFFF0F2F5u);
    c.divider = rgb(0xFFE9EDEFu);
    c.topBar = brand;
    c.inputFill = Qt::white;
    c.error = rgb(0xFFBA1A1Au);
    c.errorContainer = rgb(0xFFFFDAD6u);
    c.onErrorContainer = rgb(0xFF410002u);
    return c;
}

ThemeColors KovraTheme::dark(const QColor &brand)
{
    ThemeColors c = common(brand, true);
    c.primaryContainer = brandTone(brand, 0.25);
    c.onPrimaryContainer = brandTone(brand, 0.90);
    c.surface = rgb(0xFF111B21u);
    c.onSurface = neutral(brand, 0.90);
    c.onSurfaceVariant = neutral(brand, 0.76);
    c.outline = neutral(brand, 0.56);
    c.background = rgb(0xFF0B141Au);
    c.divider = rgb(0xFF222D34u);
    c.topBar = rgb(0xFF111B21u);
    c.inputFill = rgb(0xFF202C33u);
    c.error = rgb(0xFFFFB4ABu);
    c.errorContainer = rgb(0xFF93000Au);
    c.onErrorContainer = rgb(0xFFFFDAD6u);
    return c;
}

ThemeColors KovraTheme::forMode(ThemeMode mode, const QColor &brand)
{
    return ThemeController::isDark(mode) ? dark(brand) : light(brand);
}

QPalette KovraTheme::palette(const ThemeColors &c)
{
    QPalette p;
    p.setColor(QPalette::Window, c.background);
    p.setColor(QPalette::WindowText, c.onSurface);
    p.setColor(QPalette::Base, c.inputFill);
    p.setColor(QPalette::AlternateBase, c.surface);
    p.setColor(QPalette::Text, c.onSurface);
    p.setColor(QPalette::Button, c.surface);
    p.setColor(QPalette::ButtonText, c.onSurface);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, c.primary);
    p.setColor(QPalette::HighlightedText, c.onPrimary);
    p.setColor(QPalette::Link, c.primary);
    p.setColor(QPalette::LinkVisited, c.primary);
    p.setColor(QPalette::PlaceholderText, c.onSurfaceVariant);
    p.setColor(QPalette::ToolTipBase, c.dark ? c.onSurface : neutral(c.brand, 0.20));
    p.setColor(QPalette::ToolTipText, c.dark ? c.surface : QColor(Qt::white));
    p.setColor(QPalette::Light, c.surface.lighter(120));
    p.setColor(QPalette::Midlight, c.divider);
    p.setColor(QPalette::Mid, c.outline);
    p.setColor(QPalette::Dark, c.outline.darker(130));
    p.setColor(QPalette::Shadow, QColor(0, 0, 0, c.dark ? 160 : 60));
    const QColor disabledText = withAlpha(c.onSurface, 0.38);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText})
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Button, withAlpha(c.onSurface, 0.12));
    return p;
}

QString KovraTheme::css(const QColor &color)
{
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

QString KovraTheme::styleSheet(const ThemeColors &c)
{
    const QString primary = css(c.primary);
    const QString onPrimary = css(c.onPrimary);
    const QString pressed = css(c.primary.darker(115));
    const QString hover = css(c.primary.lighter(108));
    const QString tint = css(withAlpha(c.primary, 0.08));
    const QString disabledFill = css(withAlpha(c.onSurface, 0.12));
    const QString disabledText = css(withAlpha(c.onSurface, 0.38));

    QString s;
    s += QStringLiteral("QLineEdit { background-color: %1; color: %2; border: none; border-radius: 12px;"
                        " padding: 10px 12px; selection-background-color: %3; selection-color: %4;"
                        " lineedit-password-character: 8226; }\n")
             .arg(css(c.inputFill), css(c.onSurface), primary, onPrimary);
    s += QStringLiteral("QLineEdit:disabled { color: %1; }\n").arg(disabledText);

    s += QStringLiteral("QPushButton[kovraRole=\"raised\"] { background-color: %1; color: %2; border: none;"
                        " border-radius: 10px; min-height: 50px; padding: 0px 16px; font-weight: 600; }\n")
             .arg(primary, onPrimary);
    s += QStringLiteral("QPushButton[kovraRole=\"raised\"]:hover { background-color: %1; }\n").arg(hover);
    s += QStringLiteral("QPushButton[kovraRole=\"raised\"]:pressed { background-color: %1; }\n").arg(pressed);
    s += QStringLiteral("QPushButton[kovraRole=\"raised\"]:disabled { background-color: %1; color: %2; }\n")
             .arg(disabledFill, disabledText);

    s += QStringLiteral("QPushButton[kovraRole=\"text\"] { background: transparent; color: %1; border: none;"
                        " border-radius: 8px; padding: 6px 10px; font-weight: 600; }\n")
             .arg(primary);
    s += QStringLiteral("QPushButton[kovraRole=\"text\"]:hover { background-color: %1; }\n").arg(tint);
    s += QStringLiteral("QPushButton[kovraRole=\"text\"]:disabled { color: %1; }\n").arg(disabledText);

    s += QStringLiteral("QPushButton[kovraRole=\"outlined\"] { background: transparent; color: %1;"
                        " border: 1px solid %2; border-radius: 10px; min-height: 50px; padding: 0px 16px;"
                        " font-weight: 600; }\n")
             .arg(primary, css(c.outline));
    s += QStringLiteral("QPushButton[kovraRole=\"outlined\"]:hover { background-color: %1; }\n").arg(tint);
    s += QStringLiteral("QPushButton[kovraRole=\"outlined\"]:disabled { color: %1; border-color: %2; }\n")
             .arg(disabledText, disabledFill);

    s += QStringLiteral("QPushButton[kovraRole=\"fab\"] { background-color: %1; color: %2; border: none;"
                        " border-radius: 16px; min-width: 56px; min-height: 56px; }\n")
             .arg(primary, onPrimary);

    s += QStringLiteral("QFrame[kovraRole=\"topBar\"] { background-color: %1; border: none; }\n")
             .arg(css(c.topBar));
    s += QStringLiteral("QFrame[kovraRole=\"topBar\"] QLabel, QFrame[kovraRole=\"topBar\"] QToolButton"
                        " { color: %1; background: transparent; }\n")
             .arg(css(c.onTopBar));
    s += QStringLiteral("QLabel[kovraRole=\"topBarTitle\"] { color: white; font-size: 19px; font-weight: 600; }\n");
    s += QStringLiteral("QFrame[kovraRole=\"topBar\"] QTabBar::tab { background: transparent;"
                        " color: rgba(255, 255, 255, 179); border: none; border-bottom: 3px solid transparent;"
                        " padding: 10px 16px; }\n");
    s += QStringLiteral("QFrame[kovraRole=\"topBar\"] QTabBar::tab:selected { color: white;"
                        " border-bottom-color: white; }\n");

    s += QStringLiteral("QLabel[kovraRole=\"appBarTitle\"] { font-size: 15px; font-weight: 600; }\n");
    s += QStringLiteral("QFrame[kovraRole=\"topBar\"] QLabel[kovraRole=\"appBarSubtitle\"] { font-size: 11px;"
                        " color: rgba(255, 255, 255, 200); }\n");
    s += QStringLiteral("QLabel[kovraRole=\"emptyTitle\"] { color: %1; font-size: 17px; font-weight: 600; }\n")
             .arg(css(c.onSurface));
    s += QStringLiteral("QLabel[kovraRole=\"emptyText\"] { color: %1; font-size: 14px; }\n").arg(css(c.onSurfaceVariant));

    s += QStringLiteral("QProgressBar { border: none; border-radius: 2px; background-color: %1;"
                        " text-align: center; }\n")
             .arg(css(withAlpha(c.progress, 0.20)));
    s += QStringLiteral("QProgressBar::chunk { background-color: %1; border-radius: 2px; }\n").arg(css(c.progress));
    return s;
}

QFont KovraTheme::font(const QFont &base)
{
    QFont f = base;
    f.setFamilies({kFontFamily, QStringLiteral("Segoe UI"), QStringLiteral("Noto Sans"),
                   QStringLiteral("DejaVu Sans")});
    return f;
}

void KovraTheme::apply(const ThemeColors &colors)
{
    currentColors() = colors;
    auto *app = qobject_cast<QApplication *>(QApplication::instance());
    if (!app)
        return;
    // The native styles of some platforms ignore palettes; Fusion follows
    // them. The application owns the style and deletes it if another replaces it.
    static QPointer<QStyle> style;
    if (!style) {
        style = new StyleKovra;
        QApplication::setStyle(style);
    }
    QApplication::setFont(font(QApplication::font()));
    QApplication::setPalette(palette(colors));
    app->setStyleSheet(styleSheet(colors));
}

const ThemeColors &KovraTheme::current()
{
    return currentColors();
}

QColor KovraTheme::couleurIcones()
{
    const QColor &tenue = couleurIconesTenue();
    return tenue.isValid() ? tenue : QGuiApplication::palette().color(QPalette::WindowText);
}

KovraTheme::CouleurIcones::CouleurIcones(const QColor &couleur) : avant_(std::exchange(couleurIconesTenue(), couleur)) {}

KovraTheme::CouleurIcones::~CouleurIcones()
{
    couleurIconesTenue() = avant_;
}

} // namespace kovra
