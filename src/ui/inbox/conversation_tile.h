#pragma once
// The rows of the conversation list. ConversationListModel holds what the
// list shows (the chat state's conversations, then one footer row while
// more can come or the list stopped at its ceiling) together with what
// each row needs beside its conversation: the open conversation, the
// selection mode and selection, the won stages and the reference time.
// ConversationTile paints one row (selection circle, avatar initials, name
// with the advertisement mark, time, preview, unread badge, then the context
// tiles wrapped on as many lines as they need); it holds no state.
#include "models/conversation.h"
#include "models/conversation_mini_tiles.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QSet>
#include <QStringList>
#include <QStyledItemDelegate>
#include <optional>

namespace kovra {

class ConversationListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        PiedRole, // true on the footer row
    };

    explicit ConversationListModel(QObject *parent = nullptr);

    // Replaces the rows: rows whose id did not move are updated in place,
    // so the view keeps its scroll and its current row.
    void setConversations(const QList<Conversation> &list);
    const QList<Conversation> &conversations() const { return rows_; }
    // The footer row after the conversations (never on an empty list).
    void setPied(bool pied);
    bool aUnPied() const { return pied_ && !rows_.isEmpty(); }

    void setActive(const std::optional<QString> &id);
    const std::optional<QString> &active() const { return active_; }
    void setSelection(bool mode, const QStringList &ids);
    bool selectionMode() const { return selectionMode_; }
    bool estChoisie(const QString &id) const { return choisies_.contains(id); }
    void setWonStages(const QSet<QString> &stages);
    const QSet<QString> &wonStages() const { return wonStages_; }
    void setNow(const QDateTime &now) { now_ = now; }
    const QDateTime &now() const { return now_; }

    // The row of a conversation, -1 when it is not listed.
    int ligneDe(const QString &id) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    void rafraichirTout();

    QList<Conversation> rows_;
    bool pied_ = false;
    std::optional<QString> active_;
    bool selectionMode_ = false;
    QSet<QString> choisies_;
    QSet<QString> wonStages_;
    QDateTime now_ = QDateTime::currentDateTime();
};

class ConversationTile : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kHauteurBase = 72;
    static constexpr int kHauteurTuile = 20;
    static constexpr int kEcartTuiles = 4;
    // The divider under a row starts past the avatar.
    static constexpr int kRetraitSeparateur = 78;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The context tiles of a row (status first, always one).
    static QList<MiniTile> tuiles(const Conversation &conversation, const QSet<QString> &wonStages);
    // The tiles' rectangles laid out from (x, y) within `largeur`, wrapping.
    static QList<QRect> placerTuiles(const QList<MiniTile> &tuiles, const QFont &police, int x, int y, int largeur);
    // The unread badge's text: the count in full.
    static QString texteBadge(int unread) { return QString::number(unread); }
    // Where the text column starts in a row of this mode.
    static int debutTexte(bool selectionMode) { return (selectionMode ? 40 : 0) + 76; }
    static QFont policeTuile(const QFont &base);

    // The background of a highlighted row (open or selected), by theme.
    static QColor fondSurligne(bool sombre);
};

} // namespace kovra
