#include "models/rapport_clients.h"

#include <algorithm>

namespace kovra {

double LigneClient::ca() const
{
    double somme = 0;
    for (double montant : parCategorie)
        somme += montant;
    return somme;
}

RapportClients::RapportClients(QList<LigneClient> lignes, QList<CaCategorie> categories,
                               QMap<QString, double> totauxParDevise, int pieces)
    : lignes_(std::move(lignes)), categories_(std::move(categories)), totauxParDevise_(std::move(totauxParDevise)),
      pieces_(pieces)
{
    std::stable_sort(categories_.begin(), categories_.end(),
                     [](const CaCategorie &a, const CaCategorie &b) { return a.ca > b.ca; });
}

} // namespace kovra
