#include "sync/conversation_mapper.h"

#include "data/resilient_reads.h"
#include "models/map_fields.h"

#include <QDateTime>
#include <functional>
#include <gtest/gtest.h>

using namespace kovra;
using backend::Array;
using backend::Map;
using backend::Timestamp;
using backend::Value;

namespace {

const QString kTenant = QStringLiteral("t1");
const QString kId = QStringLiteral("243810000001");

db::ConversationsCompanion mapDoc(const Map &data)
{
    return conversationCompanionFromData(kTenant, kId, data);
}

template <typename T>
T valueOf(const db::Field<T> &f)
{
    EXPECT_TRUE(f.present());
    return f.value();
}

// ---- document -> row: texts ----

using TextGetter = std::function<std::optional<QString>(const db::ConversationsCompanion &)>;

struct TextColumn
{
    const char *key;
    std::optional<QString> whenMissing; // nullopt: the column stays null
    TextGetter get;
};

template <typename F>
TextGetter textOf(F field)
{
    return [field](const db::ConversationsCompanion &c) -> std::optional<QString> { return valueOf(c.*field); };
}

const std::vector<TextColumn> &textColumns()
{
    using C = db::ConversationsCompanion;
    static const std::vector<TextColumn> columns = {
        {"contactName", kId, textOf(&C::contactName)},
        {"phone", kId, textOf(&C::phone)},
        {"avatarUrl", std::nullopt, textOf(&C::avatarUrl)},
        {"lastMessagePreview", QString(), textOf(&C::lastMessagePreview)},
        {"stage", std::nullopt, textOf(&C::stage)},
        {"lostReason", std::nullopt, textOf(&C::lostReason)},
        {"stageNote", std::nullopt, textOf(&C::stageNote)},
        {"assignedTo", std::nullopt, textOf(&C::assignedTo)},
        {"assignedToName", std::nullopt, textOf(&C::assignedToName)},
        {"status", QStringLiteral("open"), textOf(&C::status)},
        {"city", std::nullopt, textOf(&C::city)},
        {"rawPhone", QString(), textOf(&C::rawPhone)},
    };
    return columns;
}

TEST(ConversationMapperTest, TextColumnsPresentMissingNullAndWrongType)
{
    for (const TextColumn &col : textColumns()) {
        SCOPED_TRACE(col.key);
        const QString key = QString::fromLatin1(col.key);
        EXPECT_EQ(col.get(mapDoc(Map{{key, Value("Ngaliema")}})), QStringLiteral("Ngaliema"));
        EXPECT_EQ(col.get(mapDoc(Map{})), col.whenMissing);
        EXPECT_EQ(col.get(mapDoc(Map{{key, Value()}})), col.whenMissing);
        for (const Value &wrong : {Value(5), Value(true), Value(Map{{"a", Value("b")}})}) {
            try {
                mapDoc(Map{{key, wrong}});
                ADD_FAILURE() << "no type error for " << qPrintable(wrong.debugString());
            } catch (const RecordTypeError &e) {
                EXPECT_EQ(e.key(), key);
            }
        }
    }
}

TEST(ConversationMapperTest, ContactNameLowerFollowsTheNameWhenMissing)
{
    EXPECT_EQ(valueOf(mapDoc(Map{{"contactName", Value("Élodie MBALA")}}).contactNameLower),
              QStringLiteral("élodie mbala"));
    EXPECT_EQ(valueOf(mapDoc(Map{}).contactNameLower), kId.toLower());
    EXPECT_EQ(valueOf(mapDoc(Map{{"contactName", Value("Ana")}, {"contactNameLower", Value("autre")}})
                          .contactNameLower),
              QStringLiteral("autre"));
    EXPECT_THROW(mapDoc(Map{{"contactNameLower", Value(3)}}), RecordTypeError);
}

TEST(ConversationMapperTest, DocumentWithOnlyAContactName)
{
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const db::ConversationsCompanion c = mapDoc(Map{{"contactName", Value("Jean KABILA")}});
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    EXPECT_EQ(valueOf(c.id), kId);
    EXPECT_EQ(valueOf(c.tenantId), kTenant);
    EXPECT_EQ(valueOf(c.contactNameLower), QStringLiteral("jean kabila"));
    EXPECT_EQ(valueOf(c.phone), kId);
    EXPECT_EQ(valueOf(c.status), QStringLiteral("open"));
    EXPECT_EQ(valueOf(c.lastMessageTime), 0);
    EXPECT_EQ(valueOf(c.voravodaJson), QStringLiteral("{}"));
    EXPECT_EQ(valueOf(c.unreadCount), 0);
    EXPECT_EQ(valueOf(c.followUpStage), 0);
    EXPECT_FALSE(valueOf(c.lastFromMe));
    EXPECT_EQ(valueOf(c.referralJson), std::nullopt);
    EXPECT_EQ(valueOf(c.externalOriginJson), std::nullopt);
    const std::optional<qint64> updated = valueOf(c.serverUpdatedAt);
    ASSERT_TRUE(updated.has_value());
    EXPECT_GE(*updated, before);
    EXPECT_LE(*updated, after);

    // Every column but localDirty is written, so a replaced row keeps nothing stale.
    int present = 0;
    c.visit([&](int, const auto &field) { present += field.present() ? 1 : 0; });
    EXPECT_EQ(present, int(db::ConversationRow::table().columns.size()) - 1);
    EXPECT_FALSE(c.localDirty.present());
    EXPECT_TRUE(c.validateIntegrity(true).isEmpty());
}

// ---- flags ----


struct FlagColumn
{
    const char *key;
    std::function<bool(const db::ConversationsCompanion &)> get;
};

TEST(ConversationMapperTest, FlagsAreTrueOnlyForTheBooleanTrue)
{
    using C = db::ConversationsCompanion;
    const FlagColumn flags[] = {
        {"hasUnread", [](const C &c) { return valueOf(c.hasUnread); }},
        {"worker", [](const C &c) { return valueOf(c.isWorker); }},
        {"aiMuted", [](const C &c) { return valueOf(c.aiMuted); }},
        {"blocked", [](const C &c) { return valueOf(c.blocked); }},
        {"invalidPhone", [](const C &c) { return valueOf(c.invalidPhone); }},
        {"followUpActive", [](const C &c) { return valueOf(c.followUpActive); }},
        {"followUpBlocked", [](const C &c) { return valueOf(c.followUpBlocked); }},
    };
    for (const FlagColumn &flag : flags) {
        SCOPED_TRACE(flag.key);
        const QString key = QString::fromLatin1(flag.key);
        EXPECT_TRUE(flag.get(mapDoc(Map{{key, Value(true)}})));
        EXPECT_FALSE(flag.get(mapDoc(Map{})));
        for (const Value &other : {Value(false), Value(1), Value("true"), Value()})
            EXPECT_FALSE(flag.get(mapDoc(Map{{key, other}}))) << qPrintable(other.debugString());
    }
    // The staff flag is stored under "worker", not under the column's name.
    EXPECT_FALSE(valueOf(mapDoc(Map{{"isWorker", Value(true)}}).isWorker));
}

TEST(ConversationMapperTest, LastFromMeIsATruthValue)
{
    EXPECT_TRUE(valueOf(mapDoc(Map{{"lastFromMe", Value(true)}}).lastFromMe));
    EXPECT_FALSE(valueOf(mapDoc(Map{{"lastFromMe", Value(false)}}).lastFromMe));
    EXPECT_FALSE(valueOf(mapDoc(Map{{"lastFromMe", Value()}}).lastFromMe));
    EXPECT_THROW(mapDoc(Map{{"lastFromMe", Value(1)}}), RecordTypeError);
}

// ---- numbers ----

TEST(ConversationMapperTest, UnreadCountAndFollowUpStage)
{
    struct Case
    {
        const char *key;
        Value stored;
        std::optional<qint64> expected; // nullopt: type error
    };
    const Case cases[] = {
        {"unreadCount", Value(3), 3},
        {"unreadCount", Value(), 0},
        {"unreadCount", Value("3"), std::nullopt},
        {"unreadCount", Value(2.0), std::nullopt},
        {"followUpStage", Value(2.7), 2},
        {"followUpStage", Value(-2.7), -2},
        {"followUpStage", Value(4), 4},
        {"followUpStage", Value(), 0},
        {"followUpStage", Value("2"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored.debugString().toStdString());
        const QString key = QString::fromLatin1(c.key);
        if (!c.expected) {
            EXPECT_THROW(mapDoc(Map{{key, c.stored}}), RecordTypeError);
            continue;
        }
        const db::ConversationsCompanion row = mapDoc(Map{{key, c.stored}});
        EXPECT_EQ(key == QLatin1String("unreadCount") ? valueOf(row.unreadCount) : valueOf(row.followUpStage),
                  *c.expected);
    }
}

// ---- timestamps ----

TEST(ConversationMapperTest, TimesAreReadOnlyFromDatabaseTimestampsAndTheirPendingEstimates)
{
    using C = db::ConversationsCompanion;
    struct TimeColumn
    {
        const char *key;
        bool zeroWhenNotATime; // lastMessageTime: 0 instead of null
        std::function<std::optional<qint64>(const C &)> get;
    };
    const TimeColumn columns[] = {
        {"lastMessageTime", true, [](const C &c) { return std::optional<qint64>(valueOf(c.lastMessageTime)); }},
        {"windowExpiresAt", false, [](const C &c) { return valueOf(c.windowExpiresAt); }},
        {"stageAt", false, [](const C &c) { return valueOf(c.stageAt); }},
        {"freeWindowExpiresAt", false, [](const C &c) { return valueOf(c.freeWindowExpiresAt); }},
        {"followUpDueAt", false, [](const C &c) { return valueOf(c.followUpDueAt); }},
        {"followUpStartedAt", false, [](const C &c) { return valueOf(c.followUpStartedAt); }},
    };
    const Timestamp time{1700000000, 999999000}; // the fraction of a millisecond is dropped
    for (const TimeColumn &col : columns) {
        SCOPED_TRACE(col.key);
        const QString key = QString::fromLatin1(col.key);
        const std::optional<qint64> none = col.zeroWhenNotATime ? std::optional<qint64>(0) : std::nullopt;
        EXPECT_EQ(col.get(mapDoc(Map{{key, Value(time)}})), 1700000000999);
        EXPECT_EQ(col.get(mapDoc(Map{{key, Value(Timestamp{-1, 500000000})}})), -500);
        EXPECT_EQ(col.get(mapDoc(Map{})), none);
        for (const Value &other : {Value(qint64(1700000000000)), Value(1.7e12), Value("2024-01-01"), Value()})
            EXPECT_EQ(col.get(mapDoc(Map{{key, other}})), none) << qPrintable(other.debugString());
        // A time this device wrote and the server has not stamped yet reads
        // as the device's estimate (an answer sent offline is not from 1970).
        EXPECT_EQ(col.get(mapDoc(Map{{key, Value(backend::PendingServerTimestamp{time})}})), 1700000000999);
    }
}

// ---- JSON columns ----

TEST(ConversationMapperTest, ReferralAndExternalOriginAreKeptOnlyAsMaps)
{
    const Map referral{{"headline", Value("Promo")},
                       {"sourceId", Value("ad-7")},
                       {"seenAt", Value(Timestamp{1700000000, 0})}};
    for (const char *key : {"referral", "externalOrigin"}) {
        SCOPED_TRACE(key);
        auto json = [&](const Value &v) {
            const db::ConversationsCompanion c = mapDoc(Map{{QString::fromLatin1(key), v}});
            return valueOf(QLatin1String(key) == QLatin1String("referral") ? c.referralJson : c.externalOriginJson);
        };
        EXPECT_EQ(json(Value(referral)), jsonEncodeSafe(referral));
        EXPECT_TRUE(json(Value(referral))->contains(QStringLiteral("\"headline\":\"Promo\"")));
        for (const Value &other : {Value("{}"), Value(Array{Value("a")}), Value(3), Value()})
            EXPECT_EQ(json(other), std::nullopt) << qPrintable(other.debugString());
    }
}

TEST(ConversationMapperTest, VoravodaMustBeAMapWhenPresent)
{
    const Map details{{"entreprise", Value("Kin Télécom")}, {"finAbonnement", Value("2025-12-31")}};
    EXPECT_EQ(valueOf(mapDoc(Map{{"voravoda", Value(details)}}).voravodaJson), jsonEncodeSafe(details));
    EXPECT_EQ(valueOf(mapDoc(Map{{"voravoda", Value()}}).voravodaJson), QStringLiteral("{}"));
    EXPECT_EQ(valueOf(mapDoc(Map{{"voravoda", Value(Map{})}}).voravodaJson), QStringLiteral("{}"));
    for (const Value &wrong : {Value("{}"), Value(Array{}), Value(false)}) {
        try {
            mapDoc(Map{{"voravoda", wrong}});
            ADD_FAILURE() << "accepted " << qPrintable(wrong.debugString());
        } catch (const RecordTypeError &e) {
            EXPECT_EQ(e.key(), QStringLiteral("voravoda"));
        }
    }
}

TEST(ConversationMapperTest, VisibilityTokens)
{
    EXPECT_EQ(visibilityTokensFromData(Map{{"visibleTo", Value(Array{Value("uid-1"), Value("*"), Value(42)})}}),
              (QStringList{"uid-1", "*", "42"}));
    EXPECT_TRUE(visibilityTokensFromData(Map{{"visibleTo", Value("uid-1")}}).isEmpty());
    EXPECT_TRUE(visibilityTokensFromData(Map{{"visibleTo", Value()}}).isEmpty());
    EXPECT_TRUE(visibilityTokensFromData(Map{}).isEmpty());
}

// ---- row -> model ----

db::ConversationRow baseRow()
{
    db::ConversationRow r;
    r.id = kId;
    r.tenantId = kTenant;
    r.contactName = QStringLiteral("Ana");
    r.phone = QStringLiteral("243990000000");
    r.lastMessageTime = 1700000000123;
    r.status = QStringLiteral("open");
    r.voravodaJson = QStringLiteral("{}");
    return r;
}

TEST(ConversationMapperTest, RowCarriesEveryField)
{
    db::ConversationRow r = baseRow();
    r.avatarUrl = QStringLiteral("https://x/a.png");
    r.lastMessagePreview = QStringLiteral("Bonjour");
    r.unreadCount = 4;
    r.lastFromMe = true;
    r.windowExpiresAt = 1700000100000;
    r.stage = QStringLiteral("gagne");
    r.stageAt = 1700000200000;
    r.lostReason = QStringLiteral("prix");
    r.stageNote = QStringLiteral("note");
    r.assignedTo = QStringLiteral("u1");
    r.assignedToName = QStringLiteral("Paul");
    r.status = QStringLiteral("resolved");
    r.city = QStringLiteral("Gombe");
    r.isWorker = true;
    r.aiMuted = true;
    r.blocked = true;
    r.invalidPhone = true;
    r.rawPhone = QStringLiteral("+243 99");
    r.freeWindowExpiresAt = 1700000300000;
    r.followUpActive = true;
    r.followUpDueAt = 1700000400000;
    r.followUpStage = 3;
    r.followUpStartedAt = 1700000500000;
    r.followUpBlocked = true;

    const Conversation c = conversationFromRow(r);
    EXPECT_EQ(c.id, kId);
    EXPECT_EQ(c.contactName, QStringLiteral("Ana"));
    EXPECT_EQ(c.phone, QStringLiteral("243990000000"));
    EXPECT_EQ(c.avatarUrl, r.avatarUrl);
    EXPECT_EQ(c.lastMessagePreview, QStringLiteral("Bonjour"));
    EXPECT_EQ(c.lastMessageTime, QDateTime::fromMSecsSinceEpoch(1700000000123));
    EXPECT_EQ(c.lastMessageTime.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(c.unreadCount, 4);
    EXPECT_TRUE(c.lastFromMe);
    EXPECT_EQ(c.windowExpiresAt, QDateTime::fromMSecsSinceEpoch(1700000100000));
    EXPECT_EQ(c.stage, r.stage);
    EXPECT_EQ(c.stageAt, QDateTime::fromMSecsSinceEpoch(1700000200000));
    EXPECT_EQ(c.lostReason, r.lostReason);
    EXPECT_EQ(c.stageNote, r.stageNote);
    EXPECT_EQ(c.assignedTo, r.assignedTo);
    EXPECT_EQ(c.assignedToName, r.assignedToName);
    EXPECT_EQ(c.status, QStringLiteral("resolved"));
    EXPECT_EQ(c.city, r.city);
    EXPECT_TRUE(c.worker && c.aiMuted && c.blocked && c.invalidPhone);
    EXPECT_EQ(c.rawPhone, QStringLiteral("+243 99"));
    EXPECT_EQ(c.freeWindowExpiresAt, QDateTime::fromMSecsSinceEpoch(1700000300000));
    EXPECT_TRUE(c.followUpActive);
    EXPECT_EQ(c.followUpDueAt, QDateTime::fromMSecsSinceEpoch(1700000400000));
    EXPECT_EQ(c.followUpStage, 3);
    EXPECT_EQ(c.followUpStartedAt, QDateTime::fromMSecsSinceEpoch(1700000500000));
    EXPECT_TRUE(c.followUpBlocked);

    const Conversation bare = conversationFromRow(baseRow());
    EXPECT_EQ(bare.windowExpiresAt, std::nullopt);
    EXPECT_EQ(bare.stageAt, std::nullopt);
    EXPECT_EQ(bare.followUpDueAt, std::nullopt);
    EXPECT_EQ(bare.referral, std::nullopt);
    EXPECT_EQ(bare.externalOrigin, std::nullopt);
    EXPECT_TRUE(bare.voravoda.isEmpty());
}

TEST(ConversationMapperTest, EmptyNameAndPhoneShowTheIdentifier)
{
    db::ConversationRow r = baseRow();
    r.contactName.clear();
    r.phone.clear();
    const Conversation c = conversationFromRow(r);
    EXPECT_EQ(c.contactName, kId);
    EXPECT_EQ(c.phone, kId);
}

TEST(ConversationMapperTest, ReferralAndOriginFromStoredJson)
{
    struct Case
    {
        std::optional<QString> json;
        bool readable;
    };
    const Case cases[] = {
        {std::nullopt, false},
        {QString(), false},
        {QStringLiteral("pas du json"), false},
        {QStringLiteral("[1,2]"), false},
        {QStringLiteral("\"texte\""), false},
        {QStringLiteral("{\"headline\":5,\"description\":5}"), false}, // the reader refuses it
        {QStringLiteral("{\"headline\":\"Promo\",\"sourceId\":\"ad-7\","
                        "\"templateName\":\"relance\",\"description\":\"  Campagne  \"}"),
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json.value_or(QStringLiteral("<null>")).toStdString());
        db::ConversationRow r = baseRow();
        r.referralJson = c.json;
        r.externalOriginJson = c.json;
        const Conversation conv = conversationFromRow(r);
        EXPECT_EQ(conv.referral.has_value(), c.readable);
        EXPECT_EQ(conv.externalOrigin.has_value(), c.readable);
        if (c.readable) {
            EXPECT_EQ(conv.referral->headline, QStringLiteral("Promo"));
            EXPECT_EQ(conv.referral->sourceId, QStringLiteral("ad-7"));
            EXPECT_EQ(conv.referral->sourceUrl, std::nullopt);
            EXPECT_EQ(conv.referral->body, QString());
            EXPECT_EQ(conv.externalOrigin->templateName, QStringLiteral("relance"));
            EXPECT_TRUE(conv.externalOrigin->hasContext());
        }
    }
}

TEST(ConversationMapperTest, ExternalOriginContext)
{
    EXPECT_EQ(ExternalOrigin::fromMap({}), (ExternalOrigin{QString(), QString()}));
    EXPECT_FALSE(ExternalOrigin::fromMap({{"description", QStringLiteral(" \n ")}}).hasContext());
    EXPECT_TRUE(ExternalOrigin::fromMap({{"description", QStringLiteral("x")}}).hasContext());
    EXPECT_THROW(ExternalOrigin::fromMap({{"templateName", 4}}), RecordTypeError);
}

TEST(ConversationMapperTest, BusinessDetailsFromStoredJson)
{
    const qint64 ms = 1767139200000; // 2025-12-31 00:00 UTC
    const QString localDay = QDateTime::fromMSecsSinceEpoch(ms).toString(Qt::ISODate).left(10);
    struct Case
    {
        QString json;
        QString entreprise;
        QString finAbonnement;
    };
    const Case cases[] = {
        {QString(), QString(), QString()},
        {QStringLiteral("{}"), QString(), QString()},
        {QStringLiteral("pas du json"), QString(), QString()},
        {QStringLiteral("[\"Kin\"]"), QString(), QString()},
        {QStringLiteral("{\"entreprise\":42}"), QString(), QString()}, // unreadable: empty details
        {QStringLiteral("{\"entreprise\":\"Kin\",\"finAbonnement\":\"2026-01-31\"}"), "Kin", "2026-01-31"},
        {QStringLiteral("{\"entreprise\":\"Kin\",\"finAbonnement\":%1}").arg(ms), "Kin", localDay},
        {QStringLiteral("{\"entreprise\":\"Kin\",\"finAbonnement\":12.5}"), "Kin", "12.5"},
        {QStringLiteral("{\"entreprise\":\"Kin\",\"finAbonnement\":true}"), "Kin", "true"},
        {QStringLiteral("{\"entreprise\":\"Kin\",\"finAbonnement\":null}"), "Kin", QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json.toStdString());
        db::ConversationRow r = baseRow();
        r.voravodaJson = c.json;
        const ClientDetails d = conversationFromRow(r).voravoda;
        EXPECT_EQ(d.entreprise, c.entreprise);
        EXPECT_EQ(d.finAbonnement, c.finAbonnement);
        if (c.entreprise.isEmpty()) {
            EXPECT_TRUE(d.isEmpty());
        }
    }
    EXPECT_EQ(localDay.size(), 10);
}

TEST(ConversationMapperTest, DocumentToRowToModel)
{
    const Map data{{"contactName", Value("Marie")},
                   {"phone", Value("243811111111")},
                   {"lastMessageTime", Value(Timestamp{1700000000, 5000000})},
                   {"unreadCount", Value(2)},
                   {"referral", Value(Map{{"headline", Value("Soldes")}})},
                   {"voravoda", Value(Map{{"entreprise", Value("Marie SARL")},
                                          {"possede", Value(Map{{"p1", Value(3)}})}})}};
    const db::ConversationsCompanion c = mapDoc(data);
    db::ConversationRow r = baseRow();
    r.contactName = valueOf(c.contactName);
    r.phone = valueOf(c.phone);
    r.lastMessageTime = valueOf(c.lastMessageTime);
    r.unreadCount = valueOf(c.unreadCount);
    r.referralJson = valueOf(c.referralJson);
    r.voravodaJson = valueOf(c.voravodaJson);
    const Conversation conv = conversationFromRow(r);
    EXPECT_EQ(conv.contactName, QStringLiteral("Marie"));
    EXPECT_EQ(conv.lastMessageTime.toMSecsSinceEpoch(), 1700000000005);
    EXPECT_EQ(conv.unreadCount, 2);
    ASSERT_TRUE(conv.referral.has_value());
    EXPECT_EQ(conv.referral->headline, QStringLiteral("Soldes"));
    EXPECT_EQ(conv.voravoda.entreprise, QStringLiteral("Marie SARL"));
    EXPECT_EQ(conv.voravoda.possede.value(QStringLiteral("p1")), QStringLiteral("3"));
}

} // namespace
