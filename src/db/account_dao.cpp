#include "db/account_dao.h"

#include <QDateTime>

namespace kovra::db {

namespace {
const QStringList kLocalAccounts{QStringLiteral("local_accounts")};
}

QCoro::Task<void> AccountDao::remember(QString displayName, QString email, QString tenantId)
{
    const QString cleaned = email.trimmed().toLower();
    if (cleaned.isEmpty())
        return detail::ready();
    auto row = LocalAccountsCompanion::insert(cleaned);
    row.displayName = displayName.trimmed();
    row.tenantId = tenantId;
    row.lastLoginAt = QDateTime::currentMSecsSinceEpoch();
    return db_.write(kLocalAccounts, [row](Connection &c) { insertOne(c, row, true); });
}

QCoro::Task<QList<LocalAccountRow>> AccountDao::recent()
{
    return db_.read([](Connection &c) {
        auto s = c.prepare("SELECT * FROM local_accounts ORDER BY last_login_at DESC LIMIT ?");
        s.bindAll(kRecentLimit);
        return readRows<LocalAccountRow>(s);
    });
}

} // namespace kovra::db
