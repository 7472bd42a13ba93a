// The customer-service window of a conversation and the title of the
// advertisement it came from.
#include "models/conversation.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

const QDateTime kAt = QDateTime(QDate(2025, 3, 12), QTime(17, 0), Qt::UTC);

Message msg(MessageDirection d, qint64 msAvant)
{
    Message m;
    m.id = QStringLiteral("m%1").arg(msAvant);
    m.direction = d;
    m.timestamp = kAt.addMSecs(-msAvant);
    return m;
}

constexpr qint64 kH = 60LL * 60 * 1000;
constexpr MessageDirection in = MessageDirection::incoming;
constexpr MessageDirection out = MessageDirection::outgoing;

struct CasFenetre
{
    const char *nom;
    std::optional<qint64> finDansMs; // windowExpiresAt relative to `at`
    QList<Message> messages;
    bool ouverte;
};

TEST(FenetreService, WindowOpenWith)
{
    const CasFenetre cas[] = {
        {"no end, empty list", std::nullopt, {}, false},
        {"no end, only outgoing", std::nullopt, {msg(out, kH), msg(out, 1)}, false},
        {"stored end in the future", 1, {}, true},
        {"stored end equal to at, no incoming", 0, {msg(out, 1)}, false},
        {"stored end equal to at, recent incoming decides", 0, {msg(in, kH)}, true},
        {"stored end passed, old incoming", -kH, {msg(in, 30 * kH)}, false},
        {"incoming just under 24 h", std::nullopt, {msg(in, 24 * kH - 1)}, true},
        {"incoming exactly 24 h", std::nullopt, {msg(in, 24 * kH)}, false},
        {"incoming after at counts as open", std::nullopt, {msg(in, -5 * kH)}, true},
        {"newer outgoing do not change the answer", std::nullopt,
         {msg(in, 25 * kH), msg(out, 2 * kH), msg(out, 1)}, false},
        {"only the newest incoming counts", std::nullopt, {msg(in, 2 * kH), msg(out, kH), msg(in, 30 * kH)}, false},
        {"newest incoming recent, older one old", std::nullopt, {msg(in, 40 * kH), msg(in, kH)}, true},
    };
    for (const CasFenetre &c : cas) {
        Conversation conv;
        if (c.finDansMs)
            conv.windowExpiresAt = kAt.addMSecs(*c.finDansMs);
        EXPECT_EQ(conv.windowOpenWith(kAt, c.messages), c.ouverte) << c.nom;
    }
}

TEST(FenetreService, FreeEntryPeriodNeverOpensTheWindow)
{
    Conversation c;
    c.freeWindowExpiresAt = kAt.addSecs(3600);
    EXPECT_TRUE(c.freeWindowOpenAt(kAt));
    EXPECT_FALSE(c.windowOpenAt(kAt));
    EXPECT_FALSE(c.windowOpenWith(kAt, {msg(in, 48 * kH)}));
    c.freeWindowExpiresAt = kAt;
    EXPECT_FALSE(c.freeWindowOpenAt(kAt)) << "strictly later";
    c.freeWindowExpiresAt.reset();
    EXPECT_FALSE(c.freeWindowOpenAt(kAt));
}

TEST(FenetreService, AdvertisementTitle)
{
    struct Cas
    {
        const char *headline, *body, *titre;
    } cas[] = {
        {"  Imprimante thermique  ", "Corps", "Imprimante thermique"},
        {"   ", "  Promo de Noël \n", "Promo de Noël"},
        {"", "", "Publicité"},
        {" \t", "  ", "Publicité"},
    };
    for (const Cas &c : cas) {
        AdReferral r;
        r.headline = QString::fromUtf8(c.headline);
        r.body = QString::fromUtf8(c.body);
        EXPECT_EQ(r.title(), QString::fromUtf8(c.titre)) << c.headline << "|" << c.body;
    }
}

} // namespace
} // namespace kovra
