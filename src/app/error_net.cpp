#include "app/error_net.h"

#include "platform/backend/backend_error.h"
#include "utils/log.h"

#include <atomic>

#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define KOVRA_HAS_BACKTRACE 1
#endif

namespace kovra {

namespace {

QtMessageHandler g_precedent = nullptr;
std::atomic<bool> g_pose{false};
thread_local bool g_dansLeFilet = false;

void gestionnaireQt(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (g_precedent)
        g_precedent(type, context, message);
    // Our own log lines go through the debug channel; only the toolkit's
    // errors are logged again, and never from inside this handler.
    if ((type != QtCriticalMsg && type != QtFatalMsg) || g_dansLeFilet)
        return;
    g_dansLeFilet = true;
    log::line(QStringLiteral("ERREUR INTERFACE"), message);
    g_dansLeFilet = false;
}

} // namespace

void poserLeFiletDErreurs()
{
    if (g_pose.exchange(true))
        return;
    g_precedent = qInstallMessageHandler(gestionnaireQt);
}

QString pileCourante()
{
#ifdef KOVRA_HAS_BACKTRACE
    void *cadres[48];
    const int n = backtrace(cadres, 48);
    char **noms = backtrace_symbols(cadres, n);
    if (!noms)
        return {};
    QStringList lignes;
    for (int i = 1; i < n; ++i)
        lignes << QString::fromLocal8Bit(noms[i]);
    free(noms);
    return lignes.join(QLatin1Char('\n'));
#else
    return {};
#endif
}

QString texteDeLErreur(std::exception_ptr erreur)
{
    try {
        std::rethrow_exception(erreur);
    } catch (const backend::BackendException &e) {
        return e.error().toString();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("exception inconnue");
    }
}

bool signalerErreurNonRattrapee(const QString &erreur, const QString &pile)
{
    log::line(QStringLiteral("ERREUR NON RATTRAPÉE"), erreur + QLatin1Char('\n') + pile);
    return true;
}

bool signalerErreurNonRattrapee(std::exception_ptr erreur)
{
    return signalerErreurNonRattrapee(texteDeLErreur(erreur), pileCourante());
}

KovraApplication::KovraApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool KovraApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        signalerErreurNonRattrapee(std::current_exception());
        return true;
    }
}

} // namespace kovra
