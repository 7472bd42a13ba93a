#pragma once
// The accounts that signed in on this device, offered again by the sign-in
// screen. One row per e-mail address (trimmed, lower case), whatever the
// workspace; the workspace wipe does not touch them.
#include "db/database.h"
#include "db/tables.h"

#include <QCoroTask>

namespace kovra::db {

class AccountDao
{
public:
    static constexpr int kRecentLimit = 8;

    explicit AccountDao(Database &db) : db_(db) {}

    // Records a sign-in now: replaces the row of the cleaned address with
    // the trimmed display name and the workspace. Nothing for a blank
    // address.
    QCoro::Task<void> remember(QString displayName, QString email, QString tenantId);

    // The 8 accounts of every workspace with the latest sign-in first.
    QCoro::Task<QList<LocalAccountRow>> recent();

private:
    Database &db_;
};

} // namespace kovra::db
