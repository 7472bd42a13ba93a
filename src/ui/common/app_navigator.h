#pragma once
// The application's root window as seen by code that has no view of its own
// (services, the root error dialog, the message windows): the application
// root registers its window once built and clears it when torn down. Absent
// before the root is built and after it is gone; "monte" only while it is
// shown on screen.
#include <QPointer>
#include <QWidget>

namespace kovra {

class AppNavigator
{
public:
    // The registered root window, or null.
    static QWidget *racine();
    // The root window when it is registered and shown, else null.
    static QWidget *racineMontee();
    // Registers the root window (null clears it). A window registered and
    // then destroyed reads as null.
    static void definir(QWidget *racine);

private:
    static QPointer<QWidget> &stockage();
};

} // namespace kovra
