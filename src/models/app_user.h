#pragma once
// The signed-in user as every screen sees it: identity, workspace, role,
// branches, tab bar, rights flags and the permission getters derived from
// them. Built from the user's document tenants/<tenantId>/users/<uid>; the
// record is immutable: a change of rights gives a new record.
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace kovra {

// How a stored rights flag is read.
enum class UserFlagKind {
    Plain,       // true only for the stored boolean true
    Contact,     // contactRight(): the stored boolean true when the key is present, else the role decides
    DefaultTrue, // true unless the stored value is the boolean false
};

// Every rights flag, in declaration order: its name is both the stored key
// and the getter.
#define KOVRA_APP_USER_FLAGS(X)                                                                                  \
    X(canRegisterSale, Plain)                                                                                    \
    X(canViewOperations, Plain)                                                                                  \
    X(canManageDebts, Plain)                                                                                     \
    X(notifyOperations, Plain)                                                                                   \
    X(canEditContact, Contact)                                                                                   \
    X(canCreateContact, Contact)                                                                                 \
    X(canSetStage, Contact)                                                                                      \
    X(canFidelisation, Plain)                                                                                    \
    X(canRecovery, Plain)                                                                                        \
    X(billing, Plain)                                                                                            \
    X(canManageStock, Plain)                                                                                     \
    X(canManageStockAll, Plain)                                                                                  \
    X(canSeeCashTotals, DefaultTrue)                                                                             \
    X(canProforma, Plain)                                                                                        \
    X(canPurchaseOrders, Plain)                                                                                  \
    X(canProductCampaign, Plain)                                                                                 \
    X(canContracts, Plain)                                                                                       \
    X(canFreePrice, Plain)                                                                                       \
    X(canDiscount, Plain)                                                                                        \
    X(canAssign, Plain)                                                                                          \
    X(canChangeStatus, Plain)                                                                                    \
    X(canReminders, Plain)                                                                                       \
    X(canEmailClient, Plain)                                                                                     \
    X(canHandoffs, Plain)                                                                                        \
    X(canHr, Plain)                                                                                              \
    X(canComments, Plain)                                                                                        \
    X(canCommercialPay, Plain)                                                                                   \
    X(canAiStudio, Plain)                                                                                        \
    X(canAskAgent, Plain)                                                                                        \
    X(canSalesTrend, Plain)                                                                                      \
    X(canAiSilence, Plain)                                                                                       \
    X(canDigestNumbers, Plain)                                                                                   \
    X(canParcUsage, Plain)                                                                                       \
    X(canCommissions, Plain)                                                                                     \
    X(canInscriptions, Plain)                                                                                    \
    X(canComptes, Plain)                                                                                         \
    X(canProductFollowup, Plain)                                                                                 \
    X(canValeurEntreprise, Plain)                                                                                \
    X(canImmobilisations, Plain)                                                                                 \
    X(canBanque, Plain)                                                                                          \
    X(canRepartition, Plain)                                                                                     \
    X(canObjectifsMois, Plain)                                                                                   \
    X(canFondsDetenus, Plain)                                                                                    \
    X(canToutesCaisses, Plain)                                                                                   \
    X(canFournisseurs, Plain)                                                                                    \
    X(canEmprunts, Plain)                                                                                        \
    X(canComptabilite, Plain)                                                                                    \
    X(canComptesRendus, Plain)                                                                                   \
    X(canFideliteClient, Plain)                                                                                  \
    X(canNumerosSerie, Plain)                                                                                    \
    X(canPreparerAppareils, Plain)                                                                               \
    X(canRemiseSansPlafond, Plain)                                                                               \
    X(canPaiementMobile, Plain)                                                                                  \
    X(canCompteMarchand, Plain)                                                                                  \
    X(canCatalogue, Plain)                                                                                       \
    X(canModelesWhatsapp, Plain)                                                                                 \
    X(canReglagesIa, Plain)                                                                                      \
    X(canPublicite, Plain)                                                                                       \
    X(canFichesPoste, Plain)                                                                                     \
    X(canMotDePasse, Plain)                                                                                      \
    X(canValidateExpenses, Plain)                                                                                \
    X(canTicketsRelationClient, Plain)                                                                           \
    X(canTicketsTechnique, Plain)                                                                                \
    X(canTicketsOperations, Plain)                                                                               \
    X(canVitrine, Plain)                                                                                         \
    X(canBlog, Plain)                                                                                            \
    X(canGuide, Plain)                                                                                           \
    X(canMediatheque, Plain)                                                                                     \
    X(canEvaluerCompetences, Plain)                                                                              \
    X(canParcoursFormation, Plain)                                                                               \
    X(canCarteEquipe, Plain)                                                                                     \
    X(canClientsServis, Plain)                                                                                   \
    X(canEtatEquipe, Plain)                                                                                      \
    X(canCommandesConfirmees, Plain)                                                                             \
    X(canCommandesEnLigne, Plain)                                                                                \
    X(canComptesCrees, Plain)                                                                                    \
    X(canImmoBiens, Plain)                                                                                       \
    X(canImmoVisites, Plain)                                                                                     \
    X(canImmoLocatif, Plain)                                                                                     \
    X(canImmoVentes, Plain)                                                                                      \
    X(canSubscription, Plain)                                                                                    \
    X(ticketsFilEcran, DefaultTrue)                                                                              \
    X(inboxMineFirst, Plain)

// Getters true for administrators, else equal to their flag.
#define KOVRA_APP_USER_PLAIN_RIGHTS(X)                                                                           \
    X(mayRegisterSale, canRegisterSale)                                                                          \
    X(mayViewOperations, canViewOperations)                                                                      \
    X(mayManageDebts, canManageDebts)                                                                            \
    X(mayEditContact, canEditContact)                                                                            \
    X(mayCreateContact, canCreateContact)                                                                        \
    X(maySetStage, canSetStage)                                                                                  \
    X(mayFidelisation, canFidelisation)                                                                          \
    X(mayRecovery, canRecovery)                                                                                  \
    X(mayProforma, canProforma)                                                                                  \
    X(mayPurchaseOrders, canPurchaseOrders)                                                                      \
    X(mayProductCampaign, canProductCampaign)                                                                    \
    X(mayContracts, canContracts)                                                                                \
    X(mayFreePrice, canFreePrice)                                                                                \
    X(mayDiscount, canDiscount)                                                                                  \
    X(mayAssign, canAssign)                                                                                      \
    X(mayChangeStatus, canChangeStatus)                                                                          \
    X(mayReminders, canReminders)                                                                                \
    X(mayEmailClient, canEmailClient)                                                                            \
    X(mayHandoffs, canHandoffs)                                                                                  \
    X(mayHr, canHr)                                                                                              \
    X(mayComments, canComments)                                                                                  \
    X(mayAiStudio, canAiStudio)                                                                                  \
    X(mayAskAgent, canAskAgent)                                                                                  \
    X(maySalesTrend, canSalesTrend)                                                                              \
    X(mayAiSilence, canAiSilence)                                                                                \
    X(mayDigestNumbers, canDigestNumbers)                                                                        \
    X(mayParcUsage, canParcUsage)                                                                                \
    X(mayCommissions, canCommissions)                                                                            \
    X(mayInscriptions, canInscriptions)                                                                          \
    X(mayComptes, canComptes)                                                                                    \
    X(mayProductFollowup, canProductFollowup)                                                                    \
    X(mayValeurEntreprise, canValeurEntreprise)                                                                  \
    X(mayImmobilisations, canImmobilisations)                                                                    \
    X(mayBanque, canBanque)                                                                                      \
    X(mayRepartition, canRepartition)                                                                            \
    X(mayFournisseurs, canFournisseurs)                                                                          \
    X(mayEmprunts, canEmprunts)                                                                                  \
    X(mayComptesRendus, canComptesRendus)                                                                        \
    X(mayFideliteClient, canFideliteClient)                                                                      \
    X(mayPreparerAppareils, canPreparerAppareils)                                                                \
    X(mayRemiseSansPlafond, canRemiseSansPlafond)                                                                \
    X(mayPaiementMobile, canPaiementMobile)                                                                      \
    X(mayCatalogue, canCatalogue)                                                                                \
    X(mayModelesWhatsapp, canModelesWhatsapp)                                                                    \
    X(mayReglagesIa, canReglagesIa)                                                                              \
    X(mayPublicite, canPublicite)                                                                                \
    X(mayValidateExpenses, canValidateExpenses)                                                                  \
    X(mayMediatheque, canMediatheque)                                                                            \
    X(mayEvaluerCompetences, canEvaluerCompetences)                                                              \
    X(mayParcoursFormation, canParcoursFormation)                                                                \
    X(mayClientsServis, canClientsServis)                                                                        \
    X(mayImmoBiens, canImmoBiens)                                                                                \
    X(mayImmoVisites, canImmoVisites)                                                                            \
    X(mayImmoLocatif, canImmoLocatif)                                                                            \
    X(mayImmoVentes, canImmoVentes)

class AppUser
{
public:
    // The role of an account that has none stored.
    static QString defaultRole() { return QStringLiteral("agent"); }

    // A record made directly (from the sign-in account or the remembered
    // identity, before the profile document is read): every flag false except
    // the three contact rights, canSeeCashTotals and ticketsFilEcran; lists and
    // branch texts empty; notifDiscussions absent.
    AppUser() = default;
    AppUser(QString uid, QString displayName, QString email, QString tenantId, QString role = defaultRole(),
            std::optional<QString> photoUrl = std::nullopt);

    // Builds the record from a profile map (see map_fields.h for the reading
    // rules). Throws RecordTypeError when a text key ("role", "displayName",
    // "email", "tenantId", "idSuc", "cityId", "photoUrl") or a list key
    // ("relationCities", "comptesGeres", "cashCities") holds another kind.
    static AppUser fromMap(const QString &uid, const QVariantMap &profile);
    // The profile map that fromMap reads back into an equal record (the uid
    // is not in it; absent optional values are left out).
    QVariantMap toMap() const;

    // The three contact rights: the stored boolean true when the map holds the
    // key (even null); otherwise by role (the given one, else the map's, else
    // "agent"): "technicien" none, "commercial" only canCreateContact, any
    // other role all three.
    static bool contactRight(const QVariantMap &profile, const QString &key,
                             const std::optional<QString> &role = std::nullopt);

    // A copy with this display name and each optional value that is given.
    AppUser copyWith(const QString &displayName, const std::optional<QString> &email = std::nullopt,
                     const std::optional<QString> &photoUrl = std::nullopt,
                     const std::optional<bool> &notifyOperations = std::nullopt) const;

    // Identity.
    const QString &uid() const { return uid_; }
    const QString &displayName() const { return displayName_; }
    const QString &email() const { return email_; }
    const std::optional<QString> &photoUrl() const { return photoUrl_; }
    const QString &tenantId() const { return tenantId_; }
    const QString &role() const { return role_; }
    const QString &idSuc() const { return idSuc_; }
    const QString &cityId() const { return cityId_; }
    const QStringList &tabs() const { return tabs_; }
    const QStringList &relationCities() const { return relationCities_; }
    const QStringList &cashCities() const { return cashCities_; }
    const QStringList &comptesGeres() const { return comptesGeres_; }
    const std::optional<bool> &notifDiscussions() const { return notifDiscussions_; }

    // Stored flags.
#define KOVRA_FLAG_GETTER(name, kind) bool name() const { return name##_; }
    KOVRA_APP_USER_FLAGS(KOVRA_FLAG_GETTER)
#undef KOVRA_FLAG_GETTER

    // Roles.
    bool isAdmin() const;
    bool isSuperAdmin() const;
    bool isCommercial() const;
    bool isComptable() const;
    bool isConseiller() const;
    bool isPresence() const;
    bool isTechnician() const;
    bool isRelationAgent() const { return !relationCities_.isEmpty(); }
    bool isCityCashier() const { return !cashCities_.isEmpty(); }

    // Plain rights.
#define KOVRA_PLAIN_RIGHT(getter, flag) bool getter() const { return isAdmin() || flag##_; }
    KOVRA_APP_USER_PLAIN_RIGHTS(KOVRA_PLAIN_RIGHT)
#undef KOVRA_PLAIN_RIGHT

    // Combined rights.
    bool mayCash() const;
    bool voitToutesLesCaisses() const;
    bool mayFondsDetenus() const;
    bool mayComptabilite() const;
    bool mayManageStock() const;
    bool mayManageStockAnywhere() const;
    bool mayVoirBanque() const;
    bool mayVoirFournisseurs() const;
    bool mayVoirEmprunts() const;
    bool mayVoirImmobilisations() const;
    bool mayCommercialPay() const;
    bool mayFichesPoste() const;
    bool mayTicketsTout() const;
    bool mayTickets() const;
    bool mayCommandesConfirmees() const;
    bool mayObjectifsMois() const;
    bool mayEtatEquipe() const;
    bool mayEnvoyerModele() const;
    bool mayModifierSerie() const;
    bool mayBilling() const;
    bool mayCompteMarchand() const;
    bool mayVoirComptes() const;
    bool mayAppelerClient() const;
    // Only inside the house workspace, whatever the role.
    bool mayVitrine() const;
    bool mayBlog() const;
    bool mayCommandesEnLigne() const;
    bool mayComptesCrees() const;
    bool mayGuide() const;
    // notifDiscussions when stored, else recoitDiscussionsParDefaut().
    bool recoitDiscussions() const;

    bool operator==(const AppUser &) const = default;

private:
    static constexpr bool directDefault(UserFlagKind kind) { return kind != UserFlagKind::Plain; }
    static bool readFlag(UserFlagKind kind, const QVariantMap &m, const QString &key,
                         const std::optional<QString> &role);
    bool inHouse() const;

    QString uid_;
    QString displayName_;
    QString email_;
    std::optional<QString> photoUrl_;
    QString tenantId_;
    QString role_ = defaultRole();
    QString idSuc_;
    QString cityId_;
    QStringList tabs_;
    QStringList relationCities_;
    QStringList cashCities_;
    QStringList comptesGeres_;
    std::optional<bool> notifDiscussions_;
#define KOVRA_FLAG_MEMBER(name, kind) bool name##_ = directDefault(UserFlagKind::kind);
    KOVRA_APP_USER_FLAGS(KOVRA_FLAG_MEMBER)
#undef KOVRA_FLAG_MEMBER
};

} // namespace kovra
