#include "ui/outbox/bouton_tout_envoyer.h"

#include "db/app_database.h"
#include "sync/sync_coordinator.h"
#include "ui/common/contexte_session.h"
#include "ui/common/icones.h"
#include "ui/outbox/outbox_ui.h"
#include "ui/outbox/tout_envoyer_sheet.h"

namespace kovra {

using namespace outbox_ui;

BoutonToutEnvoyer::BoutonToutEnvoyer(QWidget *parent) : QToolButton(parent)
{
    setObjectName(QStringLiteral("boutonToutEnvoyer"));
    setAutoRaise(true);
    setIconSize(QSize(24, 24));
    setCursor(Qt::PointingHandCursor);
    hide();
    connect(this, &QToolButton::clicked, this, [this] { ToutEnvoyerSheet::ouvrirSheet(this); });
    connect(&ContexteSession::instance(), &ContexteSession::changed, this, &BoutonToutEnvoyer::suivre);
    suivre();
}

void BoutonToutEnvoyer::suivre()
{
    const QString espace = espaceConnecte();
    if (espace == espace_ && !espace.isEmpty())
        return;
    espace_ = espace;
    abonnement_.cancel();
    montrer({});
    if (espace.isEmpty())
        return;
    abonnement_ = SyncCoordinator::instance().db().outboxDao().watchStatuts(
        espace, [this](db::StatutsPieces statuts) { montrer(statuts); });
}

void BoutonToutEnvoyer::montrer(db::StatutsPieces statuts)
{
    statuts_ = statuts;
    const int total = statuts.attente + statuts.refusees;
    setVisible(total > 0);
    if (total == 0)
        return;
    if (statuts.refusees > 0) {
        setIcon(Icones::icone(QStringLiteral("error"), kRouge));
        setToolTip(QString::number(total) + QStringLiteral(" élément(s), dont ") + QString::number(statuts.refusees) +
                   QStringLiteral(" refusée(s)"));
    } else {
        setIcon(Icones::icone(QStringLiteral("cloud_upload")));
        setToolTip(QString::number(total) + QStringLiteral(" élément(s) à envoyer"));
    }
}

} // namespace kovra
