#pragma once
// Shared helpers of the session tests: an embedded backend with the session
// functions registered and the plain resume endpoint routed on a loopback
// server of its own, installed as the application's backend; an in-memory
// secret store; the process-wide state they touch put back after each test.
#include "core/data/data_fixture.h"
#include "data/quick_reply_cache.h"
#include "platform/backend/embedded/auth/auth_server.h"
#include "platform/backend/embedded/embedded_backend.h"
#include "platform/backend/embedded/documents/embedded_document_server.h"
#include "platform/backend/embedded/http_server.h"
#include "platform/secrets/secret_store.h"
#include "services/boot_trace.h"
#include "services/local_wipe_hook.h"
#include "services/session_appareil.h"
#include "services/session_functions.h"
#include "services/workspace_provisioning.h"
#include "state/auth_controller.h"

#include <QFile>
#include <atomic>
#include <memory>

namespace kovra::test {

// Records the public state of a controller at each of its notifications.
class AuthStateRecorder
{
public:
    struct Etat
    {
        AuthStatus status;
        std::optional<AppUser> user;
        bool sessionConfirmee;
        bool enEmprunt;
    };

    explicit AuthStateRecorder(AuthController &c)
        : connection_(QObject::connect(&c, &AuthController::changed, [this, &c] {
              etats.push_back(Etat{c.status(), c.user(), c.sessionConfirmee(), c.enEmprunt()});
          }))
    {
    }
    ~AuthStateRecorder() { QObject::disconnect(connection_); }
    int count() const { return int(etats.size()); }

    std::vector<Etat> etats;

private:
    QMetaObject::Connection connection_;
};

class SessionTest : public DataLayerTest
{
protected:
    void SetUp() override
    {
        DataLayerTest::SetUp();
        resilientTimings().resubscriptionWait = [](qint64) { return 20; };
        auto store = std::make_unique<MemorySecretStore>();
        secrets_ = store.get();
        SecretStore::setInstance(std::move(store));
        SessionAppareil::delais() = SessionAppareil::Delais{};
        SessionAppareil::setAdresseReprise({});
        await(SessionAppareil::oublierLocal());
        setOublierDiscussionsLocales({});
        BootTrace::instance().reinitialiser();
    }

    void TearDown() override
    {
        controller_.reset();
        pumpEvents(20);
        await(SessionAppareil::oublierLocal());
        SessionAppareil::setAdresseReprise({});
        SessionAppareil::delais() = SessionAppareil::Delais{};
        setOublierDiscussionsLocales({});
        // The shell warmed the process-wide cache: its stream reads through
        // this backend and stops before the backend goes.
        QuickReplyCache::instance().reinitialiser();
        backend::BackendServices::clear();
        reprise_.reset();
        backend_.reset();
        SecretStore::setInstance(nullptr);
        DataLayerTest::TearDown();
    }

    // Opens the backend, registers the session functions, routes the resume
    // endpoint and installs the backend as the application's.
    void openBackend()
    {
        backend::EmbeddedBackend::Options options;
        options.folder = dir_.filePath(QStringLiteral("backend"));
        backend_ = await(backend::EmbeddedBackend::open(options));
        registerSessionFunctions(*backend_);
        reprise_ = std::make_unique<backend::HttpServer>();
        ASSERT_TRUE(reprise_->listen(0).ok());
        routeSessionReprise(*reprise_, *backend_);
        SessionAppareil::setAdresseReprise(reprise_->baseUrl());
        backend::BackendServices::install(backend_->services());
    }

    ProvisionResult provision(const QString &entreprise, const QString &email, const QString &password)
    {
        ProvisionRequest r;
        r.workspaceName = entreprise;
        r.adminEmail = email;
        r.adminName = QStringLiteral("Béatrice Admin");
        r.adminPassword = password;
        return await(provisionWorkspace(*backend_, r));
    }

    // Waits that hold for a test: the real ones are far longer.
    static AuthTimings fastTimings()
    {
        AuthTimings t;
        t.resolutionUnitMs = 20;
        t.verificationMs = 60000;
        t.silentResumeDelayMs = 10;
        return t;
    }

    AuthController &makeController(AuthTimings timings = fastTimings())
    {
        controller_ = std::make_unique<AuthController>(std::move(timings));
        return *controller_;
    }

    AuthController &c() { return *controller_; }

    bool signedInAs(const QString &uid) const
    {
        return controller_ && controller_->status() == AuthStatus::signedIn && controller_->user() &&
               controller_->user()->uid() == uid;
    }

    // Signs in through the controller and waits for the workspace record.
    void signInAndWait(const QString &email, const QString &password, const QString &uid)
    {
        await(c().signIn(email, password));
        ASSERT_TRUE(waitUntil([&] { return signedInAs(uid) && c().sessionConfirmee(); }));
    }

    void serverUpdate(const QString &path, const backend::Map &dotted)
    {
        QList<backend::WriteOp> ops;
        ops.append(backend::WriteOp::update(backend::ResourcePath::parse(path).take(), dotted));
        await(backend_->documentServer().adminCommit(ops));
    }

    std::optional<backend::Document> serverGet(const QString &path)
    {
        return await(backend_->documentServer().adminGet(backend::ResourcePath::parse(path).take()));
    }

    std::optional<QString> storedSecret()
    {
        return await(SecretStore::instance().read(QString::fromLatin1(SessionAppareil::kCleSecret)));
    }

    QByteArray preferencesFile()
    {
        Preferences::instance().sync();
        QFile f(Preferences::instance().filePath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.readAll();
    }

    static QString memberPath(const QString &tenantId, const QString &uid)
    {
        return QStringLiteral("tenants/") + tenantId + QStringLiteral("/users/") + uid;
    }

    MemorySecretStore *secrets_ = nullptr;
    std::unique_ptr<backend::EmbeddedBackend> backend_;
    std::unique_ptr<backend::HttpServer> reprise_;
    std::unique_ptr<AuthController> controller_;
};

} // namespace kovra::test
