#include "ui/conversation/composer/ligne_composer.h"

#include "theme/kovra_theme.h"
#include "ui/common/icones.h"

#include <QPainter>
#include <QStandardItem>
#include <QTextLayout>

namespace kovra {

namespace {
constexpr int kMarge = 12;
constexpr int kIcone = 22;
} // namespace

QStandardItem *DelegueLigneComposer::ligne(const QString &icone, const QString &titre, const QString &sousTitre,
                                           int lignes)
{
    auto *item = new QStandardItem(titre);
    item->setData(icone, RoleIcone);
    item->setData(sousTitre, RoleSousTitre);
    item->setData(lignes, RoleLignes);
    item->setEditable(false);
    item->setToolTip(sousTitre);
    return item;
}

QSize DelegueLigneComposer::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int lignes = qMax(1, index.data(RoleLignes).toInt());
    const QFontMetrics fm(option.font);
    return {200, 10 + fm.height() + 2 + lignes * fm.height() + 10};
}

void DelegueLigneComposer::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ThemeColors &c = KovraTheme::current();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    if (option.state & (QStyle::State_MouseOver | QStyle::State_Selected))
        painter->fillRect(r, c.inputFill);
    const QRect zoneIcone(r.left() + kMarge, r.top() + (r.height() - kIcone) / 2, kIcone, kIcone);
    Icones::dessiner(*painter, zoneIcone, index.data(RoleIcone).toString(), c.primary);

    const int x = zoneIcone.right() + kMarge;
    const int largeur = r.right() - kMarge - x;
    QFont gras = option.font;
    gras.setBold(true);
    const QFontMetrics fmGras(gras);
    const QFontMetrics fm(option.font);
    int y = r.top() + 10;
    painter->setFont(gras);
    painter->setPen(c.onSurface);
    painter->drawText(QRect(x, y, largeur, fmGras.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      fmGras.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, largeur));
    y += fmGras.height() + 2;

    painter->setFont(option.font);
    painter->setPen(c.onSurfaceVariant);
    const int lignes = qMax(1, index.data(RoleLignes).toInt());
    QString reste = index.data(RoleSousTitre).toString().simplified();
    for (int i = 0; i < lignes && !reste.isEmpty(); ++i) {
        QString texte;
        if (i == lignes - 1) {
            texte = fm.elidedText(reste, Qt::ElideRight, largeur);
            reste.clear();
        } else {
            QTextLayout mise(reste, option.font);
            mise.beginLayout();
            QTextLine l = mise.createLine();
            l.setLineWidth(largeur);
            mise.endLayout();
            texte = reste.left(l.textLength());
            reste = reste.mid(l.textLength()).trimmed();
        }
        painter->drawText(QRect(x, y, largeur, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, texte);
        y += fm.height();
    }
    painter->setPen(c.divider);
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->restore();
}

} // namespace kovra
