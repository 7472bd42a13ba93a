// Which entries the conversation menu offers, by rights, workspace and
// conversation.
#include "core/models/house_scope.h"
#include "ui/conversation/actions/entrees_menu.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

AppUser utilisateur(const QString &role, const QString &tenant = QStringLiteral("t1"), QVariantMap droits = {})
{
    droits.insert(QStringLiteral("role"), role);
    droits.insert(QStringLiteral("tenantId"), tenant);
    return AppUser::fromMap(QStringLiteral("u1"), droits);
}

QStringList cles(const ContexteMenu &ctx)
{
    QStringList out;
    for (const EntreeMenu &e : entreesMenuConversation(ctx))
        out.append(e.separateur() ? QStringLiteral("-") : e.cle);
    return out;
}

TEST(EntreesMenu, AnAgentWithoutRightsSeesTheBareMenu)
{
    ContexteMenu ctx;
    ctx.user = utilisateur(QStringLiteral("agent"), QStringLiteral("t1"),
                           {{"canSetStage", false}, {"canEditContact", false}, {"canCreateContact", false}});
    EXPECT_EQ(cles(ctx), (QStringList{"historique_achats", "wa_open", "unread", "notes", "ai_mute", "-", "-", "rename",
                                      "livreur", "-", "report", "block", "-", "aide"}));
    ctx.autorisationAppelUtile = true;
    EXPECT_EQ(cles(ctx).at(1), QStringLiteral("autorisation_appel")) << "an agent may call clients";
    ctx.user = utilisateur(QStringLiteral("commercial"));
    EXPECT_FALSE(cles(ctx).contains(QStringLiteral("autorisation_appel"))) << "a salesman may not";
}

TEST(EntreesMenu, AnAdministratorSeesEveryRightGatedEntry)
{
    test::HouseScope maison(QStringLiteral("maison"));
    ContexteMenu ctx;
    ctx.user = utilisateur(QStringLiteral("tenant_admin"));
    const QStringList c = cles(ctx);
    for (const char *cle : {"assign", "status", "reminder", "followup_start", "stage", "operation", "proforma", "contract", "delete"})
        EXPECT_TRUE(c.contains(QLatin1String(cle))) << cle;
    for (const char *cle : {"ticket", "tickets_historique", "intervention", "attribuer_compte", "zlmo_assigner",
                            "paiement_mobile", "donnees_demande", "recommandation", "prospection", "version_app", "paylink",
                            "email", "livrer", "zomt_refresh", "observation"})
        EXPECT_FALSE(c.contains(QLatin1String(cle))) << cle << " outside the house workspace or without its data";
}

TEST(EntreesMenu, TableOfConditions)
{
    test::HouseScope maison(QStringLiteral("maison"));
    struct Cas
    {
        const char *nom;
        std::function<void(ContexteMenu &)> regler;
        QStringList presentes;
        QStringList absentes;
    };
    const QList<Cas> cas{
        {"agent without canAssign", [](ContexteMenu &) {}, {}, {"assign", "status", "delete"}},
        {"agent with canAssign and canChangeStatus",
         [](ContexteMenu &c) { c.user = utilisateur("agent", "t1", {{"canAssign", true}, {"canChangeStatus", true}}); },
         {"assign", "status"}, {"delete"}},
        {"house workspace, no idm",
         [](ContexteMenu &c) { c.user = utilisateur("agent", "maison"); },
         {"ticket", "tickets_historique", "intervention", "donnees_demande", "recommandation", "prospection", "version_app"},
         {"paylink", "attribuer_compte", "paiement_mobile"}},
        {"house workspace, idm and rights",
         [](ContexteMenu &c) {
             c.user = utilisateur("agent", "maison", {{"canCommissions", true}, {"canPaiementMobile", true}});
             c.conversation.voravoda.idmClient = " 12 ";
         },
         {"paylink", "attribuer_compte", "zlmo_assigner", "paiement_mobile", "zomt_refresh"}, {}},
        {"follow-up active", [](ContexteMenu &c) {
             c.user = utilisateur("agent", "t1", {{"canReminders", true}});
             c.conversation.followUpActive = true;
         },
         {"followup_done", "followup_snooze", "followup_stop"}, {"followup_start"}},
        {"WhatsApp off in a loaded workspace", [](ContexteMenu &c) {
             c.user = utilisateur("agent", "t1", {{"canReminders", true}});
             c.tenant = Tenant::fromMap("t1", {{"modules", QVariantMap{{"whatsapp", false}}}});
         },
         {"reminder"}, {"followup_start", "followup_done"}},
        {"e-mail needs the module and an address", [](ContexteMenu &c) {
             c.user = utilisateur("agent", "t1", {{"canEmailClient", true}});
             c.tenant = Tenant::fromMap("t1", {{"modules", QVariantMap{{"email", true}}}});
             c.conversation.voravoda.email = "rose@kin.cd";
         },
         {"email"}, {}},
        {"no address, no e-mail", [](ContexteMenu &c) {
             c.user = utilisateur("tenant_admin");
             c.tenant = Tenant::fromMap("t1", {{"modules", QVariantMap{{"email", true}}}});
             c.conversation.voravoda.email = "  ";
         },
         {}, {"email"}},
        {"invalid phone, stage note, deliveries", [](ContexteMenu &c) {
             c.user = utilisateur("agent", "t1", {{"canRegisterSale", true}});
             c.conversation.invalidPhone = true;
             c.conversation.stageNote = " rappeler lundi ";
             c.commandesALivrer = true;
         },
         {"observation", "livrer", "operation"}, {"wa_open"}},
    };
    for (const Cas &k : cas) {
        ContexteMenu ctx;
        ctx.user = utilisateur(QStringLiteral("agent"));
        k.regler(ctx);
        const QStringList c = cles(ctx);
        for (const QString &p : k.presentes)
            EXPECT_TRUE(c.contains(p)) << k.nom << ": " << p.toStdString();
        for (const QString &a : k.absentes)
            EXPECT_FALSE(c.contains(a)) << k.nom << ": " << a.toStdString();
    }
}

TEST(EntreesMenu, LabelsFollowTheConversation)
{
    ContexteMenu ctx;
    ctx.user = utilisateur(QStringLiteral("agent"));
    auto libelle = [&](const QString &cle) {
        for (const EntreeMenu &e : entreesMenuConversation(ctx))
            if (e.cle == cle)
                return e.libelle;
        return QString();
    };
    EXPECT_EQ(libelle("ai_mute"), QStringLiteral("🤫 Couper la parole à l'IA"));
    EXPECT_EQ(libelle("block"), QStringLiteral("🚫 Bloquer ce contact"));
    ctx.conversation.aiMuted = true;
    ctx.conversation.blocked = true;
    EXPECT_EQ(libelle("ai_mute"), QStringLiteral("🤖 Rendre la parole à l'IA"));
    EXPECT_EQ(libelle("block"), QStringLiteral("🔓 Débloquer ce contact"));
}

} // namespace
} // namespace kovra
