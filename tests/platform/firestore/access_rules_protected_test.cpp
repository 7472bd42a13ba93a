// Who may change a member's role, workspace and rights.
#include "platform/backend/embedded/documents/access_rules.h"

#include <gtest/gtest.h>

using namespace kovra::backend;

namespace {

Document doc(const QString &path, Map fields)
{
    Document d;
    d.path = ResourcePath::parse(path).take();
    d.fields = std::move(fields);
    return d;
}

struct ProtectedCase
{
    const char *name;
    const char *callerUid;
    const char *callerRole;
    const char *path;
    RuleRequest::Operation op;
    Map before;
    Map after;
    bool allowed;
};

class ProtectedFields : public ::testing::TestWithParam<ProtectedCase>
{
};

TEST_P(ProtectedFields, OnlyAnAdministratorChangesWhatSignInAndRightsTrust)
{
    const ProtectedCase &c = GetParam();
    RuleRequest r;
    r.operation = c.op;
    r.path = ResourcePath::parse(QString::fromLatin1(c.path)).take();
    r.auth = CallContext{QString::fromLatin1(c.callerUid),
                         QVariantMap{{QStringLiteral("tenantId"), QStringLiteral("t1")},
                                     {QStringLiteral("role"), QString::fromLatin1(c.callerRole)}},
                         true, {}};
    if (!c.before.empty())
        r.resource = doc(r.path.toString(), c.before);
    if (c.op != RuleRequest::Operation::Delete)
        r.newResource = doc(r.path.toString(), c.after);
    EXPECT_EQ(AccessRules().allows(r), c.allowed) << c.name;
}

using Op = RuleRequest::Operation;
const Map kUser{{QStringLiteral("tenantId"), Value("t1")}, {QStringLiteral("role"), Value("agent")},
                {QStringLiteral("displayName"), Value("Ana")}};
const Map kMember{{QStringLiteral("role"), Value("agent")}, {QStringLiteral("canDiscount"), Value(false)},
                  {QStringLiteral("displayName"), Value("Ana")}};

Map with(Map m, const char *key, Value v)
{
    m[QString::fromLatin1(key)] = std::move(v);
    return m;
}

const ProtectedCase kCases[] = {
    {"own_user_renames", "u1", "agent", "users/u1", Op::Update, kUser, with(kUser, "displayName", Value("Anna")), true},
    {"own_user_becomes_admin", "u1", "agent", "users/u1", Op::Update, kUser, with(kUser, "role", Value("tenant_admin")), false},
    {"own_user_moves_workspace", "u1", "agent", "users/u1", Op::Update, kUser, with(kUser, "tenantId", Value("t2")), false},
    {"own_user_created_with_role", "u1", "agent", "users/u1", Op::Create, {}, kUser, false},
    {"member_renames_self", "u1", "agent", "tenants/t1/users/u1", Op::Update, kMember,
     with(kMember, "displayName", Value("Anna")), true},
    {"member_grants_self_a_right", "u1", "agent", "tenants/t1/users/u1", Op::Update, kMember,
     with(kMember, "canDiscount", Value(true)), false},
    {"member_adds_a_new_right", "u1", "agent", "tenants/t1/users/u1", Op::Update, kMember,
     with(kMember, "canHr", Value(true)), false},
    {"member_clears_revocations", "u1", "agent", "tenants/t1/users/u1", Op::Update,
     with(kMember, "sessionsRevoquees", Value(Map{})), kMember, false},
    {"member_writes_colleague", "u1", "agent", "tenants/t1/users/u2", Op::Update, kMember,
     with(kMember, "displayName", Value("X")), false},
    {"member_deletes_own_record", "u1", "agent", "tenants/t1/users/u1", Op::Delete, kMember, {}, false},
    {"admin_grants_a_right", "u9", "tenant_admin", "tenants/t1/users/u2", Op::Update, kMember,
     with(kMember, "canDiscount", Value(true)), true},
    {"member_reads_colleague", "u1", "agent", "tenants/t1/users/u2", Op::Get, kMember, {}, true},
    {"member_writes_other_workspace_doc", "u1", "agent", "tenants/t1/items/a", Op::Update, {}, kMember, true},
};

INSTANTIATE_TEST_SUITE_P(AccessRules, ProtectedFields, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
