#include "platform/process/processus.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

namespace kovra {

std::optional<QString> SystemProcessus::demarrerDetache(const QString &programme, const QStringList &arguments)
{
    if (programme.isEmpty())
        return QStringLiteral("aucun programme à démarrer");
    QProcess processus;
    processus.setProgram(programme);
    processus.setArguments(arguments);
    // The installer must not hold the application's folder as its current one.
    const QFileInfo fichier(programme);
    if (fichier.isAbsolute())
        processus.setWorkingDirectory(fichier.absolutePath());
    qint64 pid = 0;
    if (processus.startDetached(&pid))
        return std::nullopt;
    const QString detail = processus.errorString();
    QString raison = QStringLiteral("le programme n'a pas pu démarrer");
    if (!detail.isEmpty())
        raison += QStringLiteral(" (") + detail + QLatin1Char(')');
    return raison;
}

void SystemProcessus::terminer(int code)
{
    QCoreApplication::exit(code);
}

SystemProcessus &SystemProcessus::instance()
{
    static SystemProcessus systeme;
    return systeme;
}

} // namespace kovra
