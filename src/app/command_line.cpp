#include "app/command_line.h"

#include "utils/app_config.h"

#include <QFileInfo>
#include <QSet>

namespace kovra::app {

namespace {

// Qt's options that take a value, and those that do not.
const QSet<QString> kQtAvecValeur = {
    QStringLiteral("platform"), QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
    QStringLiteral("plugin"),   QStringLiteral("qwindowgeometry"),    QStringLiteral("qwindowtitle"),
    QStringLiteral("qwindowicon"), QStringLiteral("display"),         QStringLiteral("geometry"),
    QStringLiteral("style"),    QStringLiteral("stylesheet"),         QStringLiteral("session")};
const QSet<QString> kQtSansValeur = {QStringLiteral("reverse"), QStringLiteral("widgetcount"),
                                     QStringLiteral("nograb"), QStringLiteral("dograb"), QStringLiteral("sync")};

LigneDeCommande refus(const QString &erreur)
{
    LigneDeCommande l;
    l.action = LigneDeCommande::Action::Refus;
    l.erreur = erreur;
    return l;
}

// "-style", "--style" or "-style=fusion": the option's name, else empty.
QString nomQt(const QString &arg)
{
    if (!arg.startsWith(QLatin1Char('-')))
        return {};
    QString nom = arg.mid(arg.startsWith(QStringLiteral("--")) ? 2 : 1);
    return nom.section(QLatin1Char('='), 0, 0);
}

// "--backend heberge": the configuration's mode, else empty.
QString modeNomme(const QString &valeur)
{
    const QString v = valeur.trimmed().toLower();
    if (v == QLatin1String("embarque") || v == QStringLiteral("embarqué") || v == QLatin1String("embedded"))
        return QString::fromLatin1(BackendConfig::EmbeddedMode);
    if (v == QLatin1String("heberge") || v == QStringLiteral("hébergé") || v == QLatin1String("hosted"))
        return QString::fromLatin1(BackendConfig::HostedMode);
    return {};
}

} // namespace

void appliquerChoixDuBackend(const LigneDeCommande &ligne)
{
    if (!ligne.fichierConfig.isEmpty())
        qputenv(BackendConfig::ConfigFileVariable, QFileInfo(ligne.fichierConfig).absoluteFilePath().toUtf8());
    if (!ligne.modeBackend.isEmpty())
        qputenv("KOVRA_BACKEND_MODE", ligne.modeBackend.toUtf8());
}

QString usage()
{
    return QStringLiteral(
        "Usage : kovra [OPTION]...\n"
        "Kovra Voravoda, suite de gestion pour petites et moyennes entreprises.\n"
        "\n"
        "Sans option, lance la suite sur son backend embarqué.\n"
        "\n"
        "Options :\n"
        "  --provision --entreprise NOM --email ADRESSE [--nom NOM] [--demo]\n"
        "                            crée un espace de travail et son administrateur,\n"
        "                            affiche une seule fois son mot de passe\n"
        "  --nouveau-mot-de-passe --email ADRESSE\n"
        "                            donne un nouveau mot de passe généré au compte de\n"
        "                            cette adresse et l'affiche une seule fois ; les\n"
        "                            sessions ouvertes de ce compte sont fermées\n"
        "  --backend embarque|heberge\n"
        "                            le backend de la suite : embarqué (sur cette\n"
        "                            machine, par défaut) ou le projet hébergé décrit\n"
        "                            par la configuration\n"
        "  --config FICHIER          lit la configuration du backend dans FICHIER (format\n"
        "                            ini, section [backend]) au lieu de backend.ini\n"
        "  -h, --help                affiche cette aide et quitte\n"
        "\n"
        "Ces actions n'ouvrent aucune fenêtre et se terminent aussitôt.\n"
        "Les options de Qt (-platform, -style...) sont acceptées au lancement.\n");
}

LigneDeCommande lireLigneDeCommande(const QStringList &args)
{
    LigneDeCommande l;
    bool provision = false;
    bool nouveauMotDePasse = false;
    bool optionsQt = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        const auto valeur = [&](QString &cible) -> bool {
            if (i + 1 >= args.size() || args.at(i + 1).startsWith(QStringLiteral("--")))
                return false;
            cible = args.at(++i);
            return true;
        };
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            l.action = LigneDeCommande::Action::Aide;
            return l;
        }
        if (arg == QLatin1String("--provision")) {
            provision = true;
        } else if (arg == QLatin1String("--nouveau-mot-de-passe")) {
            nouveauMotDePasse = true;
        } else if (arg == QLatin1String("--demo")) {
            l.demo = true;
        } else if (arg == QLatin1String("--entreprise") || arg == QLatin1String("--email")
                   || arg == QLatin1String("--nom")) {
            QString &cible = arg == QLatin1String("--entreprise") ? l.entreprise
                             : arg == QLatin1String("--email")    ? l.email
                                                                  : l.nom;
            if (!valeur(cible))
                return refus(QStringLiteral("L'option %1 attend une valeur.").arg(arg));
        } else if (arg == QLatin1String("--backend")) {
            QString valeurBackend;
            if (!valeur(valeurBackend))
                return refus(QStringLiteral("L'option --backend attend une valeur (embarque ou heberge)."));
            l.modeBackend = modeNomme(valeurBackend);
            if (l.modeBackend.isEmpty())
                return refus(
                    QStringLiteral("Backend inconnu : « %1 » (embarque ou heberge attendu).").arg(valeurBackend));
        } else if (arg == QLatin1String("--config")) {
            if (!valeur(l.fichierConfig))
                return refus(QStringLiteral("L'option --config attend un fichier."));
            const QFileInfo fichier(l.fichierConfig);
            if (!fichier.isFile() || !fichier.isReadable())
                return refus(QStringLiteral("Fichier de configuration introuvable ou illisible : « %1 ».")
                                 .arg(l.fichierConfig));
        } else if (const QString qt = nomQt(arg); kQtAvecValeur.contains(qt)) {
            optionsQt = true;
            if (!arg.contains(QLatin1Char('=')) && ++i >= args.size())
                return refus(QStringLiteral("L'option %1 attend une valeur.").arg(arg));
        } else if (kQtSansValeur.contains(qt)) {
            optionsQt = true;
        } else if (arg.startsWith(QLatin1Char('-'))) {
            return refus(QStringLiteral("Option inconnue : « %1 ».").arg(arg));
        } else {
            return refus(QStringLiteral("Argument inattendu : « %1 ».").arg(arg));
        }
    }

    if (provision && nouveauMotDePasse)
        return refus(QStringLiteral("--provision et --nouveau-mot-de-passe ne vont pas ensemble."));
    if (provision) {
        if (l.entreprise.isEmpty() || l.email.isEmpty())
            return refus(QStringLiteral("--provision demande --entreprise NOM et --email ADRESSE."));
        l.action = LigneDeCommande::Action::Provisionner;
    } else if (nouveauMotDePasse) {
        if (l.email.isEmpty())
            return refus(QStringLiteral("--nouveau-mot-de-passe demande --email ADRESSE."));
        if (!l.entreprise.isEmpty() || !l.nom.isEmpty() || l.demo)
            return refus(QStringLiteral("--nouveau-mot-de-passe ne prend que --email ADRESSE."));
        l.action = LigneDeCommande::Action::NouveauMotDePasse;
    } else if (!l.entreprise.isEmpty() || !l.email.isEmpty() || !l.nom.isEmpty() || l.demo) {
        return refus(QStringLiteral("--entreprise, --email, --nom et --demo vont avec --provision."));
    }
    if (l.modeBackend == QLatin1String(BackendConfig::HostedMode) && l.action != LigneDeCommande::Action::Demarrer)
        return refus(QStringLiteral("--provision et --nouveau-mot-de-passe agissent sur le backend embarqué."));
    if (optionsQt && l.action != LigneDeCommande::Action::Demarrer)
        return refus(QStringLiteral("Les options de Qt ne servent qu'au lancement de la suite."));
    return l;
}

} // namespace kovra::app
