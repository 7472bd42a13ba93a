#pragma once
// The removal of the signed-in user's own account and personal data, which
// two server functions carry out: "requestDataDeletion" sends a six-digit
// code to the account's e-mail address and tells how long it lasts and to
// which (masked) address it went; "confirmDataDeletion" checks the code and
// deletes. The client only calls them: what goes, and how the code is
// checked, is the server's. Every failure is the CallableException of the
// client, whose message is meant for the user (the offline message among
// them). The repository holds nothing but its client; an operation never
// reads the instance after its first suspension, so a temporary is safe.
#include "data/callable_client.h"

#include <QCoroTask>
#include <QString>
#include <QVariantMap>

namespace kovra {

struct DemandeSuppression
{
    static constexpr int kDureeParDefaut = 15;

    int expiresInMinutes = kDureeParDefaut;
    QString maskedEmail;

    bool operator==(const DemandeSuppression &) const = default;
};

class DataDeletionRepository
{
public:
    explicit DataDeletionRepository(CallableClient client = {});

    // Asks for a code (no argument): the answer's "expiresInMinutes" and
    // "email".
    QCoro::Task<DemandeSuppression> requestCode() const;
    // Completes when the server has deleted the account and its data.
    QCoro::Task<void> confirm(QString code) const;

    // "expiresInMinutes" as a whole number, 15 when absent or not a number;
    // "email" as text, empty when absent.
    static DemandeSuppression lireDemande(const QVariantMap &reponse);

private:
    CallableClient client_;
};

} // namespace kovra
