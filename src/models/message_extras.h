#pragma once
// What a message carries beside its own fields: a shared position, shared
// contact cards and a forwarding mark, kept as the small JSON text of the
// message's `extrasJson` (written when messages are mirrored into the local
// store, or by the staff chat for its own messages). The readers here are
// pure and forgiving: an absent, damaged or foreign text reads as no
// position, no contacts and no mark, so that a bubble always draws. The
// thread's cards, the composer's sheets and the device screens read these
// records; the map links and the tile arithmetic are shared by every map
// preview.
//
//   {"location": {"lat": n, "lng": n, "name": "...", "address": "..."},
//    "contacts": [{"nom", "entreprise", "telephones": [{"numero", "waId",
//                  "type"}], "emails": [...]}],
//    "transfere": "souvent" | any other non-empty text}
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace kovra {

// The web services behind map previews and map links. Configuration:
// environment first, then <AppDataLocation>/backend.ini (section [cartes]),
// then defaults.
//
//   variable               ini key   default
//   KOVRA_TUILES_CARTE     tuiles    "https://tile.openstreetmap.org"
//   KOVRA_CARTES_WEB       web       "https://www.google.com"
struct HotesCartes
{
    QString tuiles = QStringLiteral("https://tile.openstreetmap.org");
    QString web = QStringLiteral("https://www.google.com");

    static HotesCartes load();
    // The process's hosts, read once; tests replace them.
    static const HotesCartes &actuels();
    static void remplacer(std::optional<HotesCartes> hotes);
};

// A number of a shared contact card.
struct NumeroPartage
{
    QString numero; // as typed
    QString waId;   // the WhatsApp identifier, digits

    // The digits to dial or to write to: the WhatsApp identifier, else the
    // typed number's digits 0-9.
    QString chiffres() const;

    bool operator==(const NumeroPartage &) const = default;
};

// A contact card shared in a message.
struct ContactPartage
{
    QString nom = QStringLiteral("Contact");
    QString entreprise;
    QList<NumeroPartage> telephones;
    QStringList emails;

    // The digits of the first number; empty when there is none or it has none.
    QString premiersChiffres() const;

    bool operator==(const ContactPartage &) const = default;
};

// A position shared in a message.
struct PositionPartagee
{
    double latitude = 0;
    double longitude = 0;
    QString name;
    QString address;

    // The public map link: <web>/maps/search/?api=1&query=<lat>,<lng>.
    QUrl lienCarte(const QString &hoteWeb = HotesCartes::actuels().web) const;
    // The directions link: <web>/maps/dir/?api=1&destination=<lat>,<lng>.
    QUrl lienItineraire(const QString &hoteWeb = HotesCartes::actuels().web) const;

    bool operator==(const PositionPartagee &) const = default;
};

// The map tile that holds a point, and where in it, at zoom 16 (Web
// Mercator, 65,536 tiles across).
struct TuileOsm
{
    double fractionX = 0; // across the tile, 0 to 1
    double fractionY = 0; // down the tile, 0 to 1
    int colonne = 0;
    int ligne = 0;

    bool operator==(const TuileOsm &) const = default;
};
inline constexpr int kZoomTuile = 16;
TuileOsm tuileOsm(double latitude, double longitude);
// <tuiles>/16/<column>/<row>.png
QUrl adresseTuile(const TuileOsm &tuile, const QString &hoteTuiles = HotesCartes::actuels().tuiles);

// A number in its shortest decimal form with a point (15, -4.3217).
QString nombreDeCarte(double valeur);

// The readers of an extras text.
std::optional<PositionPartagee> positionDe(const std::optional<QString> &extras);
QList<ContactPartage> contactsDe(const std::optional<QString> &extras);
// The forwarding mark; empty when absent.
QString transfereDe(const std::optional<QString> &extras);
// The mark a message forwarded many times carries.
inline constexpr auto kTransfereSouvent = "souvent";

} // namespace kovra
