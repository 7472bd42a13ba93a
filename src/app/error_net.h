#pragma once
// The net under every uncaught error: errors of the UI toolkit (its critical
// messages) are logged after the handler already installed has seen them,
// and an exception that escapes an event handler is logged with its stack
// and treated as handled, so that the process goes on.
#include <QApplication>
#include <QString>
#include <exception>

namespace kovra {

// Installs the toolkit's hook (once per process; later calls do nothing).
void poserLeFiletDErreurs();

// Logs "[ERREUR NON RATTRAPÉE] <error>\n<stack>"; answers true: handled.
bool signalerErreurNonRattrapee(const QString &erreur, const QString &pile);
bool signalerErreurNonRattrapee(std::exception_ptr erreur);

// The text of an exception of any kind.
QString texteDeLErreur(std::exception_ptr erreur);
// The calling thread's stack, one frame a line ("" where it cannot be read).
QString pileCourante();

// The application object of the program: events whose handler throws are
// reported through signalerErreurNonRattrapee and the loop goes on.
class KovraApplication : public QApplication
{
public:
    KovraApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace kovra
