#pragma once
// The catalogue of the screens a user can place in the main bar of the home
// shell (60 tabs, each with its key, labels, description, optional workspace
// module and visibility rule) and the pure rules that turn a user, the
// user's workspace and the stored tab lists into the keys actually shown:
// the default bar per role and kind of workspace, the choice between the
// user's own list and the workspace's, the effective bar (four screens at
// most, then "reglages"), the user's extra shortcuts (bar and shortcuts 25
// keys at most), the enabled modules and the "Tickets" form of "rappels" in
// ticket workspaces.
//
// The home shell builds its rail, bottom bar and "Plus" sheet from these, the
// navigation menu hides what the bar already holds with them, and the
// editors of tab bars list the catalogue in its order. Every function is
// synchronous and keeps no state; an absent user is a null pointer.
#include "models/app_user.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace kovra {

struct OngletApp
{
    QString cle;
    // Under the icon in the bar or rail.
    QString libelle;
    // In lists (the "Plus" sheet, the pickers); empty: the short label.
    QString libelleLong;
    // The name of the icon's glyph (ui/common/icones.h draws it).
    QString icone;
    // Whether the tab exists for this user (null: no user).
    std::function<bool(const AppUser *)> visible;
    QString description;
    // A workspace module that must be on for the tab to stay in a custom bar
    // or among the shortcuts; empty: none.
    QString module;

    // The long label, else the short one.
    const QString &libelleListe() const { return libelleLong.isEmpty() ? libelle : libelleLong; }
    bool visiblePour(const AppUser *user) const { return visible && visible(user); }
};

// The only module a tab depends on.
inline const QString kModuleImmobilier = QStringLiteral("immobilier");
inline const QString kCleReglages = QStringLiteral("reglages");
inline const QString kCleRappels = QStringLiteral("rappels");
// The most keys a bar and its shortcuts hold together.
constexpr int kMaxBarreEtRaccourcis = 25;

// The 60 tabs, built once at first use, in catalogue order.
const QList<OngletApp> &kOngletsApp();
// The tab of that key, or null.
const OngletApp *ongletParCle(const QString &cle);

// The default bar of a role and kind of workspace.
QStringList ongletsParDefaut(const AppUser *user, bool modeleE, bool peutEnvoyerWhatsapp);
// Which stored list applies: none for a "commercial" under the partner pay
// model, else the user's own list when not empty, none for role "presence",
// else the workspace's default list.
QStringList choixDesOnglets(const AppUser *user, const QStringList &propres, const QStringList &parDefautEspace,
                            bool modeleE);
// The bar: the first four valid keys of `cles` other than "reglages", then
// "reglages"; with nothing valid, the visible keys of the default bar.
QStringList ongletsEffectifs(const AppUser *user, const QStringList &cles, const QSet<QString> &modules,
                             bool peutEnvoyerWhatsapp, bool modeleE = false);
// The shortcuts to show after the bar, in the user's order. `ouvrables`: the
// keys the caller can open (empty: any).
QStringList raccourcisEffectifs(const AppUser *user, const QStringList &barre, const QStringList &raccourcis,
                                const QSet<QString> &ouvrables, const QSet<QString> &modules);
// The catalogue's modules that the predicate enables.
QSet<QString> modulesDesOnglets(const std::function<bool(const QString &)> &aModule);
// "rappels" becomes "Tickets" in a ticket workspace; any other tab is kept.
OngletApp ongletDansLaMaison(const OngletApp &onglet, const QString &tenantId);

} // namespace kovra
