#pragma once
// The "⋮" menu of a customer conversation and what each of its entries
// does: notes, assignment, status, AI silence, reminders and follow-ups,
// e-mail, the contact card and the sales stage, cash-in and sales
// documents, the operator's own actions in its house workspace, reporting,
// blocking and deleting the contact, and the screen's help.
//
// The conversation screen owns one `ActionsConversation`, places its menu
// button in its app bar and keeps its conversation current; the entries are
// built each time the menu opens. `gesteDuMenu` runs one key on a
// conversation without any screen (the operator's client-account actions).
// The signed-in user, the workspace record and the inbox state come from
// `ContexteSession` unless the options give them. Each action works on a
// copy of what it needs: the screen may go away while it runs.
#include "models/app_user.h"
#include "models/conversation.h"
#include "models/tenant.h"
#include "ui/common/aide_ecran.h"
#include "ui/conversation/actions/entrees_menu.h"
#include "ui/conversation/ecran/crochets_conversation.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <stdexcept>

class QMenu;
class QToolButton;
class QWidget;

namespace kovra {

class ChatController;

// The inbox state is missing: no conversation can be acted on.
class SessionDiscussionsAbsente : public std::runtime_error
{
public:
    SessionDiscussionsAbsente();
    static QString texte();
};

// The help of the conversation screen (the "aide" entry).
const AideEcran &aideConversation();

struct OptionsActions
{
    // The screen shows a back arrow and this closes the conversation (after
    // "unread" and after a deletion).
    bool retour = false;
    std::function<void()> surRetour;
    AideEcran aide = aideConversation();
    // Sources; empty: ContexteSession's.
    std::function<std::optional<AppUser>()> utilisateur;
    std::function<std::optional<Tenant>()> espace;
    std::function<ChatController *()> chat;
    // What the call service and the deliveries say about this client (until
    // those modules exist, nothing).
    std::function<bool(const QString &conversationId)> autorisationAppelUtile;
    std::function<bool(const QString &conversationId)> commandesALivrer;
    // The sheets of other modules; each empty one is the application's.
    CrochetsConversation crochets;
};

class ActionsConversation : public QObject
{
    Q_OBJECT
public:
    // `ecran`: the screen the sheets and dialogs open over (it owns this).
    ActionsConversation(QWidget *ecran, Conversation conversation, OptionsActions options = {});

    const Conversation &conversation() const { return conversation_; }
    void setConversation(Conversation conversation) { conversation_ = std::move(conversation); }
    OptionsActions &options() { return options_; }

    ContexteMenu contexteMenu() const;
    QList<EntreeMenu> entrees() const { return entreesMenuConversation(contexteMenu()); }
    // A menu of the current entries; choosing one runs its key.
    QMenu *construireMenu(QWidget *parent);
    // The "⋮" button of the app bar: builds the menu at each opening.
    QToolButton *boutonMenu(QWidget *parent = nullptr);

    // Runs the key's action and returns at once; an unknown key does nothing.
    void surMenu(const QString &cle);
    // The same, awaitable (tests, callers that chain).
    QCoro::Task<void> executer(QString cle);

    // Runs a key on a conversation without a screen: no back arrow, no back
    // callback.
    static void gesteDuMenu(QWidget *contexte, const Conversation &conversation, const QString &cle,
                            OptionsActions options = {});

    // Whether the actions know this key.
    static bool cleConnue(const QString &cle);

Q_SIGNALS:
    // An action ended (its failure shown or logged).
    void actionTerminee(const QString &cle);

private:
    QPointer<QWidget> ecran_;
    Conversation conversation_;
    OptionsActions options_;
};

} // namespace kovra
