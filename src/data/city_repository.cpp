#include "data/city_repository.h"

#include "data/resilient_reads.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/firestore.h"
#include "services/texte_erreur.h"
#include "utils/log.h"

#include <QMap>
#include <vector>

namespace kovra {

using namespace backend;

namespace {

const QString kTag = QStringLiteral("FLUX");
const QString kTagMiroir = QStringLiteral("SUCCURSALES");

QList<City> citiesOf(const QList<DocumentSnapshot> &docs)
{
    QList<City> out;
    out.reserve(docs.size());
    for (const DocumentSnapshot &doc : docs)
        out.append(City::fromMap(doc.id(), mapToVariant(doc.data())));
    return out;
}

// In order of first appearance, blanks left out.
QStringList sansDoublons(const QList<QStringList> &listes)
{
    QStringList out;
    for (const QStringList &l : listes)
        for (const QString &uid : l)
            if (!uid.trimmed().isEmpty() && !out.contains(uid))
                out.append(uid);
    return out;
}

Value texts(const QStringList &l)
{
    Array a;
    for (const QString &t : l)
        a.emplace_back(t);
    return Value(std::move(a));
}

QCoro::Task<QList<City>> lireTout(Query query, QString cle)
{
    auto lecture = cacheDabord(std::move(query), std::move(cle));
    const QuerySnapshot snap = co_await std::move(lecture);
    co_return citiesOf(snap.docs());
}

QCoro::Task<void> synchroniserMiroirs(CityRepository repo, Firestore *db, QStringList uids)
{
    if (uids.isEmpty())
        co_return;
    try {
        auto lecture = repo.fetch();
        const QList<City> villes = co_await std::move(lecture);
        QMap<QString, QStringList> relations;
        QMap<QString, QStringList> caisses;
        for (const City &c : villes) {
            const QString nom = c.name.trimmed();
            if (nom.isEmpty())
                continue;
            for (const QString &uid : c.relationUids())
                relations[uid].append(nom);
            for (const QString &uid : c.cashierUids())
                caisses[uid].append(nom);
        }
        std::vector<QCoro::Task<void>> ecritures;
        for (const QString &uid : uids) {
            const Map champs{{QStringLiteral("relationCities"), texts(relations.value(uid))},
                             {QStringLiteral("cashCities"), texts(caisses.value(uid))}};
            ecritures.push_back(
                db->doc(QStringLiteral("tenants/%1/users/%2").arg(repo.tenantId(), uid)).set(champs, true));
        }
        // Started together; each awaited in turn.
        std::exception_ptr premier;
        for (QCoro::Task<void> &e : ecritures) {
            try {
                co_await std::move(e);
            } catch (...) {
                if (!premier)
                    premier = std::current_exception();
            }
        }
        if (premier)
            std::rethrow_exception(premier);
    } catch (...) {
        log::line(kTagMiroir, QStringLiteral("Miroir des désignations : ") + texteErreur(std::current_exception()));
    }
}

QCoro::Task<QString> enregistrer(CityRepository repo, Firestore *db, City city, QStringList anciensCaissiers,
                                 QStringList anciennesRelations)
{
    const CollectionReference col = db->collection(repo.collectionPath());
    Map champs = mapFromVariant(city.toMap());
    QString id = city.cityId;
    if (!id.isEmpty()) {
        auto ecriture = col.doc(id).set(std::move(champs), true);
        co_await std::move(ecriture);
    } else {
        champs.insert_or_assign(QStringLiteral("rr"), Value(0));
        auto ajout = col.add(std::move(champs));
        id = (co_await std::move(ajout)).id();
    }
    auto miroirs = synchroniserMiroirs(
        repo, db, sansDoublons({anciennesRelations, city.relationUids(), anciensCaissiers, city.cashierUids()}));
    co_await std::move(miroirs);
    co_return id;
}

QCoro::Task<void> supprimer(CityRepository repo, Firestore *db, QString cityId)
{
    const DocumentRef doc = db->collection(repo.collectionPath()).doc(cityId);
    QStringList uids;
    try {
        auto lecture = safeGetDoc(doc);
        const DocumentSnapshot snap = co_await std::move(lecture);
        const QVariantMap data = mapToVariant(snap.data());
        QList<QStringList> listes;
        for (const QString &cle : {QStringLiteral("relationUids"), QStringLiteral("cashierUids")}) {
            QStringList l;
            for (const QVariant &v : data.value(cle).toList())
                l.append(v.toString());
            listes.append(l);
        }
        uids = sansDoublons(listes);
    } catch (...) {
        // Unreadable: the branch goes all the same, nobody is re-mirrored.
    }
    auto effacement = doc.remove();
    co_await std::move(effacement);
    auto miroirs = synchroniserMiroirs(repo, db, uids);
    co_await std::move(miroirs);
}

} // namespace

CityRepository::CityRepository(QString tenantId) : tenantId_(std::move(tenantId)) {}

QString CityRepository::collectionPath() const
{
    return QStringLiteral("tenants/") + tenantId_ + QStringLiteral("/cities");
}

Firestore &CityRepository::base() const
{
    Firestore *db = BackendServices::current().firestore;
    if (!db)
        throw BackendException(
            firestoreError(code::Unavailable, QStringLiteral("La base de données n'est pas disponible sur cet appareil.")));
    return *db;
}

QCoro::Task<QList<City>> CityRepository::fetch() const
{
    return lireTout(base().collection(collectionPath()).orderBy(QStringLiteral("name")), collectionPath());
}

Subscription CityRepository::watch(std::function<void(QList<City>)> onValue, StreamErrorCallback onError) const
{
    Firestore *db = BackendServices::current().firestore;
    if (!db) {
        log::failure(kTag, QStringLiteral("succursales de %1 illisibles").arg(tenantId_),
                     QStringLiteral("aucune base de documents installée"));
        return {};
    }
    try {
        const Query query = db->collection(collectionPath()).orderBy(QStringLiteral("name"));
        auto deliver = [onValue = std::move(onValue)](const QuerySnapshot &snapshot) {
            if (onValue)
                onValue(citiesOf(snapshot.docs()));
        };
        return safeSnapshots(query).listen(std::move(deliver), std::move(onError));
    } catch (const BackendException &e) {
        log::failure(kTag, QStringLiteral("succursales de %1 illisibles").arg(tenantId_), QString::fromUtf8(e.what()));
        return {};
    }
}

QCoro::Task<QString> CityRepository::save(City city, QStringList anciensCaissiers, QStringList anciennesRelations) const
{
    return enregistrer(*this, &base(), std::move(city), std::move(anciensCaissiers), std::move(anciennesRelations));
}

QCoro::Task<void> CityRepository::remove(QString cityId) const
{
    return supprimer(*this, &base(), std::move(cityId));
}

} // namespace kovra
