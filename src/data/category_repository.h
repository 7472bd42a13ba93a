#pragma once
// The workspace's product categories (tenants/<t>/categories), as far as the
// catalogue import needs them: new categories merged in batches of 400, each
// batch a guarded local write ("catégories"). The category editor itself
// belongs to the catalogue screens.
#include "models/catalogue/plans_catalogue.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace kovra {

class CategoryRepository
{
public:
    static constexpr int kParLot = 400;
    explicit CategoryRepository(QString tenantId) : tenantId_(std::move(tenantId)) {}

    // The workspace's categories by "order" (with `toutes`, the retired ones
    // too); read from the server within 8 s, else from the device's cache.
    QCoro::Task<QList<Categorie>> fetch(bool toutes = false) const;
    // Each as {name (trimmed), active, order}.
    QCoro::Task<void> saveMany(QList<Categorie> categories) const;

private:
    QString tenantId_;
};

} // namespace kovra
