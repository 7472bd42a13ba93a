#include "ui/common/app_navigator.h"

namespace kovra {

QPointer<QWidget> &AppNavigator::stockage()
{
    static QPointer<QWidget> racine;
    return racine;
}

QWidget *AppNavigator::racine()
{
    return stockage().data();
}

QWidget *AppNavigator::racineMontee()
{
    QWidget *r = stockage().data();
    return r && r->isVisible() ? r : nullptr;
}

void AppNavigator::definir(QWidget *racine)
{
    stockage() = racine;
}

} // namespace kovra
