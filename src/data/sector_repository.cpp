#include "data/sector_repository.h"

#include "data/resilient_reads.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/firestore.h"

#include <algorithm>

namespace kovra {

using namespace backend;

namespace {

const QString kGlobal = QStringLiteral("voravodaSectors");

Firestore &base()
{
    Firestore *db = BackendServices::current().firestore;
    if (!db)
        throw BackendException(
            firestoreError(code::Unavailable, QStringLiteral("La base de données n'est pas disponible sur cet appareil.")));
    return *db;
}

QList<VoravodaSector> secteursDe(const QList<DocumentSnapshot> &docs, bool actifsSeulement)
{
    QList<VoravodaSector> out;
    for (const DocumentSnapshot &d : docs) {
        VoravodaSector s = VoravodaSector::fromMap(d.id(), mapToVariant(d.data()));
        if (!actifsSeulement || s.active())
            out.append(s);
    }
    return out;
}

QCoro::Task<QList<VoravodaSector>> lireActifs(Query q)
{
    auto lecture = safeGet(std::move(q));
    const QuerySnapshot snap = co_await std::move(lecture);
    co_return secteursDe(snap.docs(), true);
}

QCoro::Task<void> semer(CollectionReference col)
{
    auto lecture = col.limit(1).get();
    const QuerySnapshot snap = co_await std::move(lecture);
    if (!snap.empty())
        co_return;
    WriteBatch batch = base().batch();
    const QStringList &noms = SectorRepository::defauts();
    for (int n = 0; n < noms.size(); ++n) {
        batch.set(col.doc(QStringLiteral("sector_%1").arg(n)),
                  Map{{QStringLiteral("name"), Value(noms[n])},
                      {QStringLiteral("order"), Value(n)},
                      {QStringLiteral("createdAt"), Value::serverTimestamp()}});
    }
    auto commit = batch.commit();
    co_await std::move(commit);
}

QCoro::Task<QStringList> lireNoms(Query q)
{
    auto lecture = safeGet(std::move(q));
    const QuerySnapshot snap = co_await std::move(lecture);
    QStringList out;
    for (const DocumentSnapshot &d : snap.docs()) {
        const QString nom = d.get(QStringLiteral("name")).toString();
        if (!nom.trimmed().isEmpty())
            out.append(nom);
    }
    co_return out;
}

QCoro::Task<void> ajouter(CollectionReference col, QString nom)
{
    auto lecture = col.get();
    const QuerySnapshot snap = co_await std::move(lecture);
    qint64 plusHaut = -1;
    for (const DocumentSnapshot &d : snap.docs()) {
        const Value ordre = d.get(QStringLiteral("order"));
        plusHaut = std::max(plusHaut, ordre.isNumber() ? qint64(ordre.toDouble()) : qint64(0));
    }
    auto ajout = col.add(Map{{QStringLiteral("name"), Value(nom)},
                             {QStringLiteral("order"), Value(plusHaut + 1)},
                             {QStringLiteral("createdAt"), Value::serverTimestamp()}});
    co_await std::move(ajout);
}

QCoro::Task<void> rien()
{
    co_return;
}

QCoro::Task<void> ajouterSecteur(CollectionReference col, Map donnees)
{
    auto ajout = col.add(std::move(donnees));
    co_await std::move(ajout);
}

} // namespace

// --- Trade sectors -----------------------------------------------------------

QCoro::Task<QList<VoravodaSector>> VoravodaSectorRepository::fetch() const
{
    return lireActifs(base().collection(kGlobal).orderBy(QStringLiteral("order")));
}

Subscription VoravodaSectorRepository::watchAll(std::function<void(QList<VoravodaSector>)> onList,
                                                StreamErrorCallback onError) const
{
    const Query q = base().collection(kGlobal).orderBy(QStringLiteral("order"));
    return safeSnapshots(q).listen(
        [onList = std::move(onList)](const QuerySnapshot &s) { onList(secteursDe(s.docs(), false)); },
        std::move(onError));
}

QCoro::Task<void> VoravodaSectorRepository::setActive(QString id, bool active) const
{
    return base().collection(kGlobal).doc(id).set(Map{{QStringLiteral("active"), Value(active)}}, true);
}

QCoro::Task<void> VoravodaSectorRepository::save(VoravodaSector sector) const
{
    Map donnees = mapFromVariant(sector.toMap());
    const CollectionReference col = base().collection(kGlobal);
    if (!sector.id().isEmpty())
        return col.doc(sector.id()).set(std::move(donnees), true);
    donnees.insert_or_assign(QStringLiteral("createdAt"), Value::serverTimestamp());
    return ajouterSecteur(col, std::move(donnees));
}

// --- Contact sectors -----------------------------------------------------------

const QStringList &SectorRepository::defauts()
{
    static const QStringList noms = {
        QStringLiteral("Alimentation & supérette"), QStringLiteral("Pharmacie"),
        QStringLiteral("Restaurant & bar"),         QStringLiteral("Hôtel"),
        QStringLiteral("Station-service"),          QStringLiteral("Quincaillerie"),
        QStringLiteral("Prêt-à-porter"),            QStringLiteral("Salon de beauté"),
        QStringLiteral("Électronique & téléphonie"), QStringLiteral("Grossiste"),
        QStringLiteral("École & formation"),        QStringLiteral("Santé & clinique"),
        QStringLiteral("Transport"),                QStringLiteral("Services"),
        QStringLiteral("Autre"),
    };
    return noms;
}

SectorRepository::SectorRepository(QString tenantId) : tenantId_(std::move(tenantId)) {}

QString SectorRepository::collectionPath() const
{
    return QStringLiteral("tenants/%1/sectors").arg(tenantId_);
}

QCoro::Task<void> SectorRepository::ensureDefaults() const
{
    return semer(base().collection(collectionPath()));
}

QCoro::Task<QStringList> SectorRepository::fetch() const
{
    return lireNoms(base().collection(collectionPath()).orderBy(QStringLiteral("order")));
}

Subscription SectorRepository::watchDocs(std::function<void(QList<SecteurContact>)> onList,
                                         StreamErrorCallback onError) const
{
    const Query q = base().collection(collectionPath()).orderBy(QStringLiteral("order"));
    return safeSnapshots(q).listen(
        [onList = std::move(onList)](const QuerySnapshot &s) {
            QList<SecteurContact> out;
            for (const DocumentSnapshot &d : s.docs())
                out.append({d.id(), d.get(QStringLiteral("name")).toString()});
            onList(out);
        },
        std::move(onError));
}

QCoro::Task<void> SectorRepository::add(QString name) const
{
    const QString nom = name.trimmed();
    if (nom.isEmpty())
        return rien();
    return ajouter(base().collection(collectionPath()), nom);
}

QCoro::Task<void> SectorRepository::rename(QString id, QString name) const
{
    return base().collection(collectionPath()).doc(id).set(Map{{QStringLiteral("name"), Value(name.trimmed())}}, true);
}

QCoro::Task<void> SectorRepository::remove(QString id) const
{
    return base().collection(collectionPath()).doc(id).remove();
}

} // namespace kovra
