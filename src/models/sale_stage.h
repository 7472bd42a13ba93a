#pragma once
// A stage of the workspace's sales pipeline (tenants/<t>/stages/<id>). A
// conversation stores the stage's name in its "stage" field, so lists,
// chips and counters compare names.
#include <QString>
#include <QVariantMap>

namespace kovra {

struct SaleStage
{
    QString id;
    QString name;   // "" when missing
    int order = 0;  // 0 when missing
    bool isWon = false;
    bool isLost = false;
    QString description;

    // Lenient: a value of another kind reads as missing.
    static SaleStage fromMap(const QString &id, const QVariantMap &m);
    bool operator==(const SaleStage &) const = default;
};

} // namespace kovra
