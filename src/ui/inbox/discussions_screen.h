#pragma once
// The messaging screen that the navigation menu pushes: the conversation
// list full-window and, once a conversation is selected in the session's
// ChatController, that conversation's screen in its place (one pane at a
// time, whatever the width); the conversation's back arrow clears the
// selection, which brings a new list back (the chat state keeps its
// filters and search, the panel starts afresh). The conversation screen
// comes from CrochetsDiscussions::ecranConversation.
#include <QPointer>
#include <QString>
#include <QWidget>

class QStackedLayout;

namespace kovra {

class ChatController;
class InboxPanel;

class DiscussionsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit DiscussionsScreen(QWidget *parent = nullptr);

    InboxPanel *panel() const;
    QWidget *ecranConversation() const { return conversation_; }
    // The conversation shown ("" while the list is shown).
    const QString &conversationAffichee() const { return conversationId_; }

private:
    void suivre();
    void actualiser();

    QPointer<ChatController> chat_;
    QMetaObject::Connection suivi_;
    QStackedLayout *pile_ = nullptr;
    QPointer<InboxPanel> panel_;
    QPointer<QWidget> conversation_;
    QString conversationId_;
};

} // namespace kovra
