#pragma once
// Where the product's publisher is reached: its web site (user guide, terms
// of use, privacy policy, and the published builds that the update service
// checks), its support address and its name for the legal line. The one
// setting of the operator's site: nothing else holds its address. Configuration, never built into the code's logic: environment first,
// then <AppDataLocation>/backend.ini (section [operateur]), then defaults.
//
//   variable                  ini key    default
//   KOVRA_SITE_OPERATEUR      site       "https://www.kovra.cd"
//   KOVRA_SUPPORT_EMAIL       support    "support@kovra.cd"
//   KOVRA_EDITEUR             editeur    "Kovra"
#include <QString>
#include <QUrl>

namespace kovra {

struct SiteOperateur
{
    QString site = QStringLiteral("https://www.kovra.cd");
    QString support = QStringLiteral("support@kovra.cd");
    QString editeur = QStringLiteral("Kovra");

    static SiteOperateur load();

    // The site's address with `chemin` ("/kovra/guide-kovra.html").
    QUrl page(const QString &chemin) const;
};

} // namespace kovra
