#pragma once
// The printer installation and test screen, in its least form until the
// printing module comes: its title, and a page that says what it will offer.
#include <QWidget>

namespace kovra {

class PrinterServicesScreen : public QWidget
{
    Q_OBJECT
public:
    // The brand's name followed by " Printer Services".
    static QString titre();

    explicit PrinterServicesScreen(const QString &texte = QString(), QWidget *parent = nullptr);

Q_SIGNALS:
    void fermeture();
};

} // namespace kovra
