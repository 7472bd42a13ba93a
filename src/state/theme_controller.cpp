#include "state/theme_controller.h"

#include "utils/preferences.h"

#include <QGuiApplication>
#include <QSettings>
#include <QStyleHints>

namespace kovra {

QString themeModeName(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::Light:
        return QStringLiteral("light");
    case ThemeMode::System:
        return QStringLiteral("system");
    case ThemeMode::Dark:
        break;
    }
    return QStringLiteral("dark");
}

ThemeMode themeModeFromName(const QString &name)
{
    if (name == QLatin1String("light"))
        return ThemeMode::Light;
    if (name == QLatin1String("system"))
        return ThemeMode::System;
    return ThemeMode::Dark;
}

ThemeController::ThemeController(Preferences *preferences, QObject *parent)
    : QObject(parent), prefs_(preferences ? *preferences : Preferences::instance())
{
    mode_ = themeModeFromName(prefs_.getString(kPrefKey));
}

void ThemeController::setMode(ThemeMode mode)
{
    if (mode == mode_)
        return;
    mode_ = mode;
    Q_EMIT changed();
    prefs_.setString(kPrefKey, themeModeName(mode));
}

namespace {

bool systemPrefersDark()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    if (QGuiApplication::instance())
        return QGuiApplication::styleHints()->colorScheme() == Qt::ColorScheme::Dark;
    return false;
#elif defined(Q_OS_WIN)
    // Qt 6.4 does not expose the scheme; Windows keeps it in the registry.
    const QSettings personalize(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    return personalize.value(QStringLiteral("AppsUseLightTheme"), 1).toInt() == 0;
#else
    return false;
#endif
}

} // namespace

bool ThemeController::isDark(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::Light:
        return false;
    case ThemeMode::Dark:
        return true;
    case ThemeMode::System:
        break;
    }
    return systemPrefersDark();
}

} // namespace kovra
