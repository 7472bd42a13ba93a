#include "ui/conversation/ecran/crochets_conversation.h"

#include "ui/conversation/actions/feuille_signalement.h"
#include "ui/conversation/feuilles/notes_internes.h"
#include "ui/conversation/fiche/contact_sheet.h"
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
    prendre(c.relanceAbonnement, a.relanceAbonnement);
    prendre(c.feuilleSignalement, a.feuilleSignalement);
    prendre(c.choisirDestinataire, a.choisirDestinataire);
    return c;
}

} // namespace kovra
