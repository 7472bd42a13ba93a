#pragma once
// The small coloured tiles that sum up a conversation at a glance (number
// validity, status, stage, company, assignee, seller, open tickets,
// contracts, city, team member, point-of-sale customer, back-office
// account), in their fixed order. Pure: the screens lay them out.
#include "models/conversation.h"

#include <QColor>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace kovra {

// The state of a client's contracts.
enum class EtatContrat { aucun, nonSigne, signe };
// "EtatContrat.aucun", "EtatContrat.nonSigne", "EtatContrat.signe".
QString texteEtatContrat(EtatContrat etat);

struct MiniTile
{
    QString label;
    QColor couleur;
    QString icone; // glyph name of the icon font; empty: none
    std::function<void()> surAppui; // only the open-tickets tile

    QString cle() const { return label; }
};

// Exactly one status tile is always present; blank means empty once trimmed;
// without `contrat` there is no contract tile.
QList<MiniTile> conversationMiniTiles(const Conversation &conversation, const QSet<QString> &wonStages,
                                      const std::optional<QString> &vendeur = std::nullopt,
                                      const std::optional<EtatContrat> &contrat = std::nullopt,
                                      int ticketsOuverts = 0, std::function<void()> surTickets = {});

} // namespace kovra
