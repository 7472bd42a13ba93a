#pragma once
// The program's command line, read before anything starts: the usage asked
// for, an action that needs no window (a workspace created, a new password
// set), or the application itself. Anything it does not know is refused
// with a French message rather than ignored. Qt's own options (-platform,
// -style...) are let through to the application. The backend's choice
// (--backend, --config) is handed to the configuration (BackendConfig) by
// appliquerChoixDuBackend before anything reads it.
#include <QString>
#include <QStringList>

namespace kovra::app {

struct LigneDeCommande
{
    enum class Action { Demarrer, Aide, Provisionner, NouveauMotDePasse, Refus };

    Action action = Action::Demarrer;
    QString erreur; // French, for Refus
    QString entreprise;
    QString email;
    QString nom;
    bool demo = false;
    // BackendConfig's mode ("embedded", "hosted") when --backend names one.
    QString modeBackend;
    // The configuration file given by --config (an existing, readable file).
    QString fichierConfig;
};

// args: without the program's name.
LigneDeCommande lireLigneDeCommande(const QStringList &args);

// Makes the command line's backend choice the configuration's: it wins over
// the environment and over the configuration file.
void appliquerChoixDuBackend(const LigneDeCommande &ligne);

// The usage printed by "kovra --help".
QString usage();

} // namespace kovra::app
