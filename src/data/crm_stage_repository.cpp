#include "data/crm_stage_repository.h"

#include "db/database_error.h"
#include "models/number_fields.h"
#include "utils/log.h"

namespace kovra {

namespace {

const QString kLinePrefix = QStringLiteral("CRM conversion : ");

QVariantMap wonPayload(const QStringList &conversationIds)
{
    QVariantMap data;
    data.insert(QStringLiteral("conversationIds"), conversationIds);
    data.insert(QStringLiteral("won"), true);
    return data;
}

int syncedOf(const QVariantMap &answer)
{
    const QVariant synced = answer.value(QStringLiteral("synced"));
    return fields::isNumber(synced) ? fields::wholePart(synced) : 0;
}

QStringList oneId(const QString &conversationId)
{
    QStringList ids;
    ids.append(conversationId);
    return ids;
}

} // namespace

QCoro::Task<int> CrmStageRepository::syncWonAll(QStringList conversationIds) const
{
    if (conversationIds.isEmpty())
        co_return 0;
    // The client is copied: a push left running must not depend on this
    // repository outliving it.
    const CallableClient client = client_;
    try {
        QCoro::Task<QVariantMap> call = client.call(kFunction, wonPayload(conversationIds));
        const QVariantMap answer = co_await std::move(call);
        co_return syncedOf(answer);
    } catch (const CallableException &e) {
        log::plain(kLinePrefix + e.message());
    } catch (...) {
        log::plain(kLinePrefix + db::errorText(std::current_exception()));
    }
    co_return 0;
}

QCoro::Task<bool> CrmStageRepository::syncWon(QString conversationId) const
{
    QCoro::Task<int> all = syncWonAll(oneId(conversationId));
    const int synced = co_await std::move(all);
    co_return synced > 0;
}

} // namespace kovra
