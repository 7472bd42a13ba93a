#pragma once
// The first step of sending an approved WhatsApp template from the inbox:
// a sheet listing the workspace's approved templates ("listTemplates"; a
// failure reads as an empty list) and, once one is picked, the sending
// sheet of CrochetsDiscussions::envoyerModele (SendTemplateSheet) with the
// inbox's stage filter as its initial stage.
#include "models/whatsapp_template.h"
#include "ui/inbox/crochets_discussions.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <optional>

namespace kovra {

class SendTemplatePicker
{
public:
    using Chargeur = std::function<QCoro::Task<QList<WhatsAppTemplate>>(QString tenantId)>;

    static QCoro::Task<void> show(QPointer<QWidget> contexte, std::optional<QString> etape, QString tenantId);
    // The approved templates of a "listTemplates" answer, in order.
    static QList<ModeleAEnvoyer> approuves(const QList<WhatsAppTemplate> &modeles);
    // Tests: where the templates come from (default: TemplateRepository).
    static void setChargeur(Chargeur chargeur);
};

// The template sending sheet (SendTemplateSheet) for a picked template: the
// default of CrochetsDiscussions::envoyerModele.
QCoro::Task<void> ouvrirFeuilleEnvoiModele(QPointer<QWidget> contexte, ModeleAEnvoyer modele, QString tenantId,
                                           std::optional<QString> etapeInitiale);

} // namespace kovra
