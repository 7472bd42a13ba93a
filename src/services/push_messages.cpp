#include "services/push_messages.h"

#include "db/app_database.h"
#include "utils/log.h"

#include <memory>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("PUSH");

QCoro::Task<void> ingererAvecSaBase(QVariantMap data)
{
    std::unique_ptr<db::AppDatabase> base = db::AppDatabase::defaults();
    co_await ingestPushMessage(*base, std::move(data));
    try {
        co_await base->close();
    } catch (...) {
    }
}

QCoro::Task<void> sansIssue(QCoro::Task<IssueIngestion> ingestion)
{
    co_await std::move(ingestion);
}

} // namespace

QCoro::Task<void> firebaseMessagingBackgroundHandler(QString espaceAppareil, QVariantMap data, db::AppDatabase *base)
{
    const QString type = data.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("appel_entrant") || type == QLatin1String("appel_fin"))
        return db::detail::ready();
    if (type == QLatin1String("terminal_localiser")) {
        log::line(kTag, QStringLiteral("demande de localisation reçue : pas de service antivol sur cet appareil"));
        return db::detail::ready();
    }
    const QString espace = data.value(QStringLiteral("tenantId")).toString();
    if (!espace.isEmpty() && espace != espaceAppareil) {
        log::line(kTag, QStringLiteral("push de l'espace %1 ignoré : l'appareil est connecté à l'espace %2")
                            .arg(espace, espaceAppareil));
        return db::detail::ready();
    }
    if (base)
        return sansIssue(ingestPushMessage(*base, std::move(data)));
    return ingererAvecSaBase(std::move(data));
}

} // namespace kovra
