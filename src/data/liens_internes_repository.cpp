#include "data/liens_internes_repository.h"

#include "data/resilient_reads.h"
#include "platform/backend/backend_services.h"

#include <algorithm>

namespace kovra {

using namespace backend;

LiensInternesRepository::LiensInternesRepository(QString tenantId, Firestore *firestore)
    : tenantId_(std::move(tenantId)), firestore_(firestore ? firestore : BackendServices::current().firestore)
{
}

Firestore &LiensInternesRepository::base() const
{
    if (!firestore_)
        throw BackendException(
            firestoreError(code::Unavailable, QStringLiteral("La base de données n'est pas disponible sur cet appareil.")));
    return *firestore_;
}

CollectionReference LiensInternesRepository::collection() const
{
    return base().collection(QStringLiteral("tenants/%1/liensInternes").arg(tenantId_));
}

QList<LienInterne> LiensInternesRepository::trier(QList<LienInterne> liens)
{
    std::stable_sort(liens.begin(), liens.end(), [](const LienInterne &a, const LienInterne &b) {
        if (a.ordre != b.ordre)
            return a.ordre < b.ordre;
        return a.titre.toLower() < b.titre.toLower();
    });
    return liens;
}

Subscription LiensInternesRepository::ecouter(const Query &query, SurListe onList, SurErreur onError) const
{
    return query.onSnapshot(
        [onList = std::move(onList)](const QuerySnapshot &s) {
            QList<LienInterne> liens;
            for (const DocumentSnapshot &d : s.docs())
                liens.append(LienInterne::fromMap(d.id(), mapToVariant(d.data())));
            onList(trier(std::move(liens)));
        },
        [onError = std::move(onError)](const BackendError &e) {
            if (onError)
                onError(e.toString());
        });
}

Subscription LiensInternesRepository::watchTous(SurListe onList, SurErreur onError) const
{
    try {
        return ecouter(collection(), std::move(onList), onError);
    } catch (const BackendException &e) {
        if (onError)
            onError(e.error().toString());
        return {};
    }
}

Subscription LiensInternesRepository::watchMesLiens(const QString &uid, SurListe onList, SurErreur onError) const
{
    try {
        return ecouter(collection().whereArrayContains(QStringLiteral("agents"), Value(uid)), std::move(onList), onError);
    } catch (const BackendException &e) {
        if (onError)
            onError(e.error().toString());
        return {};
    }
}

namespace {

QCoro::Task<void> ecrire(DocumentRef doc, Map donnees, QString quoi)
{
    co_await ecritureLocale(doc.set(std::move(donnees)), std::move(quoi));
}

QCoro::Task<void> effacer(DocumentRef doc, QString quoi)
{
    co_await ecritureLocale(doc.remove(), std::move(quoi));
}

QCoro::Task<QList<CompteEspace>> lireComptes(Query users)
{
    const QuerySnapshot snap = co_await safeGet(std::move(users));
    QList<CompteEspace> comptes;
    for (const DocumentSnapshot &d : snap.docs()) {
        QString nom = d.get(QStringLiteral("displayName")).toString().trimmed();
        if (nom.isEmpty())
            nom = d.get(QStringLiteral("email")).toString().trimmed();
        if (nom.isEmpty())
            continue;
        comptes.append({nom, d.get(QStringLiteral("role")).toString(), d.id()});
    }
    std::stable_sort(comptes.begin(), comptes.end(),
                     [](const CompteEspace &a, const CompteEspace &b) { return a.nom < b.nom; });
    co_return comptes;
}

QCoro::Task<bool> chercherUnLien(Query query)
{
    try {
        const QuerySnapshot snap = co_await safeGet(std::move(query));
        co_return !snap.empty();
    } catch (...) {
        co_return false;
    }
}

} // namespace

QCoro::Task<void> LiensInternesRepository::enregistrer(LienInterne lien, QString majPar) const
{
    Map donnees = mapFromVariant(lien.toMap());
    donnees.insert_or_assign(QStringLiteral("majLe"), Value::serverTimestamp());
    donnees.insert_or_assign(QStringLiteral("majPar"), Value(majPar));
    return ecrire(collection().doc(lien.id), std::move(donnees), QStringLiteral("lien ") + lien.titre);
}

QCoro::Task<void> LiensInternesRepository::supprimer(QString id) const
{
    return effacer(collection().doc(id), QStringLiteral("lien ") + id);
}

QCoro::Task<QList<CompteEspace>> LiensInternesRepository::comptes() const
{
    return lireComptes(base().collection(QStringLiteral("tenants/%1/users").arg(tenantId_)));
}

QCoro::Task<bool> LiensInternesRepository::aDesLiens(QString uid) const
{
    try {
        return chercherUnLien(collection().whereArrayContains(QStringLiteral("agents"), Value(uid)).limit(1));
    } catch (...) {
        return []() -> QCoro::Task<bool> { co_return false; }();
    }
}

QString LiensInternesRepository::nouvelId() const
{
    return collection().doc().id();
}

} // namespace kovra
