#include "ui/common/libelle_coupe.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace kovra {

LibelleCoupe::LibelleCoupe(const QString &texte, QWidget *parent) : QLabel(texte, parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextFormat(Qt::PlainText);
}

QString LibelleCoupe::texteAffiche() const
{
    const QRect zone = contentsRect();
    return fontMetrics().elidedText(text(), Qt::ElideRight, zone.width());
}

QSize LibelleCoupe::minimumSizeHint() const
{
    return QSize(0, fontMetrics().height());
}

QSize LibelleCoupe::sizeHint() const
{
    return QSize(fontMetrics().horizontalAdvance(text()), fontMetrics().height());
}

void LibelleCoupe::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawItemText(&p, contentsRect(), int(alignment()) | Qt::TextSingleLine, option.palette, isEnabled(),
                          texteAffiche(), foregroundRole());
}

} // namespace kovra
