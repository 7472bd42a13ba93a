#pragma once
// The first step of sending an approved WhatsApp template from the inbox:
// a sheet listing the workspace's approved templates ("listTemplates"; a
// failure reads as an empty list) and, once one is picked, the sending
// sheet of CrochetsDiscussions::envoyerModele with the inbox's stage filter
// as its initial audience.
//
// envoyerModeleMinimal is that sending sheet's stand-in until the
// templates module brings its own: the template's text, one field per body
// variable, the audience (the stage, or every contact), and one batch of
// "broadcastTemplate" per press, continuing the same campaign.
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

// One batch of a template campaign: the payload of "broadcastTemplate".
QVariantMap chargeDiffusion(const ModeleAEnvoyer &modele, const QStringList &valeurs,
                            const std::optional<QString> &etape, const QString &auteur,
                            const std::optional<QString> &campagne);

QCoro::Task<void> envoyerModeleMinimal(QPointer<QWidget> contexte, ModeleAEnvoyer modele, QString tenantId,
                                       std::optional<QString> etapeInitiale);

} // namespace kovra
