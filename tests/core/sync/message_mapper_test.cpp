#include "sync/message_mapper.h"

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
const QString kConv = QStringLiteral("243810000001");
const QString kMsg = QStringLiteral("m-42");

db::MessagesCompanion mapDoc(const Map &data)
{
    return messageCompanionFromData(kTenant, kConv, kMsg, data);
}

template <typename T>
T valueOf(const db::Field<T> &f)
{
    EXPECT_TRUE(f.present());
    return f.value();
}

using C = db::MessagesCompanion;

template <typename F>
std::function<std::optional<QString>(const C &)> textOf(F field)
{
    return [field](const C &c) -> std::optional<QString> { return valueOf(c.*field); };
}

TEST(MessageMapperTest, TextColumnsPresentMissingNullAndWrongType)
{
    struct Column
    {
        const char *key;
        std::optional<QString> whenMissing;
        std::function<std::optional<QString>(const C &)> get;
    };
    const Column columns[] = {
        {"conversationId", kConv, textOf(&C::conversationId)},
        {"direction", QStringLiteral("incoming"), textOf(&C::direction)},
        {"type", QStringLiteral("text"), textOf(&C::type)},
        {"text", QString(), textOf(&C::messageText)},
        {"status", QStringLiteral("sent"), textOf(&C::status)},
        {"wamid", kMsg, textOf(&C::wamid)},
        {"mediaUrl", std::nullopt, textOf(&C::mediaUrl)},
        {"mimeType", std::nullopt, textOf(&C::mimeType)},
        {"caption", std::nullopt, textOf(&C::caption)},
        {"transcript", std::nullopt, textOf(&C::transcript)},
        {"transcriptStatus", std::nullopt, textOf(&C::transcriptStatus)},
        {"agentName", std::nullopt, textOf(&C::agentName)},
        {"replyToWamid", std::nullopt, textOf(&C::replyToWamid)},
        {"replyToText", std::nullopt, textOf(&C::replyToText)},
        {"templateHeader", std::nullopt, textOf(&C::templateHeader)},
        {"templateFooter", std::nullopt, textOf(&C::templateFooter)},
        {"reaction", std::nullopt, textOf(&C::reaction)},
        {"localPath", std::nullopt, textOf(&C::localPath)},
    };
    for (const Column &col : columns) {
        SCOPED_TRACE(col.key);
        const QString key = QString::fromLatin1(col.key);
        EXPECT_EQ(col.get(mapDoc(Map{{key, Value("valeur")}})), QStringLiteral("valeur"));
        EXPECT_EQ(col.get(mapDoc(Map{})), col.whenMissing);
        EXPECT_EQ(col.get(mapDoc(Map{{key, Value()}})), col.whenMissing);
        for (const Value &wrong : {Value(7), Value(false), Value(Array{Value("x")})}) {
            try {
                mapDoc(Map{{key, wrong}});
                ADD_FAILURE() << "no type error for " << qPrintable(wrong.debugString());
            } catch (const RecordTypeError &e) {
                EXPECT_EQ(e.key(), key);
            }
        }
    }
}

TEST(MessageMapperTest, EmptyDocumentGivesEveryColumnButLocalDirty)
{
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const C m = mapDoc(Map{});
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    EXPECT_EQ(valueOf(m.id), kMsg);
    EXPECT_EQ(valueOf(m.tenantId), kTenant);
    EXPECT_EQ(valueOf(m.timestamp), 0);
    EXPECT_EQ(valueOf(m.mediaSize), std::nullopt);
    EXPECT_EQ(valueOf(m.replyToFromMe), std::nullopt);
    EXPECT_EQ(valueOf(m.templateButtonsJson), std::nullopt);
    EXPECT_EQ(valueOf(m.extrasJson), std::nullopt);
    const std::optional<qint64> updated = valueOf(m.serverUpdatedAt);
    ASSERT_TRUE(updated.has_value());
    EXPECT_GE(*updated, before);
    EXPECT_LE(*updated, after);
    int present = 0;
    m.visit([&](int, const auto &field) { present += field.present() ? 1 : 0; });
    EXPECT_EQ(present, int(db::MessageRow::table().columns.size()) - 1);
    EXPECT_FALSE(m.localDirty.present());
    EXPECT_TRUE(m.validateIntegrity(true).isEmpty());
}

TEST(MessageMapperTest, TimestampFallsBackToTheClientTime)
{
    const Value server(Timestamp{1700000000, 123456000});
    const Value client(Timestamp{1600000000, 0});
    struct Case
    {
        const char *name;
        Map data;
        qint64 expected;
    };
    const Case cases[] = {
        {"server time", Map{{"timestamp", server}, {"clientAt", client}}, 1700000000123},
        {"null server time", Map{{"timestamp", Value()}, {"clientAt", client}}, 1600000000000},
        {"missing server time", Map{{"clientAt", client}}, 1600000000000},
        {"number is not a time", Map{{"timestamp", Value(qint64(1700000000000))}, {"clientAt", client}}, 0},
        {"text is not a time", Map{{"timestamp", Value("2024")}}, 0},
        {"client time as number", Map{{"clientAt", Value(qint64(1600000000000))}}, 0},
        {"nothing", Map{}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(valueOf(mapDoc(c.data).timestamp), c.expected);
    }
}

TEST(MessageMapperTest, NumbersAndReplyFlag)
{
    struct Case
    {
        const char *key;
        Value stored;
        std::optional<qint64> expected;
        bool fails;
    };
    const Case cases[] = {
        {"mediaSize", Value(2048), 2048, false},
        {"mediaSize", Value(2048.9), 2048, false},
        {"mediaSize", Value(), std::nullopt, false},
        {"mediaSize", Value("2048"), std::nullopt, true},
        {"mediaDurationMs", Value(1500.4), 1500, false},
        {"mediaDurationMs", Value(true), std::nullopt, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored.debugString().toStdString());
        const QString key = QString::fromLatin1(c.key);
        if (c.fails) {
            EXPECT_THROW(mapDoc(Map{{key, c.stored}}), RecordTypeError);
            continue;
        }
        const C m = mapDoc(Map{{key, c.stored}});
        EXPECT_EQ(key == QLatin1String("mediaSize") ? valueOf(m.mediaSize) : valueOf(m.mediaDurationMs), c.expected);
    }
    EXPECT_EQ(valueOf(mapDoc(Map{{"replyToFromMe", Value(true)}}).replyToFromMe), std::optional<bool>(true));
    EXPECT_EQ(valueOf(mapDoc(Map{{"replyToFromMe", Value(false)}}).replyToFromMe), std::optional<bool>(false));
    EXPECT_EQ(valueOf(mapDoc(Map{{"replyToFromMe", Value()}}).replyToFromMe), std::nullopt);
    EXPECT_THROW(mapDoc(Map{{"replyToFromMe", Value("true")}}), RecordTypeError);
}

TEST(MessageMapperTest, TemplateButtonsBecomeAJsonArrayOfTexts)
{
    struct Case
    {
        Value stored;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {Value(Array{Value("Oui"), Value("Non")}), QStringLiteral("[\"Oui\",\"Non\"]")},
        {Value(Array{Value(1), Value(2.5), Value(true)}), QStringLiteral("[\"1\",\"2.5\",\"true\"]")},
        {Value(Array{}), QStringLiteral("[]")},
        {Value("Oui"), std::nullopt},
        {Value(Map{{"a", Value("b")}}), std::nullopt},
        {Value(), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.debugString().toStdString());
        EXPECT_EQ(valueOf(mapDoc(Map{{"templateButtons", c.stored}}).templateButtonsJson), c.expected);
    }
}

TEST(MessageMapperTest, Extras)
{
    const Array contacts{Value(Map{{"nom", Value("Ana")}, {"telephones", Value(Array{})}})};
    struct Case
    {
        const char *name;
        Map data;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"nothing", Map{}, std::nullopt},
        {"empty contacts and forwarding", Map{{"contacts", Value(Array{})}, {"transfere", Value("")}}, std::nullopt},
        {"long key names",
         Map{{"location", Value(Map{{"latitude", Value(-4.3)}, {"longitude", Value(15)}})}},
         QStringLiteral("{\"location\":{\"lat\":-4.3,\"lng\":15,\"name\":\"\",\"address\":\"\"}}")},
        {"short keys win",
         Map{{"location", Value(Map{{"lat", Value(1)},
                                    {"latitude", Value(9)},
                                    {"lng", Value(2)},
                                    {"name", Value("Bureau")},
                                    {"address", Value("Av. Kasa-Vubu")}})}},
         QStringLiteral("{\"location\":{\"lat\":1,\"lng\":2,\"name\":\"Bureau\",\"address\":\"Av. Kasa-Vubu\"}}")},
        {"latitude as text", Map{{"location", Value(Map{{"lat", Value("1"), }, {"lng", Value(2)}})}}, std::nullopt},
        {"location not a map", Map{{"location", Value("Kinshasa")}}, std::nullopt},
        {"all three in order",
         Map{{"transfere", Value("oui")},
             {"contacts", Value(contacts)},
             {"location", Value(Map{{"lat", Value(0.5)}, {"lng", Value(0.25)}})}},
         QStringLiteral("{\"location\":{\"lat\":0.5,\"lng\":0.25,\"name\":\"\",\"address\":\"\"},"
                        "\"contacts\":[{\"nom\":\"Ana\",\"telephones\":[]}],\"transfere\":\"oui\"}")},
        {"forwarding as number", Map{{"transfere", Value(1)}}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> extras = extrasDepuisFirestore(c.data);
        EXPECT_EQ(extras, c.expected);
        EXPECT_EQ(valueOf(mapDoc(c.data).extrasJson), c.expected);
    }
}

// ---- row -> model ----

db::MessageRow baseRow()
{
    db::MessageRow r;
    r.id = kMsg;
    r.tenantId = kTenant;
    r.conversationId = kConv;
    r.direction = QStringLiteral("incoming");
    r.type = QStringLiteral("text");
    r.timestamp = 1700000000123;
    r.status = QStringLiteral("sent");
    return r;
}

TEST(MessageMapperTest, StatusTypeAndDirectionWords)
{
    const std::pair<const char *, MessageStatus> statuses[] = {
        {"queued", MessageStatus::queued},   {"pending", MessageStatus::pending},
        {"sent", MessageStatus::sent},       {"delivered", MessageStatus::delivered},
        {"read", MessageStatus::read},       {"failed", MessageStatus::failed},
        {"in_flight", MessageStatus::sent},  {"READ", MessageStatus::sent},
        {"", MessageStatus::sent},
    };
    for (const auto &[word, status] : statuses) {
        db::MessageRow r = baseRow();
        r.status = QString::fromLatin1(word);
        EXPECT_EQ(messageFromRow(r).status, status) << word;
    }
    const std::pair<const char *, MessageType> types[] = {
        {"text", MessageType::text},         {"image", MessageType::image},
        {"audio", MessageType::audio},       {"video", MessageType::video},
        {"document", MessageType::document}, {"template", MessageType::template_},
        {"interactive", MessageType::interactive}, {"system", MessageType::system},
        {"sticker", MessageType::text},      {"Image", MessageType::text},
    };
    for (const auto &[word, type] : types) {
        db::MessageRow r = baseRow();
        r.type = QString::fromLatin1(word);
        EXPECT_EQ(messageFromRow(r).type, type) << word;
    }
    const std::pair<const char *, MessageDirection> directions[] = {
        {"outgoing", MessageDirection::outgoing},
        {"incoming", MessageDirection::incoming},
        {"sortant", MessageDirection::incoming},
    };
    for (const auto &[word, direction] : directions) {
        db::MessageRow r = baseRow();
        r.direction = QString::fromLatin1(word);
        EXPECT_EQ(messageFromRow(r).direction, direction) << word;
    }
}

TEST(MessageMapperTest, TemplateButtonsFromStoredJson)
{
    struct Case
    {
        std::optional<QString> json;
        std::optional<QStringList> expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("pas du json"), std::nullopt},
        {QStringLiteral("{\"a\":1}"), std::nullopt},
        {QStringLiteral("[]"), QStringList{}},
        {QStringLiteral("[\"Oui\",2,true]"), QStringList{"Oui", "2", "true"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json.value_or(QStringLiteral("<null>")).toStdString());
        db::MessageRow r = baseRow();
        r.templateButtonsJson = c.json;
        EXPECT_EQ(messageFromRow(r).templateButtons, c.expected);
    }
}

TEST(MessageMapperTest, RowCarriesEveryField)
{
    db::MessageRow r = baseRow();
    r.direction = QStringLiteral("outgoing");
    r.type = QStringLiteral("audio");
    r.messageText = QStringLiteral("note");
    r.status = QStringLiteral("delivered");
    r.mediaUrl = QStringLiteral("https://x/a.ogg");
    r.mimeType = QStringLiteral("audio/ogg");
    r.caption = QStringLiteral("légende");
    r.mediaSize = 4096;
    r.mediaDurationMs = 3200;
    r.agentName = QStringLiteral("Paul");
    r.wamid = QStringLiteral("wamid.1");
    r.replyToWamid = QStringLiteral("wamid.0");
    r.replyToText = QStringLiteral("avant");
    r.replyToFromMe = false;
    r.templateHeader = QStringLiteral("H");
    r.templateFooter = QStringLiteral("F");
    r.reaction = QStringLiteral("👍");
    r.localPath = QStringLiteral("/tmp/a.ogg");
    r.transcript = QStringLiteral("bonjour");
    r.transcriptStatus = QStringLiteral("done");
    r.extrasJson = QStringLiteral("{\"transfere\":\"oui\"}");

    const Message m = messageFromRow(r);
    Message expected;
    expected.id = kMsg;
    expected.conversationId = kConv;
    expected.direction = MessageDirection::outgoing;
    expected.type = MessageType::audio;
    expected.text = QStringLiteral("note");
    expected.timestamp = QDateTime::fromMSecsSinceEpoch(1700000000123);
    expected.status = MessageStatus::delivered;
    expected.mediaUrl = r.mediaUrl;
    expected.mimeType = r.mimeType;
    expected.caption = r.caption;
    expected.mediaSize = 4096;
    expected.mediaDurationMs = 3200;
    expected.agentName = r.agentName;
    expected.wamid = r.wamid;
    expected.replyToWamid = r.replyToWamid;
    expected.replyToText = r.replyToText;
    expected.replyToFromMe = false;
    expected.templateHeader = r.templateHeader;
    expected.templateFooter = r.templateFooter;
    expected.reaction = r.reaction;
    expected.localPath = r.localPath;
    expected.transcript = r.transcript;
    expected.extrasJson = r.extrasJson;
    EXPECT_EQ(m, expected);
    EXPECT_EQ(m.timestamp.timeSpec(), Qt::LocalTime);
}

} // namespace
