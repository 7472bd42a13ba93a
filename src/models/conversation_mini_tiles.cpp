#include "models/conversation_mini_tiles.h"

#include <QRegularExpression>

namespace kovra {

namespace {

QString premierMot(const QString &s)
{
    return s.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).value(0);
}

bool vide(const std::optional<QString> &s)
{
    return !s || s->trimmed().isEmpty();
}

} // namespace

QList<MiniTile> conversationMiniTiles(const Conversation &c, const QSet<QString> &wonStages,
                                      const std::optional<QString> &vendeur, const std::optional<EtatContrat> &contrat,
                                      int ticketsOuverts, std::function<void()> surTickets)
{
    QList<MiniTile> t;
    if (c.invalidPhone)
        t.append({QStringLiteral("☎ Numéro invalide"), QColor(0xE4322B), QStringLiteral("phone_disabled"), {}});
    if (c.status == QLatin1String("pending"))
        t.append({QStringLiteral("En attente"), QColor(0xF57C00), QStringLiteral("schedule"), {}});
    else if (c.status == QLatin1String("resolved"))
        t.append({QStringLiteral("Résolue"), QColor(0x2E7D32), QStringLiteral("check_circle"), {}});
    else
        t.append({QStringLiteral("Ouverte"), QColor(0x546E7A), QStringLiteral("mark_chat_unread"), {}});
    if (!vide(c.stage))
        t.append({*c.stage, wonStages.contains(*c.stage) ? QColor(0x388E3C) : QColor(0xE4322B), {}, {}});
    if (!c.voravoda.entreprise.trimmed().isEmpty())
        t.append({c.voravoda.entreprise.trimmed(), QColor(0x5C6BC0), QStringLiteral("storefront"), {}});
    if (!vide(c.assignedToName))
        t.append({premierMot(*c.assignedToName), QColor(0x607D8B), QStringLiteral("person"), {}});
    if (!vide(vendeur))
        t.append({QStringLiteral("Vendeur : ") + premierMot(*vendeur), QColor(0x8D6E63), QStringLiteral("sell"), {}});
    if (ticketsOuverts > 0)
        t.append({ticketsOuverts == 1 ? QStringLiteral("1 ticket en cours")
                                      : QStringLiteral("%1 tickets en cours").arg(ticketsOuverts),
                  QColor(0xE4322B), QStringLiteral("confirmation_number"), std::move(surTickets)});
    if (contrat == EtatContrat::signe)
        t.append({QStringLiteral("Contrat signé"), QColor(0x388E3C), QStringLiteral("verified"), {}});
    else if (contrat == EtatContrat::nonSigne)
        t.append({QStringLiteral("Contrat non signé"), QColor(0xEF6C00), QStringLiteral("history_edu"), {}});
    else if (contrat == EtatContrat::aucun && vendeur)
        t.append({QStringLiteral("Sans contrat"), QColor(0x78909C), QStringLiteral("description"), {}});
    if (!vide(c.city))
        t.append({c.city->trimmed(), QColor(0x00796B), QStringLiteral("place"), {}});
    if (c.worker)
        t.append({QStringLiteral("Équipe"), QColor(0x607D8B), QStringLiteral("badge"), {}});
    if (c.voravoda.hasTrukelPos)
        t.append({QStringLiteral("TrukelPOS"), QColor(0x7E57C2), QStringLiteral("point_of_sale"), {}});
    if (!c.voravoda.idmClient.trimmed().isEmpty())
        t.append({QStringLiteral("ZOMT"), QColor(0x6D4C41), QStringLiteral("how_to_reg"), {}});
    return t;
}

QString texteEtatContrat(EtatContrat etat)
{
    switch (etat) {
    case EtatContrat::aucun:
        return QStringLiteral("EtatContrat.aucun");
    case EtatContrat::nonSigne:
        return QStringLiteral("EtatContrat.nonSigne");
    case EtatContrat::signe:
        return QStringLiteral("EtatContrat.signe");
    }
    return {};
}

} // namespace kovra
