#include "app/command_line.h"
#include "utils/app_config.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kovra::test {
namespace {

using app::LigneDeCommande;
using Action = LigneDeCommande::Action;

struct Case
{
    const char *name;
    QStringList args;
    Action action;
    QString error; // a part of the French refusal
};

TEST(LigneDeCommande, EachCommandLineGetsItsActionOrAFrenchRefusal)
{
    const QString e = QStringLiteral("a@b.cd");
    const Case cases[] = {
        {"nothing starts the suite", {}, Action::Demarrer, {}},
        {"Qt's options start it too", {"-platform", "offscreen", "-style=fusion", "-reverse"}, Action::Demarrer, {}},
        {"help", {"--help"}, Action::Aide, {}},
        {"short help", {"-h"}, Action::Aide, {}},
        {"help wins over the rest", {"--provision", "--help"}, Action::Aide, {}},
        {"provision", {"--provision", "--entreprise", "Nom", "--email", e, "--nom", "Ada", "--demo"},
         Action::Provisionner, {}},
        {"new password", {"--nouveau-mot-de-passe", "--email", e}, Action::NouveauMotDePasse, {}},
        {"unknown option", {"--inconnue"}, Action::Refus, QStringLiteral("Option inconnue : « --inconnue »")},
        {"unknown short option", {"-x"}, Action::Refus, QStringLiteral("Option inconnue")},
        {"stray argument", {"fichier.txt"}, Action::Refus, QStringLiteral("Argument inattendu")},
        {"value missing", {"--provision", "--entreprise", "Nom", "--email"}, Action::Refus,
         QStringLiteral("--email attend une valeur")},
        {"option as a value", {"--provision", "--entreprise", "--email", e}, Action::Refus,
         QStringLiteral("--entreprise attend une valeur")},
        {"provision without e-mail", {"--provision", "--entreprise", "Nom"}, Action::Refus,
         QStringLiteral("--provision demande")},
        {"new password without e-mail", {"--nouveau-mot-de-passe"}, Action::Refus,
         QStringLiteral("--nouveau-mot-de-passe demande")},
        {"new password with workspace options", {"--nouveau-mot-de-passe", "--email", e, "--demo"}, Action::Refus,
         QStringLiteral("ne prend que --email")},
        {"two actions", {"--provision", "--nouveau-mot-de-passe", "--entreprise", "N", "--email", e}, Action::Refus,
         QStringLiteral("ne vont pas ensemble")},
        {"workspace options alone", {"--email", e}, Action::Refus, QStringLiteral("vont avec --provision")},
        {"Qt options with an action", {"--provision", "--entreprise", "N", "--email", e, "-platform", "xcb"},
         Action::Refus, QStringLiteral("options de Qt")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const LigneDeCommande l = app::lireLigneDeCommande(c.args);
        EXPECT_EQ(l.action, c.action);
        if (!c.error.isEmpty()) {
            EXPECT_TRUE(l.erreur.contains(c.error)) << l.erreur.toStdString();
        }
    }
    const LigneDeCommande p = app::lireLigneDeCommande(
        {"--provision", "--entreprise", "Société Générale", "--email", e, "--nom", "Ada", "--demo"});
    EXPECT_EQ(p.entreprise, QStringLiteral("Société Générale"));
    EXPECT_EQ(p.email, e);
    EXPECT_EQ(p.nom, QStringLiteral("Ada"));
    EXPECT_TRUE(p.demo);
}

TEST(LigneDeCommande, TheUsageIsFrenchAndNamesEveryAction)
{
    const QString u = app::usage();
    EXPECT_TRUE(u.startsWith(QStringLiteral("Usage : kovra")));
    for (const char *option : {"--provision", "--entreprise", "--email", "--nom", "--demo", "--nouveau-mot-de-passe",
                               "--backend", "--config", "--help"})
        EXPECT_TRUE(u.contains(QLatin1String(option))) << option;
}

TEST(LigneDeCommande, TheBackendIsChosenOnTheCommandLine)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("entreprise.ini"));
    {
        QSettings s(ini, QSettings::IniFormat);
        s.setValue(QStringLiteral("backend/projectId"), QStringLiteral("projet-entreprise"));
        s.setValue(QStringLiteral("backend/mode"), QStringLiteral("embedded"));
    }
    const QString e = QStringLiteral("a@b.cd");
    const Case cases[] = {
        {"hosted", {"--backend", "heberge"}, Action::Demarrer, {}},
        {"hosted, accented", {"--backend", "hébergé"}, Action::Demarrer, {}},
        {"embedded", {"--backend", "embarque"}, Action::Demarrer, {}},
        {"a configuration file", {"--config", ini}, Action::Demarrer, {}},
        {"an unknown backend", {"--backend", "nuage"}, Action::Refus, QStringLiteral("Backend inconnu : « nuage »")},
        {"no backend named", {"--backend"}, Action::Refus, QStringLiteral("--backend attend une valeur")},
        {"a missing file", {"--config", dir.filePath(QStringLiteral("absent.ini"))}, Action::Refus,
         QStringLiteral("introuvable ou illisible")},
        {"a folder", {"--config", dir.path()}, Action::Refus, QStringLiteral("introuvable ou illisible")},
        {"provision on the hosted backend", {"--backend", "heberge", "--provision", "--entreprise", "N", "--email", e},
         Action::Refus, QStringLiteral("agissent sur le backend embarqué")},
        {"provision with a configuration", {"--config", ini, "--provision", "--entreprise", "N", "--email", e},
         Action::Provisionner, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const LigneDeCommande l = app::lireLigneDeCommande(c.args);
        EXPECT_EQ(l.action, c.action);
        if (!c.error.isEmpty()) {
            EXPECT_TRUE(l.erreur.contains(c.error)) << l.erreur.toStdString();
        }
    }

    // The command line wins over the environment and the file.
    qputenv("KOVRA_BACKEND_MODE", "embedded");
    app::appliquerChoixDuBackend(app::lireLigneDeCommande({QStringLiteral("--backend"), QStringLiteral("heberge"),
                                                           QStringLiteral("--config"), ini}));
    const BackendConfig config = BackendConfig::load();
    qunsetenv("KOVRA_BACKEND_MODE");
    qunsetenv(BackendConfig::ConfigFileVariable);
    EXPECT_TRUE(config.isHosted());
    EXPECT_EQ(config.projectId, QStringLiteral("projet-entreprise"));
}

} // namespace
} // namespace kovra::test
