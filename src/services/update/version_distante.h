#pragma once
// A build of the application as the update site describes it (the newest
// one, or one line of the version history), read leniently from JSON: the
// site is outside this system, so a missing or mistyped field gives its
// neutral value instead of an error. Also the comparison of version texts
// and the outcome of a check asked for from the settings.
#include <QJsonObject>
#include <QString>
#include <optional>

namespace kovra {

struct VersionDistante
{
    QString version;
    int build = 0;
    QString url;
    // 64 lower-case characters, or none.
    std::optional<QString> sha256;
    qint64 taille = 0; // bytes
    QString notes;
    bool obligatoire = false;
    int buildMin = 0;
    QString date; // shown as received
    QString canal = QStringLiteral("stable");

    static VersionDistante fromJson(const QJsonObject &json);
    // What the site's "ok" answer without a version stands for: nothing is
    // published, so the running copy is up to date.
    static VersionDistante rienDePublie();

    // "8.4 Mo", "27 Mo"; empty below one byte.
    QString tailleLisible() const;
    // A build and an address to download it from.
    bool utilisable() const { return build >= 1 && !url.isEmpty(); }
    // Declared obligatory, or the running build is below the minimum.
    bool requise(int buildLocal) const { return obligatoire || (buildMin >= 1 && buildLocal < buildMin); }

    bool operator==(const VersionDistante &) const = default;
};

// The outcome of a check asked for from the settings.
enum class EtatMaj {
    aJour,
    disponible,
    injoignable,
    // Platforms without automatic update; nothing on the desktop yields it.
    nonSupporte,
};

// -1, 0 or 1: the numbers of the two texts compared in order, a missing one
// counting as 0 ("1.10" > "1.9", "2.0" == "2", "" < "1").
int comparerVersions(const QString &a, const QString &b);

// A size in Mo with one decimal (1 Mo = 1,048,576 bytes), decimal point.
QString megaOctets(qint64 octets);

} // namespace kovra
