#include "ui/common/ecran_de_barre.h"

#include "ui/common/icones.h"

#include <QVBoxLayout>

namespace kovra {

EcranDeBarre::EcranDeBarre(QWidget *ecran, QWidget *parent) : QWidget(parent), ecran_(ecran)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (ecran)
        layout->addWidget(ecran);
}

bool EcranDeBarre::dans(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<const EcranDeBarre *>(w))
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

QIcon iconeMenuEcran(const QWidget *widget)
{
    return EcranDeBarre::dans(widget) ? Icones::icone(QStringLiteral("apps")) : QIcon();
}

} // namespace kovra
