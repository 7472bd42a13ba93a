#pragma once
// The menu of the further screens a user reaches besides the tabs of the
// bar: 29 entries, each offered when the user's rights and workspace allow
// it and hidden while the tab that shows the same screen is in the user's
// bar. Choosing an entry opens its screen on top of the current one.
//
// AppNavMenu is the button (three vertical dots) that the app bar puts at
// the end of its actions inside the bar; it shows nothing when no entry is
// left. Screens that merge these entries into their own menu call
// ajouterEntreesNav() and, on a choice, ouvrirNav() first.
#include "models/app_user.h"

#include <QList>
#include <QString>
#include <QToolButton>
#include <functional>

class QMenu;

namespace kovra {

class TenantController;

struct EntreeNav
{
    QString cle;
    QString libelle;
    // The glyph name of its icon (ui/common/icones.h).
    QString icone;
    // Whether the entry is offered (the user may be null, the controller too).
    std::function<bool(const AppUser *, const TenantController *)> visible;
    // Builds the screen to push, shown with its back arrow.
    std::function<QWidget *()> ecran;
    // A custom way of opening, used instead of `ecran` when set.
    std::function<void(QWidget *context)> action;
    // The tab that shows the same screen: the entry hides while it is in
    // the bar; empty: never hidden.
    QString cleOnglet;
};

// The 29 entries, built once, in menu order.
const QList<EntreeNav> &kEntreesNav();

// The entries offered to the session's user in the session's workspace, in
// table order.
QList<const EntreeNav *> entreesNav(const AppUser *user, const TenantController *tenant);
// The same for the user and workspace of the session (ContexteSession).
QList<const EntreeNav *> entreesNav();
// Adds one action per offered entry to `menu`, its data the entry's key.
void ajouterEntreesNav(QMenu *menu);
// Opens the screen of the entry `cle` over `context`'s page; false when no
// entry has that key or it opens nothing. The entry's rule is not tested.
bool ouvrirNav(QWidget *context, const QString &cle);

class AppNavMenu : public QToolButton
{
    Q_OBJECT
public:
    explicit AppNavMenu(QWidget *parent = nullptr);

    // The keys the menu offers now.
    QStringList cles() const;
    QMenu *menuNav() const { return menu_; }

private:
    void suivre();
    void reconstruire();

    QMenu *menu_ = nullptr;
    QList<QMetaObject::Connection> suivis_;
};

} // namespace kovra
