#include "ui/inbox/crochets_discussions.h"

#include "ui/common/ecran_a_venir.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/navigateur.h"
#include "ui/home/home_shell_vues.h"
#include "ui/inbox/follow_up_screen.h"
#include "ui/inbox/send_template_picker.h"
#include "ui/inbox/stage_picker.h"

#include <QCoroSignal>

namespace kovra {

namespace {

void pousser(QWidget *contexte, QWidget *page)
{
    if (Navigateur *n = Navigateur::de(contexte))
        n->pousser(page);
    else
        delete page;
}

// The stage picker's sheet for a selection: what the agent chose, none
// when the sheet closed without a choice.
QCoro::Task<std::optional<EtapeChoisie>> choisirEtapeParLaFeuille(QPointer<QWidget> contexte, QString sujet,
                                                                 QString tenantId)
{
    auto choix = std::make_shared<std::optional<EtapeChoisie>>();
    QPointer<KovraSheet> feuille = StagePicker::show(
        contexte, sujet, std::nullopt,
        [choix](ChoixEtape c) {
            *choix = EtapeChoisie{c.stage, c.lostReason.value_or(QString()), c.won, c.note};
        },
        tenantId);
    if (!feuille)
        co_return std::nullopt;
    if (!feuille->ferme())
        co_await qCoro(feuille.data(), &KovraSheet::fermee);
    co_return *choix;
}

} // namespace

CrochetsDiscussions CrochetsDiscussions::parDefaut()
{
    CrochetsDiscussions c;
    c.ecranConversation = [](const Conversation &conversation, const QDateTime &, bool pleinEcran,
                             std::function<void()> retour) {
        const bool fleche = pleinEcran && bool(retour);
        return kovra::ecranConversation(conversation.id, conversation.contactName, fleche, std::move(retour));
    };
    c.fileDesRelances = [](QWidget *contexte, OuvrirConversation ouvrir) {
        pousser(contexte, new FollowUpScreen(std::move(ouvrir)));
    };
    c.choisirEtape = choisirEtapeParLaFeuille;
    c.repertoireClients = [](QWidget *contexte, QString, QString titre, bool, OuvrirConversation) {
        pousser(contexte, new EcranAVenir(titre, QStringLiteral("Fiche client et répertoire des contacts"), true));
    };
    c.envoyerModele = ouvrirFeuilleEnvoiModele;
    return c;
}

CrochetsDiscussions &CrochetsDiscussions::instance()
{
    static CrochetsDiscussions crochets = parDefaut();
    return crochets;
}

} // namespace kovra
