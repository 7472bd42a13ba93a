#pragma once
// The personal-data and incident registers are held by server functions;
// this is their client: the registers as the user may see them, and each
// entry, with the data the server expects (texts trimmed, not checked: the
// server decides). Failures are the CallableException of the call.
#include "data/callable_client.h"
#include "models/registre_donnees.h"

#include <QCoroTask>

namespace kovra {

struct EntreeRegistre
{
    QString fonction;
    QVariantMap donnees;
    QString titreErreur; // the error dialog's title when it fails
};

// A user the management may choose as the data referent.
struct CandidatReferent
{
    QString uid;
    QString nom; // display name, else e-mail, else the identifier
    bool operator==(const CandidatReferent &) const = default;
};

class DonneesRepository
{
public:
    DonneesRepository() = default;
    explicit DonneesRepository(CallableClient client) : client_(std::move(client)) {}

    QCoro::Task<RegistresDonnees> lister() const;
    QCoro::Task<void> appeler(EntreeRegistre entree) const;
    // Every enabled user of the workspace (tenants/<t>/users, read once),
    // sorted by name ignoring case.
    static QCoro::Task<QList<CandidatReferent>> candidatsReferent(QString tenantId);

    // The entries, built from the forms' trimmed texts.
    static EntreeRegistre demandeCreer(const QVariantMap &champs, const QString &nature, const QString &conversationId);
    static EntreeRegistre demandeStatut(const QString &id, const ActionDemande &action, const QString &texte);
    static EntreeRegistre incidentSignaler(const QString &nature, const QString &description);
    // `information`: "non", "autorite" or "les_deux".
    static EntreeRegistre incidentConsigner(const QString &id, const QVariantMap &champs, const QString &information);
    static EntreeRegistre referent(const QString &uid);

private:
    CallableClient client_;
};

} // namespace kovra
