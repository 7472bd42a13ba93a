#include "app/app_entry.h"

#include "app/embedded_start.h"
#include "utils/app_folders.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>

namespace {

// Until the start-up sequence and the sign-in screen exist, the window says
// where the suite stands.
void showPlaceholderWindow(QMainWindow &window, const QString &status)
{
    window.setWindowTitle(QStringLiteral("Kovra Voravoda"));
    window.resize(1280, 720);
    auto *label = new QLabel(status, &window);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    window.setCentralWidget(label);
    window.show();
}

} // namespace

int kovraAppMain(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kovra"));
    QApplication::setApplicationName(QStringLiteral("Kovra Voravoda"));

    const QStringList args = QApplication::arguments().mid(1);
    if (args.contains(QStringLiteral("--provision")))
        return kovra::app::runProvisionCommand(args);

    QMainWindow window;
    showPlaceholderWindow(window, QStringLiteral("Ouverture du backend embarqué…"));
    kovra::app::EmbeddedStart start;
    QObject::connect(&start, &kovra::app::EmbeddedStart::statusChanged, &window,
                     [&window](const QString &status) { showPlaceholderWindow(window, status); });
    start.begin();
    return app.exec();
}
