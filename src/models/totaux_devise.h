#pragma once
// The totals of a sale in one currency, as the sale form computes them. The
// discount rules read the gross total and the discount.
namespace kovra {

struct TotauxDevise
{
    double brut = 0;
    double remise = 0;
    double ht = 0;
    double tva = 0;
    double ttc = 0;
};

} // namespace kovra
