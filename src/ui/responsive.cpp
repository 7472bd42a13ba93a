#include "ui/responsive.h"

#include <QWidget>

namespace kovra {

bool Responsive::isWide(const QWidget *widget)
{
    if (!widget)
        return false;
    const QWidget *fenetre = widget->window();
    return isWide(double((fenetre ? fenetre : widget)->width()));
}

} // namespace kovra
