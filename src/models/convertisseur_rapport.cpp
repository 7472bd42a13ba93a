#include "models/convertisseur_rapport.h"

namespace kovra {

namespace {

// The rate as people write it: no decimals for a whole number, else up to
// four with a decimal comma.
QString tauxEcrit(double taux)
{
    QString t = QString::number(taux, 'f', 4);
    while (t.contains(QLatin1Char('.')) && (t.endsWith(QLatin1Char('0')) || t.endsWith(QLatin1Char('.'))))
        t.chop(1);
    return t.replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace

ConvertisseurRapport ConvertisseurRapport::depuis(const ConversionDevise &conversion, const QString &choix)
{
    ConvertisseurRapport c;
    c.cible_ = choix.trimmed();
    c.taux_ = conversion.taux;
    c.origine_ = conversion.deviseOrigine;
    return c;
}

QString ConvertisseurRapport::mention(qint64 sansTaux, qint64 affichees) const
{
    if (cible_.isEmpty())
        return {};
    QString t = QStringLiteral("Montants affichés en ") + cible_ +
                QStringLiteral(". Chaque vente est convertie au taux porté par sa propre facture.");
    if (sansTaux > 0) {
        t += QStringLiteral("\n⚠️ ") + QString::number(sansTaux) + QStringLiteral(" vente(s)");
        if (affichees >= 1)
            t += QStringLiteral(" sur ") + QString::number(affichees);
        t += QStringLiteral(" ne portent pas de taux et ont été converties au taux ACTUEL");
        if (taux_ > 0)
            t += QStringLiteral(" (1 ") + origine_ + QStringLiteral(" = ") + tauxEcrit(taux_) + QLatin1Char(' ') +
                 cible_ + QLatin1Char(')');
        t += QStringLiteral(" : ces lignes-là sont une approximation.");
    }
    return t;
}

} // namespace kovra
