#pragma once
// How a report converts its amounts into the display currency the user
// chose, and the note that tells how (and warns about sales that carry no
// rate of their own).
#include "models/conversion_devise.h"

#include <QString>

namespace kovra {

class ConvertisseurRapport
{
public:
    // `choix`: the display currency's code, or empty for no conversion.
    static ConvertisseurRapport depuis(const ConversionDevise &conversion, const QString &choix);

    const QString &cible() const { return cible_; }
    double taux() const { return taux_; }
    const QString &origine() const { return origine_; }

    // "" without conversion; otherwise how the amounts were converted, and
    // on a second line a warning for the sales converted at today's rate.
    QString mention(qint64 ventesSansTaux, qint64 ventesAffichees) const;

private:
    QString cible_;
    double taux_ = 0;
    QString origine_;
};

} // namespace kovra
