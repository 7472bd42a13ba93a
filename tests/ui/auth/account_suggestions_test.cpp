#include "ui/auth/account_suggestions.h"

#include <QStandardItemModel>
#include <gtest/gtest.h>

using namespace kovra;

namespace {

db::LocalAccountRow account(const QString &email, const QString &name)
{
    db::LocalAccountRow row;
    row.email = email;
    row.displayName = name;
    return row;
}

TEST(AccountSuggestions, LinesAndBadgeOfAnEntry)
{
    const struct
    {
        QString email, name, first, second, badge;
    } cases[] = {
        {QStringLiteral("awa@kovra.cd"), QStringLiteral("awa Diallo"), QStringLiteral("awa Diallo"),
         QStringLiteral("awa@kovra.cd"), QStringLiteral("A")},
        {QStringLiteral("zoe@kovra.cd"), QString(), QStringLiteral("zoe@kovra.cd"), QString(), QStringLiteral("Z")},
        {QStringLiteral("eloi@kovra.cd"), QStringLiteral("élodie"), QStringLiteral("élodie"),
         QStringLiteral("eloi@kovra.cd"), QStringLiteral("É")},
        {QString(), QString(), QString(), QString(), QStringLiteral("?")},
    };
    for (const auto &c : cases) {
        const auto row = account(c.email, c.name);
        EXPECT_EQ(accountSuggestions::firstLine(row), c.first);
        EXPECT_EQ(accountSuggestions::secondLine(row), c.second);
        EXPECT_EQ(accountSuggestions::badgeLetter(row), c.badge);
    }
}

TEST(AccountSuggestions, MatchingKeepsTheOrder)
{
    const QList<db::LocalAccountRow> all{account(QStringLiteral("b@x.cd"), QStringLiteral("Kasongo")),
                                         account(QStringLiteral("kapita@x.cd"), QString()),
                                         account(QStringLiteral("c@x.cd"), QStringLiteral("Mbuyi"))};
    auto emails = [](const QList<db::LocalAccountRow> &rows) {
        QStringList out;
        for (const auto &r : rows)
            out << r.email;
        return out;
    };
    EXPECT_EQ(emails(accountSuggestions::matching(all, QStringLiteral("Ka"))),
              (QStringList{QStringLiteral("b@x.cd"), QStringLiteral("kapita@x.cd")}));
    EXPECT_EQ(emails(accountSuggestions::matching(all, QStringLiteral("   "))).size(), 3);
    EXPECT_EQ(emails(accountSuggestions::matching(all, QStringLiteral("x.cd"))).size(), 3);
    EXPECT_TRUE(accountSuggestions::matching(all, QStringLiteral("@y")).isEmpty());
    EXPECT_TRUE(accountSuggestions::matching({}, QString()).isEmpty());
}

TEST(AccountSuggestions, ModelRowsCarryTheEntry)
{
    QStandardItemModel model;
    accountSuggestions::fill(model, {account(QStringLiteral("a@x.cd"), QStringLiteral("Awa"))});
    accountSuggestions::fill(model, {account(QStringLiteral("b@x.cd"), QString()),
                                     account(QStringLiteral("c@x.cd"), QStringLiteral("Chantal"))});
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("b@x.cd"));
    EXPECT_EQ(model.index(0, 0).data(accountSuggestions::EmailRole).toString(), QStringLiteral("b@x.cd"));
    EXPECT_EQ(model.index(1, 0).data().toString(), QStringLiteral("Chantal"));
    EXPECT_EQ(model.index(1, 0).data(accountSuggestions::SecondLineRole).toString(), QStringLiteral("c@x.cd"));
    EXPECT_EQ(model.index(1, 0).data(accountSuggestions::BadgeRole).toString(), QStringLiteral("C"));
}

} // namespace
