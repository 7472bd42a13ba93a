#include "services/app_info.h"

#include "services/marque_app.h"

#include <QCoreApplication>

namespace kovra {

AppInfo &AppInfo::instance()
{
    static AppInfo info;
    return info;
}

void AppInfo::load(const Lecteur &lecteur)
{
    if (!version_.isEmpty())
        return;
    try {
        InfosPaquet paquet = lecteur ? lecteur() : InfosPaquet{QCoreApplication::applicationVersion(), {}};
        QString version = paquet.version;
        QString build = paquet.buildNumber;
        const qsizetype plus = version.indexOf(QLatin1Char('+'));
        if (plus >= 0) {
            const QString suite = version.mid(plus + 1).section(QLatin1Char('+'), 0, 0);
            version = version.left(plus);
            if (build.isEmpty() && !suite.isEmpty())
                build = suite;
        }
        version_ = version;
        buildNumber_ = build;
    } catch (...) {
        version_.clear();
        buildNumber_.clear();
    }
}

QString AppInfo::label() const
{
    if (version_.isEmpty())
        return {};
    QString texte = QStringLiteral("Version ") + version_;
    if (!buildNumber_.isEmpty())
        texte += QStringLiteral(" (build ") + buildNumber_ + QLatin1Char(')');
    return texte;
}

QString AppInfo::appName()
{
    return MarqueApp::instance().nom();
}

QString AppInfo::nomCourt()
{
    return QStringLiteral("Kovra");
}

QString AppInfo::products()
{
    return QStringLiteral("TrukelPOS™ | TRAMQ | ZOMT | ZEPBank | ") + MarqueApp::instance().nom();
}

void AppInfo::reinitialiser()
{
    version_.clear();
    buildNumber_.clear();
}

} // namespace kovra
