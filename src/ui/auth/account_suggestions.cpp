#include "ui/auth/account_suggestions.h"

#include "theme/kovra_theme.h"

#include <QPainter>
#include <QStandardItemModel>

namespace kovra {

namespace accountSuggestions {

QList<db::LocalAccountRow> matching(const QList<db::LocalAccountRow> &accounts, const QString &text)
{
    const QString query = text.trimmed().toLower();
    if (query.isEmpty())
        return accounts;
    QList<db::LocalAccountRow> result;
    for (const auto &account : accounts) {
        if (account.email.contains(query) || account.displayName.toLower().contains(query))
            result.append(account);
    }
    return result;
}

QString firstLine(const db::LocalAccountRow &account)
{
    return account.displayName.isEmpty() ? account.email : account.displayName;
}

QString secondLine(const db::LocalAccountRow &account)
{
    return account.displayName.isEmpty() ? QString() : account.email;
}

QString badgeLetter(const db::LocalAccountRow &account)
{
    const QString line = firstLine(account);
    return line.isEmpty() ? QStringLiteral("?") : line.left(1).toUpper();
}

void fill(QStandardItemModel &model, const QList<db::LocalAccountRow> &accounts)
{
    model.clear();
    for (const auto &account : accounts) {
        auto *item = new QStandardItem(firstLine(account));
        item->setEditable(false);
        item->setData(account.email, EmailRole);
        item->setData(secondLine(account), SecondLineRole);
        item->setData(badgeLetter(account), BadgeRole);
        item->setToolTip(account.email);
        model.appendRow(item);
    }
}

} // namespace accountSuggestions

namespace {
constexpr int kBadge = 34;
constexpr int kPad = 12;
} // namespace

QSize AccountSuggestionDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool twoLines = !index.data(accountSuggestions::SecondLineRole).toString().isEmpty();
    return {option.rect.width(), twoLines ? 58 : 48};
}

void AccountSuggestionDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    const ThemeColors &c = KovraTheme::current();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    painter->fillRect(option.rect, c.surface);
    if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) {
        QColor tint = c.primary;
        tint.setAlphaF(0.10f);
        painter->fillRect(option.rect, tint);
    }

    const QRect r = option.rect;
    const QRectF badge(r.left() + kPad, r.center().y() - kBadge / 2.0 + 0.5, kBadge, kBadge);
    painter->setPen(Qt::NoPen);
    painter->setBrush(c.primaryContainer);
    painter->drawEllipse(badge);
    QFont badgeFont = option.font;
    badgeFont.setBold(true);
    badgeFont.setPixelSize(15);
    painter->setFont(badgeFont);
    painter->setPen(c.onPrimaryContainer);
    painter->drawText(badge, Qt::AlignCenter, index.data(accountSuggestions::BadgeRole).toString());

    const int textLeft = int(badge.right()) + kPad;
    const int textWidth = r.right() - kPad - textLeft;
    const QString first = index.data(Qt::DisplayRole).toString();
    const QString second = index.data(accountSuggestions::SecondLineRole).toString();

    QFont firstFont = option.font;
    firstFont.setPixelSize(14);
    firstFont.setWeight(QFont::Medium);
    QFont secondFont = option.font;
    secondFont.setPixelSize(12);
    const QFontMetrics firstMetrics(firstFont);
    const QFontMetrics secondMetrics(secondFont);

    painter->setFont(firstFont);
    painter->setPen(c.onSurface);
    if (second.isEmpty()) {
        painter->drawText(QRect(textLeft, r.top(), textWidth, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                          firstMetrics.elidedText(first, Qt::ElideRight, textWidth));
    } else {
        const int block = firstMetrics.height() + 2 + secondMetrics.height();
        const int top = r.top() + (r.height() - block) / 2;
        painter->drawText(QRect(textLeft, top, textWidth, firstMetrics.height()), Qt::AlignLeft,
                          firstMetrics.elidedText(first, Qt::ElideRight, textWidth));
        painter->setFont(secondFont);
        painter->setPen(c.onSurfaceVariant);
        painter->drawText(QRect(textLeft, top + firstMetrics.height() + 2, textWidth, secondMetrics.height()),
                          Qt::AlignLeft, secondMetrics.elidedText(second, Qt::ElideRight, textWidth));
    }
    painter->restore();
}

} // namespace kovra
