// Access rules as devices see them: workspaces, user documents, global
// collections, the refinement hook.
#include "firestore_fixture.h"

namespace kovra::test {
namespace {

enum class Op { Get, Write, ListenDoc, Query };

struct RuleCase
{
    const char *name;
    const char *uid; // "" : signed out
    const char *tenant;
    Op op;
    const char *path; // a document, or a collection for Query
    bool allowed;
};

class FirestoreRules : public FirestoreFixture, public ::testing::WithParamInterface<RuleCase>
{
protected:
    void SetUp() override
    {
        FirestoreFixture::SetUp();
        seed({setOp(QStringLiteral("tenants/t1/items/a"), Map{{"v", 1}}),
              setOp(QStringLiteral("tenants/t2/items/b"), Map{{"v", 2}}),
              setOp(QStringLiteral("users/u1"), Map{{"tenantId", "t1"}, {"name", "Ana"}}),
              setOp(QStringLiteral("users/u1/prefs/p"), Map{{"theme", "sombre"}}),
              setOp(QStringLiteral("users/u2"), Map{{"tenantId", "t2"}}),
              setOp(QStringLiteral("voravodaSectors/s1"), Map{{"label", "Bâtiment"}}),
              setOp(QStringLiteral("other/x"), Map{{"v", 0}})});
    }
};

TEST_P(FirestoreRules, AllowsOrDenies)
{
    const RuleCase &c = GetParam();
    const QString token = *c.uid ? tokenFor(QString::fromLatin1(c.uid), QString::fromLatin1(c.tenant)) : QString();
    Device &d = device(QStringLiteral("dev"), token);
    const QString path = QString::fromLatin1(c.path);
    const QString denied = QStringLiteral("permission-denied");

    switch (c.op) {
    case Op::Get: {
        auto out = finish(d.db->doc(path).get(Source::Server));
        ASSERT_TRUE(out.done);
        EXPECT_EQ(out.errorCode(), c.allowed ? QString() : denied);
        if (!c.allowed) {
            EXPECT_EQ(out.error->message, QStringLiteral("Accès refusé à %1").arg(path));
        }
        break;
    }
    case Op::Write: {
        const auto before = serverDoc(path);
        auto out = finish(d.db->doc(path).set(Map{{"written", true}}, true));
        ASSERT_TRUE(out.done);
        EXPECT_EQ(out.errorCode(), c.allowed ? QString() : denied);
        const auto after = serverDoc(path);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->fields.count(QStringLiteral("written")) == 1, c.allowed);
        if (!c.allowed) {
            EXPECT_EQ(after->updateTime, before->updateTime);
            // The refused write is gone from this device's view too.
            auto cached = finish(d.db->doc(path).get(Source::Cache));
            EXPECT_TRUE(!cached.value || cached.value->get("written").isNull());
        }
        break;
    }
    case Op::ListenDoc: {
        auto ev = listen(d.db->doc(path));
        ASSERT_TRUE(waitUntil([&] { return !ev->snaps.isEmpty() || !ev->errors.isEmpty(); }));
        if (c.allowed) {
            EXPECT_TRUE(ev->errors.isEmpty());
            EXPECT_TRUE(ev->snaps[0].exists());
            break;
        }
        ASSERT_EQ(ev->errors.size(), 1);
        EXPECT_EQ(ev->errors[0].code, denied);
        EXPECT_TRUE(ev->errors[0].toString().startsWith(QStringLiteral("[cloud_firestore/permission-denied]")));
        // The listener is stopped: later changes do not reach it.
        seed({WriteOp::merge(ResourcePath::parse(path).take(), Map{{"later", 1}})});
        pumpEvents(50);
        EXPECT_TRUE(ev->snaps.isEmpty());
        EXPECT_EQ(ev->errors.size(), 1);
        break;
    }
    case Op::Query: {
        Query q = d.db->collection(path);
        if (path == QLatin1String("users") && c.allowed)
            q = q.whereEqualTo(QStringLiteral("tenantId"), QString::fromLatin1(c.tenant));
        auto out = finish(q.get(Source::Server));
        ASSERT_TRUE(out.done);
        EXPECT_EQ(out.errorCode(), c.allowed ? QString() : denied);
        auto ev = listen(q);
        ASSERT_TRUE(waitUntil([&] { return !ev->snaps.isEmpty() || !ev->errors.isEmpty(); }));
        EXPECT_EQ(ev->errors.isEmpty(), c.allowed);
        auto count = finish(q.count());
        EXPECT_EQ(count.errorCode(), c.allowed ? QString() : denied);
        break;
    }
    }
}

const RuleCase kCases[] = {
    {"own_workspace_get", "u1", "t1", Op::Get, "tenants/t1/items/a", true},
    {"own_workspace_write", "u1", "t1", Op::Write, "tenants/t1/items/a", true},
    {"own_workspace_listen", "u1", "t1", Op::ListenDoc, "tenants/t1/items/a", true},
    {"own_workspace_query", "u1", "t1", Op::Query, "tenants/t1/items", true},
    {"other_workspace_get", "u1", "t1", Op::Get, "tenants/t2/items/b", false},
    {"other_workspace_write", "u1", "t1", Op::Write, "tenants/t2/items/b", false},
    {"other_workspace_listen", "u1", "t1", Op::ListenDoc, "tenants/t2/items/b", false},
    {"other_workspace_query", "u1", "t1", Op::Query, "tenants/t2/items", false},
    {"no_workspace_claim", "u9", "", Op::Get, "tenants/t1/items/a", false},
    {"signed_out", "", "", Op::Get, "tenants/t1/items/a", false},
    {"own_user_get", "u1", "t1", Op::Get, "users/u1", true},
    {"own_user_write", "u1", "t1", Op::Write, "users/u1", true},
    {"own_user_subcollection_write", "u1", "t1", Op::Write, "users/u1/prefs/p", true},
    {"colleague_reads_user", "u3", "t1", Op::Get, "users/u1", true},
    {"colleague_reads_user_subcollection", "u3", "t1", Op::Get, "users/u1/prefs/p", true},
    {"colleague_cannot_write_user", "u3", "t1", Op::Write, "users/u1", false},
    {"stranger_cannot_read_user", "u2", "t2", Op::Get, "users/u1", false},
    {"stranger_cannot_listen_user", "u2", "t2", Op::ListenDoc, "users/u1", false},
    {"stranger_cannot_read_user_subcollection", "u2", "t2", Op::Get, "users/u1/prefs/p", false},
    {"users_of_own_workspace", "u3", "t1", Op::Query, "users", true},
    {"all_users", "u3", "t1", Op::Query, "users", false},
    {"global_read", "u2", "t2", Op::Get, "voravodaSectors/s1", true},
    {"global_query", "u2", "t2", Op::Query, "voravodaSectors", true},
    {"global_write", "u2", "t2", Op::Write, "voravodaSectors/s1", false},
    {"global_signed_out", "", "", Op::Get, "voravodaSectors/s1", false},
    {"unknown_collection", "u1", "t1", Op::Get, "other/x", false},
    {"unknown_collection_write", "u1", "t1", Op::Write, "other/x", false},
};

INSTANTIATE_TEST_SUITE_P(Firestore, FirestoreRules, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

class FirestoreRuleHook : public FirestoreFixture
{
};

TEST_F(FirestoreRuleHook, RefinesTheDefaultRules)
{
    seed({setOp(QStringLiteral("other/x"), Map{{"v", 0}}), setOp(QStringLiteral("tenants/t1/items/a"), Map{{"v", 1}})});
    server->setRuleHook([](const RuleRequest &r) -> std::optional<bool> {
        if (r.path.segments().first() == QLatin1String("other"))
            return r.isRead();
        if (r.operation == RuleRequest::Operation::Delete)
            return false;
        return std::nullopt;
    });
    Device &d = device(QStringLiteral("dev"));
    EXPECT_TRUE(finish(d.db->doc(QStringLiteral("other/x")).get()).value);
    EXPECT_EQ(finish(d.db->doc(QStringLiteral("other/x")).set(Map{{"v", 1}})).errorCode(),
              QStringLiteral("permission-denied"));
    EXPECT_FALSE(finish(d.db->doc(QStringLiteral("tenants/t1/items/a")).set(Map{{"v", 2}})).error);
    EXPECT_EQ(finish(d.db->doc(QStringLiteral("tenants/t1/items/a")).remove()).errorCode(),
              QStringLiteral("permission-denied"));
    EXPECT_TRUE(serverDoc(QStringLiteral("tenants/t1/items/a")));

    server->setGlobalCollections({QStringLiteral("catalog")});
    seed({setOp(QStringLiteral("catalog/c"), Map{{"v", 1}}), setOp(QStringLiteral("voravodaSectors/s"), Map{{"v", 1}})});
    EXPECT_TRUE(finish(d.db->doc(QStringLiteral("catalog/c")).get()).value);
    EXPECT_EQ(finish(d.db->doc(QStringLiteral("voravodaSectors/s")).get(Source::Server)).errorCode(),
              QStringLiteral("permission-denied"));
}

} // namespace
} // namespace kovra::test
