#include "app/embedded_start.h"

#include "platform/backend/embedded/auth/auth_server.h"
#include "platform/secrets/secret_store.h"
#include "services/workspace_provisioning.h"
#include "utils/app_config.h"
#include "utils/app_folders.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <optional>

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

void printFailure(const QString &message)
{
    const QByteArray text = (QStringLiteral("Échec : ") + message + QLatin1Char('\n')).toUtf8();
    std::fputs(text.constData(), stderr);
}

// Runs one action on the embedded backend in the event loop; its exit status.
int runOnBackend(std::function<QCoro::Task<void>(backend::EmbeddedBackend &)> action)
{
    int status = 1;
    auto task = [&]() -> QCoro::Task<void> {
        try {
            auto backend = co_await backend::EmbeddedBackend::open(embeddedOptions());
            co_await action(*backend);
            status = 0;
        } catch (const backend::BackendException &e) {
            printFailure(e.error().message);
        }
        QCoreApplication::exit(status);
    };
    // Started once the loop runs: an action that ends at once must still
    // find a loop to leave.
    std::optional<QCoro::Task<void>> pending;
    QTimer::singleShot(0, [&] { pending.emplace(task()); });
    QCoreApplication::exec();
    return status;
}

QCoro::Task<void> provisionner(backend::EmbeddedBackend &backend, ProvisionRequest request)
{
    const ProvisionResult created = co_await provisionWorkspace(backend, request);
    printCredentials(created, QStringLiteral("Espace « %1 » créé (%2). Connexion :")
                                  .arg(request.workspaceName, created.tenantId));
}

QCoro::Task<void> nouveauMotDePasse(backend::EmbeddedBackend &backend, QString email)
{
    backend::EmbeddedAuthServer &server = backend.authServer();
    backend::Result<backend::AuthUserRecord> user = server.getUserByEmail(email);
    if (!user)
        throw backend::BackendException(user.error());
    ProvisionResult result;
    result.uid = user->uid;
    result.email = user->email;
    result.password = generatePassword();
    log::maskSecret(result.password);
    if (backend::Status set = server.setPassword(user->uid, result.password); !set)
        throw backend::BackendException(set.error());
    printCredentials(result, QStringLiteral("Nouveau mot de passe enregistré ; les sessions ouvertes de ce compte "
                                            "sont fermées. Connexion :"));
    co_return;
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
    options.secrets = &SecretStore::instance();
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

int runProvisionCommand(const LigneDeCommande &ligne)
{
    ProvisionRequest request;
    request.workspaceName = ligne.entreprise;
    request.adminEmail = ligne.email;
    request.adminName = ligne.nom;
    request.demo = ligne.demo;
    return runOnBackend(
        [request](backend::EmbeddedBackend &backend) { return provisionner(backend, request); });
}

int runNewPasswordCommand(const LigneDeCommande &ligne)
{
    const QString email = ligne.email;
    return runOnBackend([email](backend::EmbeddedBackend &backend) { return nouveauMotDePasse(backend, email); });
}

} // namespace kovra::app
