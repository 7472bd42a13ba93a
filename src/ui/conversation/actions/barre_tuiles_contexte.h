#pragma once
// The strip of context tiles under a conversation's app bar: status, sales
// stage (won or not), company, assignee, seller, open tickets, contracts,
// city... It follows live sources for the won stages, the seller, the
// contracts and the open tickets (tickets only where the ticket feature is
// on), each for the conversation the strip was created with, and redraws
// only when a value changed. No tile: the strip takes no room. The tiles are
// painted by the strip itself, wrapped in rows; the open-tickets tile opens
// the ticket history.
#include "models/conversation.h"
#include "models/conversation_mini_tiles.h"
#include "utils/subscription.h"

#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

namespace kovra {

class BarreTuilesContexte : public QWidget
{
    Q_OBJECT
public:
    template <typename T>
    using Source = std::function<Subscription(std::function<void(T)>)>;

    struct Sources
    {
        Source<QSet<QString>> etapesGagnantes;
        Source<std::optional<QString>> vendeur;
        Source<EtatContrat> contrats; // none until the contracts module exists
        Source<int> ticketsOuverts;
    };

    // The workspace's own sources for this conversation.
    static Sources sourcesDe(const QString &tenantId, const QString &conversationId);

    // `tenantId`: the signed-in user's workspace (empty: no source at all).
    BarreTuilesContexte(Conversation conversation, QString tenantId, QWidget *parent = nullptr,
                        std::optional<Sources> sources = std::nullopt);
    ~BarreTuilesContexte() override;

    // The conversation as the screen now holds it (status, stage...); the
    // sources stay those of the first one.
    void setConversation(Conversation conversation);
    // What a tap on the open-tickets tile does (default: the ticket history).
    void setSurTickets(std::function<void()> surTickets) { surTickets_ = std::move(surTickets); }

    QList<MiniTile> tuiles() const;
    int redessins() const { return redessins_; }
    // Where each tile is painted (tests, taps).
    QList<QRect> rectangles() const;

    // The strip's height at a width (it keeps itself at the height of its
    // own width).
    int heightForWidth(int largeur) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void ajusterHauteur();
    void mettreAJour();
    QList<QRect> disposer(int largeur, const QList<MiniTile> &tuiles) const;
    void ouvrirTickets();

    Conversation conversation_;
    QString tenantId_;
    QSet<QString> etapesGagnantes_;
    std::optional<QString> vendeur_;
    std::optional<EtatContrat> contrat_;
    int ticketsOuverts_ = 0;
    std::function<void()> surTickets_;
    SubscriptionBag abonnements_;
    int redessins_ = 0;
};

} // namespace kovra
