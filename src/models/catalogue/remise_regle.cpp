#include "models/catalogue/remise_regle.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace kovra {

namespace {

constexpr double kTolerance = 0.001;

bool auDelaDuPlafond(const RegleRemise &r)
{
    return !r.peutDepasser && r.pourcentage > r.plafond + kTolerance;
}

} // namespace

double pourcentageRemiseEffectif(const QList<std::pair<QString, TotauxDevise>> &totaux)
{
    double plusGrand = 0;
    for (const auto &[devise, t] : totaux)
        if (t.brut > 0 && t.remise > 0)
            plusGrand = std::max(plusGrand, t.remise / t.brut * 100);
    return std::round(plusGrand * 100) / 100;
}

QString pourcentTexte(double pourcent)
{
    if (pourcent == std::trunc(pourcent) && std::fabs(pourcent) < 1e15)
        return QString::number(qint64(pourcent));
    return QString::number(pourcent, 'g', QLocale::FloatingPointShortest);
}

std::optional<QString> manqueRemise(const RegleRemise &r)
{
    if (r.valeurRemise <= 0)
        return std::nullopt;
    if (r.motif.trimmed().isEmpty())
        return QStringLiteral("Indiquez le motif de la remise (Manuel des procédures, article 36.5).");
    if (auDelaDuPlafond(r)) {
        const QString autorise = r.autorisePar.trimmed();
        if (!autorise.isEmpty() && autorise.compare(r.vendeur.trimmed(), Qt::CaseInsensitive) != 0)
            return std::nullopt;
        return QStringLiteral("Au-delà de %1 %, la remise est accordée par la Direction, par écrit : "
                              "indiquez le nom de qui l'a autorisée (article 36).")
            .arg(pourcentTexte(r.plafond));
    }
    return std::nullopt;
}

QString autorisantDeLaRemise(const RegleRemise &r)
{
    if (r.valeurRemise <= 0)
        return {};
    if (r.autorisePar.trimmed().isEmpty())
        return auDelaDuPlafond(r) ? QString() : r.vendeur.trimmed();
    return r.autorisePar.trimmed();
}

VersementsPlafonnes versementsPlafonnes(const MontantsParDevise &dus, bool plafonner, const MontantsParDevise &saisis)
{
    VersementsPlafonnes out;
    for (const auto &[devise, montant] : saisis) {
        if (montant <= 0)
            continue;
        double du = 0;
        for (const auto &[d, m] : dus)
            if (d == devise) {
                du = m;
                break;
            }
        if (plafonner && montant - du > 0.009) {
            out.excedents.append({devise, std::round((montant - du) * 100) / 100});
            if (du > 0)
                out.versements.append({du, devise});
            continue;
        }
        out.versements.append({montant, devise});
    }
    return out;
}

} // namespace kovra
