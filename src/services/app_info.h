#pragma once
// The version texts of the application (About sheet, diagnostics, update
// check): filled once from the package information; empty until then.
#include <QString>
#include <functional>

namespace kovra {

// What the package says of itself.
struct InfosPaquet
{
    QString version;     // may carry "+<build>" (e.g. "2.4.1+87")
    QString buildNumber; // may be empty
};

class AppInfo
{
public:
    static AppInfo &instance();

    const QString &version() const { return version_; }
    const QString &buildNumber() const { return buildNumber_; }

    // Reads the package information while the version text is empty; a
    // version "a+b" keeps "a", and "b" becomes the build number when the
    // package gave none. A reader that throws leaves the values empty, so a
    // later call tries again. Without a reader: the application's version
    // (QCoreApplication::applicationVersion) and no build number.
    using Lecteur = std::function<InfosPaquet()>;
    void load(const Lecteur &lecteur = {});

    // "Version 2.4.1 (build 87)", "Version 2.4.1", or "" before load.
    QString label() const;

    static QString appName();  // the brand's name
    static QString nomCourt(); // "Kovra"
    static QString products(); // the maker's other products, then the brand's name

    // Back to empty values (tests).
    void reinitialiser();

private:
    AppInfo() = default;
    QString version_;
    QString buildNumber_;
};

} // namespace kovra
