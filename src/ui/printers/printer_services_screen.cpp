#include "ui/printers/printer_services_screen.h"

#include "services/marque_app.h"
#include "ui/common/kovra_app_bar.h"

namespace kovra {

QString PrinterServicesScreen::titre()
{
    return MarqueApp::instance().nom() + QStringLiteral(" Printer Services");
}

PrinterServicesScreen::PrinterServicesScreen(const QString &, QWidget *parent)
    : EcranAVenir(titre(), QStringLiteral("Imprimantes"), true, parent)
{
    appBar()->setActionRetour([this] { close(); });
}

} // namespace kovra
