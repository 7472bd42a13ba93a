#include "data/super_admin_repository.h"

namespace kovra {

namespace {

QString texte(const QVariantMap &m, const QString &cle)
{
    const QVariant v = m.value(cle);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

} // namespace

SuperAdminException::SuperAdminException(QString message) : message_(std::move(message)), what_(message_.toUtf8()) {}

SuperAdminRepository::SuperAdminRepository(CallableClient client) : client_(std::move(client)) {}

QVariantMap SuperAdminRepository::requeteListe(const std::optional<QString> &apres, const std::optional<QString> &recherche)
{
    QVariantMap m;
    if (recherche && !recherche->isEmpty())
        m.insert(QStringLiteral("recherche"), *recherche);
    if (apres && !apres->isEmpty())
        m.insert(QStringLiteral("apres"), *apres);
    return m;
}

TenantParc SuperAdminRepository::parcDepuis(const QVariantMap &reponse)
{
    QList<TenantSummary> tenants;
    const QVariant liste = reponse.value(QStringLiteral("tenants"));
    if (liste.typeId() == QMetaType::QVariantList)
        for (const QVariant &e : liste.toList())
            if (e.typeId() == QMetaType::QVariantMap)
                tenants.append(TenantSummary::fromMap(e.toMap()));
    const QString suivant = texte(reponse, QStringLiteral("suivant"));
    return TenantParc(std::move(tenants), texte(reponse, QStringLiteral("defaultEndpoint")),
                      suivant.isEmpty() ? std::nullopt : std::optional<QString>(suivant));
}

QCoro::Task<TenantParc> SuperAdminRepository::listTenants(std::optional<QString> apres,
                                                          std::optional<QString> recherche) const
{
    std::optional<QString> echec;
    QVariantMap reponse;
    try {
        auto appel = client_.call(QStringLiteral("superListTenants"), requeteListe(apres, recherche));
        reponse = co_await std::move(appel);
    } catch (const CallableException &e) {
        echec = e.message().isEmpty() ? kEchec : e.message();
    } catch (...) {
        echec = kEchec;
    }
    if (echec)
        throw SuperAdminException(*echec);
    co_return parcDepuis(reponse);
}

} // namespace kovra
