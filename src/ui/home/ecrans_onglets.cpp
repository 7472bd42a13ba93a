#include "ui/home/ecrans_onglets.h"

#include "models/special_workspaces.h"
#include "state/sortie_session.h"
#include "state/auth_controller.h"
#include "ui/admin/users_screen.h"
#include "ui/assistance/demande_assistance_screen.h"
#include "ui/campaigns/campaigns_history_screen.h"
#include "ui/campaigns/product_campaign_screen.h"
#include "ui/common/contexte_session.h"
#include "ui/common/ecran_a_venir.h"
#include "ui/common/navigateur.h"
#include "ui/contacts/contacts_screen.h"
#include "ui/handoffs/ai_muted_screen.h"
#include "ui/handoffs/handoffs_screen.h"
#include "ui/reminders/reminders_screen.h"
#include "ui/templates/templates_screen.h"
#include "ui/inbox/inbox_panel.h"
#include "utils/async.h"

#include <QHash>
#include <functional>
#include <QPushButton>

namespace kovra {

namespace {

struct Ligne
{
    const char *cle;
    const char *titre;
    const char *module;
};

// In the shell's order.
constexpr Ligne kTable[] = {
    {"chat", "Discussions", ""},
    {"clients", "Clients", "Fiche client et répertoire des contacts"},
    {"reglages", "Réglages", "Réglages, apparence et profil"},
    {"activite", "Activité", ""},
    {"campagnes", "Campagnes", "Modèles de messages et campagnes"},
    {"relances", "Relances", "Files de travail, relances et rappels"},
    {"vente", "Vente", "Point de vente et fidélité"},
    {"tendance", "Tendance des ventes", "Tableau de bord et analyses d'activité"},
    {"caisse", "Caisse", "Caisse : tiroirs, entrées, change et dépenses"},
    {"abonnements", "Abonnés", "Abonnements clients"},
    {"emails", "E-mails", "Messagerie unifiée"},
    {"social", "Social", "Réseaux sociaux et publicité"},
    {"pointage", "Pointer", "Présence et pointage"},
    {"poste", "Poste de pointage", "Présence et pointage"},
    {"produits", "Produits", "Catalogue : produits et services"},
    {"stock", "Stock", "Stock : mouvements, inventaires et affectations"},
    {"rh", "Ressources humaines", "Personnel, postes et congés"},
    {"encaissements", "Encaissements", "Ventes, encaissements et relevés clients"},
    {"assistant", "Assistant IA", "Assistant IA de gestion"},
    {"rappels", "", ""},
    {"comptes", "Comptes utilisateurs", "Comptes utilisateurs des clients"},
    {"compta", "Comptabilité", "Comptabilité"},
    {"messagerie", "Messagerie interne", "Messagerie unifiée"},
    {"documents", "Documents", "Documents, lettres et registre du courrier"},
    {"immo_biens", "Biens", "Agence immobilière"},
    {"immo_visites", "Clients et visites", "Agence immobilière"},
    {"immo_locatif", "Gestion locative", "Agence immobilière"},
    {"immo_ventes", "Ventes immobilières", "Agence immobilière"},
    {"appareils_prep", "Préparation des appareils", "Appareils : numéros de série et préparation"},
    {"modeles", "Modèles WhatsApp", "Modèles de messages et campagnes"},
    {"dettes", "Dettes clients", "Dettes clients et relances de paiement"},
    {"fournisseurs", "Fournisseurs", "Fournisseurs, achats, proformas et bons de commande"},
    {"banque", "Comptes bancaires", "Comptes bancaires et portefeuilles"},
    {"repartition", "Répartition des recettes", "Répartition des recettes"},
    {"fonds_detenus", "Fonds détenus", "Caisse : tiroirs, entrées, change et dépenses"},
    {"courrier", "Registre du courrier", "Documents, lettres et registre du courrier"},
    {"presence_equipe", "Présence de l'équipe", "Présence et pointage"},
    {"rapports_jour", "Rapports journaliers", "Suivi du parc, revenu récurrent et rapports"},
    {"fidelite", "Fidélité client", "Point de vente et fidélité"},
    {"mes_comptes", "Mes comptes", "Comptes mobile money confiés"},
    {"mrr", "Revenu récurrent (MRR)", "Suivi du parc, revenu récurrent et rapports"},
    {"commandes_confirmees", "Commandes confirmées", "Planning technique et commandes confirmées"},
    {"utilisateurs", "Utilisateurs", "Utilisateurs, rôles et droits de l'équipe"},
    {"documents_entreprise", "Manuel des procédures", "Documents de l'organisation"},
    {"evaluations", "Évaluations", "Évaluations et compétences"},
    {"objectifs", "Objectifs et prime", "Objectifs et primes"},
    {"stats_sites", "Statistiques des sites", "Blog et statistiques des sites"},
    {"blog", "Blog", "Blog et statistiques des sites"},
    {"commandes_en_ligne", "Commandes en ligne", "Sites publics et boutique en ligne"},
    {"etat_paie", "État de paie", "Paie"},
    {"mediatheque", "Médiathèque", "Médiathèque"},
    {"carte", "Carte des clients", "Carte, trajets et interventions"},
    {"partenaire", "Mon tableau de bord partenaire", "Programme partenaires"},
    {"appels", "Journal des appels", "Discussions d'équipe et appels"},
    {"messages", "Messages", "Discussions d'équipe et appels"},
    {"guide", "Guide", "Guide d'utilisation"},
    {"qlnd_prospects", "Prospects", "Liaison Vorsanel"},
    {"qlnd_annonces", "Annonces", "Liaison Vorsanel"},
    {"qlnd_pravolt", "Pravolt : baux et frais", "Liaison Vorsanel"},
    {"qlnd", "Vorsanel", "Liaison Vorsanel"},
};
static_assert(std::size(kTable) == 60);

// An entry of the settings that opens a screen built already, as a page.
QPushButton *entreeReglage(const QString &nom, const QString &titre, const QString &sousTitre,
                           std::function<QWidget *()> ecran)
{
    auto *b = new QPushButton(titre + QStringLiteral("\n") + sousTitre);
    b->setObjectName(nom);
    b->setProperty("kovraRole", QStringLiteral("outlined"));
    b->setMinimumWidth(320);
    b->setCursor(Qt::PointingHandCursor);
    QObject::connect(b, &QPushButton::clicked, b, [b, ecran = std::move(ecran)] {
        if (Navigateur *n = Navigateur::de(b))
            n->pousser(ecran());
    });
    return b;
}

// The settings' stand-in keeps what a signed-in user cannot do without
// (writing to the support, leaving the session) and the entries of the
// screens built already.
QWidget *reglages(const EcranPrevu &prevu, const AppUser *user)
{
    auto *ecran = new EcranAVenir(prevu.titre, prevu.module, false);
    auto *assistance = new QPushButton(QStringLiteral("Contacter l'assistance"));
    assistance->setObjectName(QStringLiteral("assistanceButton"));
    assistance->setProperty("kovraRole", QStringLiteral("outlined"));
    assistance->setMinimumWidth(220);
    QObject::connect(assistance, &QPushButton::clicked, assistance, [assistance] {
        if (Navigateur *n = Navigateur::de(assistance))
            n->pousser(new DemandeAssistanceScreen);
    });
    ecran->ajouter(assistance);
    if (user && user->mayHandoffs() && !ticketsActifs(user->tenantId()))
        ecran->ajouter(entreeReglage(QStringLiteral("reglageHandoffs"), QStringLiteral("Clients à rappeler"),
                                     QStringLiteral("Commandes et reprises signalées par l'agent IA"),
                                     [] { return new HandoffsScreen(true); }));
    if (user && user->mayAiSilence())
        ecran->ajouter(entreeReglage(QStringLiteral("reglageSilence"), QStringLiteral("Agent en silence"),
                                     QStringLiteral("Les conversations où l'IA a été mise en sourdine"),
                                     [] { return new AiMutedScreen; }));
    if (user && user->mayProductCampaign() && user->role() != QLatin1String("presence"))
        ecran->ajouter(entreeReglage(QStringLiteral("reglageCampagneProduit"), QStringLiteral("Campagne par produit acheté"),
                                     QStringLiteral("Écrire aux clients qui ont acheté un produit il y a N jours"),
                                     [] { return new ProductCampaignScreen; }));
    auto *sortir = new QPushButton(QStringLiteral("Se déconnecter"));
    sortir->setObjectName(QStringLiteral("signOutButton"));
    sortir->setProperty("kovraRole", QStringLiteral("outlined"));
    sortir->setMinimumWidth(220);
    QObject::connect(sortir, &QPushButton::clicked, sortir, [] {
        if (AuthController *auth = ContexteSession::instance().auth())
            async::fireAndForget(seDeconnecter(*auth), QStringLiteral("AUTH"));
    });
    ecran->ajouter(sortir);
    return ecran;
}

} // namespace

const QStringList &ordreDesCles()
{
    static const QStringList cles = [] {
        QStringList out;
        for (const Ligne &l : kTable)
            out.append(QString::fromLatin1(l.cle));
        return out;
    }();
    return cles;
}

int indexDeCle(const QString &cle)
{
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        const QStringList &cles = ordreDesCles();
        for (int i = 0; i < cles.size(); ++i)
            h.insert(cles.at(i), i);
        return h;
    }();
    return index.value(cle, -1);
}

EcranPrevu ecranPrevu(int index, const AppUser *user)
{
    if (index < 0 || index >= int(std::size(kTable)))
        index = 0;
    const QString cle = QString::fromLatin1(kTable[index].cle);
    if (cle == QLatin1String("activite")) {
        if (user && user->isAdmin())
            return {QStringLiteral("Tableau de bord"), QStringLiteral("Tableau de bord et analyses d'activité")};
        return {QStringLiteral("Mes performances"), QStringLiteral("Espace personnel de l'agent")};
    }
    if (cle == QLatin1String("rappels")) {
        if (ticketsActifs(user ? user->tenantId() : QString()))
            return {QStringLiteral("Tickets"), QStringLiteral("Tickets et files de tickets")};
        return {QStringLiteral("Clients à rappeler"), QStringLiteral("Files de travail, relances et rappels")};
    }
    return {QString::fromUtf8(kTable[index].titre), QString::fromUtf8(kTable[index].module)};
}

QWidget *ecranPourOnglet(int index, const AppUser *user)
{
    if (index <= 0 || index >= int(std::size(kTable)))
        return new InboxPanel();
    const EcranPrevu prevu = ecranPrevu(index, user);
    if (index == indexDeCle(QStringLiteral("reglages")))
        return reglages(prevu, user);
    if (index == indexDeCle(QStringLiteral("rappels")) && !ticketsActifs(user ? user->tenantId() : QString()))
        return new HandoffsScreen(false);
    if (index == indexDeCle(QStringLiteral("clients")))
        return new ContactsScreen(ContactsScreen::ouvrirDansLeShell());
    if (index == indexDeCle(QStringLiteral("relances")))
        return new RemindersScreen(ServicesRelances{}, false);
    if (index == indexDeCle(QStringLiteral("campagnes")))
        return new CampaignScreen(false);
    if (index == indexDeCle(QStringLiteral("utilisateurs")))
        return new UsersScreen();
    if (index == indexDeCle(QStringLiteral("modeles")))
        return new TemplatesScreen(false);
    return new EcranAVenir(prevu.titre, prevu.module, false);
}

QWidget *pageElementEnAttente(const QString &element, const AppUser *)
{
    struct Prefixe
    {
        const char *prefixe;
        const char *titre;
        const char *module;
    };
    static constexpr Prefixe kPrefixes[] = {
        {"document:", "Document", "Documents, lettres et registre du courrier"},
        {"commande:", "Commandes en ligne", "Sites publics et boutique en ligne"},
        {"modeleE:", "Mon contrat partenaire", "Rémunération des agents commerciaux et contrat partenaire"},
        {"depenses:", "Dépenses en attente", "Caisse : tiroirs, entrées, change et dépenses"},
        {"registre:", "Registre du courrier", "Documents, lettres et registre du courrier"},
    };
    QString titre = QStringLiteral("Messagerie interne");
    QString module = QStringLiteral("Messagerie unifiée");
    QString cible = element;
    for (const Prefixe &p : kPrefixes) {
        const QLatin1String prefixe(p.prefixe);
        if (element.startsWith(prefixe)) {
            titre = QString::fromUtf8(p.titre);
            module = QString::fromUtf8(p.module);
            // The partner contract is the agent's own: its remainder names nothing.
            cible = prefixe == QLatin1String("modeleE:") ? QString() : element.mid(prefixe.size());
            break;
        }
    }
    auto *page = new EcranAVenir(titre, module, true);
    page->setObjectName(QStringLiteral("pageEnAttente"));
    page->setProperty("cible", cible);
    return page;
}

} // namespace kovra
