#include "services/operation_functions.h"

#include "platform/backend/embedded/functions_host.h"
#include "services/session_functions.h"

#include <QJsonObject>

namespace kovra {

using namespace backend;

namespace {

QCoro::Task<QJsonValue> refuse(FunctionError erreur)
{
    throw erreur;
    co_return QJsonValue();
}

// The checks run before the coroutine starts: nothing here outlives the call.
QCoro::Task<QJsonValue> enregistrerOperation(const CallContext &ctx, const QJsonValue &data)
{
    const QJsonObject o = data.toObject();
    const QString tenantId = o.value(QStringLiteral("tenantId")).toString();
    if (!data.isObject() || tenantId.isEmpty())
        return refuse(FunctionError(QString::fromLatin1(code::InvalidArgument),
                                    QStringLiteral("Opération sans espace de travail.")));
    const QString espace = ctx.claims.value(QStringLiteral("tenantId")).toString();
    if (espace != tenantId && !estOperateur(ctx.claims))
        return refuse(FunctionError(QString::fromLatin1(code::PermissionDenied),
                                    QStringLiteral("Cette opération n'appartient pas à votre espace de travail.")));
    return refuse(FunctionError(
        QString::fromLatin1(code::Unavailable),
        QStringLiteral("Ce serveur n'enregistre pas encore les opérations : elles restent en file sur l'appareil.")));
}

} // namespace

void registerOperationFunctions(EmbeddedBackend &backend)
{
    backend.functions().registerFunction(QStringLiteral("registerOperation"), enregistrerOperation);
}

} // namespace kovra
