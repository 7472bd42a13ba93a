// The home shell's two figures, on the offscreen platform, with the demo-like
// workspace of an embedded backend already signed in and loaded:
// - FirstFrame: from "the workspace is known" (signed-in controller, loaded
//   workspace) to the shell's first frame: building the shell, laying it out
//   and painting it once into an image, wide (1280 px) and narrow (600 px);
// - TabSwitch: switching to an already opened tab and painting the frame
//   that shows it (wide: the tab's screen is built again, as the shell does;
//   narrow: the kept screen is raised).
// Each iteration also runs a raw baseline doing the same amount of widget
// work by hand (a window of as many plain buttons and labels, painted once; a
// plain stacked widget switching pages); the medians, the 95th percentile and
// the ratio against the baseline are reported. All on the one UI thread.
#include "bench_main.h"

#include "platform/backend/backend_services.h"
#include "platform/backend/embedded/embedded_backend.h"
#include "platform/backend/embedded/documents/embedded_document_server.h"
#include "platform/secrets/secret_store.h"
#include "services/workspace_provisioning.h"
#include "state/auth_controller.h"
#include "state/tenant_controller.h"
#include "ui/common/contexte_session.h"
#include "ui/common/navigateur.h"
#include "ui/home/bouton_onglet.h"
#include "ui/home/ecrans_onglets.h"
#include "ui/home/home_shell.h"
#include "utils/async.h"
#include "utils/preferences.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

using namespace kovra;

namespace {

template <typename T>
T attendre(QCoro::Task<T> task)
{
    return QCoro::waitFor(task);
}

bool attendreQue(const std::function<bool()> &condition, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!condition() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// One signed-in administrator of a workspace that can send WhatsApp, with
// three shortcuts (eight tabs in all).
struct Session
{
    QTemporaryDir dossier;
    std::unique_ptr<backend::EmbeddedBackend> backend;
    std::unique_ptr<AuthController> auth;
    std::unique_ptr<TenantController> tenant;

    Session()
    {
        Preferences::useFile(dossier.filePath(QStringLiteral("preferences.ini")));
        SecretStore::setInstance(std::make_unique<MemorySecretStore>());
        backend::EmbeddedBackend::Options o;
        o.folder = dossier.filePath(QStringLiteral("backend"));
        backend = attendre(backend::EmbeddedBackend::open(o));
        ProvisionRequest r;
        r.workspaceName = QStringLiteral("Atelier Kin");
        r.adminEmail = QStringLiteral("admin@atelier.cd");
        r.adminName = QStringLiteral("Administrateur");
        r.adminPassword = QStringLiteral("Motdepasse-Atelier-1");
        const ProvisionResult p = attendre(provisionWorkspace(*backend, r));
        const QString t = QStringLiteral("tenants/") + p.tenantId;
        QList<backend::WriteOp> ops;
        ops.append(backend::WriteOp::update(backend::ResourcePath::parse(t).take(),
                                            {{QStringLiteral("whatsapp.displayPhoneNumber"),
                                              backend::Value("+243 810 000 000")}}));
        ops.append(backend::WriteOp::set(
            backend::ResourcePath::parse(t + QStringLiteral("/raccourcisBarre/") + p.uid).take(),
            {{QStringLiteral("cles"), backend::Value(backend::Array{backend::Value("stock"), backend::Value("vente"),
                                                                    backend::Value("caisse")})}}));
        attendre(backend->documentServer().adminCommit(ops));
        backend::BackendServices::install(backend->services());
        auth = std::make_unique<AuthController>();
        attendre(auth->signIn(r.adminEmail, r.adminPassword));
        attendreQue([&] { return auth->status() == AuthStatus::signedIn && auth->sessionConfirmee(); });
        tenant = std::make_unique<TenantController>();
        tenant->load(p.tenantId);
        attendreQue([&] { return tenant->tenant().has_value(); });
        ContexteSession::instance().setAuth(auth.get());
        ContexteSession::instance().setTenant(tenant.get());
    }

    ~Session()
    {
        ContexteSession::instance().setAuth(nullptr);
        ContexteSession::instance().setTenant(nullptr);
        tenant->dispose();
        tenant.reset();
        auth->dispose();
        auth.reset();
        backend::BackendServices::clear();
        backend.reset();
        SecretStore::setInstance(nullptr);
        Preferences::useFile({});
    }
};

Session &session()
{
    static Session s;
    return s;
}

// The shell inside the application's page stack, at this width, its first
// frame painted.
std::unique_ptr<Navigateur> premiereImage(int largeur, HomeShell **shell = nullptr)
{
    Session &s = session();
    auto *h = new HomeShell(*s.auth, *s.tenant);
    auto fenetre = std::make_unique<Navigateur>(h);
    fenetre->setAttribute(Qt::WA_DontShowOnScreen);
    fenetre->resize(largeur, 760);
    fenetre->show();
    // Layout requests and the like, as the event loop runs them before a frame.
    QCoreApplication::sendPostedEvents();
    QImage image(fenetre->size(), QImage::Format_ARGB32_Premultiplied);
    fenetre->render(&image);
    benchmark::DoNotOptimize(image.bits());
    if (shell)
        *shell = h;
    return fenetre;
}

// Baseline of the first frame: a window with a column of eight plain
// buttons and a page of three labels, laid out and painted once.
std::unique_ptr<QWidget> premiereImageBrute(int largeur)
{
    auto fenetre = std::make_unique<QWidget>();
    fenetre->setAttribute(Qt::WA_DontShowOnScreen);
    auto *ligne = new QHBoxLayout(fenetre.get());
    auto *rail = new QVBoxLayout;
    for (int i = 0; i < 8; ++i)
        rail->addWidget(new QPushButton(QStringLiteral("Onglet %1").arg(i)));
    ligne->addLayout(rail);
    auto *page = new QVBoxLayout;
    page->addWidget(new QLabel(QStringLiteral("Titre")));
    page->addWidget(new QLabel(QStringLiteral("Atelier Kin")));
    page->addWidget(new QLabel(QStringLiteral("Le module arrive dans une prochaine version.")), 1);
    ligne->addLayout(page, 1);
    fenetre->resize(largeur, 760);
    fenetre->show();
    QCoreApplication::sendPostedEvents();
    QImage image(fenetre->size(), QImage::Format_ARGB32_Premultiplied);
    fenetre->render(&image);
    benchmark::DoNotOptimize(image.bits());
    return fenetre;
}

void rapporter(benchmark::State &state, const std::vector<double> &mesures, const std::vector<double> &brutes)
{
    const double m = kovra::bench::centile(mesures, 0.5);
    const double b = kovra::bench::centile(brutes, 0.5);
    state.counters["median_ms"] = m;
    state.counters["p95_ms"] = kovra::bench::centile(mesures, 0.95);
    state.counters["baseline_ms"] = b;
    state.counters["ratio"] = b > 0 ? m / b : 0;
}

void BM_FirstFrame(benchmark::State &state)
{
    session();
    const int largeur = int(state.range(0));
    // One-off costs (fonts, style, icon font) paid once, apart.
    QElapsedTimer unique;
    unique.start();
    premiereImage(largeur).reset();
    premiereImageBrute(largeur).reset();
    state.counters["one_off_ms"] = double(unique.nsecsElapsed()) / 1e6;
    std::vector<double> mesures;
    std::vector<double> brutes;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        auto fenetre = premiereImage(largeur);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000.0);
        mesures.push_back(ms);
        fenetre.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        t.restart();
        premiereImageBrute(largeur).reset();
        brutes.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    rapporter(state, mesures, brutes);
    state.SetLabel(largeur >= 820 ? "large" : "etroit");
}
BENCHMARK(BM_FirstFrame)->Arg(1280)->Arg(600)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TabSwitch(benchmark::State &state)
{
    const int largeur = int(state.range(0));
    HomeShell *shell = nullptr;
    auto fenetre = premiereImage(largeur, &shell);
    attendreQue([&] { return shell->visibleTabs().size() == 8; });
    const int a = indexDeCle(QStringLiteral("clients"));
    const int b = indexDeCle(QStringLiteral("tendance"));
    // Both opened once.
    shell->select(a);
    shell->select(b);
    QImage image(fenetre->size(), QImage::Format_ARGB32_Premultiplied);

    // Baseline: a plain stacked widget of two label pages, same size.
    QStackedWidget pile;
    pile.setAttribute(Qt::WA_DontShowOnScreen);
    pile.addWidget(new QLabel(QStringLiteral("Clients")));
    pile.addWidget(new QLabel(QStringLiteral("Tendance")));
    pile.resize(largeur, 760);
    pile.show();

    std::vector<double> mesures;
    std::vector<double> brutes;
    bool versA = true;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        shell->select(versA ? a : b);
        QCoreApplication::sendPostedEvents();
        fenetre->render(&image);
        benchmark::DoNotOptimize(image.bits());
        const double ms = double(t.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000.0);
        mesures.push_back(ms);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        t.restart();
        pile.setCurrentIndex(versA ? 0 : 1);
        QCoreApplication::sendPostedEvents();
        pile.render(&image);
        benchmark::DoNotOptimize(image.bits());
        brutes.push_back(double(t.nsecsElapsed()) / 1e6);
        versA = !versA;
    }
    rapporter(state, mesures, brutes);
    state.SetLabel(largeur >= 820 ? "large (ecran reconstruit)" : "etroit (ecran garde)");
}
BENCHMARK(BM_TabSwitch)->Arg(1280)->Arg(600)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

KOVRA_BENCH_MAIN()
