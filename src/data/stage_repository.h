#pragma once
// The workspace's sales pipeline as the pickers read it: the stages of
// tenants/<t>/stages by their "order", and the reasons of loss of
// tenants/<t>/automations/pipeline ("lostReasons", or the six default ones
// when the field is missing, not a list or empty). Both live through the
// resilient stream. Their upkeep belongs to the pipeline settings.
#include "data/resilient_stream.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

namespace kovra {

struct SaleStage
{
    QString id;
    QString name;
    int order = 0;
    bool isWon = false;
    bool isLost = false;
    QString description;

    static SaleStage fromMap(const QString &id, const QVariantMap &m);
    bool operator==(const SaleStage &) const = default;
};

class StageRepository
{
public:
    explicit StageRepository(QString tenantId) : tenantId_(std::move(tenantId)) {}

    static const QStringList &raisonsParDefaut();
    // The reasons of a pipeline document's "lostReasons" value.
    static QStringList raisonsDepuis(const QVariant &lostReasons);

    Subscription watch(std::function<void(QList<SaleStage>)> onValue, StreamErrorCallback onError = {}) const;
    Subscription watchLostReasons(std::function<void(QStringList)> onValue, StreamErrorCallback onError = {}) const;

private:
    QString tenantId_;
};

} // namespace kovra
