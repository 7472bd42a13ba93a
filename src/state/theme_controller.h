#pragma once
// The user's theme choice (light, dark or the system's), kept in the
// preferences under "themeMode". The application root creates one and
// re-applies the theme on changed().
#include <QObject>
#include <QString>

namespace kovra {

class Preferences;

enum class ThemeMode { Light, Dark, System };

// "light", "dark", "system".
QString themeModeName(ThemeMode mode);
// Exact names only: "light" and "system"; anything else (other case,
// unknown, empty) is dark.
ThemeMode themeModeFromName(const QString &name);

class ThemeController : public QObject
{
    Q_OBJECT
public:
    static inline const QString kPrefKey = QStringLiteral("themeMode");

    // Reads the stored choice at once, so that the first window already has
    // it; without a stored choice the mode is dark. Null preferences: the
    // process-wide store.
    explicit ThemeController(Preferences *preferences = nullptr, QObject *parent = nullptr);

    ThemeMode mode() const { return mode_; }

    // A different choice is adopted, notified, then stored; the current one
    // changes nothing and writes nothing.
    void setMode(ThemeMode mode);

    // Whether this mode shows the dark form now; the system mode follows
    // the desktop's colour scheme where the platform tells it, else light.
    static bool isDark(ThemeMode mode);
    bool isDark() const { return isDark(mode_); }

Q_SIGNALS:
    void changed();

private:
    Preferences &prefs_;
    ThemeMode mode_ = ThemeMode::Dark;
};

} // namespace kovra
