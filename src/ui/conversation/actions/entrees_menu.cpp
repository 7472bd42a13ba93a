#include "ui/conversation/actions/entrees_menu.h"

#include "models/house_workspace.h"
#include "models/special_workspaces.h"

namespace kovra {

QList<EntreeMenu> entreesMenuConversation(const ContexteMenu &ctx)
{
    const Conversation &c = ctx.conversation;
    const std::optional<AppUser> &u = ctx.user;
    const QString tenantId = u ? u->tenantId() : QString();
    const bool admin = u && u->isAdmin();
    auto droit = [&](bool (AppUser::*flag)() const) { return admin || (u && (*u.*flag)()); };
    const bool ticketsOn = ticketsActifs(tenantId);
    const bool maison = house::isHouse(tenantId);
    const QString idm = c.voravoda.idmClient.trimmed();

    QList<EntreeMenu> e;
    auto ajouter = [&](bool quand, const char *cle, const QString &libelle) {
        if (quand)
            e.append(EntreeMenu{QString::fromLatin1(cle), libelle});
    };
    auto separer = [&] { e.append(EntreeMenu{}); };

    ajouter(ticketsOn, "ticket", QStringLiteral("🎫 Créer un ticket"));
    ajouter(true, "historique_achats", QStringLiteral("🧾 Historique d'achat"));
    ajouter(u && u->mayAppelerClient() && ctx.autorisationAppelUtile, "autorisation_appel",
            QStringLiteral("📞 Demander l'autorisation d'appel"));
    ajouter(ticketsOn, "tickets_historique", QStringLiteral("🗂 Historique des tickets"));
    ajouter(!c.stageNote.value_or(QString()).trimmed().isEmpty(), "observation", QStringLiteral("ℹ️ Observation"));
    ajouter(!c.invalidPhone, "wa_open", QStringLiteral("Ouvrir dans WhatsApp"));
    ajouter(true, "unread", QStringLiteral("🔵 Marquer comme non lue"));
    ajouter(true, "notes", QStringLiteral("📝 Notes internes"));
    ajouter(true, "ai_mute",
            c.aiMuted ? QStringLiteral("🤖 Rendre la parole à l'IA") : QStringLiteral("🤫 Couper la parole à l'IA"));
    ajouter(droit(&AppUser::canAssign), "assign", QStringLiteral("👥 Assigner à…"));
    ajouter(!idm.isEmpty(), "zomt_refresh", QStringLiteral("📥 Actualiser les infos ZOMT"));
    ajouter(u && u->mayChangeStatus(), "status", QStringLiteral("🔄 Changer le statut"));
    separer();
    ajouter(droit(&AppUser::canReminders), "reminder", QStringLiteral("⏰ Programmer un rappel"));
    ajouter(droit(&AppUser::canEmailClient) && ctx.tenant && ctx.tenant->modules().email() &&
                !c.voravoda.email.trimmed().isEmpty(),
            "email", QStringLiteral("✉️ Envoyer un e-mail"));
    const bool relances = u && u->mayReminders() && (!ctx.tenant || ctx.tenant->modules().whatsapp());
    if (relances && c.followUpActive) {
        ajouter(true, "followup_done", QStringLiteral("✅ Relance faite ▸ suivante"));
        ajouter(true, "followup_snooze", QStringLiteral("⏰ Reporter à demain"));
        ajouter(true, "followup_stop", QStringLiteral("✖ Arrêter les relances"));
    }
    ajouter(relances && !c.followUpActive, "followup_start", QStringLiteral("🔔 Démarrer la séquence de relance"));
    separer();
    ajouter(true, "rename", QStringLiteral("📇 Fiche du contact"));
    ajouter(true, "livreur", QStringLiteral("🚚 Technicien livreur"));
    ajouter(u && u->maySetStage(), "stage", QStringLiteral("📈 Étape de vente"));
    ajouter(droit(&AppUser::canRegisterSale), "operation", QStringLiteral("💳 Encaisser ou établir la facture"));
    ajouter(droit(&AppUser::canRegisterSale) && ctx.commandesALivrer, "livrer",
            QStringLiteral("📦 Compléter la livraison"));
    ajouter(droit(&AppUser::canProforma), "proforma", QStringLiteral("📄 Générer la facture proforma"));
    ajouter(u && u->mayContracts(), "contract", QStringLiteral("✍️ Générer le contrat"));
    ajouter(maison, "intervention", QStringLiteral("🛠️ Enregistrer une intervention"));
    ajouter(maison && droit(&AppUser::canCommissions), "attribuer_compte",
            QStringLiteral("👤 Attribuer le compte à un agent"));
    ajouter(maison && droit(&AppUser::canCommissions), "zlmo_assigner",
            QStringLiteral("🤝 Assigner à un Conseiller Voravoda"));
    ajouter(maison && u && u->mayPaiementMobile(), "paiement_mobile", QStringLiteral("💳 Paiement mobile"));
    ajouter(maison, "donnees_demande", QStringLiteral("🔒 Demande sur ses données"));
    ajouter(maison, "recommandation", QStringLiteral("🤝 Enregistrer une recommandation"));
    ajouter(maison, "prospection", QStringLiteral("📣 Prospection : accord ou opposition"));
    ajouter(maison, "version_app", QStringLiteral("📲 Version de l’application constatée"));
    ajouter(maison && !idm.isEmpty(), "paylink", QStringLiteral("🔗 Copier le lien de paiement"));
    separer();
    ajouter(true, "report", QStringLiteral("🚩 Signaler ce contact"));
    ajouter(true, "block", c.blocked ? QStringLiteral("🔓 Débloquer ce contact") : QStringLiteral("🚫 Bloquer ce contact"));
    ajouter(admin, "delete", QStringLiteral("🗑️ Supprimer la conversation"));
    separer();
    ajouter(true, "aide", QStringLiteral("Comment ça marche"));
    return e;
}

} // namespace kovra
