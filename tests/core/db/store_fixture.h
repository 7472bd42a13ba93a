#pragma once
// Shared pieces of the local store tests: a store on a fresh file of a
// temporary folder, raw SQL helpers and a probe that collects the values of
// a watch.
#include "db/account_dao.h"
#include "db/app_database.h"
#include "db/conversation_dao.h"
#include "db/message_dao.h"
#include "db/tables.h"
#include "support/test_support.h"

#include <QTemporaryDir>
#include <QVariantMap>
#include <gtest/gtest.h>

namespace kovra::db::testing {

template <typename T>
T await(QCoro::Task<T> &&task)
{
    return kovra::test::await(std::move(task));
}
inline void await(QCoro::Task<void> &&task)
{
    kovra::test::await(std::move(task));
}

// Collects what a watch delivers, on the test's thread.
template <typename T>
class WatchProbe
{
public:
    std::function<void(T)> onValue()
    {
        return [this](T v) { values.append(std::move(v)); };
    }
    ErrorHandler onError()
    {
        return [this](const DatabaseError &e) { errors.append(e); };
    }
    bool waitFor(int count, int ms = 5000)
    {
        return kovra::test::waitUntil([&] { return values.size() >= count; }, ms);
    }
    const T &last() const { return values.last(); }

    QList<T> values;
    QList<DatabaseError> errors;
    Subscription subscription;
};

class StoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        store = std::make_unique<AppDatabase>(path());
    }
    void TearDown() override
    {
        if (store)
            await(store->close());
        store.reset();
    }

    QString path() const { return dir.filePath(QStringLiteral("kovra.sqlite")); }

    QList<QVariantMap> select(const QString &sql, const QVariantList &args = {})
    {
        return await(store->db().customSelect(sql, args));
    }
    QVariant scalar(const QString &sql, const QVariantList &args = {})
    {
        const auto rows = select(sql, args);
        if (rows.isEmpty() || rows.first().isEmpty())
            return {};
        return rows.first().first();
    }
    void exec(const QString &sql, const QVariantList &args = {}) { await(store->db().customStatement(sql, args)); }

    QTemporaryDir dir;
    std::unique_ptr<AppDatabase> store;
};

// A conversation companion with the fields the tests vary most.
inline ConversationsCompanion conversation(const QString &tenant, const QString &id, qint64 lastMessageTime,
                                           const QString &name = {})
{
    auto c = ConversationsCompanion::insert(id, tenant, lastMessageTime);
    if (!name.isEmpty()) {
        c.contactName = name;
        c.contactNameLower = name.toLower();
    }
    return c;
}

inline MessagesCompanion message(const QString &tenant, const QString &conversationId, const QString &id,
                                 qint64 timestamp, bool localDirty = false)
{
    auto m = MessagesCompanion::insert(id, tenant, conversationId, QStringLiteral("incoming"), QStringLiteral("text"),
                                       timestamp);
    m.messageText = QStringLiteral("message ") + id;
    if (localDirty)
        m.localDirty = true;
    return m;
}

// One conversation's visibility tokens.
inline VisibilityMap tokensFor(const QString &conversationId, const QStringList &tokens)
{
    VisibilityMap map;
    map.append(qMakePair(conversationId, tokens));
    return map;
}

template <typename Row>
QStringList idsOf(const QList<Row> &rows)
{
    QStringList out;
    for (const Row &r : rows)
        out << r.id;
    return out;
}

} // namespace kovra::db::testing
