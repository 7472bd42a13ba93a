#include "platform/backend/backend_error.h"

namespace kovra::backend {

static QString prefix(ErrorDomain domain)
{
    switch (domain) {
    case ErrorDomain::Firestore: return QStringLiteral("cloud_firestore");
    case ErrorDomain::Auth: return QStringLiteral("firebase_auth");
    case ErrorDomain::Storage: return QStringLiteral("firebase_storage");
    case ErrorDomain::Functions: return QStringLiteral("firebase_functions");
    }
    return QStringLiteral("backend");
}

QString BackendError::toString() const
{
    return QLatin1Char('[') + prefix(domain) + QLatin1Char('/') + code + QStringLiteral("] ") + message;
}

BackendError firestoreError(const char *c, const QString &message)
{
    return BackendError{ErrorDomain::Firestore, QString::fromLatin1(c), message};
}

BackendException::BackendException(BackendError error)
    : error_(std::move(error)), what_(error_.toString().toUtf8())
{
}

} // namespace kovra::backend
