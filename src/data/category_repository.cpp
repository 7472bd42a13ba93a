#include "data/category_repository.h"

#include "data/resilient_reads.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/firestore.h"

namespace kovra {

namespace {

backend::Map champsDe(const Categorie &c)
{
    return backend::mapFromVariant({{QStringLiteral("name"), c.name.trimmed()},
                                    {QStringLiteral("active"), c.active},
                                    {QStringLiteral("order"), c.order}});
}

QString chemin(const QString &tenantId)
{
    return QStringLiteral("tenants/") + tenantId + QStringLiteral("/categories");
}

QString libelle()
{
    return QStringLiteral("catégories");
}

} // namespace

QCoro::Task<QList<Categorie>> CategoryRepository::fetch(bool toutes) const
{
    backend::Firestore *db = backend::BackendServices::current().firestore;
    if (!db)
        co_return {};
    const backend::QuerySnapshot s = co_await safeGet(db->collection(chemin(tenantId_)));
    QList<Categorie> categories;
    for (const backend::DocumentSnapshot &d : s.docs()) {
        const QVariantMap m = backend::mapToVariant(d.data());
        Categorie c;
        c.id = d.id();
        c.name = m.value(QStringLiteral("name")).toString();
        c.active = m.value(QStringLiteral("active"), true).toBool();
        c.order = m.value(QStringLiteral("order")).toInt();
        if (toutes || c.active)
            categories.append(c);
    }
    std::stable_sort(categories.begin(), categories.end(),
                     [](const Categorie &a, const Categorie &b) { return a.order < b.order; });
    co_return categories;
}

QCoro::Task<void> CategoryRepository::saveMany(QList<Categorie> categories) const
{
    backend::Firestore *db = backend::BackendServices::current().firestore;
    if (!db || categories.isEmpty())
        co_return;
    const backend::CollectionReference collection = db->collection(chemin(tenantId_));
    for (qsizetype debut = 0; debut < categories.size(); debut += kParLot) {
        backend::WriteBatch lot = db->batch();
        for (qsizetype i = debut; i < std::min(categories.size(), debut + kParLot); ++i)
            lot.merge(collection.doc(categories.at(i).id), champsDe(categories.at(i)));
        co_await ecritureLocale(lot.commit(), libelle());
    }
}

} // namespace kovra
