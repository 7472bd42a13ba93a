#pragma once
// The first page of a floating conversation window, until the conversation
// screen's own embedded form takes its place: who the customer is (avatar,
// name, number), the context tiles, the thread and the composer, all on the
// one ChatController the windows share. Sends go to the conversation
// selected in the controller, which unfolding the window selected, through
// the local-first path. The conversation's fields (name, avatar, tiles,
// 24-hour window, block) follow its record's live stream in the local store,
// never the copy the window was opened with.
#include "models/conversation.h"
#include "ui/conversation/composer/chat_input_bar.h"
#include "utils/subscription.h"

#include <QPointer>
#include <QWidget>

class QLabel;

namespace kovra {

class BarreTuilesContexte;
class ChatController;
class ContactAvatar;
class FilConversation;

class ContenuDiscussion : public QWidget
{
    Q_OBJECT
public:
    ContenuDiscussion(ChatController &controleur, Conversation conversation, ServicesComposer services = {},
                      QWidget *parent = nullptr);
    ~ContenuDiscussion() override;

    const QString &conversationId() const { return conversation_.id; }
    const Conversation &conversation() const { return conversation_; }
    ChatInputBar *composer() const { return composer_; }
    FilConversation *fil() const { return fil_; }
    QLabel *nom() const { return nom_; }

private:
    void actualiser();

    QPointer<ChatController> controleur_;
    Conversation conversation_;
    Subscription suivi_;
    ContactAvatar *avatar_ = nullptr;
    QLabel *nom_ = nullptr;
    QLabel *telephone_ = nullptr;
    BarreTuilesContexte *tuiles_ = nullptr;
    FilConversation *fil_ = nullptr;
    ChatInputBar *composer_ = nullptr;
};

} // namespace kovra
