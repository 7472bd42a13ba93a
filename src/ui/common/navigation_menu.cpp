#include "ui/common/navigation_menu.h"

#include "models/special_workspaces.h"
#include "state/auth_controller.h"
#include "state/barre_utilisateur.h"
#include "state/prise_de_service.h"
#include "state/tenant_controller.h"
#include "ui/campaigns/campaigns_history_screen.h"
#include "ui/common/contexte_session.h"
#include "ui/common/ecran_a_venir.h"
#include "ui/common/icones.h"
#include "ui/common/navigateur.h"
#include "ui/handoffs/ai_muted_screen.h"
#include "ui/handoffs/handoffs_screen.h"
#include "ui/reminders/reminders_screen.h"
#include "ui/inbox/discussions_screen.h"
#include "ui/templates/templates_screen.h"

#include <QMenu>

namespace kovra {

namespace {

using Regle = std::function<bool(const AppUser *, const TenantController *)>;

Regle toujours()
{
    return [](const AppUser *, const TenantController *) { return true; };
}

Regle si(bool (AppUser::*getter)() const)
{
    return [getter](const AppUser *u, const TenantController *) { return u && (u->*getter)(); };
}

Regle quand(std::function<bool(const AppUser &)> test)
{
    return [test = std::move(test)](const AppUser *u, const TenantController *) { return u && test(*u); };
}

bool niPresenceNiConseiller(const AppUser &u)
{
    return !u.isPresence() && !u.isConseiller();
}

bool espaceTickets(const AppUser *u)
{
    return ticketsActifs(u ? u->tenantId() : QString());
}

// A screen of a later module, pushed with its back arrow.
std::function<QWidget *()> aVenir(const char *titre, const char *module)
{
    return [titre = QString::fromUtf8(titre), module = QString::fromUtf8(module)]() -> QWidget * {
        return new EcranAVenir(titre, module, true);
    };
}

void pousser(QWidget *context, QWidget *page)
{
    if (Navigateur *n = Navigateur::de(context)) {
        n->pousser(page);
        return;
    }
    // No navigator above: the page opens in a window of its own.
    page->setAttribute(Qt::WA_DeleteOnClose);
    page->resize(900, 640);
    page->show();
}

QList<EntreeNav> construireEntrees()
{
    const auto S = [](const char *s) { return QString::fromUtf8(s); };
    QList<EntreeNav> e;
    const auto ajouter = [&e, &S](const char *cle, const char *libelle, const char *icone, Regle visible,
                                  std::function<QWidget *()> ecran, const char *cleOnglet = "",
                                  std::function<void(QWidget *)> action = {}) {
        e.append(EntreeNav{S(cle), S(libelle), S(icone), std::move(visible), std::move(ecran), std::move(action),
                           S(cleOnglet)});
    };
    ajouter("chat", "Discussions", "chat", toujours(), {}, "chat", [](QWidget *context) {
        // The list follows the session's chat state of the moment.
        pousser(context, new DiscussionsScreen);
    });
    ajouter("templates", "Modèles", "text_snippet",
            [](const AppUser *, const TenantController *t) {
                return !t || !t->tenant() || t->tenant()->modules().whatsapp();
            },
            []() -> QWidget * { return new TemplatesScreen(true); });
    ajouter("reminders", "Relances", "alarm", toujours(),
            []() -> QWidget * { return new RemindersScreen(ServicesRelances{}, true); }, "relances");
    ajouter("pointage", "Pointer", "fingerprint", toujours(), aVenir("Pointer", "Présence et pointage"), "pointage");
    ajouter("prise_service", "Prise de service", "directions_run",
            [](const AppUser *u, const TenantController *) { return PriseDeService::concerne(u); }, {}, "",
            [](QWidget *context) {
                pousser(context, new EcranAVenir(QStringLiteral("Prise de service"),
                                                 QStringLiteral("Présence et pointage"), true));
            });
    ajouter("appareil", "Appareil (n° de série)", "qr_code_scanner", toujours(),
            aVenir("Appareil (n° de série)", "Appareils : numéros de série et préparation"));
    ajouter("emails", "Boîte e-mail", "email",
            [](const AppUser *, const TenantController *t) { return t && t->tenant() && t->tenant()->modules().email(); },
            aVenir("Boîte e-mail", "Messagerie unifiée"), "emails");
    ajouter("messagerie", "Messagerie interne", "move_to_inbox", quand(niPresenceNiConseiller),
            aVenir("Messagerie interne", "Messagerie unifiée"), "messagerie");
    ajouter("comptes_rendus", "Comptes rendus de réunion", "event_note", si(&AppUser::mayComptesRendus),
            aVenir("Comptes rendus de réunion", "Documents, lettres et registre du courrier"));
    ajouter("documents", "Documents", "description", quand(niPresenceNiConseiller),
            aVenir("Documents", "Documents, lettres et registre du courrier"), "documents");
    ajouter("vente", "Vente (caisse)", "point_of_sale", si(&AppUser::mayRegisterSale),
            aVenir("Vente (caisse)", "Point de vente et fidélité"), "vente");
    ajouter("operations", "Encaissements", "receipt_long", si(&AppUser::mayViewOperations),
            aVenir("Encaissements", "Ventes, encaissements et relevés clients"));
    ajouter("cash", "Caisse", "account_balance_wallet", si(&AppUser::mayCash),
            aVenir("Caisse", "Caisse : tiroirs, entrées, change et dépenses"));
    ajouter("debts", "Dettes clients", "money_off", si(&AppUser::mayManageDebts),
            aVenir("Dettes clients", "Dettes clients et relances de paiement"));
    ajouter("tickets", "Tickets", "confirmation_number",
            [](const AppUser *u, const TenantController *) { return espaceTickets(u) && u && u->mayTickets(); },
            aVenir("Tickets", "Tickets et files de tickets"));
    ajouter("handoffs", "Clients à rappeler", "phone_callback",
            [](const AppUser *u, const TenantController *) { return u && u->mayHandoffs() && !espaceTickets(u); },
            [] { return new HandoffsScreen(true); });
    ajouter("ai_silence", "Agent en silence", "voice_over_off", si(&AppUser::mayAiSilence),
            [] { return new AiMutedScreen; });
    ajouter("stock", "Stock & inventaire", "warehouse", si(&AppUser::mayManageStock),
            aVenir("Stock & inventaire", "Stock : mouvements, inventaires et affectations"));
    ajouter("proforma", "Factures proforma", "request_quote", si(&AppUser::mayProforma),
            aVenir("Factures proforma", "Fournisseurs, achats, proformas et bons de commande"));
    ajouter("purchase_orders", "Bons de commande", "assignment", si(&AppUser::mayPurchaseOrders),
            aVenir("Bons de commande", "Fournisseurs, achats, proformas et bons de commande"));
    ajouter("suppliers", "Fournisseurs", "local_shipping",
            quand([](const AppUser &u) { return u.mayPurchaseOrders() || u.mayVoirFournisseurs(); }),
            aVenir("Fournisseurs", "Fournisseurs, achats, proformas et bons de commande"));
    ajouter("sales_trend", "Tendance des ventes", "show_chart", si(&AppUser::maySalesTrend),
            aVenir("Tendance des ventes", "Tableau de bord et analyses d'activité"), "tendance");
    ajouter("campaigns", "Campagnes", "campaign", si(&AppUser::isAdmin),
            []() -> QWidget * { return new CampaignScreen(true); }, "campagnes");
    ajouter("fidelite", "Fidélité client", "loyalty", si(&AppUser::mayFideliteClient),
            aVenir("Fidélité client", "Point de vente et fidélité"));
    ajouter("catalog", "Produits & services", "inventory_2", si(&AppUser::mayCatalogue),
            aVenir("Produits & services", "Catalogue : produits et services"));
    ajouter("sectors", "Secteurs d'activité", "category", si(&AppUser::isAdmin),
            aVenir("Secteurs d'activité", "Pipeline commercial et objectifs"));
    ajouter("invoice", "Facturation", "request_page", si(&AppUser::isAdmin),
            aVenir("Facturation", "Paramétrage : succursales, devises et facturation"));
    ajouter("dashboard", "Tableau de bord", "dashboard", si(&AppUser::isAdmin),
            aVenir("Tableau de bord", "Tableau de bord et analyses d'activité"));
    ajouter("interventions", "Interventions de l'équipe", "engineering",
            quand([](const AppUser &u) { return u.isAdmin() || u.canTicketsOperations(); }),
            aVenir("Interventions de l'équipe", "Carte, trajets et interventions"));
    return e;
}

} // namespace

const QList<EntreeNav> &kEntreesNav()
{
    static const QList<EntreeNav> entrees = construireEntrees();
    return entrees;
}

QList<const EntreeNav *> entreesNav(const AppUser *user, const TenantController *tenant)
{
    const QStringList barre = barreCalculee(user, tenant);
    QList<const EntreeNav *> out;
    for (const EntreeNav &e : kEntreesNav()) {
        if (!e.visible || !e.visible(user, tenant))
            continue;
        if (!e.cleOnglet.isEmpty() && barre.contains(e.cleOnglet))
            continue;
        out.append(&e);
    }
    return out;
}

QList<const EntreeNav *> entreesNav()
{
    const ContexteSession &s = ContexteSession::instance();
    const AppUser *user = s.auth() && s.auth()->user() ? &*s.auth()->user() : nullptr;
    return entreesNav(user, s.tenant());
}

void ajouterEntreesNav(QMenu *menu)
{
    for (const EntreeNav *e : entreesNav()) {
        QAction *a = menu->addAction(Icones::icone(e->icone), e->libelle);
        a->setData(e->cle);
    }
}

bool ouvrirNav(QWidget *context, const QString &cle)
{
    for (const EntreeNav &e : kEntreesNav()) {
        if (e.cle != cle)
            continue;
        if (e.action) {
            e.action(context);
            return true;
        }
        if (e.ecran) {
            pousser(context, e.ecran());
            return true;
        }
        return false;
    }
    return false;
}

AppNavMenu::AppNavMenu(QWidget *parent) : QToolButton(parent)
{
    setObjectName(QStringLiteral("appNavMenu"));
    setIcon(Icones::icone(QStringLiteral("more_vert"), Qt::white));
    setIconSize(QSize(24, 24));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(40, 40);
    setPopupMode(QToolButton::InstantPopup);
    setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("menuNav"));
    setMenu(menu_);
    connect(menu_, &QMenu::triggered, this, [this](QAction *a) { ouvrirNav(this, a->data().toString()); });
    connect(&ContexteSession::instance(), &ContexteSession::changed, this, &AppNavMenu::suivre);
    suivre();
}

QStringList AppNavMenu::cles() const
{
    QStringList out;
    for (QAction *a : menu_->actions())
        out.append(a->data().toString());
    return out;
}

void AppNavMenu::suivre()
{
    for (const auto &c : std::as_const(suivis_))
        disconnect(c);
    suivis_.clear();
    const ContexteSession &s = ContexteSession::instance();
    if (s.auth())
        suivis_.append(connect(s.auth(), &AuthController::changed, this, &AppNavMenu::reconstruire));
    if (s.tenant())
        suivis_.append(connect(s.tenant(), &TenantController::changed, this, &AppNavMenu::reconstruire));
    reconstruire();
}

void AppNavMenu::reconstruire()
{
    menu_->clear();
    ajouterEntreesNav(menu_);
    setVisible(!menu_->actions().isEmpty());
}

} // namespace kovra
