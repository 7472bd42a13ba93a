#pragma once
// The dense row of the composer's lists (the "/" panel, the template
// picker): an icon, a bold title and a subtitle cut to its lines. One
// delegate over a QStandardItemModel whose items carry the roles below.
#include <QStyledItemDelegate>

class QStandardItem;

namespace kovra {

class DelegueLigneComposer : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum Roles { RoleIcone = Qt::UserRole + 1, RoleSousTitre, RoleLignes };

    using QStyledItemDelegate::QStyledItemDelegate;

    static QStandardItem *ligne(const QString &icone, const QString &titre, const QString &sousTitre, int lignes = 1);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace kovra
