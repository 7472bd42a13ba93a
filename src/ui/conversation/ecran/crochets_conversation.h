#pragma once
// Where the conversation screen reaches the sheets and pages that other
// modules bring: the contact sheet behind the title, the WhatsApp call, the
// internal notes, the reminder form, the sales stage picker, the report
// form, the forward picker, the ticket history and the subscription renewal
// reminders. The application fills `application()` once at start-up, as each
// module comes; a hook left empty opens the stand-in that names its module
// (or the form already there, for the report and the forward picker).
// Tests give their own through the screen's options.
#include "models/conversation.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace kovra {

struct Signalement;

struct CrochetsConversation
{
    // `ecran`: the conversation screen (sheets open over its window).
    using Geste = std::function<void(QWidget *ecran, const Conversation &conversation)>;

    // A tap on the title: the contact sheet.
    Geste ficheContact;
    // The call button: a WhatsApp call to the customer.
    Geste appeler;
    // Menu "notes", "reminder" and "stage".
    Geste notesInternes;
    Geste programmerRappel;
    Geste etapeDeVente;
    // The open-tickets tile of the banners: the customer's ticket history.
    Geste historiqueTickets;
    // Menu "historique_achats": the customer's purchase history.
    Geste historiqueAchats;
    // House workspace menu "prospection" and "version_app": the consent and
    // the app version found on the customer's device.
    Geste prospection;
    Geste versionApp;
    // The subscription banner's "Relancer": `parEmail` or by WhatsApp
    // template; `segment` is "expireSoon", "expired" or "longExpired".
    std::function<void(QWidget *ecran, const Conversation &conversation, QString segment, bool parEmail)>
        relanceAbonnement;
    // Menu "report": the report form (FeuilleSignalement when empty).
    std::function<QCoro::Task<std::optional<Signalement>>(QPointer<QWidget> ecran, QString contactName)>
        feuilleSignalement;
    // A message's "Transférer": the conversation to forward to, none when
    // the agent gave up (the stand-in sheet when empty).
    std::function<QCoro::Task<std::optional<Conversation>>(QWidget *vue)> choisirDestinataire;

    // The process's hooks, filled by the application.
    static CrochetsConversation &application();
    // Each empty hook of this one taken from `application()`.
    CrochetsConversation completes() const;
};

} // namespace kovra
