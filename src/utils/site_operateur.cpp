#include "utils/site_operateur.h"

#include "utils/app_config.h"

#include <QSettings>

namespace kovra {

namespace {

QString lire(const char *variable, QSettings &ini, const QString &cle, const QString &defaut)
{
    const QString env = qEnvironmentVariable(variable).trimmed();
    if (!env.isEmpty())
        return env;
    const QString valeur = ini.value(QStringLiteral("operateur/") + cle).toString().trimmed();
    return valeur.isEmpty() ? defaut : valeur;
}

} // namespace

SiteOperateur SiteOperateur::load()
{
    SiteOperateur s;
    QSettings ini(BackendConfig::iniPath(), QSettings::IniFormat);
    s.site = lire("KOVRA_SITE_OPERATEUR", ini, QStringLiteral("site"), s.site);
    s.support = lire("KOVRA_SUPPORT_EMAIL", ini, QStringLiteral("support"), s.support);
    s.editeur = lire("KOVRA_EDITEUR", ini, QStringLiteral("editeur"), s.editeur);
    while (s.site.endsWith(QLatin1Char('/')))
        s.site.chop(1);
    return s;
}

QUrl SiteOperateur::page(const QString &chemin) const
{
    return QUrl(site + chemin);
}

} // namespace kovra
