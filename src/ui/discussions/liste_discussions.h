#pragma once
// The inbox as a list: ConversationListModel holds the rows that the chat
// state shows (ChatController::conversations()), ConversationDelegate draws
// one row (initials, name, time, preview, unread count), and InboxPanel is
// the screen that puts them under the app bar. The chat tab of the home shell
// shows the panel; the navigation menu pushes it as a page of its own.
#include <QAbstractListModel>
#include <QDateTime>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/conversation.h"

class QLabel;
class QListView;

namespace kovra {

class ChatController;
class KovraAppBar;

class ConversationListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        PreviewRole,
        TimeRole,
        UnreadRole,
        LastFromMeRole,
    };

    explicit ConversationListModel(QObject *parent = nullptr);

    // Follows this state (none: an empty list).
    void setChat(ChatController *chat);
    // Replaces the rows: the rows whose id did not move are updated in place.
    void setConversations(const QList<Conversation> &list);
    const QList<Conversation> &conversations() const { return rows_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // The time column: "HH:mm" today, "Hier" yesterday, else "dd/MM/yy".
    static QString heure(const QDateTime &time, const QDateTime &now);

private:
    QList<Conversation> rows_;
    QPointer<ChatController> chat_;
    QMetaObject::Connection suivi_;
};

class ConversationDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kHauteur = 72;
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class InboxPanel : public QWidget
{
    Q_OBJECT
public:
    // `retour`: the app bar's back-arrow choice (off as a tab).
    explicit InboxPanel(std::optional<bool> retour = std::nullopt, QWidget *parent = nullptr);

    ConversationListModel *model() const { return model_; }
    QListView *vue() const { return vue_; }
    KovraAppBar *appBar() const { return bar_; }
    // What a chosen row does; default: the session's chat state selects it.
    void setOuvrir(std::function<void(const QString &conversationId)> ouvrir) { ouvrir_ = std::move(ouvrir); }

private:
    void suivre();
    void actualiserVide();
    void marquerChoisie();

    KovraAppBar *bar_ = nullptr;
    QListView *vue_ = nullptr;
    QLabel *vide_ = nullptr;
    ConversationListModel *model_ = nullptr;
    std::function<void(const QString &)> ouvrir_;
    QMetaObject::Connection suiviChat_;
};

} // namespace kovra
