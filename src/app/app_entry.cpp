#include "app/app_entry.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int kovraAppMain(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kovra"));
    QApplication::setApplicationName(QStringLiteral("Kovra Voravoda"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Kovra Voravoda"));
    window.resize(1280, 720);
    auto *label = new QLabel(QStringLiteral("Kovra Voravoda"), &window);
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.show();
    return app.exec();
}
