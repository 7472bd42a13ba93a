#include "models/envoi_modele.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace kovra {

namespace {

QHash<QString, qint64> &memoire()
{
    static QHash<QString, qint64> m;
    return m;
}

QString cle(const QString &conversationId, const QString &nom)
{
    return conversationId + QLatin1Char('|') + nom;
}

} // namespace

bool doubleEnvoi(std::optional<qint64> dernierMs, qint64 nowMs)
{
    return dernierMs && nowMs - *dernierMs < kDelaiDoubleEnvoiMs;
}

bool modeleDeVenteTrukel(const QString &nom, const QString &corps)
{
    static const QRegularExpression parNom(
        QStringLiteral("^(r_j|r_deux|rappel_suivi_client|trukelpos|commande_|offre_)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression parCorps(
        QStringLiteral("trukel|terminal|démonstration|demonstration|équipement|equipement|matériel de caisse|"
                       "materiel de caisse"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return parNom.match(nom.trimmed()).hasMatch() || parCorps.match(corps).hasMatch();
}

std::optional<QString> alerteClientEquipe(const ClientDetails &details, const QString &aujourdhui,
                                          const QString &corps, const QString &nom)
{
    if (!details.hasTrukelPos || !modeleDeVenteTrukel(nom, corps))
        return std::nullopt;
    QString premier = QStringLiteral("Ce client possède déjà TrukelPOS");
    if (!details.trukelPosSince.isEmpty())
        premier += QStringLiteral(" (depuis le ") + jourFr(details.trukelPosSince) + QLatin1Char(')');
    premier += QStringLiteral(". Ce modèle propose un achat ou une démonstration.");
    const QString fin = details.finAbonnement.trimmed();
    if (fin.size() < 10)
        return premier;
    const QString d = fin.left(10);
    QString second;
    if (d < aujourdhui)
        second = QStringLiteral("Son abonnement ZOMT a expiré le ") + jourFr(d) +
                 QStringLiteral(" : c'est le renouvellement qui le concerne.");
    else
        second = QStringLiteral("Son abonnement ZOMT est actif jusqu'au ") + jourFr(d) + QLatin1Char('.');
    return premier + QStringLiteral("\n\n") + second;
}

QString jourFr(const QString &date)
{
    const QStringList parts = date.split(QLatin1Char('-'));
    if (parts.size() != 3)
        return date;
    return parts.at(2).left(2) + QLatin1Char('/') + parts.at(1) + QLatin1Char('/') + parts.at(0);
}

std::optional<qint64> DerniersModeles::dernier(const QString &conversationId, const QString &nom)
{
    const auto it = memoire().constFind(cle(conversationId, nom));
    return it == memoire().cend() ? std::nullopt : std::optional<qint64>(*it);
}

void DerniersModeles::noter(const QString &conversationId, const QString &nom, qint64 quandMs)
{
    memoire().insert(cle(conversationId, nom), quandMs);
}

void DerniersModeles::oublierTout()
{
    memoire().clear();
}

} // namespace kovra
