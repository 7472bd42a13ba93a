#include "ui/inbox/discussions_screen.h"

#include "state/chat_controller.h"
#include "ui/common/contexte_session.h"
#include "ui/inbox/crochets_discussions.h"
#include "ui/inbox/inbox_panel.h"

#include <QStackedLayout>

namespace kovra {

namespace {

template <typename T>
void oter(QPointer<T> &w)
{
    if (!w)
        return;
    w->hide();
    w->deleteLater();
    w.clear();
}

} // namespace

DiscussionsScreen::DiscussionsScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("discussionsScreen"));
    pile_ = new QStackedLayout(this);
    pile_->setContentsMargins(0, 0, 0, 0);
    connect(&ContexteSession::instance(), &ContexteSession::changed, this, &DiscussionsScreen::suivre);
    suivre();
}

InboxPanel *DiscussionsScreen::panel() const
{
    return panel_;
}

void DiscussionsScreen::suivre()
{
    disconnect(suivi_);
    chat_ = ContexteSession::instance().chat();
    if (chat_)
        suivi_ = connect(chat_, &ChatController::changed, this, &DiscussionsScreen::actualiser);
    actualiser();
}

void DiscussionsScreen::actualiser()
{
    const std::optional<Conversation> choisie = chat_ ? chat_->selected() : std::nullopt;
    if (choisie) {
        if (choisie->id == conversationId_ && conversation_)
            return;
        // The press that selected may still be running inside the panel.
        oter(conversation_);
        oter(panel_);
        conversationId_ = choisie->id;
        QPointer<ChatController> chat = chat_;
        const auto &fabrique = CrochetsDiscussions::instance().ecranConversation;
        conversation_ = fabrique(*choisie, QDateTime::currentDateTime(), true, [chat] {
            if (chat)
                chat->clearSelection();
        });
        pile_->addWidget(conversation_);
        pile_->setCurrentWidget(conversation_);
        return;
    }
    if (panel_ && !conversation_)
        return;
    oter(conversation_);
    conversationId_.clear();
    InboxPanel::Options options;
    options.showBack = true;
    options.now = QDateTime::currentDateTime();
    options.onOpen = [](const QString &id) {
        if (ChatController *c = ContexteSession::instance().chat())
            c->select(id);
    };
    panel_ = new InboxPanel(options);
    pile_->addWidget(panel_);
    pile_->setCurrentWidget(panel_);
}

} // namespace kovra
