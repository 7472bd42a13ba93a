#include "app/embedded_start.h"

#include "services/workspace_provisioning.h"
#include "utils/app_config.h"
#include "utils/app_folders.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <cstdio>

namespace kovra::app {

namespace {

constexpr quint16 kDefaultPort = 47380;

void printCredentials(const ProvisionResult &r, const QString &title)
{
    const QByteArray text = (title + QStringLiteral("\n  E-mail : ") + r.email + QStringLiteral("\n  Mot de passe : ")
                             + r.password + QStringLiteral("\n  (notez-le : il n'est affiché qu'une fois)\n"))
                                .toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
}

QString argValue(const QStringList &args, const QString &name)
{
    const qsizetype i = args.indexOf(name);
    return (i >= 0 && i + 1 < args.size()) ? args.at(i + 1) : QString();
}

} // namespace

backend::EmbeddedBackend::Options embeddedOptions()
{
    backend::EmbeddedBackend::Options options;
    options.folder = AppFolders::backendDir();
    const BackendConfig config = BackendConfig::load();
    if (!config.projectId.isEmpty())
        options.projectId = config.projectId;
    if (!config.storageBucket.isEmpty())
        options.bucket = config.storageBucket;
    bool ok = false;
    const uint port = qEnvironmentVariable("KOVRA_EMBEDDED_PORT").toUInt(&ok);
    options.port = (ok && port <= 65535) ? quint16(port) : kDefaultPort;
    return options;
}

QCoro::Task<bool> provisionnerDemoSiVide(backend::EmbeddedBackend &backend)
{
    if (co_await hasAnyWorkspace(backend))
        co_return false;
    ProvisionRequest demo;
    demo.workspaceName = QStringLiteral("Démo Kovra");
    demo.adminEmail = QStringLiteral("admin@demo.kovra.local");
    demo.adminName = QStringLiteral("Administrateur démo");
    demo.demo = true;
    const ProvisionResult created = co_await provisionWorkspace(backend, demo);
    printCredentials(created, QStringLiteral("Espace de démonstration créé. Connexion :"));
    co_return true;
}

int runProvisionCommand(const QStringList &args)
{
    ProvisionRequest request;
    request.workspaceName = argValue(args, QStringLiteral("--entreprise"));
    request.adminEmail = argValue(args, QStringLiteral("--email"));
    request.adminName = argValue(args, QStringLiteral("--nom"));
    request.demo = args.contains(QStringLiteral("--demo"));
    if (request.workspaceName.isEmpty() || request.adminEmail.isEmpty()) {
        std::fputs("Usage : kovra --provision --entreprise NOM --email ADRESSE [--nom NOM] [--demo]\n", stderr);
        return 2;
    }
    int status = 1;
    auto task = [&]() -> QCoro::Task<void> {
        try {
            auto backend = co_await backend::EmbeddedBackend::open(embeddedOptions());
            const ProvisionResult created = co_await provisionWorkspace(*backend, request);
            printCredentials(created, QStringLiteral("Espace « %1 » créé (%2). Connexion :")
                                          .arg(request.workspaceName, created.tenantId));
            status = 0;
        } catch (const backend::BackendException &e) {
            const QByteArray text = (QStringLiteral("Échec : ") + e.error().message + QLatin1Char('\n')).toUtf8();
            std::fputs(text.constData(), stderr);
        }
        QCoreApplication::exit(status);
    };
    auto pending = task();
    QCoreApplication::exec();
    return status;
}

} // namespace kovra::app
