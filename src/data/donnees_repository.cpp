#include "data/donnees_repository.h"

#include "data/resilient_reads.h"
#include "platform/backend/backend_services.h"

#include <algorithm>

namespace kovra {

namespace {

QString champ(const QVariantMap &m, const QString &key)
{
    return m.value(key).toString().trimmed();
}

QCoro::Task<RegistresDonnees> lire(CallableClient client)
{
    const QVariantMap reponse = co_await client.call(QStringLiteral("donneesLister"), {});
    co_return RegistresDonnees::fromMap(reponse);
}

QCoro::Task<void> envoyer(CallableClient client, EntreeRegistre entree)
{
    co_await client.call(entree.fonction, entree.donnees);
}

QCoro::Task<QList<CandidatReferent>> lireCandidats(backend::Query users)
{
    const backend::QuerySnapshot snap = co_await safeGet(std::move(users));
    QList<CandidatReferent> out;
    for (const backend::DocumentSnapshot &d : snap.docs()) {
        if (d.get(QStringLiteral("disabled")).toBool())
            continue;
        QString nom = d.get(QStringLiteral("displayName")).toString();
        if (nom.isEmpty())
            nom = d.get(QStringLiteral("email")).toString();
        if (nom.isEmpty())
            nom = d.id();
        out.append({d.id(), nom});
    }
    std::stable_sort(out.begin(), out.end(), [](const CandidatReferent &a, const CandidatReferent &b) {
        return a.nom.compare(b.nom, Qt::CaseInsensitive) < 0;
    });
    co_return out;
}

} // namespace

QCoro::Task<QList<CandidatReferent>> DonneesRepository::candidatsReferent(QString tenantId)
{
    backend::Firestore *db = backend::BackendServices::current().firestore;
    if (!db)
        throw backend::BackendException(backend::firestoreError(
            backend::code::Unavailable, QStringLiteral("La base de données n'est pas disponible sur cet appareil.")));
    return lireCandidats(db->collection(QStringLiteral("tenants/%1/users").arg(tenantId)));
}

QCoro::Task<RegistresDonnees> DonneesRepository::lister() const
{
    return lire(client_);
}

QCoro::Task<void> DonneesRepository::appeler(EntreeRegistre entree) const
{
    return envoyer(client_, std::move(entree));
}

EntreeRegistre DonneesRepository::demandeCreer(const QVariantMap &champs, const QString &nature,
                                               const QString &conversationId)
{
    return {QStringLiteral("donneesDemandeCreer"),
            {{QStringLiteral("client"), champ(champs, QStringLiteral("client"))},
             {QStringLiteral("telephone"), champ(champs, QStringLiteral("telephone"))},
             {QStringLiteral("canal"), champ(champs, QStringLiteral("canal"))},
             {QStringLiteral("details"), champ(champs, QStringLiteral("details"))},
             {QStringLiteral("nature"), nature},
             {QStringLiteral("conversationId"), conversationId}},
            QStringLiteral("Demande non enregistrée")};
}

EntreeRegistre DonneesRepository::demandeStatut(const QString &id, const ActionDemande &action, const QString &texte)
{
    return {QStringLiteral("donneesDemandeStatut"),
            {{QStringLiteral("id"), id}, {QStringLiteral("statut"), action.statut}, {action.cle, texte.trimmed()}},
            QStringLiteral("Demande non mise à jour")};
}

EntreeRegistre DonneesRepository::incidentSignaler(const QString &nature, const QString &description)
{
    return {QStringLiteral("incidentSignaler"),
            {{QStringLiteral("nature"), nature}, {QStringLiteral("description"), description.trimmed()}},
            QStringLiteral("Incident non signalé")};
}

EntreeRegistre DonneesRepository::incidentConsigner(const QString &id, const QVariantMap &champs,
                                                    const QString &information)
{
    QVariantMap d{{QStringLiteral("id"), id},
                  {QStringLiteral("autoriteInformee"), information != QLatin1String("non")},
                  {QStringLiteral("personnesInformees"), information == QLatin1String("les_deux")}};
    for (const char *cle : {"donnees", "personnes", "cause", "mesures", "effet"})
        d.insert(QLatin1String(cle), champ(champs, QLatin1String(cle)));
    return {QStringLiteral("incidentConsigner"), d, QStringLiteral("Incident non consigné")};
}

EntreeRegistre DonneesRepository::referent(const QString &uid)
{
    return {QStringLiteral("donneesReferent"), {{QStringLiteral("uid"), uid}}, QStringLiteral("Référent non désigné")};
}

} // namespace kovra
