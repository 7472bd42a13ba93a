#include "models/app_tab.h"

#include "models/house_workspace.h"
#include "models/special_workspaces.h"

#include <QHash>

namespace kovra {

namespace {

using Regle = std::function<bool(const AppUser *)>;

// Rules on the user; every one but toujours() is false without a user.
Regle toujours()
{
    return [](const AppUser *) { return true; };
}

Regle si(bool (AppUser::*getter)() const)
{
    return [getter](const AppUser *u) { return u && (u->*getter)(); };
}

Regle quand(std::function<bool(const AppUser &)> test)
{
    return [test = std::move(test)](const AppUser *u) { return u && test(*u); };
}

bool role(const AppUser &u, const char *nom)
{
    return u.role() == QLatin1String(nom);
}

bool pasPresence(const AppUser &u)
{
    return !role(u, "presence");
}

bool niPresenceNiConseiller(const AppUser &u)
{
    return !role(u, "presence") && !role(u, "conseiller");
}

bool maison(const AppUser &u)
{
    return house::isHouse(u.tenantId());
}

bool courtage(const AppUser &u)
{
    return estQlnd(u.tenantId()) && pasPresence(u);
}

QList<OngletApp> construireCatalogue()
{
    const auto S = [](const char *s) { return QString::fromUtf8(s); };
    QList<OngletApp> c;
    const auto ajouter = [&c, &S](const char *cle, const char *libelle, const char *libelleLong, const char *icone,
                                  Regle visible, const char *description, const char *module = "") {
        c.append(OngletApp{S(cle), S(libelle), S(libelleLong), S(icone), std::move(visible), S(description),
                           S(module)});
    };
    ajouter("chat", "Discussions", "", "chat", toujours(), "La boîte de réception WhatsApp et e-mail.");
    ajouter("clients", "Clients", "", "people", toujours(),
            "Les fiches : étape de vente, abonnement, agent assigné, historique.");
    ajouter("vente", "Vente", "Vente (caisse)", "point_of_sale", si(&AppUser::mayRegisterSale),
            "La caisse : vendre à quelqu'un qui est au comptoir, avec ou sans fiche client. Demande le droit "
            "d'encaisser.");
    ajouter("caisse", "Caisse", "Caisse (solde, dépenses, rapport)", "account_balance_wallet", si(&AppUser::mayCash),
            "Le solde du tiroir, les dépenses, les entrées hors vente et le rapport de caisse. Demande le droit "
            "d'accès à la caisse.");
    ajouter("abonnements", "Abonnés", "Abonnements (échéances, encaissements)", "card_membership",
            si(&AppUser::mayCash),
            "Les abonnés, leurs échéances et ce qu'ils doivent, avec les relances par WhatsApp ou e-mail. Demande "
            "le droit d'accès à la caisse.");
    ajouter("emails", "E-mails", "Boîte e-mail", "email", si(&AppUser::mayEmailClient),
            "Les e-mails reçus et envoyés, avec la réponse sans quitter Kovra. Demande le droit d'écrire aux "
            "clients par e-mail.");
    ajouter("social", "Social", "Boîte réseaux sociaux", "thumb_up", si(&AppUser::mayComments),
            "Les messages privés et les commentaires de vos pages Facebook et Instagram. Demande le droit d'accès "
            "aux commentaires.");
    ajouter("pointage", "Pointer", "Pointer son arrivée et sa sortie", "fingerprint", toujours(),
            "Scanner le code du poste pour marquer son arrivée ou sa sortie. Fonctionne sans réseau.");
    ajouter("tendance", "Tendance", "Tendance des ventes", "show_chart", si(&AppUser::maySalesTrend),
            "Le chiffre mois par mois et la part de chaque catégorie. Demande le droit « tendance des ventes ».");
    ajouter("activite", "Activité", "", "insights", toujours(),
            "Le tableau de bord de l'entreprise pour l'administrateur, ses propres objectifs pour quiconque vend.");
    ajouter("relances", "Relances", "", "alarm", toujours(),
            "Ce qu'il faut faire aujourd'hui, avec son compte à rebours. Ne dépend d'aucun canal.");
    ajouter("rappels", "À rappeler", "Clients à rappeler", "phone_callback", toujours(),
            "Les clients en attente d'une réponse humaine — mis en attente par l'équipe, ou passés par l'agent IA. "
            "La barre en porte le compte.");
    ajouter("campagnes", "Campagnes", "", "campaign",
            quand([](const AppUser &u) { return u.isAdmin() || u.isRelationAgent(); }),
            "Les campagnes publicitaires et leur rentabilité.");
    ajouter("produits", "Produits", "Catalogue (prix, références)", "inventory_2", toujours(),
            "Les articles, leurs prix de vente et leurs références.");
    ajouter("stock", "Stock", "Stock et inventaire par succursale", "warehouse", si(&AppUser::mayManageStock),
            "Entrées, sorties, inventaires et affectations, succursale par succursale. Demande le droit de gérer "
            "le stock.");
    ajouter("rh", "RH", "Ressources humaines (personnel, paie)", "badge", si(&AppUser::mayHr),
            "Le personnel, les postes, la présence et la paie. Demande le droit des ressources humaines.");
    ajouter("encaissements", "Encaissements", "Encaissements et factures", "receipt_long",
            si(&AppUser::mayViewOperations),
            "Les ventes et factures, leur état de paiement et leur validation. Demande le droit de voir les "
            "opérations.");
    ajouter("assistant", "Assistant IA", "Assistant IA (chiffres, stock, présence)", "smart_toy",
            si(&AppUser::mayAskAgent),
            "Poser une question sur les ventes, la caisse, le stock ou la présence. Les réponses restent limitées "
            "aux droits du compte.");
    ajouter("poste", "Poste", "Poste de pointage (affiche le code)", "qr_code_2",
            quand([](const AppUser &u) { return role(u, "presence") || u.isAdmin(); }),
            "Affiche le code qui change toutes les 30 secondes, et permet d'enregistrer une présence à la main.");
    ajouter("comptes", "Comptes", "Comptes utilisateurs (Kovra, ZOMT)", "manage_accounts",
            si(&AppUser::mayVoirComptes),
            "Les comptes que les clients ouvrent chez vous : identifiants, accès et dernières connexions.");
    ajouter("compta", "Compta", "Comptabilité", "calculate", si(&AppUser::mayComptabilite),
            "Tableau de bord, à comptabiliser, écritures, états financiers. Demande le droit « Comptabilité » ou le "
            "rôle comptable.");
    ajouter("messagerie", "Messagerie", "Messagerie interne", "move_to_inbox", quand(niPresenceNiConseiller),
            "Messages entre membres de l'équipe : copies, mentions, pièces jointes.");
    ajouter("documents", "Documents", "Documents (traitement de texte)", "description", quand(niPresenceNiConseiller),
            "Lettres, notes, rapports, procès-verbaux : écrire comme dans Word, enregistrer au registre, PDF et "
            "Word, partager, envoyer.");
    ajouter("immo_biens", "Biens", "Biens, propriétaires, mandats", "home_work", si(&AppUser::mayImmoBiens),
            "Les biens à louer et à vendre, leurs propriétaires et les mandats. Demande le droit « Immobilier : "
            "Biens ».",
            "immobilier");
    ajouter("immo_visites", "Visites", "Clients et visites", "tour", si(&AppUser::mayImmoVisites),
            "Ce que cherche chaque client, les biens qui lui correspondent, les visites. Demande le droit "
            "« Immobilier : Clients et visites ».",
            "immobilier");
    ajouter("immo_locatif", "Loyers", "Gestion locative", "key", si(&AppUser::mayImmoLocatif),
            "Baux, loyers à encaisser, impayés, quittances, reversements. Demande le droit « Immobilier : Gestion "
            "locative ».",
            "immobilier");
    ajouter("immo_ventes", "Ventes immo", "Ventes immobilières", "real_estate_agent", si(&AppUser::mayImmoVentes),
            "Dossiers de vente, offres, compromis, actes et commissions. Demande le droit « Immobilier : Ventes ».",
            "immobilier");
    ajouter("appareils_prep", "Appareils", "Préparation des appareils", "devices", si(&AppUser::mayPreparerAppareils),
            "Scanner le numéro, cocher la liste de contrôle ; appareils prêts, vendus et stock. Demande le droit "
            "« Préparer les appareils ».");
    ajouter("modeles", "Modèles", "Modèles WhatsApp", "text_snippet", si(&AppUser::mayModelesWhatsapp),
            "Créer, soumettre à Meta et suivre les modèles approuvés.");
    ajouter("dettes", "Dettes", "Dettes clients", "money_off", si(&AppUser::mayManageDebts),
            "Qui doit quoi, encaisser en cascade, relancer.");
    ajouter("fournisseurs", "Fournisseurs", "Fournisseurs et achats", "local_shipping",
            quand([](const AppUser &u) { return u.mayPurchaseOrders() || u.mayVoirFournisseurs(); }),
            "Bons de commande, achats et dettes fournisseurs.");
    ajouter("banque", "Banque", "Comptes bancaires", "account_balance", si(&AppUser::mayVoirBanque),
            "Soldes, mouvements et rapprochement des comptes bancaires et mobile money.");
    ajouter("repartition", "Répartition", "Répartition des recettes", "call_split", si(&AppUser::mayRepartition),
            "Grilles par article, reste à verser à chaque compte.");
    ajouter("fonds_detenus", "Fonds", "Fonds détenus par les agents", "savings", si(&AppUser::mayFondsDetenus),
            "Sommes encaissées non remises à la caisse, et depuis quand.");
    ajouter("courrier", "Courrier", "Courrier et documents (registre)", "markunread_mailbox",
            quand(niPresenceNiConseiller), "Le registre du courrier entrant, sortant et des documents.");
    ajouter("presence_equipe", "Présence", "Présence de l'équipe", "groups", si(&AppUser::mayHr),
            "Qui est arrivé, en retard, absent ; le mois de chacun.");
    ajouter("rapports_jour", "Rapports", "Rapports journaliers", "summarize",
            quand([](const AppUser &u) { return u.mayHr() || u.canTicketsOperations() || u.canTicketsTechnique(); }),
            "Qui a transmis son rapport du jour, et le rapport lui-même.");
    ajouter("fidelite", "Fidélité", "Fidélité client", "loyalty", si(&AppUser::mayFideliteClient),
            "Les points des clients et le barème de la fidélité.");
    ajouter("mes_comptes", "Mes comptes", "Mes comptes (comptes confiés)", "phone_android",
            quand([](const AppUser &u) { return pasPresence(u) && (!u.comptesGeres().isEmpty() || u.isAdmin()); }),
            "Solde, SMS de paiement à valider, réceptions à affecter.");
    ajouter("mrr", "MRR", "Revenu récurrent (MRR)", "trending_up",
            quand([](const AppUser &u) { return maison(u) && u.isAdmin(); }),
            "Le revenu récurrent des abonnements, mois par mois.");
    ajouter("commandes_confirmees", "Commandes", "Commandes confirmées", "assignment_turned_in",
            quand([](const AppUser &u) { return maison(u) && u.mayCommandesConfirmees(); }),
            "Livraisons et démonstrations confirmées, livrées ou non.");
    ajouter("utilisateurs", "Utilisateurs", "Gérer les utilisateurs", "admin_panel_settings", si(&AppUser::isAdmin),
            "Les comptes de l'équipe, leurs rôles et leurs droits.");
    ajouter("documents_entreprise", "Documents", "Documents de l'entreprise", "folder_shared", quand(pasPresence),
            "Manuel, règlement, fiche de poste, contrat.");
    ajouter("evaluations", "Évaluations", "Évaluations", "grading", quand(pasPresence),
            "Mes évaluations, scores, évaluer.");
    ajouter("objectifs", "Objectifs", "Objectifs et prime", "flag",
            quand([](const AppUser &u) { return pasPresence(u) && maison(u); }), "L'objectif du mois et la prime.");
    ajouter("stats_sites", "Stats sites", "Statistiques des sites", "bar_chart",
            quand([](const AppUser &u) { return maison(u) && u.mayVitrine(); }),
            "Visites en direct, pages, produits, provenance.");
    ajouter("blog", "Blog", "Blog des sites", "rss_feed", quand([](const AppUser &u) { return maison(u) && u.mayBlog(); }),
            "Articles, catégories, images et vidéos.");
    ajouter("commandes_en_ligne", "En ligne", "Commandes en ligne", "shopping_cart",
            quand([](const AppUser &u) { return maison(u) && u.mayCommandesEnLigne(); }),
            "Commandes passées sur les sites : rappeler, livrer.");
    ajouter("etat_paie", "Paie", "État de paie du mois", "payments",
            quand([](const AppUser &u) { return pasPresence(u) && u.mayHr(); }),
            "Tous les travailleurs, les totaux, et le PDF paysage.");
    ajouter("mediatheque", "Médias", "Bibliothèque multimédia", "perm_media", quand(pasPresence),
            "Images et vidéos : ouvrir, partager, télécharger.");
    ajouter("carte", "Carte", "Carte des clients", "map", quand(pasPresence),
            "Clients sur la carte, recherche, trajet, clients à proximité.");
    ajouter("appels", "Appels", "Journal des appels", "call", quand(pasPresence),
            "Appels WhatsApp et internes : reçus, passés, manqués, et le rappel en un appui.");
    ajouter("messages", "Messages", "Messagerie instantanée", "sms", quand(pasPresence),
            "Écrire et appeler ses collègues : messages, fichiers, vocaux, sondages.");
    ajouter("partenaire", "Tableau", "Mon tableau de bord partenaire", "handshake",
            quand([](const AppUser &u) { return role(u, "commercial"); }),
            "Vos programmes, votre progression et votre rémunération.");
    ajouter("guide", "Guide", "Guide sur l'utilisation", "menu_book", quand(pasPresence),
            "Que voulez-vous faire ? Les tutoriels en vidéo, pas à pas.");
    ajouter("qlnd_prospects", "Prospects", "Prospects du site et du chatbot", "person_search", quand(courtage),
            "Les demandes du site et du chatbot, et leur suivi commercial.");
    ajouter("qlnd_annonces", "Annonces", "Annonces du site", "feed", quand(courtage),
            "Modérer les annonces et leur attribuer un agent.");
    ajouter("qlnd_pravolt", "Pravolt", "Pravolt : baux et frais", "receipt", quand(courtage),
            "Les baux, les loyers et frais à payer, les comptes des bailleurs et locataires.");
    ajouter("qlnd", "Vorsanel", "Vorsanel : tout", "apartment", quand(courtage),
            "Tous les onglets de la liaison avec le site de Vorsanel.");
    ajouter("reglages", "Réglages", "", "settings", toujours(), "Tout le reste — et la recherche qui l'y retrouve.");
    return c;
}

QStringList liste(std::initializer_list<const char *> cles)
{
    QStringList out;
    for (const char *cle : cles)
        out.append(QString::fromLatin1(cle));
    return out;
}

bool moduleActif(const OngletApp &onglet, const QSet<QString> &modules)
{
    return onglet.module.isEmpty() || modules.contains(onglet.module);
}

} // namespace

const QList<OngletApp> &kOngletsApp()
{
    static const QList<OngletApp> catalogue = construireCatalogue();
    return catalogue;
}

const OngletApp *ongletParCle(const QString &cle)
{
    static const QHash<QString, qsizetype> index = [] {
        QHash<QString, qsizetype> h;
        const QList<OngletApp> &c = kOngletsApp();
        for (qsizetype i = 0; i < c.size(); ++i)
            h.insert(c.at(i).cle, i);
        return h;
    }();
    const auto it = index.constFind(cle);
    return it == index.constEnd() ? nullptr : &kOngletsApp().at(*it);
}

QStringList ongletsParDefaut(const AppUser *user, bool modeleE, bool peutEnvoyerWhatsapp)
{
    const auto estRole = [user](const char *nom) { return user && role(*user, nom); };
    if (estRole("technicien"))
        return user->mayVoirComptes() ? liste({"rappels", "comptes", "activite", "reglages"})
                                      : liste({"chat", "activite", "reglages"});
    if (estRole("presence"))
        return liste({"poste", "reglages"});
    if (estRole("commercial"))
        return modeleE ? liste({"partenaire", "rappels", "messages", "guide", "reglages"})
                       : liste({"chat", "relances", "activite", "guide", "reglages"});
    if (user && estQlnd(user->tenantId()))
        return liste({"qlnd_prospects", "qlnd_annonces", "qlnd_pravolt", "caisse", "reglages"});
    if (!peutEnvoyerWhatsapp)
        return liste({"tendance", "produits", "vente", "caisse", "reglages"});
    if (user && (user->isAdmin() || user->isRelationAgent()))
        return liste({"chat", "clients", "tendance", "assistant", "reglages"});
    return liste({"chat", "clients", "relances", "activite", "reglages"});
}

QStringList choixDesOnglets(const AppUser *user, const QStringList &propres, const QStringList &parDefautEspace,
                            bool modeleE)
{
    if (modeleE && user && role(*user, "commercial"))
        return {};
    if (!propres.isEmpty())
        return propres;
    if (user && role(*user, "presence"))
        return {};
    return parDefautEspace;
}

QStringList ongletsEffectifs(const AppUser *user, const QStringList &cles, const QSet<QString> &modules,
                             bool peutEnvoyerWhatsapp, bool modeleE)
{
    QStringList barre;
    for (const QString &cle : cles) {
        if (barre.size() >= 5)
            break;
        if (barre.contains(cle))
            continue;
        const OngletApp *onglet = ongletParCle(cle);
        if (!onglet || !onglet->visiblePour(user) || !moduleActif(*onglet, modules))
            continue;
        barre.append(cle);
    }
    if (!barre.isEmpty()) {
        barre.removeAll(kCleReglages);
        if (barre.size() == 5)
            barre.removeLast();
        barre.append(kCleReglages);
        return barre;
    }
    // The default bar is trusted for its modules and its length.
    QStringList parDefaut;
    for (const QString &cle : ongletsParDefaut(user, modeleE, peutEnvoyerWhatsapp)) {
        const OngletApp *onglet = ongletParCle(cle);
        if (onglet && onglet->visiblePour(user))
            parDefaut.append(cle);
    }
    return parDefaut;
}

QStringList raccourcisEffectifs(const AppUser *user, const QStringList &barre, const QStringList &raccourcis,
                                const QSet<QString> &ouvrables, const QSet<QString> &modules)
{
    QStringList out;
    for (const QString &cle : raccourcis) {
        if (barre.size() + out.size() >= kMaxBarreEtRaccourcis)
            break;
        if (barre.contains(cle) || out.contains(cle))
            continue;
        if (!ouvrables.isEmpty() && !ouvrables.contains(cle))
            continue;
        const OngletApp *onglet = ongletParCle(cle);
        if (!onglet || !onglet->visiblePour(user) || !moduleActif(*onglet, modules))
            continue;
        out.append(cle);
    }
    return out;
}

QSet<QString> modulesDesOnglets(const std::function<bool(const QString &)> &aModule)
{
    QSet<QString> modules;
    if (!aModule)
        return modules;
    for (const OngletApp &onglet : kOngletsApp()) {
        if (!onglet.module.isEmpty() && !modules.contains(onglet.module) && aModule(onglet.module))
            modules.insert(onglet.module);
    }
    return modules;
}

OngletApp ongletDansLaMaison(const OngletApp &onglet, const QString &tenantId)
{
    if (onglet.cle != kCleRappels || !ticketsActifs(tenantId))
        return onglet;
    OngletApp tickets;
    tickets.cle = kCleRappels;
    tickets.libelle = QStringLiteral("Tickets");
    tickets.libelleLong = QStringLiteral("Tickets");
    tickets.icone = QStringLiteral("confirmation_number");
    tickets.visible = onglet.visible;
    tickets.description = QStringLiteral("Commercial, assistance, mes tickets : chaque demande client suivie jusqu'à "
                                         "sa fermeture. La barre en porte le compte.");
    return tickets;
}

} // namespace kovra
