#pragma once
// Who is calling the server side of the embedded backend: the identity that a
// bearer identity token stands for. The server-function host and the file
// storage server both receive a TokenVerifier from the sign-in service and
// never read a token themselves.
#include "platform/backend/backend_error.h"

#include <QString>
#include <QVariantMap>
#include <functional>

namespace kovra::backend {

struct CallContext
{
    QString uid;
    QVariantMap claims; // custom claims of the token, e.g. "tenantId", "role"
    bool authenticated = false;
    QString rawToken; // the bearer token as received; never log it
};

// Checks a bearer identity token (signature, expiry, revocation) and gives
// the identity behind it, or an error when the token is not acceptable.
using TokenVerifier = std::function<Result<CallContext>(const QString &bearerToken)>;

} // namespace kovra::backend
