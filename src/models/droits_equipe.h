#pragma once
// The catalogue of a team account's rights as the account forms show them:
// every row of the two panels ("Terrain & encaissements" and
// "Autorisations") with its stored key, label, explanatory line, kind of row
// and the condition that shows it; the roles offered by the forms and their
// labels; the values of a new account and the rule a change of role applies
// in the create-user form; the keys of the account administration requests.
// Every function is pure.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace kovra {

enum class PanneauDroits { Terrain, Autorisations };
enum class TypeLigneDroit { Interrupteur, PointDeVente, Succursale, Onglets, Notifications };
// When a row is offered: always, in the house workspace, with the real-estate
// module, when the catalogue sells serial-numbered items (or the flag was on),
// when the workspace has branches.
enum class ConditionDroit { Toujours, Maison, Immobilier, NumerosSerie, AvecSuccursales };

struct LigneDroit
{
    QString cle;
    QString libelle;
    QString explication;
    PanneauDroits panneau;
    TypeLigneDroit type;
    ConditionDroit condition;
};

// What the showing conditions are tested against.
struct ConditionsDroits
{
    bool maison = false;
    bool immobilier = false;
    bool numerosSerie = false;
    bool avecSuccursales = false;
};

// The rows of a panel, in display order (the text field, the branch choice,
// the tab row and the notification switch are rows of the first panel).
const QList<LigneDroit> &lignesDroits(PanneauDroits panneau);
// The row of that key, or null.
const LigneDroit *ligneDroit(const QString &cle);
// Whether the row is offered; `valeurInitiale` is the flag's value when the
// form opened (a device-preparation flag already on stays offered).
bool ligneOfferte(const LigneDroit &ligne, const ConditionsDroits &conditions, bool valeurInitiale);

// Every boolean right the forms edit (both panels, switches only), in the
// panels' order; "notifDiscussions" is not among them.
const QStringList &clesDroitsBooleens();
// A new account's flags: all off except the three contact rights and
// "canSeeCashTotals".
QHash<QString, bool> droitsNouveauCompte();
// The three contact rights of a role when the account stores none:
// "technicien" none, "commercial" only "canCreateContact", any other all.
bool droitContactParDefaut(const QString &role, const QString &cle);
// The create-user form's role change: the contact rights of the new role,
// and "canRegisterSale" on for "technicien".
void appliquerRoleCreation(QHash<QString, bool> &droits, const QString &role);

struct RoleCompte
{
    QString valeur;
    QString libelle;
};
// The role choices of the create-user form (with "presence") and of the
// edit-user form (without it).
const QList<RoleCompte> &rolesCreation();
const QList<RoleCompte> &rolesEdition();
// The line under the role choice ("technicien", "commercial"), else empty.
QString explicationRole(const QString &role);
// The short label of a role on the users screen ("Admin", "Pointage"...).
QString libelleRole(const QString &role);
// "M. Nom", "Mme Nom" or the name.
QString nomAvecCivilite(const QString &civilite, const QString &nom);
// The preview line of the forms: « Messages automatiques : « Mme Nom » ».
QString apercuMessages(const QString &civilite, const QString &nom);

// The keys of a "createTenantUser" request, in the order they are sent.
const QStringList &clesCreation();
// The keys an "adminUpdateUser" request may carry, in the order they are sent.
const QStringList &clesMiseAJour();

} // namespace kovra
