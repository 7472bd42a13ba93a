#pragma once
// The customer record form, opened over any screen that shows a customer:
// the conversation screen (its title and the "📇 Fiche du contact" entry),
// the contacts tab's edit action and the operator's account actions.
//
//   std::optional<Conversation> apres = co_await ContactSheet::show(this, conversation);
//   if (apres) modele->remplacer(*apres);      // the row as saved
//
// The form reads the signed-in user once: with nobody signed in nothing
// opens and the answer is none. It writes only through the inbox state
// (`ChatController`): the record, the branch, the stage and the staff flag
// are stored locally at once and queued for the server, so a save succeeds
// offline; the sheet closes as soon as the writes are started, with the
// conversation as saved, and a write that fails later is told on the root
// window. Closing it any other way gives none and writes nothing.
#include "models/conversation.h"
#include "ui/conversation/fiche/services_fiche.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

namespace kovra {

class KovraSheet;

class ContactSheet
{
public:
    // The conversation as saved, none when the sheet was closed without
    // saving or could not open.
    static QCoro::Task<std::optional<Conversation>> show(QPointer<QWidget> contexte, Conversation conversation,
                                                         ServicesFiche services = {});
    // The same for callers that are not coroutines: `surFermeture` gets the
    // outcome. Null (and `surFermeture` not called) when nothing opened.
    static KovraSheet *ouvrir(QWidget *contexte, const Conversation &conversation, ServicesFiche services = {},
                              std::function<void(std::optional<Conversation>)> surFermeture = {});
};

} // namespace kovra
