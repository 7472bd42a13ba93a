#pragma once
// The application started as the entry starts it, on an embedded backend and
// a local store in the test's temporary folder, with the demonstration
// workspace's administrator given a known password.
#include "app/start_sequence.h"
#include "core/services/session_fixture.h"
#include "data/quick_reply_cache.h"
#include "db/app_database.h"
#include "services/firestore_health.h"
#include "services/update/app_update_service.h"

#include <QPixmapCache>

namespace kovra::test {

inline const QString kDemoEmail = QStringLiteral("admin@demo.kovra.local");
inline const QString kDemoPassword = QStringLiteral("Demo-Motdepasse-2026");

class AppStartTest : public SessionTest
{
protected:
    void TearDown() override
    {
        finir();
        SessionTest::TearDown();
    }

    // Options of a test start: everything under the temporary folder, no
    // network watch, quick controller waits.
    DemarrageOptions options()
    {
        DemarrageOptions o;
        o.demarrerReseau = false;
        o.provisionnerDemo = false;
        o.authTimings = fastTimings();
        const QString dossier = dir_.filePath(QStringLiteral("backend"));
        o.ouvrirBackend = [dossier] { return ouvrirAvecDemo(dossier); };
        const QString base = dir_.filePath(QStringLiteral("kovra.sqlite"));
        o.ouvrirBaseLocale = [base] { return std::make_unique<db::AppDatabase>(base); };
        o.arreterSynchro = [this] { ++arrets_; };
        return o;
    }

    static QCoro::Task<std::unique_ptr<backend::EmbeddedBackend>> ouvrirAvecDemo(QString dossier)
    {
        backend::EmbeddedBackend::Options o;
        o.folder = dossier;
        auto ouvert = co_await backend::EmbeddedBackend::open(o);
        if (co_await hasAnyWorkspace(*ouvert))
            co_return ouvert;
        ProvisionRequest demo;
        demo.workspaceName = QStringLiteral("Démo Kovra");
        demo.adminEmail = kDemoEmail;
        demo.adminName = QStringLiteral("Administrateur démo");
        demo.adminPassword = kDemoPassword;
        demo.demo = true;
        co_await provisionWorkspace(*ouvert, demo);
        co_return ouvert;
    }

    // A backend that never answers in the test's time.
    static QCoro::Task<std::unique_ptr<backend::EmbeddedBackend>> silencieux()
    {
        co_await async::sleep(3000);
        co_return std::unique_ptr<backend::EmbeddedBackend>();
    }

    Demarrage &demarrer(DemarrageOptions o)
    {
        demarrage_ = std::make_unique<Demarrage>(std::move(o));
        await(demarrage_->executer());
        return *demarrage_;
    }

    // The health watch the home shell started reads through this backend:
    // it stops before the backend goes.
    void finir()
    {
        FirestoreHealth::instance().reinitialiser();
        NetworkService::instance().watchTenant(QString());
        AppUpdateService::instance().reinitialiser();
        QuickReplyCache::instance().reinitialiser();
        demarrage_.reset();
        pumpEvents(20);
    }

    RootView &root() { return demarrage_->app()->root(); }

    bool montre(const QString &cle)
    {
        return waitUntil([&] {
            return root().cleCourante() == cle && root().ecranCourant() && root().ecranCourant()->isVisible();
        });
    }

    std::unique_ptr<Demarrage> demarrage_;
    int arrets_ = 0;
};

} // namespace kovra::test
