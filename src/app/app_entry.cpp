#include "app/app_entry.h"

#include "app/embedded_start.h"
#include "app/error_net.h"
#include "app/start_sequence.h"
#include "services/boot_trace.h"
#include "utils/async.h"

namespace {

// The version the package reports and, after "+", its build number (About
// sheet, update check).
const QString kVersionPaquet = QStringLiteral("0.1.0+1");

} // namespace

int kovraAppMain(int argc, char **argv)
{
    // The stopwatch of the start-up milestones starts before anything else.
    kovra::BootTrace::instance();

    kovra::KovraApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kovra"));
    QApplication::setApplicationName(QStringLiteral("Kovra Voravoda"));
    QApplication::setApplicationVersion(kVersionPaquet);

    const QStringList args = QApplication::arguments().mid(1);
    if (args.contains(QStringLiteral("--provision")))
        return kovra::app::runProvisionCommand(args);

    kovra::DemarrageOptions options;
    options.arguments = args;
    kovra::Demarrage demarrage(std::move(options));
    kovra::async::fireAndForget(demarrage.executer(), QStringLiteral("DÉMARRAGE"));
    return app.exec();
}
