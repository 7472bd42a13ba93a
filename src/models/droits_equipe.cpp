#include "models/droits_equipe.h"

namespace kovra {

namespace {

QList<LigneDroit> catalogue()
{
    return {
        {QStringLiteral("idSuc"), QStringLiteral("Point de vente ZOMT (id_suc)"), QStringLiteral("Décide de quel stock ses ventes sont décomptées."), PanneauDroits::Terrain, TypeLigneDroit::PointDeVente, ConditionDroit::Toujours},
        {QStringLiteral("cityId"), QStringLiteral("Succursale de rattachement"), QStringLiteral("Ses ventes décomptent le stock de cette succursale ; s'il gère le stock, il gère celui-ci."), PanneauDroits::Terrain, TypeLigneDroit::Succursale, ConditionDroit::AvecSuccursales},
        {QStringLiteral("canManageStock"), QStringLiteral("Gestion de stock"), QStringLiteral("Affecte le stock de SA succursale aux agents et suit leurs relevés. Sorties et inventaires restent à l'administrateur ; les entrées aussi, sauf pour les produits ouverts aux gestionnaires (Stock › Réglages), validées par l'administrateur si « Valider les entrées des gestionnaires » est allumé."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("tabs"), QStringLiteral("Écrans de la barre du bas"), QStringLiteral("Par défaut selon son rôle"), PanneauDroits::Terrain, TypeLigneDroit::Onglets, ConditionDroit::Toujours},
        {QStringLiteral("canManageStockAll"), QStringLiteral("Gestion de stock CENTRALE"), QStringLiteral("Entrées, sorties, inventaires, affectations et transferts — dans TOUTES les succursales, y compris celles où il n'est pas affecté. Aussi les réglages du stock et sa valeur d'achat. Pour le magasinier du dépôt principal."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canRegisterSale"), QStringLiteral("Peut encaisser"), QStringLiteral("Frais de démonstration et ventes, depuis la conversation. Autorise aussi à ajuster le prix devant le client."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canSeeCashTotals"), QStringLiteral("Voir les totaux de la caisse"), QStringLiteral("Décoché : ni solde, ni totaux, ni historique entre deux dates. Elle peut toujours enregistrer une dépense et suivre les siennes."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("isCashier"), QStringLiteral("Caissier"), QStringLiteral("Ses ventes sont envoyées à ZOMT automatiquement, dès l'enregistrement."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canViewOperations"), QStringLiteral("Peut consulter les encaissements"), QStringLiteral("Journal de toute l'entreprise, filtres et exports."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canManageDebts"), QStringLiteral("Suivre les dettes clients"), QStringLiteral("Encaisser un règlement, relancer, reprendre une dette ancienne."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canHr"), QStringLiteral("Chargé des ressources humaines"), QStringLiteral("Personnel, postes, manuel des procédures et lettres (et leurs modèles WhatsApp), évaluateurs, un article par jour sur WhatsApp. N'ouvre ni la caisse, ni les tarifs, ni les campagnes."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canHandoffs"), QStringLiteral("Voir les clients à rappeler"), QStringLiteral("Commandes et reprises signalées par l'agent IA. Peut aussi les marquer résolues, et régler le résumé WhatsApp du soir."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canComments"), QStringLiteral("Traiter les commentaires"), QStringLiteral("Lire et répondre aux commentaires des publications et des publicités — en public comme en privé."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canCommercialPay"), QStringLiteral("Voir la paie des commerciaux"), QStringLiteral("Transport, fixe et commission de TOUTE l'équipe commerciale, et l'état à payer. L'administration et le chargé RH l'ont d'office."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canAiStudio"), QStringLiteral("Utiliser les studios IA"), QStringLiteral("Composer des visuels et tourner des vidéos publicitaires."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canAskAgent"), QStringLiteral("Assistant IA"), QStringLiteral("Poser des questions sur les ventes, la caisse, le stock… Chaque réponse reste limitée à ce que ses autres droits autorisent."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canSalesTrend"), QStringLiteral("Consulter la tendance des ventes"), QStringLiteral("Le chiffre mois par mois et la part de chaque catégorie. N'ouvre ni la caisse, ni les coûts d'achat."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canAiSilence"), QStringLiteral("Gérer les silences de l'agent IA"), QStringLiteral("Voir les conversations où l'IA a été mise en sourdine, et lui rendre la parole."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canParcUsage"), QStringLiteral("Voir l'utilisation du parc ZOMT"), QStringLiteral("Qui se sert du logiciel, qui décroche, qui a abandonné. Peut noter les appels passés."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Maison},
        {QStringLiteral("canCommissions"), QStringLiteral("Programme Zelmo+ (bureau)"), QStringLiteral("Traiter les demandes de paiement des Conseillers Voravoda, créer leurs comptes, réattribuer leurs clients."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Maison},
        {QStringLiteral("canProductFollowup"), QStringLiteral("Suivre l'adoption d'un produit"), QStringLiteral("Après la vente : qui a démarré, qui n'a pas encore ouvert la boîte. Peut appeler, noter la réponse et compléter une fiche."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canValeurEntreprise"), QStringLiteral("Valeur de l'entreprise"), QStringLiteral("Voir l'actif net et la valeur de rendement (trésorerie, stock, créances, dettes, bénéfice). Les réglages restent à l'administrateur."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canImmobilisations"), QStringLiteral("Registre des immobilisations"), QStringLiteral("Créer et tenir les fiches des biens durables (véhicules, machines, ordinateurs), les céder ou les mettre au rebut."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canBanque"), QStringLiteral("Comptes bancaires"), QStringLiteral("Ouvrir les comptes (banque, Mobile Money marchand), saisir leurs mouvements, verser la caisse à la banque et rapprocher avec le relevé."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canRepartition"), QStringLiteral("Répartition des recettes"), QStringLiteral("Voir le rapprochement, chercher, trier, imprimer le rapport et verser à chaque compte ce qui lui revient ; créer et modifier les grilles, la date de départ et le compte des paiements en ligne. Supprimer une grille reste à l'administrateur."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canObjectifsMois"), QStringLiteral("Objectifs du mois"), QStringLiteral("Poser et modifier les objectifs du mois, succursale par succursale (produits, réabonnements ZOMT et Kovra), avec le guide tiré des chiffres réels, et voir l'historique des mois clôturés. Les réglages de la prime restent à l'administrateur."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canFondsDetenus"), QStringLiteral("Fonds détenus par les agents"), QStringLiteral("Suivre les sommes encaissées par les agents et pas encore remises à la caisse, leur ancienneté, et consigner la réponse de l'agent. N'ouvre ni la caisse ni ses totaux."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canToutesCaisses"), QStringLiteral("Contrôle de toutes les caisses"), QStringLiteral("La caisse de chaque succursale et « Toutes les succursales » : soldes, journal, dépenses, état et clôture de la journée, fonds détenus par les agents. Supprimer ou annuler une écriture ou un encaissement reste à l'administrateur."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canFournisseurs"), QStringLiteral("Fournisseurs et achats"), QStringLiteral("Tenir les fournisseurs, enregistrer les achats (à crédit ou comptant), les régler et suivre les dettes fournisseurs. L'entrée en stock de la marchandise suit les droits du stock."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canEmprunts"), QStringLiteral("Emprunts et crédits"), QStringLiteral("Enregistrer les emprunts (banque, coopérative, particulier, associé) et l'arrivée des fonds, suivre l'échéancier et payer les échéances par la caisse ou un compte bancaire."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canComptabilite"), QStringLiteral("Comptabilité"), QStringLiteral("Tenir la comptabilité : plan comptable, exercices et périodes, comptabiliser les opérations, journal, grand livre, balance, bilan, compte de résultat, flux de trésorerie, clôtures. Aussi : catégories de dépenses, devises et moyens de paiement (sans les supprimer)."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canComptesRendus"), QStringLiteral("Comptes rendus de réunion"), QStringLiteral("Créer, rédiger et enregistrer les comptes rendus de réunion, et les consulter."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canFideliteClient"), QStringLiteral("Fidélité client"), QStringLiteral("Régler le programme de points (barème, péremption, utilisation) et consulter les soldes des clients."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canNumerosSerie"), QStringLiteral("Numéros de série des appareils"), QStringLiteral("Rattacher un numéro de série aux ventes déjà faites, et corriger le numéro d’une vente."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canPreparerAppareils"), QStringLiteral("Préparer les appareils"), QStringLiteral("Scanner le numéro, cocher la liste de contrôle ; suivi des appareils prêts, vendus et du stock."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::NumerosSerie},
        {QStringLiteral("canRemiseSansPlafond"), QStringLiteral("Remise au-delà du plafond"), QStringLiteral("Accorder une remise supérieure au plafond fixé dans la facturation"), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canPaiementMobile"), QStringLiteral("Suivre le paiement mobile"), QStringLiteral("Dossiers d'intégration du paiement mobile des clients : pièces, frais, étapes"), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canCompteMarchand"), QStringLiteral("Enregistrer les comptes marchands"), QStringLiteral("Paiement mobile des clients : saisir le code marchand et le jeton reçus de l'agrégateur, mettre le client en service"), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canCatalogue"), QStringLiteral("Catalogue : articles et prix"), QStringLiteral("Créer et modifier les articles, leurs prix et les catégories ; voir le prix d'achat"), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canModelesWhatsapp"), QStringLiteral("Modèles WhatsApp"), QStringLiteral("Créer, modifier et soumettre à Meta les modèles WhatsApp ; leurs statistiques"), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canReglagesIa"), QStringLiteral("Réglages de l'agent IA"), QStringLiteral("Agent IA, réponses automatiques, relances, alerte de réactivité, appel manqué, accueil pub, routage ; ce qu'il apprend"), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canPublicite"), QStringLiteral("Publicité"), QStringLiteral("Publicités reçues, écrire une annonce, rentabilité et budgets des campagnes"), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canFichesPoste"), QStringLiteral("Consulter toutes les fiches de poste"), QStringLiteral("Documents de l'entreprise : les fiches de tous les postes, pas seulement la sienne"), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canMotDePasse"), QStringLiteral("Réinitialiser les mots de passe des clients"), QStringLiteral("Comptes utilisateurs ZOMT et Kovra."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canValidateExpenses"), QStringLiteral("Valider les dépenses"), QStringLiteral("Ouvrir « Dépenses à valider » : accepter (la dépense sort de la caisse) ou refuser les demandes de toutes les succursales. Jamais ses propres demandes. Consulter le journal des dépenses."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canMediatheque"), QStringLiteral("Bibliothèque multimédia"), QStringLiteral("Ajouter, modifier et supprimer les images et vidéos de la bibliothèque. Toute l'équipe la consulte, la partage et la télécharge."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canEvaluerCompetences"), QStringLiteral("Évaluer les compétences techniques"), QStringLiteral("Faire refaire un tutoriel du guide à un agent et marquer « Réussi » ou « Échoué », renouveler ou révoquer, et voir le niveau de chaque agent par application."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canParcoursFormation"), QStringLiteral("Parcours de formation des clients"), QStringLiteral("Composer pour un client une suite ordonnée de tutoriels du guide (un par un ou tout un secteur), lui envoyer le lien et voir ce qu'il a déjà ouvert."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canCarteEquipe"), QStringLiteral("Carte : voir les travailleurs"), QStringLiteral("Voir sur la carte la position des travailleurs avec les établissements des clients, et comparer qui est le plus proche de quel client (« Clients à proximité »). Pendant les heures de service seulement."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canClientsServis"), QStringLiteral("Clients servis par agent"), QStringLiteral("Choisir un agent et voir les clients qu'il a servis (vente TrukelPOS) avec l'état de leur abonnement, ouvrir leur WhatsApp ou leur discussion, et désigner un client comme servi par un agent."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canEtatEquipe"), QStringLiteral("Tickets : état de l'équipe en direct"), QStringLiteral("Voir, par succursale, chaque technicien et agent avec ses tickets en cours, leur ancienneté, et appeler ou écrire au client ou à la personne. Déjà ouvert à l'administration, au Responsable des Opérations, à la Relation Client et au Responsable Technique."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Maison},
        {QStringLiteral("canCommandesConfirmees"), QStringLiteral("Tickets : commandes confirmées"), QStringLiteral("Voir les livraisons et démonstrations confirmées, livrées ou non : ticket, client, adresse, agent chargé, ancienneté, ville. Déjà ouvert à l'administration et au Responsable des Opérations."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Maison},
        {QStringLiteral("canTicketsRelationClient"), QStringLiteral("Tickets : Relation Client"), QStringLiteral("Traite la file Commercial, affecte les livraisons, appelle les clients pour confirmer et FERME les tickets. Supervise toutes les files."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Maison},
        {QStringLiteral("canTicketsTechnique"), QStringLiteral("Tickets : Responsable Technique"), QStringLiteral("Voit toute l'assistance, désigne la garde et la permanence, règle la répartition automatique de l'assistance, dispatche les déplacements, réaffecte. Reçoit les alertes techniques."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Maison},
        {QStringLiteral("canTicketsOperations"), QStringLiteral("Tickets : Responsable des Opérations"), QStringLiteral("Voit et traite tous les tickets, toutes les villes ; reçoit les remontées « je ne peux pas traiter » et les alertes. Règle aussi les catégories, les messages aux clients, le fil en direct, les critères de formation, la répartition de l'assistance ; voit le tableau de bord, les interventions de l'équipe et les signalements."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Maison},
        {QStringLiteral("canVitrine"), QStringLiteral("Vitrine en ligne"), QStringLiteral("Tout ce que montrent les sites publics : numéro central, tarifs, succursales, produits de la boutique, témoignages, documents légaux, réseaux sociaux et pied de page."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Maison},
        {QStringLiteral("canBlog"), QStringLiteral("Blog des sites"), QStringLiteral("Écrire, publier et modifier les articles du blog des sites, leurs catégories, et les faire connaître par notification, e-mail ou WhatsApp. N'ouvre pas le reste de la vitrine."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Maison},
        {QStringLiteral("canGuide"), QStringLiteral("Publier dans le guide"), QStringLiteral("Créer les applications, les catégories et les tutoriels du « Guide sur l'utilisation » (vidéos, audios, PDF, images), avec la rédaction par l'IA, et les publier."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Maison},
        {QStringLiteral("canCommandesEnLigne"), QStringLiteral("Commandes en ligne"), QStringLiteral("Voir les commandes passées sur les sites, rappeler les clients, marquer livrée, supprimer une commande non payée."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Maison},
        {QStringLiteral("canComptesCrees"), QStringLiteral("Comptes créés"), QStringLiteral("Comptes ouverts sur une période (messagerie et gestion) ; appeler et noter les relances."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Maison},
        {QStringLiteral("canImmoBiens"), QStringLiteral("Immobilier : Biens"), QStringLiteral("Biens, propriétaires et mandats : créer, modifier, partager."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Immobilier},
        {QStringLiteral("canImmoVisites"), QStringLiteral("Immobilier : Clients et visites"), QStringLiteral("Demandes des clients et visites."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Immobilier},
        {QStringLiteral("canImmoLocatif"), QStringLiteral("Immobilier : Gestion locative"), QStringLiteral("Baux, loyers, encaissement des loyers, quittances."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Immobilier},
        {QStringLiteral("canImmoVentes"), QStringLiteral("Immobilier : Ventes"), QStringLiteral("Dossiers de vente, offres, compromis, actes, commissions."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Immobilier},
        {QStringLiteral("canDigestNumbers"), QStringLiteral("Gérer les numéros du résumé du soir"), QStringLiteral("Ajouter, pour un client, les autres téléphones qui recevront le même résumé. Dix au maximum par client."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Maison},
        {QStringLiteral("notifyOperations"), QStringLiteral("Alerté à chaque encaissement"), QStringLiteral("Reçoit une notification dès qu'un technicien encaisse, avec le détail de la transaction."), PanneauDroits::Terrain, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("notifDiscussions"), QStringLiteral("Notifications des discussions"), QStringLiteral("Reçoit une notification à chaque message WhatsApp entrant. Coupé, il n'est prévenu que des conversations qui lui sont confiées ; e-mails, tickets et affectations ne changent pas. Par défaut : administration, Relation Client et Responsable des Opérations."), PanneauDroits::Terrain, TypeLigneDroit::Notifications, ConditionDroit::Toujours},
        {QStringLiteral("canEditContact"), QStringLiteral("Modifier les fiches contact"), QStringLiteral("Ouvrir et corriger la fiche d'un client"), PanneauDroits::Autorisations, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canCreateContact"), QStringLiteral("Créer des contacts"), QStringLiteral("Enregistrer de nouveaux contacts (manuel ou import)"), PanneauDroits::Autorisations, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canSetStage"), QStringLiteral("Changer l'étape de vente"), QStringLiteral("Classer les contacts dans le pipeline"), PanneauDroits::Autorisations, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canSubscription"), QStringLiteral("Activer / prolonger un abonnement"), QStringLiteral("Relancer les abonnés dont l'échéance approche, importer et actualiser les abonnés ZOMT"), PanneauDroits::Autorisations, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canFidelisation"), QStringLiteral("Fidélisation des abonnés"), QStringLiteral("Voir la section et lancer les relances d'abonnement"), PanneauDroits::Autorisations, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canRecovery"), QStringLiteral("Demandes de récupération"), QStringLiteral("Traiter les demandes de mot de passe perdu déposées sur le site"), PanneauDroits::Autorisations, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canProforma"), QStringLiteral("Factures proforma"), QStringLiteral("Générer une proforma depuis une conversation, l'envoyer et consulter l'historique"), PanneauDroits::Autorisations, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canPurchaseOrders"), QStringLiteral("Fournisseurs & bons de commande"), QStringLiteral("Tenir les fournisseurs, créer et envoyer les bons de commande"), PanneauDroits::Autorisations, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canProductCampaign"), QStringLiteral("Campagnes par produit acheté"), QStringLiteral("Cibler les clients qui ont acheté un produit il y a N jours (e-mail ou WhatsApp)"), PanneauDroits::Autorisations, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canContracts"), QStringLiteral("Contrats"), QStringLiteral("Générer un contrat depuis une conversation et envoyer le lien de signature — le technicien en livraison, typiquement"), PanneauDroits::Autorisations, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canFreePrice"), QStringLiteral("Vendre à un autre prix"), QStringLiteral("Modifier le prix d'un article au moment de la vente. Sans ce droit, seul le prix du catalogue de sa succursale s'applique"), PanneauDroits::Autorisations, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canDiscount"), QStringLiteral("Accorder une remise"), QStringLiteral("Remise sur un article ou sur le total, au comptoir comme depuis une discussion"), PanneauDroits::Autorisations, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canAssign"), QStringLiteral("Assigner les discussions"), QStringLiteral("Attribuer une conversation à un agent ; assignation en masse, attribution automatique et étapes de vente (supprimer une étape reste à l'administrateur)"), PanneauDroits::Autorisations, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canChangeStatus"), QStringLiteral("Changer le statut d'une discussion"), QStringLiteral("Ouvrir, mettre en attente ou clore une conversation"), PanneauDroits::Autorisations, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canReminders"), QStringLiteral("Rappels et séquences de relance"), QStringLiteral("Programmer des rappels et lancer des relances automatiques"), PanneauDroits::Autorisations, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
        {QStringLiteral("canEmailClient"), QStringLiteral("Écrire un e-mail au client"), QStringLiteral("Envoyer un e-mail depuis la conversation"), PanneauDroits::Autorisations, TypeLigneDroit::Interrupteur, ConditionDroit::Toujours},
    };
}

const QList<LigneDroit> &toutes()
{
    static const QList<LigneDroit> c = catalogue();
    return c;
}

QStringList decouper(const char *cles)
{
    return QString::fromLatin1(cles).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

bool contact(const QString &cle)
{
    return cle == QLatin1String("canEditContact") || cle == QLatin1String("canCreateContact")
           || cle == QLatin1String("canSetStage");
}

} // namespace

const QList<LigneDroit> &lignesDroits(PanneauDroits panneau)
{
    static const QList<LigneDroit> terrain = [] {
        QList<LigneDroit> l;
        for (const LigneDroit &d : toutes())
            if (d.panneau == PanneauDroits::Terrain)
                l.append(d);
        return l;
    }();
    static const QList<LigneDroit> autorisations = [] {
        QList<LigneDroit> l;
        for (const LigneDroit &d : toutes())
            if (d.panneau == PanneauDroits::Autorisations)
                l.append(d);
        return l;
    }();
    return panneau == PanneauDroits::Terrain ? terrain : autorisations;
}

const LigneDroit *ligneDroit(const QString &cle)
{
    for (const LigneDroit &d : toutes())
        if (d.cle == cle)
            return &d;
    return nullptr;
}

bool ligneOfferte(const LigneDroit &ligne, const ConditionsDroits &c, bool valeurInitiale)
{
    switch (ligne.condition) {
    case ConditionDroit::Toujours: return true;
    case ConditionDroit::Maison: return c.maison;
    case ConditionDroit::Immobilier: return c.immobilier;
    case ConditionDroit::NumerosSerie: return c.numerosSerie || valeurInitiale;
    case ConditionDroit::AvecSuccursales: return c.avecSuccursales;
    }
    return true;
}

const QStringList &clesDroitsBooleens()
{
    static const QStringList cles = [] {
        QStringList l;
        for (const LigneDroit &d : toutes())
            if (d.type == TypeLigneDroit::Interrupteur)
                l.append(d.cle);
        return l;
    }();
    return cles;
}

QHash<QString, bool> droitsNouveauCompte()
{
    QHash<QString, bool> d;
    for (const QString &cle : clesDroitsBooleens())
        d.insert(cle, contact(cle) || cle == QLatin1String("canSeeCashTotals"));
    return d;
}

bool droitContactParDefaut(const QString &role, const QString &cle)
{
    if (role == QLatin1String("technicien"))
        return false;
    if (role == QLatin1String("commercial"))
        return cle == QLatin1String("canCreateContact");
    return true;
}

void appliquerRoleCreation(QHash<QString, bool> &droits, const QString &role)
{
    if (role == QLatin1String("technicien"))
        droits.insert(QStringLiteral("canRegisterSale"), true);
    for (const char *cle : {"canEditContact", "canCreateContact", "canSetStage"})
        droits.insert(QString::fromLatin1(cle), droitContactParDefaut(role, QString::fromLatin1(cle)));
}

const QList<RoleCompte> &rolesCreation()
{
    static const QList<RoleCompte> roles = {
        {QStringLiteral("agent"), QStringLiteral("Agent")},
        {QStringLiteral("commercial"), QStringLiteral("Commercial (porte-à-porte)")},
        {QStringLiteral("technicien"), QStringLiteral("Technicien (discussions seules)")},
        {QStringLiteral("comptable"), QStringLiteral("Comptable (module de comptabilité)")},
        {QStringLiteral("presence"), QStringLiteral("Poste de pointage (appareil)")},
        {QStringLiteral("tenant_admin"), QStringLiteral("Administrateur")},
    };
    return roles;
}

const QList<RoleCompte> &rolesEdition()
{
    static const QList<RoleCompte> roles = [] {
        QList<RoleCompte> l;
        for (const RoleCompte &r : rolesCreation())
            if (r.valeur != QLatin1String("presence"))
                l.append(r);
        return l;
    }();
    return roles;
}

QString explicationRole(const QString &role)
{
    if (role == QLatin1String("technicien"))
        return QStringLiteral("Il ne verra que les discussions et ses réglages : ni modèles, ni contacts, ni tableau de "
                              "bord.");
    if (role == QLatin1String("commercial"))
        return QStringLiteral("Il ne voit QUE ses propres contacts, plus un onglet Objectifs. Les conversations de ses "
                              "collègues lui sont invisibles.");
    return {};
}

QString libelleRole(const QString &role)
{
    static const QHash<QString, QString> libelles = {
        {QStringLiteral("super_admin"), QStringLiteral("Super admin")},
        {QStringLiteral("tenant_admin"), QStringLiteral("Admin")},
        {QStringLiteral("technicien"), QStringLiteral("Technicien")},
        {QStringLiteral("comptable"), QStringLiteral("Comptable")},
        {QStringLiteral("presence"), QStringLiteral("Pointage")},
        {QStringLiteral("commercial"), QStringLiteral("Commercial")},
        {QStringLiteral("conseiller"), QStringLiteral("Conseiller Voravoda")},
    };
    return libelles.value(role, QStringLiteral("Agent"));
}

QString nomAvecCivilite(const QString &civilite, const QString &nom)
{
    if (civilite == QLatin1String("m"))
        return QStringLiteral("M. ") + nom;
    if (civilite == QLatin1String("mme"))
        return QStringLiteral("Mme ") + nom;
    return nom;
}

QString apercuMessages(const QString &civilite, const QString &nom)
{
    const QString n = nom.trimmed();
    return QStringLiteral("Messages automatiques : « ") + nomAvecCivilite(civilite, n.isEmpty() ? QStringLiteral("Nom") : n)
           + QStringLiteral(" »");
}

const QStringList &clesCreation()
{
    static const QStringList cles = decouper(
        "email password displayName role civility inboxMineFirst idSuc canRegisterSale canViewOperations "
        "canManageDebts canHandoffs canHr canComments canCommercialPay canAiStudio canAskAgent canSalesTrend "
        "canAiSilence canDigestNumbers canParcUsage canCommissions canProductFollowup canValeurEntreprise "
        "canImmobilisations canBanque canRepartition canObjectifsMois canFondsDetenus canToutesCaisses "
        "canFournisseurs canEmprunts canComptabilite canComptesRendus canFideliteClient canNumerosSerie "
        "canPreparerAppareils canRemiseSansPlafond canPaiementMobile canCompteMarchand canCatalogue "
        "canModelesWhatsapp canReglagesIa canPublicite canFichesPoste canMotDePasse canValidateExpenses "
        "canTicketsRelationClient canTicketsTechnique canTicketsOperations canVitrine canBlog canGuide "
        "canMediatheque canEvaluerCompetences canParcoursFormation canCarteEquipe canClientsServis canEtatEquipe "
        "canCommandesConfirmees canCommandesEnLigne canComptesCrees canImmoBiens canImmoVisites canImmoLocatif "
        "canImmoVentes notifyOperations isCashier canEditContact canCreateContact canSetStage canSubscription "
        "canFidelisation canRecovery cityId canManageStock canManageStockAll tabs canSeeCashTotals canProforma "
        "canPurchaseOrders canProductCampaign canContracts canFreePrice canDiscount canAssign canChangeStatus "
        "canReminders canEmailClient");
    return cles;
}

const QStringList &clesMiseAJour()
{
    static const QStringList cles = decouper(
        "uid displayName password email civility inboxMineFirst idSuc canRegisterSale canViewOperations "
        "canManageDebts canAiStudio canAskAgent canComments canCommercialPay canHr canHandoffs canSalesTrend "
        "canAiSilence canDigestNumbers canParcUsage canCommissions canProductFollowup canValeurEntreprise "
        "canImmobilisations canBanque canRepartition canObjectifsMois canFondsDetenus canToutesCaisses "
        "canFournisseurs canEmprunts canComptabilite canComptesRendus canFideliteClient canNumerosSerie "
        "canPreparerAppareils canRemiseSansPlafond canPaiementMobile canCompteMarchand canCatalogue "
        "canModelesWhatsapp canReglagesIa canPublicite canFichesPoste canMotDePasse canValidateExpenses "
        "canTicketsRelationClient canTicketsTechnique canTicketsOperations canVitrine canBlog canGuide "
        "canMediatheque canEvaluerCompetences canParcoursFormation canCarteEquipe canClientsServis canEtatEquipe "
        "canCommandesConfirmees canCommandesEnLigne canComptesCrees canImmoBiens canImmoVisites canImmoLocatif "
        "canImmoVentes notifyOperations notifDiscussions isCashier canEditContact canCreateContact canSetStage "
        "canSubscription canFidelisation canRecovery cityId canManageStock canManageStockAll tabs canSeeCashTotals "
        "canProforma canPurchaseOrders canProductCampaign canContracts canFreePrice canDiscount canAssign "
        "canChangeStatus canReminders canEmailClient role");
    return cles;
}

} // namespace kovra
