#include "platform/backend/auth.h"

namespace kovra::backend {

BackendError authError(const char *code, const QString &message)
{
    return BackendError{ErrorDomain::Auth, QString::fromLatin1(code), message};
}

} // namespace kovra::backend
