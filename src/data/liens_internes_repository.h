#pragma once
// The workspace's internal links, tenants/<t>/liensInternes: every link live
// (administrators), the links naming one agent live, whole-document saves
// and deletions that stand locally when the server is slow or away, the
// workspace's accounts for the access list, and whether an agent has any
// link at all. Lists come sorted by rank, then by title ignoring case.
#include "models/lien_interne.h"
#include "platform/backend/firestore.h"
#include "utils/subscription.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <functional>

namespace kovra {

// An account of the workspace as the access list shows it.
struct CompteEspace
{
    QString nom;
    QString role;
    QString uid;

    bool estAdmin() const
    {
        return role == QLatin1String("tenant_admin") || role == QLatin1String("super_admin");
    }
    bool operator==(const CompteEspace &) const = default;
};

class LiensInternesRepository
{
public:
    static constexpr int kAttenteEcritureMs = 10000;

    // `firestore` null: the application's database.
    explicit LiensInternesRepository(QString tenantId, backend::Firestore *firestore = nullptr);

    using SurListe = std::function<void(QList<LienInterne>)>;
    using SurErreur = std::function<void(const QString &erreur)>;

    Subscription watchTous(SurListe onList, SurErreur onError = {}) const;
    Subscription watchMesLiens(const QString &uid, SurListe onList, SurErreur onError = {}) const;
    static QList<LienInterne> trier(QList<LienInterne> liens);

    // Replaces the document whole with the link's map, "majLe" (server time)
    // and "majPar". Offline, or past 10 s online, it returns and the write
    // goes up later; a refusal while waiting reaches the caller.
    QCoro::Task<void> enregistrer(LienInterne lien, QString majPar) const;
    QCoro::Task<void> supprimer(QString id) const;

    // tenants/<t>/users: name (display name, else e-mail, trimmed), role and
    // uid, accounts without a name left out, sorted by name.
    QCoro::Task<QList<CompteEspace>> comptes() const;
    // Whether one link names this agent; false on any failure.
    QCoro::Task<bool> aDesLiens(QString uid) const;
    QString nouvelId() const;

private:
    backend::Firestore &base() const;
    backend::CollectionReference collection() const;
    Subscription ecouter(const backend::Query &query, SurListe onList, SurErreur onError) const;

    QString tenantId_;
    backend::Firestore *firestore_ = nullptr;
};

} // namespace kovra
