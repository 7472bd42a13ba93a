#pragma once
// One purchase of a customer as the server's purchase history reports it
// (server function "historiqueAchats"): an invoice with its lines, totals
// and amount still due per currency. The reading is strict where the screen
// relies on kinds: a date or an amount that is there but is not a number, a
// "provenance" that is not a map or "lignes" that is not a list make the
// answer unreadable (AchatsIllisibles), so a malformed answer is told, not
// half shown. Amounts of several currencies are never added together.
#include "utils/ordered_map.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <stdexcept>

namespace kovra {

using MontantsParDevise = OrderedMap<QString, double>;

class AchatsIllisibles : public std::runtime_error
{
public:
    explicit AchatsIllisibles(const QString &quoi);
};

struct Achat
{
    QString id;
    QString numero;
    QDateTime le; // local time; the epoch when missing
    QString nature;
    QString agent;
    QString ville;
    QString contact;
    QString telephone;
    bool publicite = false;
    QString libelleProvenance;
    MontantsParDevise totaux;
    MontantsParDevise reste;
    QList<QVariantMap> lignes; // items that are not maps skipped

    // Throws AchatsIllisibles (see the header's note).
    static Achat fromMap(const QVariantMap &map);
    // A map of currency code to amount in the map's order (a missing amount
    // is 0); anything else than a map gives an empty map. Throws when an
    // amount is there but is not a number.
    static MontantsParDevise montantsDe(const QVariant &value);

    // The trimmed, lower-cased query is empty, or held by the number, the
    // agent, the branch, the provenance, the contact or a line's "nom".
    bool correspond(const QString &query) const;
};

// The whole answer of "historiqueAchats".
struct HistoriqueAchats
{
    QList<Achat> achats;
    bool montants = true; // hidden only when the answer says exactly false
    int fiches = 1;       // records of the customer's company gathered

    // Throws AchatsIllisibles when "achats" is not a list, "cles" not a map
    // or "fiches" not a number, or a purchase is unreadable.
    static HistoriqueAchats fromAnswer(const QVariantMap &answer);
};

// "0" for no amount; otherwise each amount with two decimals in French
// ("1 234,50 USD"), the currencies joined by " + ".
QString montantsEnClair(const MontantsParDevise &montants);
// Per currency, in the order currencies first occur, each sum rounded to
// two decimals (halves away from zero).
MontantsParDevise totalDesAchats(const QList<Achat> &achats);
// The purchases from local midnight of `du` to local midnight after `au`.
QList<Achat> achatsDansLaPeriode(const QList<Achat> &achats, const QDate &du, const QDate &au);
// A line's quantity as the detail shows it: without decimals when whole,
// else with a point (1.5).
QString quantiteEnClair(double quantite);

} // namespace kovra
