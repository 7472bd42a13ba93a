// The conversation and message records: copies, initials and the extras
// read back from the stored JSON.
#include "models/conversation.h"
#include "models/message.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace kovra;

namespace {

Conversation staged()
{
    Conversation c;
    c.id = QStringLiteral("243810000001");
    c.contactName = QStringLiteral("Awa Mbuyi");
    c.stage = QStringLiteral("Perdu");
    c.stageAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    c.lostReason = QStringLiteral("Trop cher");
    c.stageNote = QStringLiteral("Rappeler en mars");
    c.unreadCount = 3;
    c.voravoda.entreprise = QStringLiteral("Ancienne SARL");
    return c;
}

} // namespace

TEST(ConversationRecord, Initials)
{
    struct Case
    {
        const char *name;
        QString contactName;
        QString expected;
    };
    const Case cases[] = {
        {"three words, several spaces", QStringLiteral("  jean   pierre  kabila "), QStringLiteral("JK")},
        {"one word in small letters", QStringLiteral("awa"), QStringLiteral("A")},
        {"empty", QString(), QStringLiteral("?")},
        {"blank", QStringLiteral(" \t "), QStringLiteral("?")},
        {"tab and newline separate words", QStringLiteral("Awa\tde\nMbuyi"), QStringLiteral("AM")},
        {"emoji kept whole", QStringLiteral("👩🏾‍💼 Nadia"), QStringLiteral("👩🏾‍💼N")},
        {"accent written as two code points", QStringLiteral("e\u0301lodie mukendi"),
         QStringLiteral("E\u0301M")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Conversation conv;
        conv.contactName = c.contactName;
        EXPECT_EQ(conv.initials(), c.expected);
    }
}

TEST(ConversationRecord, WithStageReplacesTheThreeFieldsOnly)
{
    const Conversation before = staged();
    const Conversation cleared = before.withStage(std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(cleared.stage, std::nullopt);
    EXPECT_EQ(cleared.lostReason, std::nullopt);
    EXPECT_EQ(cleared.stageNote, std::nullopt);
    EXPECT_EQ(cleared.stageAt, before.stageAt);

    const Conversation won = before.withStage(QStringLiteral("Gagné"), std::nullopt, QStringLiteral("Livré"));
    Conversation expected = before;
    expected.stage = QStringLiteral("Gagné");
    expected.lostReason.reset();
    expected.stageNote = QStringLiteral("Livré");
    EXPECT_EQ(won, expected);
}

TEST(ConversationRecord, WithContactKeepsTheNameUnlessGiven)
{
    const Conversation before = staged();
    ClientDetails details;
    details.entreprise = QStringLiteral("Nouvelle SARL");

    const Conversation kept = before.withContact(details);
    EXPECT_EQ(kept.voravoda, details);
    EXPECT_EQ(kept.contactName, before.contactName);
    EXPECT_EQ(kept.withContact(before.voravoda), before);

    const Conversation renamed = before.withContact(details, QStringLiteral("Awa K."));
    EXPECT_EQ(renamed.contactName, QStringLiteral("Awa K."));
    EXPECT_EQ(renamed.unreadCount, before.unreadCount);
}

TEST(MessageRecord, ReadsItsExtrasBack)
{
    struct Case
    {
        const char *name;
        std::optional<QString> json;
        std::optional<PositionPartagee> position;
        int contacts;
        QString transfere;
    };
    const Case cases[] = {
        {"none", std::nullopt, std::nullopt, 0, {}},
        {"all three",
         QStringLiteral("{\"location\":{\"lat\":-4.3,\"lng\":15,\"name\":\"Bureau\",\"address\":\"Av. Kasa-Vubu\"},"
                        "\"contacts\":[{\"nom\":\"Ana\"},{\"nom\":\"Ben\"}],\"transfere\":\"oui\"}"),
         PositionPartagee{-4.3, 15, QStringLiteral("Bureau"), QStringLiteral("Av. Kasa-Vubu")}, 2,
         QStringLiteral("oui")},
        {"damaged text", QStringLiteral("{\"location\":"), std::nullopt, 0, {}},
        {"latitude as text", QStringLiteral("{\"location\":{\"lat\":\"1\",\"lng\":2}}"), std::nullopt, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Message m;
        m.extrasJson = c.json;
        EXPECT_EQ(m.position(), c.position);
        EXPECT_EQ(m.contactsPartages().size(), c.contacts);
        EXPECT_EQ(m.transfere(), c.transfere);
    }
}
