#include "app/app_entry.h"

#include "app/embedded_start.h"
#include "app/error_net.h"
#include "app/start_sequence.h"
#include "platform/plugins/web_engine/web_engine_view.h"
#include "services/boot_trace.h"
#include "utils/async.h"

namespace {

// The version the package reports (About sheet, update check).
const QString kVersionPaquet = QStringLiteral("0.1.0");

} // namespace

int kovraAppMain(int argc, char **argv)
{
    // The stopwatch of the start-up milestones starts before anything else.
    kovra::BootTrace::instance();

    kovra::WebEngineViewController::avantApplication();
    kovra::KovraApplication app(argc, argv);
    kovra::WebEngineViewController::install();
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
