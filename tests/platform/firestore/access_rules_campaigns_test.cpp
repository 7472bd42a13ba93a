// Campaign documents are written by the server functions only: members read
// them, nobody writes them from a device, administrators included.
#include "platform/backend/embedded/documents/access_rules.h"

#include <gtest/gtest.h>

using namespace kovra::backend;

namespace {

struct CampaignRuleCase
{
    const char *name;
    const char *role;
    const char *path;
    RuleRequest::Operation op;
    bool allowed;
};

using Op = RuleRequest::Operation;

const CampaignRuleCase kCases[] = {
    {"member_reads_a_campaign", "agent", "tenants/t1/campaigns/c1", Op::Get, true},
    {"member_lists_campaigns", "agent", "tenants/t1/campaigns", Op::List, true},
    {"member_creates_a_campaign", "agent", "tenants/t1/campaigns/c1", Op::Create, false},
    {"admin_creates_a_campaign", "tenant_admin", "tenants/t1/campaigns/c1", Op::Create, false},
    {"admin_updates_counters", "tenant_admin", "tenants/t1/campaigns/c1", Op::Update, false},
    {"super_admin_deletes_a_campaign", "super_admin", "tenants/t1/campaigns/c1", Op::Delete, false},
    {"member_writes_under_a_campaign", "agent", "tenants/t1/campaigns/c1/lots/l1", Op::Create, false},
    {"other_workspace_reads", "agent", "tenants/t2/campaigns/c1", Op::Get, false},
    {"a_sibling_collection_stays_writable", "agent", "tenants/t1/campaignsDrafts/c1", Op::Create, true},
};

class CampaignRules : public ::testing::TestWithParam<CampaignRuleCase>
{
};

TEST_P(CampaignRules, OnlyTheServerWritesCampaigns)
{
    const CampaignRuleCase &c = GetParam();
    RuleRequest r;
    r.operation = c.op;
    r.path = ResourcePath::parse(QString::fromLatin1(c.path)).take();
    r.auth = CallContext{QStringLiteral("u1"),
                         QVariantMap{{QStringLiteral("tenantId"), QStringLiteral("t1")},
                                     {QStringLiteral("role"), QString::fromLatin1(c.role)}},
                         true, {}};
    if (c.op == Op::Create || c.op == Op::Update) {
        Document d;
        d.path = r.path;
        d.fields = Map{{QStringLiteral("sent"), Value(qint64(3))}};
        r.newResource = d;
    }
    EXPECT_EQ(AccessRules().allows(r), c.allowed) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, CampaignRules, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
