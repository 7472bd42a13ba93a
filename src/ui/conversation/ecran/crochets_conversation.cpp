#include "ui/conversation/ecran/crochets_conversation.h"

#include "ui/conversation/actions/feuille_signalement.h"
#include "ui/conversation/feuilles/notes_internes.h"
#include "ui/conversation/fiche/contact_sheet.h"
#include "ui/conversation/fiche/feuilles_maison.h"
#include "ui/conversation/fiche/historique_achats_screen.h"
#include "utils/async.h"
#include "ui/inbox/stage_picker.h"
#include "ui/reminders/reminder_form.h"

namespace kovra {

CrochetsConversation &CrochetsConversation::application()
{
    static CrochetsConversation k = [] {
        CrochetsConversation c;
        c.ficheContact = [](QWidget *ecran, const Conversation &conversation) {
            ContactSheet::ouvrir(ecran, conversation);
        };
        c.historiqueAchats = [](QWidget *ecran, const Conversation &conversation) {
            HistoriqueAchatsScreen::ouvrir(ecran, conversation.id, conversation.contactName);
        };
        c.prospection = [](QWidget *ecran, const Conversation &conversation) {
            const QString entreprise = conversation.voravoda.entreprise.trimmed();
            async::fireAndForget(prospectionConsentement(ecran, conversation.id,
                                                         entreprise.isEmpty() ? conversation.contactName : entreprise),
                                 QStringLiteral("FICHE"));
        };
        c.versionApp = [](QWidget *ecran, const Conversation &conversation) {
            async::fireAndForget(versionAppConstatee(ecran, conversation.id), QStringLiteral("FICHE"));
        };
        c.notesInternes = [](QWidget *ecran, const Conversation &conversation) {
            InternalNotesSheet::ouvrirPourLaSession(ecran, conversation.id);
        };
        c.programmerRappel = [](QWidget *ecran, const Conversation &conversation) {
            ReminderForm::ouvrir(ecran, conversation.id);
        };
        c.etapeDeVente = [](QWidget *ecran, const Conversation &conversation) {
            StagePicker::ouvrirPourConversation(ecran, conversation.id);
        };
        return c;
    }();
    return k;
}

CrochetsConversation CrochetsConversation::completes() const
{
    const CrochetsConversation &a = application();
    CrochetsConversation c = *this;
    auto prendre = [](auto &mien, const auto &sien) {
        if (!mien)
            mien = sien;
    };
    prendre(c.ficheContact, a.ficheContact);
    prendre(c.appeler, a.appeler);
    prendre(c.notesInternes, a.notesInternes);
    prendre(c.programmerRappel, a.programmerRappel);
    prendre(c.etapeDeVente, a.etapeDeVente);
    prendre(c.historiqueTickets, a.historiqueTickets);
    prendre(c.historiqueAchats, a.historiqueAchats);
    prendre(c.prospection, a.prospection);
    prendre(c.versionApp, a.versionApp);
    prendre(c.relanceAbonnement, a.relanceAbonnement);
    prendre(c.feuilleSignalement, a.feuilleSignalement);
    prendre(c.choisirDestinataire, a.choisirDestinataire);
    return c;
}

} // namespace kovra
