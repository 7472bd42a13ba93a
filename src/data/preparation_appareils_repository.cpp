#include "data/preparation_appareils_repository.h"

#include "platform/backend/backend_services.h"
#include "platform/backend/firestore.h"
#include "utils/async.h"

#include <QDateTime>
#include <QHash>

namespace kovra {

namespace {

struct Reponse
{
    qint64 luLe = 0;
    bool valeur = false;
};

QHash<QString, Reponse> &memoire()
{
    static QHash<QString, Reponse> m;
    return m;
}

std::function<qint64()> &horloge()
{
    static std::function<qint64()> h;
    return h;
}

qint64 maintenant()
{
    return horloge() ? horloge()() : QDateTime::currentMSecsSinceEpoch();
}

QCoro::Task<bool> lire(backend::Firestore *db, QString tenantId)
{
    const backend::Query q = db->collection(QStringLiteral("tenants/%1/catalog").arg(tenantId))
                                 .whereEqualTo(QStringLiteral("numeroSerieObligatoire"), backend::Value(true))
                                 .limit(1);
    const backend::QuerySnapshot snap = co_await q.get();
    co_return !snap.docs().isEmpty();
}

} // namespace

QCoro::Task<bool> PreparationAppareilsRepository::entrepriseAvecNumerosSerie(QString tenantId)
{
    if (tenantId.isEmpty())
        co_return false;
    const auto connue = memoire().constFind(tenantId);
    if (connue != memoire().cend() && maintenant() - connue->luLe < kFraicheurMs)
        co_return connue->valeur;
    std::optional<bool> lu;
    try {
        backend::Firestore *db = backend::BackendServices::current().firestore;
        if (db)
            lu = co_await async::withTimeout(lire(db, tenantId), kDelaiLectureMs);
    } catch (...) {
        lu.reset();
    }
    if (lu) {
        memoire().insert(tenantId, Reponse{maintenant(), *lu});
        co_return *lu;
    }
    const auto derniere = memoire().constFind(tenantId);
    co_return derniere != memoire().cend() ? derniere->valeur : false;
}

void PreparationAppareilsRepository::oublier()
{
    memoire().clear();
}

void PreparationAppareilsRepository::setHorloge(std::function<qint64()> maintenantMs)
{
    horloge() = std::move(maintenantMs);
}

} // namespace kovra
