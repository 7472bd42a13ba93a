// Start-up probe: time from the process's start to the first painted frame
// of the sign-in screen (offscreen), the cross-fade from the splash that
// follows reported apart, and the resident memory then. Run it twice on the
// same folder to see a first start (demonstration workspace created) and a
// later one:  startup_bench [folder]
#include "app/error_net.h"
#include "app/root_view.h"
#include "app/start_sequence.h"
#include "services/boot_trace.h"
#include "ui/auth/login_screen.h"
#include "utils/async.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <unistd.h>

namespace {

// Milliseconds since the process started, from the kernel's records.
double depuisLeLancementMs()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray s = stat.readAll();
    const QList<QByteArray> champs = s.mid(s.lastIndexOf(')') + 2).split(' ');
    const double debutTicks = champs.value(19).toDouble(); // field 22 of the whole line
    const double maintenant = uptime.readAll().split(' ').value(0).toDouble();
    return (maintenant - debutTicks / double(sysconf(_SC_CLK_TCK))) * 1000.0;
}

// Notes the first paint of the sign-in screen (or of any widget inside it):
// its first frame, drawn as the cross-fade from the splash begins.
class PremierRendu : public QObject
{
public:
    double ms = -1;
    qint64 depuisMain = -1;
    const QElapsedTimer *horloge = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (ms < 0 && event->type() == QEvent::Paint) {
            for (QObject *o = watched; o; o = o->parent()) {
                if (qobject_cast<kovra::LoginScreen *>(o)) {
                    ms = depuisLeLancementMs();
                    depuisMain = horloge ? horloge->elapsed() : -1;
                    break;
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

long vmRssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &ligne : f.readAll().split('\n'))
        if (ligne.startsWith("VmRSS:"))
            return ligne.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    kovra::BootTrace::instance();
    QElapsedTimer depuisMain;
    depuisMain.start();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KOVRA_EMBEDDED_PORT", "0");
    QTemporaryDir temporaire;
    const QString dossier = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporaire.path();
    QDir().mkpath(dossier);
    qputenv("XDG_DATA_HOME", (dossier + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (dossier + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (dossier + QStringLiteral("/cache")).toUtf8());
    qputenv("HOME", dossier.toUtf8());

    kovra::KovraApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kovra"));
    QApplication::setApplicationName(QStringLiteral("Kovra Voravoda"));

    PremierRendu premierRendu;
    premierRendu.horloge = &depuisMain;
    app.installEventFilter(&premierRendu);

    kovra::DemarrageOptions options;
    options.demarrerReseau = false;
    kovra::Demarrage demarrage(std::move(options));
    kovra::async::fireAndForget(demarrage.executer(), QStringLiteral("DÉMARRAGE"));

    int code = 1;
    QTimer garde;
    garde.setSingleShot(true);
    QObject::connect(&garde, &QTimer::timeout, &app, [] {
        std::fputs("écran de connexion non montré en 30 s\n", stderr);
        QCoreApplication::exit(1);
    });
    garde.start(30000);
    double debutFondu = -1;
    QTimer sonde;
    QObject::connect(&sonde, &QTimer::timeout, &app, [&] {
        kovra::KovraApp *k = demarrage.app();
        if (!k)
            return;
        auto *login = qobject_cast<kovra::LoginScreen *>(k->root().ecranCourant());
        if (!login || !login->isVisible())
            return;
        if (debutFondu < 0)
            debutFondu = depuisLeLancementMs();
        // Fully shown: the cross-fade from the splash is over.
        if (k->root().enTransition())
            return;
        sonde.stop();
        // A frame of the screen fully shown.
        k->window().repaint();
        const double montre = depuisLeLancementMs();
        const long rss = vmRssKb();
        if (premierRendu.ms < 0) {
            // Shown without a paint seen (nothing to fade from): this frame is the first.
            premierRendu.ms = montre;
            premierRendu.depuisMain = depuisMain.elapsed();
        }
        std::printf("écran de connexion peint pour la première fois : %.0f ms depuis le lancement du processus "
                    "(%lld ms depuis main)\n",
                    premierRendu.ms, static_cast<long long>(premierRendu.depuisMain));
        std::printf("  fondu enchaîné depuis l'écran d'accueil, à part : commencé à %.0f ms, écran entièrement "
                    "montré à %.0f ms (%.0f ms d'animation, %d ms prévues)\n",
                    debutFondu, montre, montre - premierRendu.ms, kovra::RootView::kFonduMs);
        std::printf("mémoire résidente (VmRSS) : %.1f Mo\n", rss / 1024.0);
        std::printf("objectifs : premier rendu < 400 ms, < 120 Mo -> %s\n",
                    (premierRendu.ms < 400 && rss < 120 * 1024) ? "atteints" : "NON atteints");
        if (argc > 2)
            k->window().grab().save(QString::fromLocal8Bit(argv[2]));
        code = 0;
        QCoreApplication::exit(0);
    });
    sonde.start(1);
    app.exec();
    return code;
}
