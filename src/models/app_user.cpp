#include "models/app_user.h"

#include "models/house_workspace.h"
#include "models/map_fields.h"
#include "models/notif_discussions.h"

namespace kovra {
namespace {

const QString kRecord = QStringLiteral("Profil utilisateur");

bool is(const QString &role, const char *value)
{
    return role == QLatin1String(value);
}

} // namespace

bool AppUser::readFlag(UserFlagKind kind, const QVariantMap &m, const QString &key, const std::optional<QString> &role)
{
    switch (kind) {
    case UserFlagKind::Plain: return fields::isTrue(m.value(key));
    case UserFlagKind::Contact: return contactRight(m, key, role);
    case UserFlagKind::DefaultTrue: return fields::isNotFalse(m.value(key));
    }
    return false;
}

AppUser::AppUser(QString uid, QString displayName, QString email, QString tenantId, QString role,
                 std::optional<QString> photoUrl)
    : uid_(std::move(uid)),
      displayName_(std::move(displayName)),
      email_(std::move(email)),
      photoUrl_(std::move(photoUrl)),
      tenantId_(std::move(tenantId)),
      role_(std::move(role))
{
}

bool AppUser::contactRight(const QVariantMap &profile, const QString &key, const std::optional<QString> &role)
{
    if (profile.contains(key))
        return fields::isTrue(profile.value(key));
    QString effective = defaultRole();
    if (role)
        effective = *role;
    else if (fields::isText(profile.value(QStringLiteral("role"))))
        effective = profile.value(QStringLiteral("role")).toString();
    if (is(effective, "technicien"))
        return false;
    if (is(effective, "commercial"))
        return key == QLatin1String("canCreateContact");
    return true;
}

AppUser AppUser::fromMap(const QString &uid, const QVariantMap &m)
{
    AppUser u;
    u.uid_ = uid;
    u.role_ = fields::text(m, QStringLiteral("role"), kRecord, defaultRole());
    u.displayName_ = fields::text(m, QStringLiteral("displayName"), kRecord);
    u.email_ = fields::text(m, QStringLiteral("email"), kRecord);
    u.tenantId_ = fields::text(m, QStringLiteral("tenantId"), kRecord);
    u.idSuc_ = fields::text(m, QStringLiteral("idSuc"), kRecord);
    u.cityId_ = fields::text(m, QStringLiteral("cityId"), kRecord);
    u.photoUrl_ = fields::optionalText(m, QStringLiteral("photoUrl"), kRecord);

    u.relationCities_ = fields::textList(m, QStringLiteral("relationCities"), kRecord);
    u.comptesGeres_ = fields::textList(m, QStringLiteral("comptesGeres"), kRecord);
    u.cashCities_ = fields::textList(m, QStringLiteral("cashCities"), kRecord);

    const std::optional<QString> role = u.role_;
#define KOVRA_READ_FLAG(name, kind) u.name##_ = readFlag(UserFlagKind::kind, m, QStringLiteral(#name), role);
    KOVRA_APP_USER_FLAGS(KOVRA_READ_FLAG)
#undef KOVRA_READ_FLAG

    u.tabs_ = fields::tabKeys(m.value(QStringLiteral("tabs")));
    u.notifDiscussions_ = fields::optionalBool(m.value(QStringLiteral("notifDiscussions")));
    return u;
}

QVariantMap AppUser::toMap() const
{
    QVariantMap m;
    m.insert(QStringLiteral("displayName"), displayName_);
    m.insert(QStringLiteral("email"), email_);
    if (photoUrl_)
        m.insert(QStringLiteral("photoUrl"), *photoUrl_);
    m.insert(QStringLiteral("tenantId"), tenantId_);
    m.insert(QStringLiteral("role"), role_);
#define KOVRA_WRITE_FLAG(name, kind) m.insert(QStringLiteral(#name), name##_);
    KOVRA_APP_USER_FLAGS(KOVRA_WRITE_FLAG)
#undef KOVRA_WRITE_FLAG
    m.insert(QStringLiteral("idSuc"), idSuc_);
    m.insert(QStringLiteral("cityId"), cityId_);
    m.insert(QStringLiteral("tabs"), tabs_);
    m.insert(QStringLiteral("relationCities"), relationCities_);
    m.insert(QStringLiteral("cashCities"), cashCities_);
    m.insert(QStringLiteral("comptesGeres"), comptesGeres_);
    if (notifDiscussions_)
        m.insert(QStringLiteral("notifDiscussions"), *notifDiscussions_);
    return m;
}

AppUser AppUser::copyWith(const QString &displayName, const std::optional<QString> &email,
                          const std::optional<QString> &photoUrl, const std::optional<bool> &notifyOperations) const
{
    AppUser copy = *this;
    copy.displayName_ = displayName;
    if (email)
        copy.email_ = *email;
    if (photoUrl)
        copy.photoUrl_ = *photoUrl;
    if (notifyOperations)
        copy.notifyOperations_ = *notifyOperations;
    return copy;
}

bool AppUser::isAdmin() const
{
    return is(role_, "tenant_admin") || is(role_, "super_admin");
}
bool AppUser::isSuperAdmin() const { return is(role_, "super_admin"); }
bool AppUser::isCommercial() const { return is(role_, "commercial"); }
bool AppUser::isComptable() const { return is(role_, "comptable"); }
bool AppUser::isConseiller() const { return is(role_, "conseiller"); }
bool AppUser::isPresence() const { return is(role_, "presence"); }
bool AppUser::isTechnician() const { return is(role_, "technicien"); }

bool AppUser::inHouse() const
{
    return house::isHouse(tenantId_);
}

bool AppUser::mayCash() const { return isAdmin() || isCityCashier() || canToutesCaisses_; }
bool AppUser::voitToutesLesCaisses() const { return isAdmin() || canToutesCaisses_; }
bool AppUser::mayFondsDetenus() const { return mayCash() || canFondsDetenus_; }
bool AppUser::mayComptabilite() const { return isAdmin() || isComptable() || canComptabilite_; }
bool AppUser::mayManageStock() const { return isAdmin() || canManageStock_ || canManageStockAll_; }
bool AppUser::mayManageStockAnywhere() const { return isAdmin() || canManageStockAll_; }
bool AppUser::mayVoirBanque() const { return isAdmin() || canBanque_ || canValeurEntreprise_; }
bool AppUser::mayVoirFournisseurs() const { return isAdmin() || canFournisseurs_ || canValeurEntreprise_; }
bool AppUser::mayVoirEmprunts() const { return isAdmin() || canEmprunts_ || canValeurEntreprise_; }
bool AppUser::mayVoirImmobilisations() const { return isAdmin() || canValeurEntreprise_ || canImmobilisations_; }
bool AppUser::mayCommercialPay() const { return isAdmin() || canHr_ || canCommercialPay_; }
bool AppUser::mayFichesPoste() const { return isAdmin() || canHr_ || canFichesPoste_; }
bool AppUser::mayTicketsTout() const { return isAdmin() || canTicketsOperations_; }

bool AppUser::mayTickets() const
{
    return mayTicketsTout() || canTicketsRelationClient_ || canTicketsTechnique_ || isTechnician();
}

bool AppUser::mayCommandesConfirmees() const
{
    return isAdmin() || canTicketsOperations_ || canCommandesConfirmees_;
}

bool AppUser::mayObjectifsMois() const { return isAdmin() || canTicketsOperations_ || canObjectifsMois_; }

bool AppUser::mayEtatEquipe() const
{
    return isAdmin() || canTicketsOperations_ || canTicketsRelationClient_ || canTicketsTechnique_ || canEtatEquipe_;
}

bool AppUser::mayEnvoyerModele() const
{
    return isAdmin() || canModelesWhatsapp_ || canProductCampaign_ || isRelationAgent();
}

bool AppUser::mayModifierSerie() const
{
    return isAdmin() || canNumerosSerie_ || canTicketsOperations_ || canTicketsRelationClient_ || isRelationAgent()
           || mayCash();
}

// A workspace administrator does not get these from the role.
bool AppUser::mayBilling() const { return isSuperAdmin() || billing_; }
bool AppUser::mayCompteMarchand() const { return isSuperAdmin() || canCompteMarchand_; }

bool AppUser::mayVoirComptes() const
{
    if (mayComptes())
        return true;
    return inHouse() && !isCommercial() && !isPresence() && !isConseiller();
}

bool AppUser::mayAppelerClient() const
{
    return !isCommercial() && !isConseiller() && !isPresence();
}

bool AppUser::mayVitrine() const { return inHouse() && (isAdmin() || canVitrine_); }
bool AppUser::mayBlog() const { return inHouse() && (isAdmin() || canVitrine_ || canBlog_); }
bool AppUser::mayCommandesEnLigne() const { return inHouse() && (isAdmin() || canCommandesEnLigne_); }
bool AppUser::mayComptesCrees() const { return inHouse() && (isAdmin() || canComptesCrees_); }
bool AppUser::mayGuide() const { return inHouse() && (isAdmin() || canGuide_); }

bool AppUser::recoitDiscussions() const
{
    if (notifDiscussions_)
        return *notifDiscussions_;
    return recoitDiscussionsParDefaut(canTicketsOperations_, canTicketsRelationClient_, role_, tenantId_);
}

} // namespace kovra
