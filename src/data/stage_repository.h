#pragma once
// The workspace's sales pipeline as the lists and pickers read it: the stages
// of tenants/<t>/stages by their "order" (live through the resilient query
// stream, or read once from the server with the cache behind it), and the
// reasons of loss of tenants/<t>/automations/pipeline ("lostReasons", or the
// six default ones when the field is missing, not a list or empty). Their
// upkeep belongs to the pipeline settings; the inbox chips, the contact
// registration and the stage picker only read them.
#include "data/resilient_stream.h"
#include "models/sale_stage.h"
#include "utils/subscription.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace kovra {

class StageRepository
{
public:
    explicit StageRepository(QString tenantId) : tenantId_(std::move(tenantId)) {}

    QString collectionPath() const { return QStringLiteral("tenants/%1/stages").arg(tenantId_); }

    static const QStringList &raisonsParDefaut();
    // The reasons of a pipeline document's "lostReasons" value.
    static QStringList raisonsDepuis(const QVariant &lostReasons);

    // Every snapshot gives the whole list; nothing without a database or a
    // workspace.
    Subscription watch(std::function<void(QList<SaleStage>)> onValue, StreamErrorCallback onError = {}) const;
    Subscription watchLostReasons(std::function<void(QStringList)> onValue, StreamErrorCallback onError = {}) const;
    // Fails with the read's error (the cache's when the server is out of reach).
    QCoro::Task<QList<SaleStage>> fetch() const;

private:
    QString tenantId_;
};

} // namespace kovra
