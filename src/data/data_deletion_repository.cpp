#include "data/data_deletion_repository.h"

#include <cmath>

namespace kovra {

namespace {

const QString kDemande = QStringLiteral("requestDataDeletion");
const QString kConfirmation = QStringLiteral("confirmDataDeletion");
const QString kCode = QStringLiteral("code");

} // namespace

DataDeletionRepository::DataDeletionRepository(CallableClient client) : client_(std::move(client)) {}

DemandeSuppression DataDeletionRepository::lireDemande(const QVariantMap &reponse)
{
    DemandeSuppression d;
    const QVariant duree = reponse.value(QStringLiteral("expiresInMinutes"));
    bool nombre = false;
    const double minutes = duree.toDouble(&nombre);
    if (duree.isValid() && !duree.isNull() && duree.typeId() != QMetaType::Bool && nombre && std::isfinite(minutes) && std::fabs(minutes) < 1e6)
        d.expiresInMinutes = int(std::lround(minutes));
    const QVariant email = reponse.value(QStringLiteral("email"));
    if (email.isValid() && !email.isNull())
        d.maskedEmail = email.toString();
    return d;
}

QCoro::Task<DemandeSuppression> DataDeletionRepository::requestCode() const
{
    const CallableClient client = client_;
    const QVariantMap reponse = co_await client.call(kDemande, QVariantMap());
    co_return lireDemande(reponse);
}

QCoro::Task<void> DataDeletionRepository::confirm(QString code) const
{
    const CallableClient client = client_;
    QVariantMap donnees;
    donnees.insert(kCode, code.trimmed());
    co_await client.call(kConfirmation, std::move(donnees));
}

} // namespace kovra
