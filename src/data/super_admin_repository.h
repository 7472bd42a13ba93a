#pragma once
// The operator's calls across workspaces, as far as the suite needs them yet:
// the list of workspaces ("superListTenants"), one page at a time, searched
// by the server. The rest of the operator's console (provisioning, requests,
// usage...) comes with its own screens. Every failure reaches the caller as
// SuperAdminException, whose message is the server's, else "Échec de
// l'opération. Réessayez.".
#include "data/callable_client.h"
#include "models/tenant.h"
#include "models/tenant_summary.h"

#include <QString>
#include <QVariantMap>
#include <exception>
#include <optional>

namespace kovra {

class SuperAdminException : public std::exception
{
public:
    explicit SuperAdminException(QString message);
    const QString &message() const { return message_; }
    const char *what() const noexcept override { return what_.constData(); }

private:
    QString message_;
    QByteArray what_;
};

class SuperAdminRepository
{
public:
    static inline const QString kEchec = QStringLiteral("Échec de l'opération. Réessayez.");

    explicit SuperAdminRepository(CallableClient client = CallableClient());

    // The request as sent (pure): "recherche" and "apres" when given and not empty.
    static QVariantMap requeteListe(const std::optional<QString> &apres, const std::optional<QString> &recherche);
    // The answer's page (pure): one summary per map of "tenants" (none when
    // it is not a list), "defaultEndpoint" and the cursor "suivant".
    static TenantParc parcDepuis(const QVariantMap &reponse);

    QCoro::Task<TenantParc> listTenants(std::optional<QString> apres = std::nullopt,
                                        std::optional<QString> recherche = std::nullopt) const;

private:
    CallableClient client_;
};

} // namespace kovra
