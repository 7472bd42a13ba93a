#pragma once
// The actions on one message of the thread, opened by a long press or a
// right click on its bubble (system messages have none; the thread decides):
// a sheet of rows "Renvoyer" (a failed outgoing message), "Répondre",
// "Copier le texte", "Transférer", "Enregistrer le fichier" and "Partager",
// each offered only when the message allows it; the chosen one is carried
// out. What the message's direction, status, type, text, caption and media
// allow decides the rows; no right changes them.
//
// The thread hands `afficherActionsMessage` its view, the rectangle of the
// message's row (the anchor of a share) and whether the row still shows;
// sends go through the ChatController, files through the media cache.
#include "models/conversation.h"
#include "models/message.h"

#include <QCoroTask>
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace kovra {

class ChatController;
class FileCache;
struct BarreMessage;

// The trimmed text a copy takes: the message's text, or its caption when
// the text is blank or the message is a document.
QString texteCopiable(const Message &m);
// The message carries a file (a media address that is not empty).
bool aUnFichier(const Message &m);
// The name a saved or shared file is offered under.
QString nomDeFichierSuggere(const Message &m);

struct EntreeActionMessage
{
    QString cle; // "resend", "reply", "copy", "forward", "save", "share"
    QString icone;
    QString titre;
    QString sousTitre;
    bool alerte = false;
};
// The rows the sheet offers for the message, in order.
QList<EntreeActionMessage> entreesActionsMessage(const Message &m);

struct ContexteActionsMessage
{
    // The thread's view: the sheet opens over its window, short messages
    // go through its messenger.
    QPointer<QWidget> vue;
    // The row's rectangle in window coordinates; none when not laid out.
    std::function<std::optional<QRect>()> ancre;
    // The message's row still shows (the thread is open and holds it).
    std::function<bool()> ligneAffichee;
    std::function<void()> repondre;

    // What the actions need of the conversation controller.
    std::function<QCoro::Task<void>(Message)> renvoyer;
    std::function<QCoro::Task<void>(QString conversationId, Message)> transferer;
    // The conversation to forward to, none when the agent gave up.
    std::function<QCoro::Task<std::optional<Conversation>>(QWidget *vue)> choisirDestinataire;

    // The media cache (the process's when null).
    FileCache *cache = nullptr;
    // How a short message and the root error dialog reach the agent
    // (MessagerAuPremierPlan and afficherErreurRacine when empty).
    std::function<void(QWidget *vue, const BarreMessage &)> annoncer;
    std::function<QCoro::Task<void>(QString texte)> erreurRacine;

    // The controller's operations and the placeholder picker.
    static ContexteActionsMessage depuis(ChatController &controleur, QWidget *vue);
};

// Opens the sheet and carries out the chosen action.
QCoro::Task<void> afficherActionsMessage(ContexteActionsMessage contexte, Message message);
// The action of a key, as the sheet carries it out.
QCoro::Task<void> executerActionMessage(ContexteActionsMessage contexte, Message message, QString cle);

// Stands for the conversation picker of the forward until that screen
// comes: a sheet that says so; gives no conversation.
QCoro::Task<std::optional<Conversation>> choisirDestinataireProvisoire(QWidget *vue);

} // namespace kovra
