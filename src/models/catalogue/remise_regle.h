#pragma once
// The discount rules applied by the counter sale and the sale form before
// saving: the effective discount percent of a sale, the justification it
// lacks (a motive always; above the workspace's cap, the name of someone
// other than the seller who authorised it, unless the user may exceed the
// cap), and the name recorded as the discount's authoriser. Also the capped
// payments: the payments typed per currency cut down to the amount due, with
// the excess reported so that the form can ask before saving.
#include "models/totaux_devise.h"

#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace kovra {

// Insertion-ordered amounts per currency, in the order the form lists them.
using MontantsParDevise = QList<std::pair<QString, double>>;

struct RegleRemise
{
    bool peutDepasser = false; // may grant discounts beyond the cap
    QString autorisePar;      // the "authorised by" text typed
    QString motif;
    QString vendeur;          // the signed-in user's display name
    double plafond = 5;       // the workspace's allowed percent
    double pourcentage = 0;   // the effective percent
    double valeurRemise = 0;  // the amount or percent typed for the discount
};

// The largest discount percent over the currencies with a gross total and a
// discount, rounded to two decimals; 0 without any.
double pourcentageRemiseEffectif(const QList<std::pair<QString, TotauxDevise>> &totaux);

// The message to show when the discount may not be recorded, or none.
std::optional<QString> manqueRemise(const RegleRemise &r);

// The name to record as the discount's authoriser ("" for none).
QString autorisantDeLaRemise(const RegleRemise &r);

// A percent for messages: "5", "7.5".
QString pourcentTexte(double pourcent);

struct Versement
{
    double amount = 0;
    QString devise;
    bool operator==(const Versement &) const = default;
};

struct VersementsPlafonnes
{
    QList<Versement> versements;
    MontantsParDevise excedents;
};

VersementsPlafonnes versementsPlafonnes(const MontantsParDevise &dus, bool plafonner, const MontantsParDevise &saisis);

} // namespace kovra
