#include "data/admin_repository.h"

#include "models/droits_equipe.h"

namespace kovra {

AdminException::AdminException(QString message) : message_(std::move(message)), what_(message_.toUtf8()) {}

AdminRepository::AdminRepository(CallableClient client) : client_(std::move(client)) {}

QVariantMap AdminRepository::requeteCreation(const NouveauCompte &c)
{
    const QHash<QString, bool> defauts = droitsNouveauCompte();
    QVariantMap r;
    r.insert(QStringLiteral("email"), c.email);
    r.insert(QStringLiteral("password"), c.password);
    r.insert(QStringLiteral("displayName"), c.displayName);
    r.insert(QStringLiteral("role"), c.role);
    r.insert(QStringLiteral("civility"), c.civility);
    r.insert(QStringLiteral("inboxMineFirst"), c.inboxMineFirst);
    r.insert(QStringLiteral("idSuc"), c.idSuc);
    r.insert(QStringLiteral("cityId"), c.cityId);
    r.insert(QStringLiteral("tabs"), c.tabs);
    for (const QString &cle : clesCreation()) {
        if (r.contains(cle))
            continue;
        r.insert(cle, c.droits.value(cle, defauts.value(cle, false)));
    }
    return r;
}

QVariantMap AdminRepository::requeteMiseAJour(const ChangementsCompte &c)
{
    QVariantMap r;
    r.insert(QStringLiteral("uid"), c.uid);
    const auto siNonVide = [&r](const char *cle, const QString &v) {
        if (!v.isEmpty())
            r.insert(QString::fromLatin1(cle), v);
    };
    siNonVide("displayName", c.displayName);
    siNonVide("password", c.password);
    siNonVide("email", c.email);
    siNonVide("role", c.role);
    if (c.civility)
        r.insert(QStringLiteral("civility"), *c.civility);
    if (c.inboxMineFirst)
        r.insert(QStringLiteral("inboxMineFirst"), *c.inboxMineFirst);
    if (c.idSuc)
        r.insert(QStringLiteral("idSuc"), *c.idSuc);
    if (c.cityId)
        r.insert(QStringLiteral("cityId"), *c.cityId);
    if (c.tabs)
        r.insert(QStringLiteral("tabs"), *c.tabs);
    if (c.notifDiscussions)
        r.insert(QStringLiteral("notifDiscussions"), *c.notifDiscussions);
    r.insert(QStringLiteral("canEditContact"), c.canEditContact);
    r.insert(QStringLiteral("canCreateContact"), c.canCreateContact);
    r.insert(QStringLiteral("canSetStage"), c.canSetStage);
    const QStringList &permises = clesMiseAJour();
    for (auto it = c.droits.cbegin(); it != c.droits.cend(); ++it)
        if (!r.contains(it.key()) && permises.contains(it.key()))
            r.insert(it.key(), it.value());
    return r;
}

QVariantMap AdminRepository::requeteEspace(const DemandeEspace &d)
{
    return QVariantMap{{QStringLiteral("tenantId"), d.tenantId},
                       {QStringLiteral("name"), d.name},
                       {QStringLiteral("displayName"), d.name},
                       {QStringLiteral("brandColor"), d.brandColor},
                       {QStringLiteral("logoUrl"), QVariant::fromValue(nullptr)},
                       {QStringLiteral("lang"), d.lang},
                       {QStringLiteral("phoneNumberId"), d.phoneNumberId},
                       {QStringLiteral("wabaId"), d.wabaId},
                       {QStringLiteral("token"), d.token},
                       {QStringLiteral("adminEmail"), d.adminEmail},
                       {QStringLiteral("adminPassword"), d.adminPassword},
                       {QStringLiteral("adminName"), d.adminName}};
}

QStringList AdminRepository::tracesDe(const QVariantMap &reponse)
{
    QStringList traces;
    const QVariant brut = reponse.value(QStringLiteral("traces"));
    if (brut.typeId() != QMetaType::QVariantList && brut.typeId() != QMetaType::QStringList)
        return traces;
    for (const QVariant &t : brut.toList()) {
        if (t.typeId() == QMetaType::QString)
            traces.append(t.toString());
        else if (t.typeId() == QMetaType::Double && t.toDouble() == double(qint64(t.toDouble())))
            traces.append(QString::number(qint64(t.toDouble())));
        else
            traces.append(t.toString());
    }
    return traces;
}

QCoro::Task<QVariantMap> AdminRepository::appeler(QString nom, QVariantMap data) const
{
    std::optional<QString> echec;
    QVariantMap reponse;
    try {
        reponse = co_await client_.call(nom, std::move(data));
    } catch (const CallableException &e) {
        echec = e.message();
    } catch (...) {
        echec = kEchec;
    }
    if (echec)
        throw AdminException(*echec);
    co_return reponse;
}

QCoro::Task<QString> AdminRepository::createUser(NouveauCompte compte) const
{
    const QVariantMap reponse = co_await appeler(QStringLiteral("createTenantUser"), requeteCreation(compte));
    const QVariant uid = reponse.value(QStringLiteral("uid"));
    co_return uid.isValid() && !uid.isNull() ? uid.toString() : QString();
}

QCoro::Task<void> AdminRepository::updateUser(ChangementsCompte changements) const
{
    co_await appeler(QStringLiteral("adminUpdateUser"), requeteMiseAJour(changements));
}

QCoro::Task<void> AdminRepository::changerAcces(bool actif, QString uid) const
{
    QVariantMap data{{QStringLiteral("uid"), uid}, {QStringLiteral("actif"), actif}};
    co_await appeler(QStringLiteral("adminUpdateUser"), std::move(data));
}

QCoro::Task<void> AdminRepository::deconnecterPartout(QString uid) const
{
    QVariantMap data{{QStringLiteral("uid"), uid}, {QStringLiteral("deconnecter"), true}};
    co_await appeler(QStringLiteral("adminUpdateUser"), std::move(data));
}

QCoro::Task<QStringList> AdminRepository::tracesDuCompte(QString uid) const
{
    QVariantMap data{{QStringLiteral("uid"), uid}, {QStringLiteral("verifier"), true}};
    const QVariantMap reponse = co_await appeler(QStringLiteral("compteSupprimer"), std::move(data));
    co_return tracesDe(reponse);
}

QCoro::Task<void> AdminRepository::supprimerCompte(QString uid) const
{
    QVariantMap data{{QStringLiteral("uid"), uid}};
    co_await appeler(QStringLiteral("compteSupprimer"), std::move(data));
}

QCoro::Task<void> AdminRepository::provisionTenant(DemandeEspace demande) const
{
    co_await appeler(QStringLiteral("provisionTenant"), requeteEspace(demande));
}

} // namespace kovra
