#include "app/app_entry.h"

#include "app/command_line.h"
#include "app/embedded_start.h"
#include "app/error_net.h"
#include "app/private_data.h"
#include "app/start_sequence.h"
#include "platform/plugins/web_engine/web_engine_view.h"
#include "services/boot_trace.h"
#include "utils/async.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

// The version the package reports and, after "+", its build number (About
// sheet, update check).
const QString kVersionPaquet = QStringLiteral("0.1.0+1");

void nommer()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Kovra"));
    QCoreApplication::setApplicationName(QStringLiteral("Kovra Voravoda"));
    QCoreApplication::setApplicationVersion(kVersionPaquet);
}

void ecrire(std::FILE *flux, const QString &texte)
{
    const QByteArray octets = texte.toUtf8();
    std::fwrite(octets.constData(), 1, size_t(octets.size()), flux);
    std::fflush(flux);
}

} // namespace

int kovraAppMain(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    const kovra::app::LigneDeCommande ligne = kovra::app::lireLigneDeCommande(args);
    kovra::app::appliquerChoixDuBackend(ligne);

    switch (ligne.action) {
    case kovra::app::LigneDeCommande::Action::Aide:
        ecrire(stdout, kovra::app::usage());
        return 0;
    case kovra::app::LigneDeCommande::Action::Refus:
        ecrire(stderr, ligne.erreur + QStringLiteral("\nVoir « kovra --help ».\n"));
        return 2;
    case kovra::app::LigneDeCommande::Action::Provisionner:
    case kovra::app::LigneDeCommande::Action::NouveauMotDePasse: {
        // No window: these run where there is no display.
        QCoreApplication app(argc, argv);
        nommer();
        kovra::app::protegerLesDonnees();
        if (ligne.action == kovra::app::LigneDeCommande::Action::Provisionner)
            return kovra::app::runProvisionCommand(ligne);
        return kovra::app::runNewPasswordCommand(ligne);
    }
    case kovra::app::LigneDeCommande::Action::Demarrer:
        break;
    }

    // The stopwatch of the start-up milestones starts before anything else.
    kovra::BootTrace::instance();

    kovra::WebEngineViewController::avantApplication();
    kovra::KovraApplication app(argc, argv);
    kovra::WebEngineViewController::install();
    nommer();
    kovra::app::protegerLesDonnees();

    kovra::DemarrageOptions options;
    options.arguments = QCoreApplication::arguments().mid(1);
    kovra::Demarrage demarrage(std::move(options));
    kovra::async::fireAndForget(demarrage.executer(), QStringLiteral("DÉMARRAGE"));
    return app.exec();
}
