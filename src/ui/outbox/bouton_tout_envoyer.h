#pragma once
// The send-all button of the operations screens: nothing while no piece
// waits and none was refused; otherwise an icon (the queue, or an error sign
// in red when some were refused) whose tooltip counts them, and which opens
// the send-all sheet. It follows the outbox of the signed-in user's
// workspace.
#include "db/outbox_dao.h"
#include "utils/subscription.h"

#include <QToolButton>

namespace kovra {

class BoutonToutEnvoyer : public QToolButton
{
    Q_OBJECT
public:
    explicit BoutonToutEnvoyer(QWidget *parent = nullptr);

    const db::StatutsPieces &statuts() const { return statuts_; }

private:
    void suivre();
    void montrer(db::StatutsPieces statuts);

    Subscription abonnement_;
    QString espace_;
    db::StatutsPieces statuts_;
};

} // namespace kovra
