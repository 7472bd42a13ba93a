#include "models/app_user.h"

#include "models/map_fields.h"
#include "models/notif_discussions.h"
#include "platform/backend/model/value.h"
#include "house_scope.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace kovra;
using kovra::test::HouseScope;

namespace {

using Getter = bool (AppUser::*)() const;

struct Named
{
    const char *name;
    Getter getter;
};

#define NAMED(g) Named{#g, &AppUser::g}

const QString kHouse = QStringLiteral("maison");
const QString kOther = QStringLiteral("boutique-kin");

// Every flag read as "true only for the stored boolean true".
const Named kPlainFlags[] = {
    NAMED(canRegisterSale),      NAMED(canViewOperations),        NAMED(canManageDebts),
    NAMED(notifyOperations),     NAMED(canFidelisation),          NAMED(canRecovery),
    NAMED(billing),              NAMED(canManageStock),           NAMED(canManageStockAll),
    NAMED(canProforma),          NAMED(canPurchaseOrders),        NAMED(canProductCampaign),
    NAMED(canContracts),         NAMED(canFreePrice),             NAMED(canDiscount),
    NAMED(canAssign),            NAMED(canChangeStatus),          NAMED(canReminders),
    NAMED(canEmailClient),       NAMED(canHandoffs),              NAMED(canHr),
    NAMED(canComments),          NAMED(canCommercialPay),         NAMED(canAiStudio),
    NAMED(canAskAgent),          NAMED(canSalesTrend),            NAMED(canAiSilence),
    NAMED(canDigestNumbers),     NAMED(canParcUsage),             NAMED(canCommissions),
    NAMED(canInscriptions),      NAMED(canComptes),               NAMED(canProductFollowup),
    NAMED(canValeurEntreprise),  NAMED(canImmobilisations),       NAMED(canBanque),
    NAMED(canRepartition),       NAMED(canObjectifsMois),         NAMED(canFondsDetenus),
    NAMED(canToutesCaisses),     NAMED(canFournisseurs),          NAMED(canEmprunts),
    NAMED(canComptabilite),      NAMED(canComptesRendus),         NAMED(canFideliteClient),
    NAMED(canNumerosSerie),      NAMED(canPreparerAppareils),     NAMED(canRemiseSansPlafond),
    NAMED(canPaiementMobile),    NAMED(canCompteMarchand),        NAMED(canCatalogue),
    NAMED(canModelesWhatsapp),   NAMED(canReglagesIa),            NAMED(canPublicite),
    NAMED(canFichesPoste),       NAMED(canMotDePasse),            NAMED(canValidateExpenses),
    NAMED(canTicketsRelationClient), NAMED(canTicketsTechnique),  NAMED(canTicketsOperations),
    NAMED(canVitrine),           NAMED(canBlog),                  NAMED(canGuide),
    NAMED(canMediatheque),       NAMED(canEvaluerCompetences),    NAMED(canParcoursFormation),
    NAMED(canCarteEquipe),       NAMED(canClientsServis),         NAMED(canEtatEquipe),
    NAMED(canCommandesConfirmees), NAMED(canCommandesEnLigne),    NAMED(canComptesCrees),
    NAMED(canImmoBiens),         NAMED(canImmoVisites),           NAMED(canImmoLocatif),
    NAMED(canImmoVentes),        NAMED(inboxMineFirst),
};

const Named kDefaultTrueFlags[] = {NAMED(canSeeCashTotals), NAMED(ticketsFilEcran)};
const Named kContactRights[] = {NAMED(canEditContact), NAMED(canCreateContact), NAMED(canSetStage)};

struct PlainRight
{
    const char *getter;
    Getter may;
    const char *flag;
};
#define RIGHT(may, flag) PlainRight{#may, &AppUser::may, #flag}

const PlainRight kPlainRights[] = {
    RIGHT(mayRegisterSale, canRegisterSale),       RIGHT(mayViewOperations, canViewOperations),
    RIGHT(mayManageDebts, canManageDebts),         RIGHT(mayEditContact, canEditContact),
    RIGHT(mayCreateContact, canCreateContact),     RIGHT(maySetStage, canSetStage),
    RIGHT(mayFidelisation, canFidelisation),       RIGHT(mayRecovery, canRecovery),
    RIGHT(mayProforma, canProforma),               RIGHT(mayPurchaseOrders, canPurchaseOrders),
    RIGHT(mayProductCampaign, canProductCampaign), RIGHT(mayContracts, canContracts),
    RIGHT(mayFreePrice, canFreePrice),             RIGHT(mayDiscount, canDiscount),
    RIGHT(mayAssign, canAssign),                   RIGHT(mayChangeStatus, canChangeStatus),
    RIGHT(mayReminders, canReminders),             RIGHT(mayEmailClient, canEmailClient),
    RIGHT(mayHandoffs, canHandoffs),               RIGHT(mayHr, canHr),
    RIGHT(mayComments, canComments),               RIGHT(mayAiStudio, canAiStudio),
    RIGHT(mayAskAgent, canAskAgent),               RIGHT(maySalesTrend, canSalesTrend),
    RIGHT(mayAiSilence, canAiSilence),             RIGHT(mayDigestNumbers, canDigestNumbers),
    RIGHT(mayParcUsage, canParcUsage),             RIGHT(mayCommissions, canCommissions),
    RIGHT(mayInscriptions, canInscriptions),       RIGHT(mayComptes, canComptes),
    RIGHT(mayProductFollowup, canProductFollowup), RIGHT(mayValeurEntreprise, canValeurEntreprise),
    RIGHT(mayImmobilisations, canImmobilisations), RIGHT(mayBanque, canBanque),
    RIGHT(mayRepartition, canRepartition),         RIGHT(mayFournisseurs, canFournisseurs),
    RIGHT(mayEmprunts, canEmprunts),               RIGHT(mayComptesRendus, canComptesRendus),
    RIGHT(mayFideliteClient, canFideliteClient),   RIGHT(mayPreparerAppareils, canPreparerAppareils),
    RIGHT(mayRemiseSansPlafond, canRemiseSansPlafond), RIGHT(mayPaiementMobile, canPaiementMobile),
    RIGHT(mayCatalogue, canCatalogue),             RIGHT(mayModelesWhatsapp, canModelesWhatsapp),
    RIGHT(mayReglagesIa, canReglagesIa),           RIGHT(mayPublicite, canPublicite),
    RIGHT(mayValidateExpenses, canValidateExpenses), RIGHT(mayMediatheque, canMediatheque),
    RIGHT(mayEvaluerCompetences, canEvaluerCompetences), RIGHT(mayParcoursFormation, canParcoursFormation),
    RIGHT(mayClientsServis, canClientsServis),     RIGHT(mayImmoBiens, canImmoBiens),
    RIGHT(mayImmoVisites, canImmoVisites),         RIGHT(mayImmoLocatif, canImmoLocatif),
    RIGHT(mayImmoVentes, canImmoVentes),
};

// Every combined getter, for the administrator sweep.
const Named kCombined[] = {
    NAMED(mayCash),           NAMED(voitToutesLesCaisses),   NAMED(mayFondsDetenus),   NAMED(mayComptabilite),
    NAMED(mayManageStock),    NAMED(mayManageStockAnywhere), NAMED(mayVoirBanque),     NAMED(mayVoirFournisseurs),
    NAMED(mayVoirEmprunts),   NAMED(mayVoirImmobilisations), NAMED(mayCommercialPay),  NAMED(mayFichesPoste),
    NAMED(mayTicketsTout),    NAMED(mayTickets),             NAMED(mayCommandesConfirmees), NAMED(mayObjectifsMois),
    NAMED(mayEtatEquipe),     NAMED(mayEnvoyerModele),       NAMED(mayModifierSerie),  NAMED(mayVoirComptes),
    NAMED(mayAppelerClient),
};
const Named kHouseOnly[] = {NAMED(mayVitrine), NAMED(mayBlog), NAMED(mayCommandesEnLigne), NAMED(mayComptesCrees),
                            NAMED(mayGuide)};

QVariantMap profile(const QString &role, const QStringList &trueFlags = {}, const QString &tenant = kOther)
{
    QVariantMap m{{QStringLiteral("role"), role}, {QStringLiteral("tenantId"), tenant}};
    for (const QString &f : trueFlags)
        m.insert(f, true);
    return m;
}

// The stored values a flag may meet, and what a plain flag reads from each.
struct Stored
{
    const char *label;
    std::optional<QVariant> value; // nullopt: key missing
    bool plain;                    // read as a plain flag
    bool defaultTrue;              // read as a flag true by default
};

const Stored kStoredValues[] = {
    {"true", QVariant(true), true, true},
    {"false", QVariant(false), false, false},
    {"texte \"true\"", QVariant(QStringLiteral("true")), false, true},
    {"texte \"false\"", QVariant(QStringLiteral("false")), false, true},
    {"entier 1", QVariant(qlonglong(1)), false, true},
    {"entier 0", QVariant(qlonglong(0)), false, true},
    {"réel 1.0", QVariant(1.0), false, true},
    {"null", QVariant(), false, true},
    {"nullptr", QVariant::fromValue(nullptr), false, true},
    {"liste [true]", QVariant(QVariantList{true}), false, true},
    {"absent", std::nullopt, false, true},
};

class AppUserTest : public ::testing::Test
{
protected:
    HouseScope house_{kHouse};
};

TEST_F(AppUserTest, EmptyMapGivesTheDefaults)
{
    const AppUser u = AppUser::fromMap(QStringLiteral("u1"), {});
    EXPECT_EQ(u.uid(), QStringLiteral("u1"));
    EXPECT_EQ(u.role(), QStringLiteral("agent"));
    for (const QString &t : {u.displayName(), u.email(), u.tenantId(), u.idSuc(), u.cityId()})
        EXPECT_TRUE(t.isEmpty());
    EXPECT_FALSE(u.photoUrl().has_value());
    EXPECT_FALSE(u.notifDiscussions().has_value());
    EXPECT_TRUE(u.tabs().isEmpty());
    EXPECT_TRUE(u.relationCities().isEmpty());
    EXPECT_TRUE(u.cashCities().isEmpty());
    EXPECT_TRUE(u.comptesGeres().isEmpty());
    for (const Named &f : kPlainFlags)
        EXPECT_FALSE((u.*f.getter)()) << f.name;
    for (const Named &f : kDefaultTrueFlags)
        EXPECT_TRUE((u.*f.getter)()) << f.name;
    for (const Named &f : kContactRights)
        EXPECT_TRUE((u.*f.getter)()) << f.name;
}

TEST_F(AppUserTest, DirectRecordHoldsTheSameDefaultsAsAnAgentProfile)
{
    const AppUser direct(QStringLiteral("u1"), QStringLiteral("Aline"), QStringLiteral("aline@kin.cd"), kOther,
                         QStringLiteral("agent"), QStringLiteral("https://photos/aline.png"));
    const AppUser read = AppUser::fromMap(
        QStringLiteral("u1"), {{QStringLiteral("displayName"), QStringLiteral("Aline")},
                               {QStringLiteral("email"), QStringLiteral("aline@kin.cd")},
                               {QStringLiteral("tenantId"), kOther},
                               {QStringLiteral("photoUrl"), QStringLiteral("https://photos/aline.png")}});
    EXPECT_EQ(direct, read);

    // Made directly, the contact rights stay on whatever the role.
    const AppUser technicien(QStringLiteral("u2"), QStringLiteral("Théo"), {}, kOther, QStringLiteral("technicien"));
    for (const Named &f : kContactRights)
        EXPECT_TRUE((technicien.*f.getter)()) << f.name;
    EXPECT_FALSE(technicien.photoUrl().has_value());
    EXPECT_FALSE(AppUser().isAdmin());
    EXPECT_EQ(AppUser().role(), QStringLiteral("agent"));
}

TEST_F(AppUserTest, PlainFlagsAreTrueOnlyForTheStoredBooleanTrue)
{
    for (const Named &f : kPlainFlags) {
        for (const Stored &s : kStoredValues) {
            QVariantMap m;
            if (s.value)
                m.insert(QString::fromLatin1(f.name), *s.value);
            const AppUser u = AppUser::fromMap(QStringLiteral("u"), m);
            EXPECT_EQ((u.*f.getter)(), s.plain) << f.name << " = " << s.label;
        }
    }
}

TEST_F(AppUserTest, CashTotalsAndTicketThreadAreTrueUnlessStoredFalse)
{
    for (const Named &f : kDefaultTrueFlags) {
        for (const Stored &s : kStoredValues) {
            QVariantMap m;
            if (s.value)
                m.insert(QString::fromLatin1(f.name), *s.value);
            const AppUser u = AppUser::fromMap(QStringLiteral("u"), m);
            EXPECT_EQ((u.*f.getter)(), s.defaultTrue) << f.name << " = " << s.label;
        }
    }
}

TEST_F(AppUserTest, ContactRightsFollowTheStoredKeyElseTheRole)
{
    struct Case
    {
        const char *role; // nullptr: no role stored
        std::optional<QVariant> stored; // applied to all three keys; nullopt: keys missing
        bool edit, create, stage;
    } cases[] = {
        {nullptr, std::nullopt, true, true, true},
        {"agent", std::nullopt, true, true, true},
        {"tenant_admin", std::nullopt, true, true, true},
        {"comptable", std::nullopt, true, true, true},
        {"technicien", std::nullopt, false, false, false},
        {"commercial", std::nullopt, false, true, false},
        {"agent", QVariant(false), false, false, false},
        {"agent", QVariant(), false, false, false}, // present with null: the stored value decides
        {"agent", QVariant(QStringLiteral("true")), false, false, false},
        {"technicien", QVariant(true), true, true, true},
        {"commercial", QVariant(true), true, true, true},
        {"tenant_admin", QVariant(false), false, false, false},
    };
    for (const Case &c : cases) {
        QVariantMap m;
        if (c.role)
            m.insert(QStringLiteral("role"), QString::fromLatin1(c.role));
        if (c.stored)
            for (const Named &f : kContactRights)
                m.insert(QString::fromLatin1(f.name), *c.stored);
        const AppUser u = AppUser::fromMap(QStringLiteral("u"), m);
        const std::string label = std::string(c.role ? c.role : "(aucun)") + (c.stored ? " stocké" : " absent");
        EXPECT_EQ(u.canEditContact(), c.edit) << label;
        EXPECT_EQ(u.canCreateContact(), c.create) << label;
        EXPECT_EQ(u.canSetStage(), c.stage) << label;
    }
}

TEST_F(AppUserTest, ContactRightRuleTakesTheGivenRoleBeforeTheMapsRole)
{
    const QVariantMap technicien{{QStringLiteral("role"), QStringLiteral("technicien")}};
    EXPECT_FALSE(AppUser::contactRight(technicien, QStringLiteral("canEditContact")));
    EXPECT_TRUE(AppUser::contactRight(technicien, QStringLiteral("canEditContact"), QStringLiteral("agent")));
    EXPECT_TRUE(AppUser::contactRight({}, QStringLiteral("canSetStage")));
    EXPECT_TRUE(AppUser::contactRight({}, QStringLiteral("canCreateContact"), QStringLiteral("commercial")));
    EXPECT_FALSE(AppUser::contactRight({}, QStringLiteral("canSetStage"), QStringLiteral("commercial")));
    EXPECT_FALSE(AppUser::contactRight({{QStringLiteral("canSetStage"), QVariant()}}, QStringLiteral("canSetStage"),
                                       QStringLiteral("agent")));
}

TEST_F(AppUserTest, RoleGetters)
{
    struct Case
    {
        const char *role;
        bool admin, superAdmin, commercial, comptable, conseiller, presence, technician;
    } cases[] = {
        {"agent", false, false, false, false, false, false, false},
        {"tenant_admin", true, false, false, false, false, false, false},
        {"super_admin", true, true, false, false, false, false, false},
        {"commercial", false, false, true, false, false, false, false},
        {"comptable", false, false, false, true, false, false, false},
        {"conseiller", false, false, false, false, true, false, false},
        {"presence", false, false, false, false, false, true, false},
        {"technicien", false, false, false, false, false, false, true},
        {"Tenant_Admin", false, false, false, false, false, false, false},
    };
    for (const Case &c : cases) {
        const AppUser u = AppUser::fromMap(QStringLiteral("u"), profile(QString::fromLatin1(c.role)));
        EXPECT_EQ(u.isAdmin(), c.admin) << c.role;
        EXPECT_EQ(u.isSuperAdmin(), c.superAdmin) << c.role;
        EXPECT_EQ(u.isCommercial(), c.commercial) << c.role;
        EXPECT_EQ(u.isComptable(), c.comptable) << c.role;
        EXPECT_EQ(u.isConseiller(), c.conseiller) << c.role;
        EXPECT_EQ(u.isPresence(), c.presence) << c.role;
        EXPECT_EQ(u.isTechnician(), c.technician) << c.role;
    }
    const AppUser branches = AppUser::fromMap(
        QStringLiteral("u"), {{QStringLiteral("relationCities"), QVariantList{QStringLiteral("kin")}},
                              {QStringLiteral("cashCities"), QVariantList{}}});
    EXPECT_TRUE(branches.isRelationAgent());
    EXPECT_FALSE(branches.isCityCashier());
}

TEST_F(AppUserTest, PlainRightsAreTheFlagOrAdministration)
{
    for (const PlainRight &r : kPlainRights) {
        const QString flag = QString::fromLatin1(r.flag);
        // The contact rights default to true for an agent: store them false.
        QVariantMap without = profile(QStringLiteral("agent"));
        without.insert(flag, false);
        EXPECT_FALSE((AppUser::fromMap(QStringLiteral("u"), without).*r.may)()) << r.getter;
        EXPECT_TRUE((AppUser::fromMap(QStringLiteral("u"), profile(QStringLiteral("agent"), {flag})).*r.may)())
            << r.getter;
        EXPECT_TRUE((AppUser::fromMap(QStringLiteral("u"), profile(QStringLiteral("commercial"), {flag})).*r.may)())
            << r.getter;
        for (const char *admin : {"tenant_admin", "super_admin"}) {
            QVariantMap m = profile(QString::fromLatin1(admin));
            m.insert(flag, false);
            EXPECT_TRUE((AppUser::fromMap(QStringLiteral("u"), m).*r.may)()) << r.getter << " " << admin;
        }
    }
}

struct Combined
{
    Named getter;
    const char *role;
    QStringList flags;
    bool expected;
    QVariantMap extra = {};
};

TEST_F(AppUserTest, CombinedRightsTruthTables)
{
    const QVariantMap kin{{QStringLiteral("cashCities"), QVariantList{QStringLiteral("kin")}}};
    const QVariantMap relation{{QStringLiteral("relationCities"), QVariantList{QStringLiteral("gombe")}}};
    const Combined cases[] = {
        {NAMED(mayCash), "agent", {}, false},
        {NAMED(mayCash), "tenant_admin", {}, true},
        {NAMED(mayCash), "agent", {}, true, kin},
        {NAMED(mayCash), "agent", {"canToutesCaisses"}, true},
        {NAMED(mayCash), "agent", {"canFondsDetenus"}, false},
        {NAMED(voitToutesLesCaisses), "agent", {}, false, kin},
        {NAMED(voitToutesLesCaisses), "agent", {"canToutesCaisses"}, true},
        {NAMED(voitToutesLesCaisses), "super_admin", {}, true},
        {NAMED(mayFondsDetenus), "agent", {}, false},
        {NAMED(mayFondsDetenus), "agent", {"canFondsDetenus"}, true},
        {NAMED(mayFondsDetenus), "agent", {}, true, kin},
        {NAMED(mayFondsDetenus), "agent", {"canToutesCaisses"}, true},
        {NAMED(mayComptabilite), "agent", {}, false},
        {NAMED(mayComptabilite), "comptable", {}, true},
        {NAMED(mayComptabilite), "agent", {"canComptabilite"}, true},
        {NAMED(mayComptabilite), "tenant_admin", {}, true},
        {NAMED(mayManageStock), "agent", {}, false},
        {NAMED(mayManageStock), "agent", {"canManageStock"}, true},
        {NAMED(mayManageStock), "agent", {"canManageStockAll"}, true},
        {NAMED(mayManageStockAnywhere), "agent", {"canManageStock"}, false},
        {NAMED(mayManageStockAnywhere), "agent", {"canManageStockAll"}, true},
        {NAMED(mayManageStockAnywhere), "tenant_admin", {}, true},
        {NAMED(mayVoirBanque), "agent", {}, false},
        {NAMED(mayVoirBanque), "agent", {"canBanque"}, true},
        {NAMED(mayVoirBanque), "agent", {"canValeurEntreprise"}, true},
        {NAMED(mayVoirBanque), "agent", {"canFournisseurs"}, false},
        {NAMED(mayVoirFournisseurs), "agent", {"canFournisseurs"}, true},
        {NAMED(mayVoirFournisseurs), "agent", {"canValeurEntreprise"}, true},
        {NAMED(mayVoirFournisseurs), "agent", {"canBanque"}, false},
        {NAMED(mayVoirEmprunts), "agent", {"canEmprunts"}, true},
        {NAMED(mayVoirEmprunts), "agent", {"canValeurEntreprise"}, true},
        {NAMED(mayVoirEmprunts), "agent", {"canBanque"}, false},
        {NAMED(mayVoirImmobilisations), "agent", {"canImmobilisations"}, true},
        {NAMED(mayVoirImmobilisations), "agent", {"canValeurEntreprise"}, true},
        {NAMED(mayVoirImmobilisations), "agent", {"canEmprunts"}, false},
        {NAMED(mayCommercialPay), "agent", {}, false},
        {NAMED(mayCommercialPay), "agent", {"canHr"}, true},
        {NAMED(mayCommercialPay), "agent", {"canCommercialPay"}, true},
        {NAMED(mayFichesPoste), "agent", {"canHr"}, true},
        {NAMED(mayFichesPoste), "agent", {"canFichesPoste"}, true},
        {NAMED(mayFichesPoste), "agent", {"canCommercialPay"}, false},
        {NAMED(mayTicketsTout), "agent", {"canTicketsOperations"}, true},
        {NAMED(mayTicketsTout), "agent", {"canTicketsRelationClient"}, false},
        {NAMED(mayTicketsTout), "tenant_admin", {}, true},
        {NAMED(mayTickets), "agent", {}, false},
        {NAMED(mayTickets), "technicien", {}, true},
        {NAMED(mayTickets), "agent", {"canTicketsRelationClient"}, true},
        {NAMED(mayTickets), "agent", {"canTicketsTechnique"}, true},
        {NAMED(mayTickets), "agent", {"canTicketsOperations"}, true},
        {NAMED(mayTickets), "agent", {"canEtatEquipe"}, false},
        {NAMED(mayCommandesConfirmees), "agent", {"canTicketsOperations"}, true},
        {NAMED(mayCommandesConfirmees), "agent", {"canCommandesConfirmees"}, true},
        {NAMED(mayCommandesConfirmees), "agent", {"canTicketsRelationClient"}, false},
        {NAMED(mayObjectifsMois), "agent", {"canTicketsOperations"}, true},
        {NAMED(mayObjectifsMois), "agent", {"canObjectifsMois"}, true},
        {NAMED(mayObjectifsMois), "agent", {}, false},
        {NAMED(mayEtatEquipe), "agent", {}, false},
        {NAMED(mayEtatEquipe), "agent", {"canTicketsOperations"}, true},
        {NAMED(mayEtatEquipe), "agent", {"canTicketsRelationClient"}, true},
        {NAMED(mayEtatEquipe), "agent", {"canTicketsTechnique"}, true},
        {NAMED(mayEtatEquipe), "agent", {"canEtatEquipe"}, true},
        {NAMED(mayEtatEquipe), "technicien", {}, false},
        {NAMED(mayEnvoyerModele), "agent", {}, false},
        {NAMED(mayEnvoyerModele), "agent", {"canModelesWhatsapp"}, true},
        {NAMED(mayEnvoyerModele), "agent", {"canProductCampaign"}, true},
        {NAMED(mayEnvoyerModele), "agent", {}, true, relation},
        {NAMED(mayEnvoyerModele), "tenant_admin", {}, true},
        {NAMED(mayModifierSerie), "agent", {}, false},
        {NAMED(mayModifierSerie), "agent", {"canNumerosSerie"}, true},
        {NAMED(mayModifierSerie), "agent", {"canTicketsOperations"}, true},
        {NAMED(mayModifierSerie), "agent", {"canTicketsRelationClient"}, true},
        {NAMED(mayModifierSerie), "agent", {"canTicketsTechnique"}, false},
        {NAMED(mayModifierSerie), "agent", {}, true, relation},
        {NAMED(mayModifierSerie), "agent", {}, true, kin},
        {NAMED(mayModifierSerie), "agent", {"canToutesCaisses"}, true},
        {NAMED(mayBilling), "tenant_admin", {}, false},
        {NAMED(mayBilling), "super_admin", {}, true},
        {NAMED(mayBilling), "agent", {"billing"}, true},
        {NAMED(mayCompteMarchand), "tenant_admin", {}, false},
        {NAMED(mayCompteMarchand), "super_admin", {}, true},
        {NAMED(mayCompteMarchand), "agent", {"canCompteMarchand"}, true},
        {NAMED(mayAppelerClient), "agent", {}, true},
        {NAMED(mayAppelerClient), "technicien", {}, true},
        {NAMED(mayAppelerClient), "tenant_admin", {}, true},
        {NAMED(mayAppelerClient), "comptable", {}, true},
        {NAMED(mayAppelerClient), "commercial", {}, false},
        {NAMED(mayAppelerClient), "conseiller", {}, false},
        {NAMED(mayAppelerClient), "presence", {}, false},
    };
    for (const Combined &c : cases) {
        QVariantMap m = profile(QString::fromLatin1(c.role), c.flags);
        m.insert(c.extra);
        const AppUser u = AppUser::fromMap(QStringLiteral("u"), m);
        EXPECT_EQ((u.*c.getter.getter)(), c.expected)
            << c.getter.name << " " << c.role << " " << c.flags.join(QLatin1Char(',')).toStdString();
    }
}

TEST_F(AppUserTest, HouseOnlyGettersOpenOnlyInsideTheHouseWorkspace)
{
    const struct
    {
        Named getter;
        const char *flag; // the flag that opens it for a non-administrator
    } cases[] = {{NAMED(mayVitrine), "canVitrine"},
                 {NAMED(mayBlog), "canBlog"},
                 {NAMED(mayBlog), "canVitrine"},
                 {NAMED(mayCommandesEnLigne), "canCommandesEnLigne"},
                 {NAMED(mayComptesCrees), "canComptesCrees"},
                 {NAMED(mayGuide), "canGuide"}};
    for (const auto &c : cases) {
        const QString flag = QString::fromLatin1(c.flag);
        const auto get = [&](const char *role, const QStringList &flags, const QString &tenant) {
            return (AppUser::fromMap(QStringLiteral("u"), profile(QString::fromLatin1(role), flags, tenant))
                    .*c.getter.getter)();
        };
        EXPECT_TRUE(get("agent", {flag}, kHouse)) << c.getter.name << " " << c.flag;
        EXPECT_FALSE(get("agent", {}, kHouse)) << c.getter.name;
        EXPECT_TRUE(get("tenant_admin", {}, kHouse)) << c.getter.name;
        EXPECT_TRUE(get("super_admin", {}, kHouse)) << c.getter.name;
        // Outside the house workspace nobody gets them, super administrators included.
        EXPECT_FALSE(get("agent", {flag}, kOther)) << c.getter.name;
        EXPECT_FALSE(get("super_admin", {flag}, kOther)) << c.getter.name;
        EXPECT_FALSE(get("tenant_admin", {flag}, QString())) << c.getter.name;
    }
    EXPECT_FALSE((AppUser::fromMap(QStringLiteral("u"), profile(QStringLiteral("agent"), {"canBlog"}, kHouse))
                      .mayVitrine()));
}

TEST_F(AppUserTest, NoHouseWorkspaceConfiguredMeansNobodyIsInIt)
{
    HouseScope none{QString()};
    const AppUser admin = AppUser::fromMap(QStringLiteral("u"), profile(QStringLiteral("super_admin"), {}, QString()));
    EXPECT_FALSE(admin.mayVitrine());
    EXPECT_FALSE(admin.mayGuide());
    const AppUser agent = AppUser::fromMap(QStringLiteral("u"), profile(QStringLiteral("agent"), {}, QString()));
    EXPECT_FALSE(agent.mayVoirComptes());
    EXPECT_TRUE(agent.recoitDiscussions());
}

TEST_F(AppUserTest, AccountsOfCustomersAreSeenWithTheRightOrInsideTheHouse)
{
    const struct
    {
        const char *role;
        QStringList flags;
        QString tenant;
        bool expected;
    } cases[] = {
        {"agent", {}, kHouse, true},
        {"technicien", {}, kHouse, true},
        {"comptable", {}, kHouse, true},
        {"tenant_admin", {}, kHouse, true},
        {"conseiller", {}, kHouse, false},
        {"commercial", {}, kHouse, false},
        {"presence", {}, kHouse, false},
        {"conseiller", {"canComptes"}, kHouse, true},
        {"agent", {}, kOther, false},
        {"agent", {"canComptes"}, kOther, true},
        {"tenant_admin", {}, kOther, true}, // mayComptes through administration
    };
    for (const auto &c : cases) {
        const AppUser u = AppUser::fromMap(QStringLiteral("u"), profile(QString::fromLatin1(c.role), c.flags, c.tenant));
        EXPECT_EQ(u.mayVoirComptes(), c.expected) << c.role << " " << c.tenant.toStdString();
    }
}

TEST_F(AppUserTest, DiscussionAlertsFollowTheChoiceElseTheDefault)
{
    const struct
    {
        const char *role;
        QStringList flags;
        QString tenant;
        std::optional<QVariant> stored;
        bool expected;
    } cases[] = {
        {"tenant_admin", {}, kOther, QVariant(false), false},
        {"technicien", {}, kOther, QVariant(true), true},
        {"agent", {}, kOther, std::nullopt, true},
        {"agent", {}, kHouse, std::nullopt, false},
        {"technicien", {}, kOther, std::nullopt, false},
        {"comptable", {}, kOther, std::nullopt, false},
        {"presence", {}, kOther, std::nullopt, false},
        {"conseiller", {}, kOther, std::nullopt, false},
        {"commercial", {}, kHouse, std::nullopt, true},
        {"tenant_admin", {}, kHouse, std::nullopt, true},
        {"super_admin", {}, kHouse, std::nullopt, true},
        {"technicien", {"canTicketsOperations"}, kOther, std::nullopt, true},
        {"agent", {"canTicketsRelationClient"}, kHouse, std::nullopt, true},
        {"agent", {"canTicketsTechnique"}, kHouse, std::nullopt, false},
        // A stored value that is not a boolean is no choice.
        {"technicien", {}, kOther, QVariant(QStringLiteral("true")), false},
        {"agent", {}, kOther, QVariant(qlonglong(0)), true},
    };
    for (const auto &c : cases) {
        QVariantMap m = profile(QString::fromLatin1(c.role), c.flags, c.tenant);
        if (c.stored)
            m.insert(QStringLiteral("notifDiscussions"), *c.stored);
        const AppUser u = AppUser::fromMap(QStringLiteral("u"), m);
        EXPECT_EQ(u.recoitDiscussions(), c.expected) << c.role << " " << c.tenant.toStdString();
        EXPECT_EQ(u.notifDiscussions().has_value(), c.stored && c.stored->typeId() == QMetaType::Bool) << c.role;
    }
}

TEST_F(AppUserTest, WorkspaceAdministratorGetsEverythingButOperatorRightsAndHouseOnlyOutside)
{
    for (const QString &tenant : {kOther, kHouse}) {
        const AppUser admin = AppUser::fromMap(QStringLiteral("u"), profile(QStringLiteral("tenant_admin"), {}, tenant));
        for (const PlainRight &r : kPlainRights)
            EXPECT_TRUE((admin.*r.may)()) << r.getter;
        for (const Named &g : kCombined)
            EXPECT_TRUE((admin.*g.getter)()) << g.name;
        for (const Named &g : kHouseOnly)
            EXPECT_EQ((admin.*g.getter)(), tenant == kHouse) << g.name << " " << tenant.toStdString();
        EXPECT_FALSE(admin.mayBilling());
        EXPECT_FALSE(admin.mayCompteMarchand());
    }
    QVariantMap withFlags = profile(QStringLiteral("tenant_admin"), {"billing", "canCompteMarchand"});
    withFlags.insert(QStringLiteral("notifDiscussions"), false);
    const AppUser admin = AppUser::fromMap(QStringLiteral("u"), withFlags);
    EXPECT_TRUE(admin.mayBilling());
    EXPECT_TRUE(admin.mayCompteMarchand());
    EXPECT_FALSE(admin.recoitDiscussions());
}

TEST_F(AppUserTest, TechnicianAndCommercialEdgeCases)
{
    const AppUser tech = AppUser::fromMap(QStringLiteral("u"), profile(QStringLiteral("technicien")));
    EXPECT_FALSE(tech.canEditContact());
    EXPECT_FALSE(tech.canCreateContact());
    EXPECT_FALSE(tech.canSetStage());
    EXPECT_TRUE(tech.mayTickets());
    EXPECT_TRUE(tech.mayAppelerClient());

    const AppUser sales = AppUser::fromMap(QStringLiteral("u"), profile(QStringLiteral("commercial")));
    EXPECT_TRUE(sales.canCreateContact());
    EXPECT_FALSE(sales.canEditContact());
    EXPECT_FALSE(sales.canSetStage());
    EXPECT_FALSE(sales.mayAppelerClient());

    QVariantMap cashier = profile(QStringLiteral("agent"));
    cashier.insert(QStringLiteral("cashCities"), QVariantList{QStringLiteral("kin")});
    const AppUser c = AppUser::fromMap(QStringLiteral("u"), cashier);
    EXPECT_TRUE(c.isCityCashier());
    EXPECT_TRUE(c.mayCash());
    EXPECT_TRUE(c.mayFondsDetenus());
}

TEST_F(AppUserTest, TabsKeepOnlyTrimmedNonEmptyTexts)
{
    const struct
    {
        const char *label;
        QVariant stored;
        QStringList expected;
    } cases[] = {
        {"liste mêlée",
         QVariantList{QStringLiteral(" ventes "), qlonglong(3), QString(), QStringLiteral("caisse"), QVariant(),
                      QStringLiteral("   ")},
         {QStringLiteral("ventes"), QStringLiteral("caisse")}},
        {"liste de textes", QStringList{QStringLiteral("chat"), QStringLiteral("stock")},
         {QStringLiteral("chat"), QStringLiteral("stock")}},
        {"texte seul", QStringLiteral("ventes"), {}},
        {"carte", QVariantMap{{QStringLiteral("0"), QStringLiteral("ventes")}}, {}},
        {"nombre", qlonglong(2), {}},
        {"null", QVariant(), {}},
    };
    for (const auto &c : cases) {
        const AppUser u = AppUser::fromMap(QStringLiteral("u"), {{QStringLiteral("tabs"), c.stored}});
        EXPECT_EQ(u.tabs(), c.expected) << c.label;
    }
}

TEST_F(AppUserTest, BranchListsTurnElementsIntoTheirTextForm)
{
    const AppUser u = AppUser::fromMap(
        QStringLiteral("u"),
        {{QStringLiteral("relationCities"), QVariantList{qlonglong(12), QStringLiteral("kin"), true, 2.5}},
         {QStringLiteral("cashCities"), QStringList{QStringLiteral("gombe")}},
         {QStringLiteral("comptesGeres"), QVariant()}});
    EXPECT_EQ(u.relationCities(),
              (QStringList{QStringLiteral("12"), QStringLiteral("kin"), QStringLiteral("true"), QStringLiteral("2.5")}));
    EXPECT_EQ(u.cashCities(), QStringList{QStringLiteral("gombe")});
    EXPECT_TRUE(u.comptesGeres().isEmpty());
}

TEST_F(AppUserTest, MalformedTextOrListKeysRefuseTheProfile)
{
    const char *textKeys[] = {"role", "displayName", "email", "tenantId", "idSuc", "cityId", "photoUrl"};
    const QVariant wrongForText[] = {QVariant(qlonglong(7)), QVariant(true), QVariant(QVariantList{}),
                                     QVariant(QVariantMap{})};
    for (const char *key : textKeys) {
        for (const QVariant &v : wrongForText) {
            try {
                AppUser::fromMap(QStringLiteral("u"), {{QString::fromLatin1(key), v}});
                ADD_FAILURE() << key << " accepté";
            } catch (const RecordTypeError &e) {
                EXPECT_EQ(e.key(), QString::fromLatin1(key));
            }
        }
        // Null is the same as missing.
        EXPECT_NO_THROW(AppUser::fromMap(QStringLiteral("u"), {{QString::fromLatin1(key), QVariant()}})) << key;
    }
    const char *listKeys[] = {"relationCities", "comptesGeres", "cashCities"};
    for (const char *key : listKeys) {
        for (const QVariant &v : {QVariant(QStringLiteral("kin")), QVariant(qlonglong(1)), QVariant(QVariantMap{})})
            EXPECT_THROW(AppUser::fromMap(QStringLiteral("u"), {{QString::fromLatin1(key), v}}), RecordTypeError)
                << key;
    }
    // Malformed tabs or choice of alerts never refuse the profile.
    const AppUser u = AppUser::fromMap(QStringLiteral("u"), {{QStringLiteral("tabs"), QStringLiteral("ventes")},
                                                             {QStringLiteral("notifDiscussions"), QStringLiteral("oui")}});
    EXPECT_TRUE(u.tabs().isEmpty());
    EXPECT_FALSE(u.notifDiscussions().has_value());
}

AppUser richUser()
{
    QVariantMap m = profile(QStringLiteral("commercial"),
                            {"canRegisterSale", "canHr", "canImmoVentes", "inboxMineFirst", "notifyOperations"});
    m.insert(QStringLiteral("displayName"), QStringLiteral("Béatrice Mbuyi"));
    m.insert(QStringLiteral("email"), QStringLiteral("beatrice@kin.cd"));
    m.insert(QStringLiteral("photoUrl"), QStringLiteral("https://photos/b.png"));
    m.insert(QStringLiteral("idSuc"), QStringLiteral("SUC-4"));
    m.insert(QStringLiteral("cityId"), QStringLiteral("kin"));
    m.insert(QStringLiteral("tabs"), QVariantList{QStringLiteral("ventes"), QStringLiteral("chat")});
    m.insert(QStringLiteral("relationCities"), QVariantList{QStringLiteral("kin")});
    m.insert(QStringLiteral("cashCities"), QVariantList{QStringLiteral("gombe"), QStringLiteral("kin")});
    m.insert(QStringLiteral("comptesGeres"), QVariantList{QStringLiteral("mpesa-1")});
    m.insert(QStringLiteral("canSeeCashTotals"), false);
    m.insert(QStringLiteral("ticketsFilEcran"), false);
    m.insert(QStringLiteral("notifDiscussions"), false);
    return AppUser::fromMap(QStringLiteral("u9"), m);
}

TEST_F(AppUserTest, ToMapReadsBackIntoAnEqualRecord)
{
    const AppUser defaults = AppUser::fromMap(QStringLiteral("u1"), {});
    const AppUser tech = AppUser::fromMap(QStringLiteral("u2"), profile(QStringLiteral("technicien")));
    const AppUser direct(QStringLiteral("u3"), QStringLiteral("Théo"), {}, kOther, QStringLiteral("technicien"));
    for (const AppUser &u : {defaults, tech, direct, richUser()}) {
        EXPECT_EQ(AppUser::fromMap(u.uid(), u.toMap()), u) << u.uid().toStdString();
        // Through the stored document form as well.
        const QVariantMap stored = backend::mapToVariant(backend::mapFromVariant(u.toMap()));
        EXPECT_EQ(AppUser::fromMap(u.uid(), stored), u) << u.uid().toStdString();
    }
    const QVariantMap m = richUser().toMap();
    EXPECT_FALSE(m.contains(QStringLiteral("uid")));
    EXPECT_EQ(m.value(QStringLiteral("canSeeCashTotals")), QVariant(false));
    EXPECT_FALSE(defaults.toMap().contains(QStringLiteral("notifDiscussions")));
    EXPECT_FALSE(defaults.toMap().contains(QStringLiteral("photoUrl")));
    // A technician read back keeps his contact rights off.
    EXPECT_FALSE(AppUser::fromMap(tech.uid(), tech.toMap()).canEditContact());
}

TEST_F(AppUserTest, CopyWithReplacesOnlyWhatIsGiven)
{
    const AppUser u = richUser();
    const AppUser renamed = u.copyWith(QStringLiteral("Béa"));
    EXPECT_EQ(renamed.displayName(), QStringLiteral("Béa"));
    EXPECT_EQ(renamed.email(), u.email());
    EXPECT_EQ(renamed.photoUrl(), u.photoUrl());
    EXPECT_EQ(renamed.notifyOperations(), u.notifyOperations());
    EXPECT_EQ(renamed.copyWith(u.displayName()), u);

    const AppUser all = u.copyWith(QStringLiteral("B"), QStringLiteral("b@kin.cd"), QStringLiteral("https://p/2.png"),
                                   false);
    EXPECT_EQ(all.email(), QStringLiteral("b@kin.cd"));
    EXPECT_EQ(all.photoUrl(), std::optional<QString>(QStringLiteral("https://p/2.png")));
    EXPECT_FALSE(all.notifyOperations());
    EXPECT_EQ(all.cashCities(), u.cashCities());
    EXPECT_EQ(all.role(), u.role());
    EXPECT_TRUE(all.canHr());
    // The original is untouched.
    EXPECT_EQ(u.displayName(), QStringLiteral("Béatrice Mbuyi"));
}

} // namespace
