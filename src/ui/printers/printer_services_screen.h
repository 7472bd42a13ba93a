#pragma once
// The printer installation and test screen, in its least form until the
// printing module comes: its title, over the stand-in page naming the module.
#include "ui/common/ecran_a_venir.h"

namespace kovra {

class PrinterServicesScreen : public EcranAVenir
{
    Q_OBJECT
public:
    // The brand's name followed by " Printer Services".
    static QString titre();

    explicit PrinterServicesScreen(const QString &texte = QString(), QWidget *parent = nullptr);
};

} // namespace kovra
