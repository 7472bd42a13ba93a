#pragma once
// The table of the home shell's tabs: the 60 keys in the shell's own order
// (a tab is its index in it), and the screen each key opens. Every screen
// is built with its back arrow off, as a tab is never pushed. A screen whose
// module is not built yet opens as its honest stand-in naming that module.
#include "models/app_user.h"

#include <QString>
#include <QStringList>
#include <QWidget>

namespace kovra {

// The 60 keys; index 0 ("chat") is the home tab.
const QStringList &ordreDesCles();
// The index of a key, -1 outside the 60.
int indexDeCle(const QString &cle);

// The title and the module of a tab's stand-in screen ("" for the keys whose
// screen is built: "chat").
struct EcranPrevu
{
    QString titre;
    QString module;
};
EcranPrevu ecranPrevu(int index, const AppUser *user);

// The screen of a tab (an index outside the table: the chat tab's). `user`
// may be null (a non-administrator of no workspace).
QWidget *ecranPourOnglet(int index, const AppUser *user);

// The page a notice's pending item opens, pushed with its back arrow:
// "document:<id>", "commande:<id>", "modeleE:", "depenses:<branch>",
// "registre:<id>", else the internal mail item whose identifier is the whole
// text. The page carries what it opens on in its "cible" property.
QWidget *pageElementEnAttente(const QString &element, const AppUser *user);

} // namespace kovra
