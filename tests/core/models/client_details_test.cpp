#include "models/client_details.h"

#include "data/resilient_reads.h"
#include "db/tables.h"
#include "models/map_fields.h"
#include "platform/backend/model/value.h"
#include "sync/conversation_mapper.h"

#include <QTimeZone>
#include <gtest/gtest.h>
#include <cmath>

using namespace kovra;

namespace {

QVariantMap one(const char *key, const QVariant &value)
{
    return QVariantMap{{QString::fromLatin1(key), value}};
}

std::string show(const std::optional<double> &d)
{
    return d ? std::to_string(*d) : std::string("absent");
}

// ---- reading ----

TEST(ClientDetailsTest, EmptyRecordReadAndWritten)
{
    EXPECT_TRUE(ClientDetails::fromMap({}).isEmpty());
    EXPECT_EQ(ClientDetails::fromMap({}), ClientDetails{});

    const QVariantMap m = ClientDetails{}.toMap();
    const QStringList texts{"entreprise", "telAppel", "telWhatsapp", "adresse", "secteur", "email", "rccm",
                            "idNat", "numImpot", "idmClient", "finAbonnement", "trukelPosSince", "pays", "ville",
                            "etat"};
    QStringList expectedKeys = texts;
    expectedKeys << "montantAbonnement" << "latitude" << "longitude" << "hasTrukelPos" << "digestOptOut";
    expectedKeys.sort();
    EXPECT_EQ(m.keys(), expectedKeys);
    for (const QString &k : texts) {
        EXPECT_EQ(m.value(k).metaType().id(), QMetaType::QString) << k.toStdString();
        EXPECT_EQ(m.value(k).toString(), QString()) << k.toStdString();
    }
    for (const char *k : {"montantAbonnement", "latitude", "longitude"}) {
        EXPECT_TRUE(fields::isNull(m.value(QString::fromLatin1(k)))) << k;
        EXPECT_TRUE(m.contains(QString::fromLatin1(k))) << k;
    }
    EXPECT_EQ(m.value("hasTrukelPos"), QVariant(false));
    EXPECT_EQ(m.value("digestOptOut"), QVariant(false));
}

TEST(ClientDetailsTest, Coordinates)
{
    struct Case
    {
        const char *key;
        QVariant stored;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"latitude", QStringLiteral("-4,3217"), -4.3217},
        {"latitude", QStringLiteral("-4.3217"), -4.3217},
        {"latitude", -4.3217, -4.3217},
        {"latitude", 12, 12.0},
        {"latitude", 0, std::nullopt},
        {"latitude", 0.0, std::nullopt},
        {"latitude", QStringLiteral("0,0"), std::nullopt},
        {"latitude", 95, std::nullopt},
        {"latitude", 90, 90.0},
        {"latitude", -90.0, -90.0},
        {"latitude", QStringLiteral("nord"), std::nullopt},
        {"latitude", QStringLiteral("nan"), std::nullopt},
        {"latitude", true, std::nullopt},
        {"latitude", QVariant(), std::nullopt},
        {"longitude", -180, -180.0},
        {"longitude", 180.0, 180.0},
        {"longitude", -180.5, std::nullopt},
        {"longitude", QStringLiteral("15,3"), 15.3},
        {"longitude", 95, 95.0},
    };
    for (const Case &c : cases) {
        const ClientDetails d = ClientDetails::fromMap(one(c.key, c.stored));
        const std::optional<double> got = QLatin1String(c.key) == QLatin1String("latitude") ? d.latitude : d.longitude;
        EXPECT_EQ(got, c.expected) << c.key << " " << c.stored.toString().toStdString() << " -> " << show(got);
    }
}

TEST(ClientDetailsTest, SubscriptionAmount)
{
    const std::pair<QVariant, std::optional<double>> cases[] = {
        {QStringLiteral("25"), 25.0},
        {QStringLiteral("25,5"), std::nullopt},
        {QStringLiteral("25.5"), 25.5},
        {QStringLiteral("beaucoup"), std::nullopt},
        {12, 12.0},
        {qlonglong(12), 12.0},
        {12.75, 12.75},
        {true, std::nullopt},
        {QVariant(), std::nullopt},
        {QVariant::fromValue(nullptr), std::nullopt},
    };
    for (const auto &[stored, expected] : cases) {
        const ClientDetails d = ClientDetails::fromMap(one("montantAbonnement", stored));
        EXPECT_EQ(d.montantAbonnement, expected) << stored.toString().toStdString();
    }
    EXPECT_FALSE(ClientDetails::fromMap({}).montantAbonnement.has_value());
}

TEST(ClientDetailsTest, BranchPricesBelongToTheAmountTheyWereTypedWith)
{
    const QString le = QStringLiteral("2025-03-01T10:00:00.000Z");
    const QVariantMap prix{{"b1", 10}, {"b2", "15.5"}, {"b3", -2}, {"b4", "pas un nombre"}, {"b5", QVariant()}};
    auto stored = [&](const QVariant &saisiLe, const QVariant &detailLe, const QVariant &prixValue) {
        QVariantMap detail;
        if (detailLe.isValid())
            detail.insert("le", detailLe);
        detail.insert("prix", prixValue);
        QVariantMap m{{"tarifSuccursales", detail}};
        if (saisiLe.isValid())
            m.insert("montantSaisiLe", saisiLe);
        return m;
    };
    const QMap<QString, double> kept{{"b1", 10.0}, {"b2", 15.5}};
    EXPECT_EQ(ClientDetails::fromMap(stored(le, le, prix)).tarifSuccursales, kept);
    EXPECT_EQ(ClientDetails::fromMap(stored(le, le, prix)).montantSaisiLe, le);

    EXPECT_FALSE(ClientDetails::fromMap(stored(QStringLiteral("2025-02-01T10:00:00.000Z"), le, prix)).tarifSuccursales);
    EXPECT_FALSE(ClientDetails::fromMap(stored(QVariant(), le, prix)).tarifSuccursales);
    EXPECT_FALSE(ClientDetails::fromMap(stored(QString(), QString(), prix)).tarifSuccursales);
    EXPECT_FALSE(ClientDetails::fromMap(stored(le, QVariant(), prix)).tarifSuccursales);
    EXPECT_FALSE(ClientDetails::fromMap(stored(le, le, QVariantMap{{"b3", -2}, {"b4", "x"}})).tarifSuccursales);
    EXPECT_FALSE(ClientDetails::fromMap(stored(le, le, QVariantList{10})).tarifSuccursales);
    EXPECT_FALSE(ClientDetails::fromMap(QVariantMap{{"montantSaisiLe", le}, {"tarifSuccursales", "10"}}).tarifSuccursales);

    // A moment stored as a number matches its text form.
    EXPECT_EQ(ClientDetails::fromMap(stored(1700, 1700, prix)).tarifSuccursales, kept);
}

TEST(ClientDetailsTest, FlagsTextsAndIdentifiers)
{
    EXPECT_FALSE(ClientDetails::fromMap(one("hasTrukelPos", "true")).hasTrukelPos);
    EXPECT_FALSE(ClientDetails::fromMap(one("hasTrukelPos", 1)).hasTrukelPos);
    EXPECT_TRUE(ClientDetails::fromMap(one("hasTrukelPos", true)).hasTrukelPos);
    EXPECT_FALSE(ClientDetails::fromMap(one("digestOptOut", "true")).digestOptOut);
    EXPECT_TRUE(ClientDetails::fromMap(one("digestOptOut", true)).digestOptOut);

    EXPECT_EQ(ClientDetails::fromMap(one("idmClient", 12345)).idmClient, QStringLiteral("12345"));
    EXPECT_EQ(ClientDetails::fromMap(one("idmClient", QVariant())).idmClient, QString());
    EXPECT_EQ(ClientDetails::fromMap(one("montantSaisiLe", 17)).montantSaisiLe, QStringLiteral("17"));

    // Texts are taken as stored.
    EXPECT_EQ(ClientDetails::fromMap(one("entreprise", "  Kin SARL ")).entreprise, QStringLiteral("  Kin SARL "));
    EXPECT_EQ(ClientDetails::fromMap(one("ville", QVariant())).ville, QString());
    for (const char *key : {"entreprise", "telWhatsapp", "finAbonnement", "pays", "trukelPosSince"}) {
        EXPECT_THROW(ClientDetails::fromMap(one(key, 42)), RecordTypeError) << key;
        EXPECT_THROW(ClientDetails::fromMap(one(key, QVariantMap{{"a", 1}})), RecordTypeError) << key;
    }

    const ClientDetails d = ClientDetails::fromMap(one("possede", QVariantMap{{"p1", 3}, {"p2", "2 unités"}, {"p3", QVariant()}}));
    EXPECT_EQ(d.possede, (QMap<QString, QString>{{"p1", "3"}, {"p2", "2 unités"}, {"p3", ""}}));
    EXPECT_TRUE(ClientDetails::fromMap(one("possede", "p1")).possede.isEmpty());
}

TEST(ClientDetailsTest, SynchronisationTime)
{
    const std::optional<QDateTime> debut = ClientDetails::fromMap(one("zomtSyncAt", 0)).zomtSyncAt;
    ASSERT_TRUE(debut.has_value());
    EXPECT_EQ(debut->toMSecsSinceEpoch(), 0);
    EXPECT_EQ(debut->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(ClientDetails::fromMap(one("zomtSyncAt", qlonglong(1714557600000))).zomtSyncAt,
              QDateTime::fromMSecsSinceEpoch(1714557600000));
    EXPECT_EQ(ClientDetails::fromMap(one("zomtSyncAt", "2024-05-01")).zomtSyncAt,
              QDate(2024, 5, 1).startOfDay());
    EXPECT_EQ(ClientDetails::fromMap(one("zomtSyncAt", "2024-05-01T08:30:00Z")).zomtSyncAt,
              QDateTime(QDate(2024, 5, 1), QTime(8, 30), Qt::UTC));
    const QDateTime moment(QDate(2024, 6, 2), QTime(9, 15, 30, 250), Qt::UTC);
    EXPECT_EQ(ClientDetails::fromMap(one("zomtSyncAt", moment)).zomtSyncAt, moment);
    EXPECT_EQ(ClientDetails::fromMap(one("zomtSyncAt", QVariant::fromValue(backend::Timestamp::fromDateTime(moment))))
                  .zomtSyncAt,
              moment);
    EXPECT_FALSE(ClientDetails::fromMap(one("zomtSyncAt", "hier")).zomtSyncAt);
    EXPECT_FALSE(ClientDetails::fromMap(one("zomtSyncAt", QVariant())).zomtSyncAt);
    EXPECT_FALSE(ClientDetails::fromMap({}).zomtSyncAt);
}

// ---- writing ----

ClientDetails complet()
{
    ClientDetails d;
    d.entreprise = QStringLiteral("  Kin SARL  ");
    d.telAppel = QStringLiteral(" +243 81 000 0001 ");
    d.telWhatsapp = QStringLiteral("+243 81 000 0002");
    d.adresse = QStringLiteral("12, av. du Commerce ");
    d.secteur = QStringLiteral("Commerce");
    d.email = QStringLiteral(" contact@kin.cd");
    d.rccm = QStringLiteral("CD/KIN/RCCM/24-B-001");
    d.idNat = QStringLiteral("01-93-N12345");
    d.numImpot = QStringLiteral("A1234567B");
    d.idmClient = QStringLiteral(" 4521 ");
    d.finAbonnement = QStringLiteral("2026-01-31");
    d.montantAbonnement = 120.5;
    d.montantSaisiLe = QStringLiteral(" 2025-03-01T10:00:00.000Z");
    d.tarifSuccursales = QMap<QString, double>{{"gombe", 70.5}, {"limete", 50}};
    d.hasTrukelPos = true;
    d.trukelPosSince = QStringLiteral("2024-11-02");
    d.possede = {{"p1", "2"}, {"p2", "série 88"}};
    d.digestOptOut = true;
    d.pays = QStringLiteral("RD Congo");
    d.ville = QStringLiteral(" Kinshasa ");
    d.etat = QStringLiteral("Kinshasa");
    d.latitude = -4.3217;
    d.longitude = 15.3125;
    d.zomtSyncAt = QDateTime(QDate(2025, 3, 2), QTime(7, 0, 0, 125), Qt::UTC);
    return d;
}

TEST(ClientDetailsTest, WritingTrimsTextsButNotTheMomentOfEntry)
{
    const QVariantMap m = complet().toMap();
    EXPECT_EQ(m.value("entreprise"), QVariant(QStringLiteral("Kin SARL")));
    EXPECT_EQ(m.value("ville"), QVariant(QStringLiteral("Kinshasa")));
    EXPECT_EQ(m.value("idmClient"), QVariant(QStringLiteral("4521")));
    EXPECT_EQ(m.value("montantSaisiLe"), QVariant(QStringLiteral(" 2025-03-01T10:00:00.000Z")));
    EXPECT_EQ(m.value("montantAbonnement").toDouble(), 120.5);
    const QVariantMap tarifs = m.value("tarifSuccursales").toMap();
    EXPECT_EQ(tarifs.value("le"), QVariant(QStringLiteral(" 2025-03-01T10:00:00.000Z")));
    EXPECT_EQ(tarifs.value("prix").toMap(), (QVariantMap{{"gombe", 70.5}, {"limete", 50.0}}));
    EXPECT_EQ(m.value("possede").toMap(), (QVariantMap{{"p1", "2"}, {"p2", "série 88"}}));
    EXPECT_EQ(m.value("zomtSyncAt").toDateTime(), complet().zomtSyncAt.value());
    EXPECT_EQ(m.value("hasTrukelPos"), QVariant(true));

    // Prices without the moment they belong to are not written.
    ClientDetails sansMoment = complet();
    sansMoment.montantSaisiLe.clear();
    EXPECT_FALSE(sansMoment.toMap().contains("tarifSuccursales"));
    EXPECT_FALSE(sansMoment.toMap().contains("montantSaisiLe"));
}

TEST(ClientDetailsTest, RoundTrips)
{
    ClientDetails expected = complet();
    for (QString *t : {&expected.entreprise, &expected.telAppel, &expected.telWhatsapp, &expected.adresse,
                       &expected.email, &expected.idmClient, &expected.ville})
        *t = t->trimmed();

    // As a map.
    EXPECT_EQ(ClientDetails::fromMap(complet().toMap()), expected);

    // Through the document database and the local store's JSON copy.
    const backend::Map stored{{"voravoda", backend::Value(backend::mapFromVariant(complet().toMap()))}};
    const db::ConversationsCompanion c = conversationCompanionFromData("t1", "243810000002", stored);
    db::ConversationRow row;
    row.id = "243810000002";
    row.voravodaJson = c.voravodaJson.value();
    EXPECT_EQ(conversationFromRow(row).voravoda, expected);
}

TEST(ClientDetailsTest, Place)
{
    ClientDetails d;
    EXPECT_EQ(d.lieu(), QString());
    d.ville = QStringLiteral("  Lubumbashi ");
    d.etat = QStringLiteral("  ");
    d.pays = QStringLiteral("RD Congo");
    EXPECT_EQ(d.lieu(), QStringLiteral("Lubumbashi, RD Congo"));
    d.etat = QStringLiteral("Haut-Katanga");
    EXPECT_EQ(d.lieu(), QStringLiteral("Lubumbashi, Haut-Katanga, RD Congo"));
    d.ville.clear();
    d.pays.clear();
    EXPECT_EQ(d.lieu(), QStringLiteral("Haut-Katanga"));
}

TEST(ClientDetailsTest, ContactCard)
{
    const FicheContact seul{QStringLiteral("Awa"), {QStringLiteral(" "), QString()}, QString()};
    EXPECT_EQ(seul.libelle(), QStringLiteral("Awa"));
    const QVariantMap m = seul.toMap();
    EXPECT_EQ(m.keys(), (QStringList{"nom", "telephones"}));
    EXPECT_EQ(m.value("telephones").toStringList(), (QStringList{" ", ""}));

    const FicheContact complete{QStringLiteral("Jean"), {QStringLiteral(" +243 81 1 "), QStringLiteral(""),
                                                         QStringLiteral("+243 99 2")},
                                QStringLiteral("Kin SARL")};
    EXPECT_EQ(complete.libelle(), QStringLiteral("Jean (Kin SARL)\n +243 81 1 \n+243 99 2"));
    EXPECT_EQ(complete.toMap().value("entreprise"), QVariant(QStringLiteral("Kin SARL")));
}

} // namespace
