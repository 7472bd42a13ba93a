#pragma once
// "Contacts bloqués": the contacts blocked from a conversation's menu (the
// local store's blocked conversations, newest first, at most 200, followed
// live through ChatController::watchBlocked) with "Débloquer" on each row.
// Unblocking goes through the chat state (local row, then the outbox); the
// row leaves when the local table changes.
#include "models/conversation.h"
#include "utils/subscription.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

class QLabel;
class QListView;
class QStackedLayout;

namespace kovra {

class ChatController;
class KovraAppBar;

class BlockedContactsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setConversations(QList<Conversation> list);
    const QList<Conversation> &conversations() const { return rows_; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // The row's title: the contact name, or the phone when it is blank.
    static QString titre(const Conversation &c);

private:
    QList<Conversation> rows_;
};

class BlockedContactDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Where the "Débloquer" button of a row lies.
    static QRect zoneBouton(const QRect &ligne);
};

class BlockedContactsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit BlockedContactsScreen(ChatController *chat, QWidget *parent = nullptr);
    ~BlockedContactsScreen() override;

    // "chargement", "vide" or "liste".
    QString etat() const;
    BlockedContactsModel *model() const { return model_; }
    QListView *vue() const { return vue_; }
    KovraAppBar *appBar() const { return bar_; }

    QCoro::Task<void> debloquer(Conversation conversation);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void surListe(QList<Conversation> list);

    QPointer<ChatController> chat_;
    Subscription flux_;
    bool recu_ = false;
    KovraAppBar *bar_ = nullptr;
    QStackedLayout *pile_ = nullptr;
    QListView *vue_ = nullptr;
    BlockedContactsModel *model_ = nullptr;
};

} // namespace kovra
