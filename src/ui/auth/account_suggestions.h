#pragma once
// The accounts already used on this computer, offered under the e-mail field
// of the sign-in screen: which of them match what is typed, and how an entry
// looks (a round badge with an initial, the name, the e-mail below it).
#include "db/tables.h"

#include <QList>
#include <QStyledItemDelegate>

class QStandardItemModel;

namespace kovra {

namespace accountSuggestions {

// Item data roles of the suggestion model.
enum Role {
    EmailRole = Qt::UserRole + 1,
    SecondLineRole, // the e-mail under a display name; empty when none
    BadgeRole,      // the initial shown in the badge
};

// The accounts to offer for the e-mail text: all of them for a blank text,
// else those whose e-mail or display name (in lower case) contains the text
// trimmed and lower-cased; the order is kept.
QList<db::LocalAccountRow> matching(const QList<db::LocalAccountRow> &accounts, const QString &text);

// The display name, or the e-mail when the account has none.
QString firstLine(const db::LocalAccountRow &account);
// The e-mail when a display name is shown, else empty.
QString secondLine(const db::LocalAccountRow &account);
// The first letter of the first line, upper-cased ("?" when there is none).
QString badgeLetter(const db::LocalAccountRow &account);

// Replaces the model's rows by these accounts.
void fill(QStandardItemModel &model, const QList<db::LocalAccountRow> &accounts);

} // namespace accountSuggestions

class AccountSuggestionDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace kovra
