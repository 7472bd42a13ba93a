#pragma once
// The program's command line, read before anything starts: the usage asked
// for, an action that needs no window (a workspace created, a new password
// set), or the application itself. Anything it does not know is refused
// with a French message rather than ignored. Qt's own options (-platform,
// -style...) are let through to the application.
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
};

// args: without the program's name.
LigneDeCommande lireLigneDeCommande(const QStringList &args);

// The usage printed by "kovra --help".
QString usage();

} // namespace kovra::app
