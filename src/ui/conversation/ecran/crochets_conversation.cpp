#include "ui/conversation/ecran/crochets_conversation.h"

#include "ui/conversation/actions/feuille_signalement.h"

namespace kovra {

CrochetsConversation &CrochetsConversation::application()
{
    static CrochetsConversation k;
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
