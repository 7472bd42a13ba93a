#pragma once
// The start-up sequence of the application, step by step and in this order:
// the error net, the image cache, the backend opened within 20 s (else the
// application goes on offline), the backend's cache settings, the start-up
// milestone, the French locale, the device settings of documents and
// printers, the local store with the hook that wipes a workspace's local
// conversations, the root shown, the update service given the command line,
// and then — without being awaited — the network watch and the version
// texts.
//
// On the embedded backend, a first start also provisions the demonstration
// workspace and prints its credentials once, and the session functions and
// the device-session resume endpoint are served.
#include "app/kovra_app.h"
#include "platform/backend/embedded/embedded_backend.h"
#include "state/auth_controller.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

namespace kovra {

namespace backend {
class HttpServer;
namespace hosted {
class HostedBackend;
}
}
namespace db {
class AppDatabase;
}

struct DemarrageOptions
{
    using OuvrirBackend = std::function<QCoro::Task<std::unique_ptr<backend::EmbeddedBackend>>()>;

    // The command-line arguments without the program's name.
    QStringList arguments;
    // Opens the backend; empty: the embedded backend of the configuration.
    OuvrirBackend ouvrirBackend;
    int limiteBackendMs = 20000;
    // A first start on an empty backend creates the demonstration workspace.
    bool provisionnerDemo = true;
    // Opens the local store; empty: "kovra.sqlite" in the Documents folder.
    std::function<std::unique_ptr<db::AppDatabase>()> ouvrirBaseLocale;
    // Stops the synchronisation (sign-out, forced close); empty: the
    // synchronisation coordinator's stop.
    std::function<void()> arreterSynchro;
    AuthTimings authTimings;
    // Shows the window (a test may keep it hidden).
    bool afficher = true;
    bool demarrerReseau = true;
    // Starts the update service with the arguments (its checks, the
    // confirmation of an installed update).
    bool demarrerMiseAJour = true;
    // The microphone diagnosis, told whether the environment asks for it.
    std::function<void(bool demande)> diagnosticMicro;
};

class Demarrage : public QObject
{
    Q_OBJECT
public:
    static constexpr int kCacheImagesOctets = 25165824; // 24 MiB
    static constexpr int kCacheImagesNombre = 60;
    static constexpr qint64 kCacheBaseOctets = 12582912; // 12 MiB
    static constexpr qint64 kReessaiEnvoiMs = 60000;
    static inline const QString kJalonBackend = QStringLiteral("Firebase initialisé");

    explicit Demarrage(DemarrageOptions options, QObject *parent = nullptr);
    ~Demarrage() override;

    // Runs the sequence; completes once the root is shown and the services
    // are started. Never throws: each step logs its own failure.
    QCoro::Task<void> executer();

    bool backendOuvert() const { return backend_ != nullptr; }
    backend::EmbeddedBackend *backend() const { return backend_.get(); }
    // The hosted backend, when the configuration chose it and it opened.
    backend::hosted::HostedBackend *backendHeberge() const { return heberge_.get(); }
    db::AppDatabase *baseLocale() const { return base_.get(); }
    KovraApp *app() const { return app_.get(); }
    // The steps run, in their order (diagnostics, tests).
    const QStringList &etapes() const { return etapes_; }
    // What the user was told of damaged files met at start (French texts, in
    // their order): a refused backend, a cache or a local store set aside.
    const QStringList &avis() const { return avis_; }

    // "KOVRA_DIAG_MICRO" asks for the diagnosis only when it is exactly "1".
    static bool diagnosticMicroDemande(const QByteArray &valeur);

Q_SIGNALS:
    void racineAffichee();

private:
    QCoro::Task<void> ouvrirLeBackend();
    QCoro::Task<void> oublierUnProfilSansSession();
    QCoro::Task<void> ouvrirLeBackendHeberge(); // start_sequence_hosted.cpp
    void etape(const QString &nom) { etapes_.append(nom); }
    void avertir(const QString &texte);

    DemarrageOptions options_;
    QStringList etapes_;
    QStringList avis_;
    QStringList avisDuBackend_; // told once the window is there
    std::unique_ptr<backend::EmbeddedBackend> backend_;
    std::unique_ptr<backend::hosted::HostedBackend> heberge_;
    std::unique_ptr<db::AppDatabase> base_;
    std::unique_ptr<KovraApp> app_;
};

} // namespace kovra
