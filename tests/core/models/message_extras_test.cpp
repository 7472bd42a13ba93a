// The extras of a message read back from their JSON text: positions,
// contact cards and the forwarding mark never fail a reading, the digits
// to call are the ones a person would dial, and the map arithmetic puts the
// point where the tile server draws it.
#include "models/message_extras.h"

#include <gtest/gtest.h>

using namespace kovra;

namespace {

std::optional<QString> json(const char *texte)
{
    return QString::fromUtf8(texte);
}

} // namespace

TEST(ExtrasMessage, ReadsAPositionOnlyFromTwoNumbers)
{
    struct Case
    {
        const char *name;
        std::optional<QString> extras;
        std::optional<PositionPartagee> attendu;
    };
    const Case cases[] = {
        {"absent", std::nullopt, std::nullopt},
        {"empty text", QString(), std::nullopt},
        {"not JSON", json("location"), std::nullopt},
        {"JSON array", json("[1,2]"), std::nullopt},
        {"location not an object", json(R"({"location":"Goma"})"), std::nullopt},
        {"latitude as text", json(R"({"location":{"lat":"-1.6","lng":29.2}})"), std::nullopt},
        {"longitude missing", json(R"({"location":{"lat":-1.6}})"), std::nullopt},
        {"integers", json(R"({"location":{"lat":0,"lng":15}})"), PositionPartagee{0, 15, {}, {}}},
        {"with name and address",
         json(R"({"location":{"lat":-4.3217,"lng":15.3125,"name":"Agence","address":"Av. du Port 4"}})"),
         PositionPartagee{-4.3217, 15.3125, QStringLiteral("Agence"), QStringLiteral("Av. du Port 4")}},
        {"name as a number", json(R"({"location":{"lat":1,"lng":2,"name":12}})"),
         PositionPartagee{1, 2, QStringLiteral("12"), {}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(positionDe(c.extras), c.attendu);
    }
}

TEST(ExtrasMessage, ReadsContactCardsSkippingForeignElements)
{
    const QList<ContactPartage> lus = contactsDe(json(R"({"contacts":[
        {"nom":"Awa Mbuyi","entreprise":"Mbuyi SARL",
         "telephones":[{"numero":"","waId":"243810000001","type":"CELL"},{"numero":"+243 99 123 45 67"},"texte",7],
         "emails":["awa@mbuyi.cd",42]},
        "pas un objet",
        {"entreprise":null},
        {"nom":"   ","telephones":"243"}
    ]})"));
    ASSERT_EQ(lus.size(), 3);

    const ContactPartage &awa = lus.at(0);
    EXPECT_EQ(awa.nom, QStringLiteral("Awa Mbuyi"));
    EXPECT_EQ(awa.entreprise, QStringLiteral("Mbuyi SARL"));
    // The agents' own cards keep their numbers as texts; other kinds are skipped.
    EXPECT_EQ(awa.telephones,
              (QList<NumeroPartage>{{QString(), QStringLiteral("243810000001")},
                                    {QStringLiteral("+243 99 123 45 67"), QString()},
                                    {QStringLiteral("texte"), QString()}}));
    EXPECT_EQ(awa.emails, (QStringList{QStringLiteral("awa@mbuyi.cd"), QStringLiteral("42")}));
    EXPECT_EQ(awa.premiersChiffres(), QStringLiteral("243810000001"));

    EXPECT_EQ(lus.at(1).nom, QStringLiteral("Contact"));
    EXPECT_TRUE(lus.at(1).entreprise.isEmpty());
    EXPECT_EQ(lus.at(2).nom, QStringLiteral("   "));
    EXPECT_TRUE(lus.at(2).telephones.isEmpty());
    EXPECT_TRUE(lus.at(2).premiersChiffres().isEmpty());

    EXPECT_TRUE(contactsDe(json(R"({"contacts":["a",1,null]})")).isEmpty());
    EXPECT_TRUE(contactsDe(json(R"({"contacts":{"nom":"x"}})")).isEmpty());
    EXPECT_TRUE(contactsDe(json("{")).isEmpty());
}

TEST(ExtrasMessage, DigitsComeFromTheWhatsAppIdentifierElseTheTypedNumber)
{
    struct Case
    {
        const char *name;
        NumeroPartage numero;
        QString chiffres;
    };
    const Case cases[] = {
        {"identifier first", {QStringLiteral("0810000001"), QStringLiteral("243810000001")},
         QStringLiteral("243810000001")},
        {"plus and spaces removed", {QStringLiteral("+243 99 123-45-67"), {}}, QStringLiteral("243991234567")},
        {"no digit", {QStringLiteral("bureau"), {}}, {}},
        {"Arabic-Indic digits are not dialled", {QStringLiteral("٢٤٣"), {}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.numero.chiffres(), c.chiffres);
    }
    ContactPartage premierVide;
    premierVide.telephones = {{QStringLiteral("-"), {}}, {QStringLiteral("243810000001"), {}}};
    EXPECT_TRUE(premierVide.premiersChiffres().isEmpty());
}

TEST(ExtrasMessage, ReadsTheForwardingMarkAsText)
{
    EXPECT_EQ(transfereDe(json(R"({"transfere":"souvent"})")), QString::fromLatin1(kTransfereSouvent));
    EXPECT_EQ(transfereDe(json(R"({"transfere":"oui"})")), QStringLiteral("oui"));
    EXPECT_EQ(transfereDe(json(R"({"transfere":2})")), QStringLiteral("2"));
    EXPECT_TRUE(transfereDe(json(R"({"transfere":null})")).isEmpty());
    EXPECT_TRUE(transfereDe(std::nullopt).isEmpty());
}

TEST(ExtrasMessage, MapLinksWriteTheShortestNumbers)
{
    const PositionPartagee p{-4.3217, 15, {}, {}};
    const QString hote = QStringLiteral("https://cartes.test");
    EXPECT_EQ(p.lienCarte(hote).toString(), QStringLiteral("https://cartes.test/maps/search/?api=1&query=-4.3217,15"));
    EXPECT_EQ(p.lienItineraire(hote).toString(),
              QStringLiteral("https://cartes.test/maps/dir/?api=1&destination=-4.3217,15"));
    EXPECT_EQ(nombreDeCarte(0.1 + 0.2), QStringLiteral("0.30000000000000004"));
    EXPECT_EQ(nombreDeCarte(1e-7), QStringLiteral("0.0000001"));
}

TEST(ExtrasMessage, FindsTheTileHoldingAPoint)
{
    struct Case
    {
        const char *name;
        double lat;
        double lng;
        int colonne;
        int ligne;
    };
    const Case cases[] = {
        {"origin", 0, 0, 32768, 32768},
        {"Kinshasa", -4.3217, 15.3125, 35555, 33555},
        {"far west, 85° north", 85, -180, 0, 107},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TuileOsm t = tuileOsm(c.lat, c.lng);
        EXPECT_EQ(t.colonne, c.colonne);
        EXPECT_EQ(t.ligne, c.ligne);
        EXPECT_GE(t.fractionX, 0.0);
        EXPECT_LT(t.fractionX, 1.0);
        EXPECT_GE(t.fractionY, 0.0);
        EXPECT_LT(t.fractionY, 1.0);
    }
    const TuileOsm origine = tuileOsm(0, 0);
    EXPECT_NEAR(origine.fractionX, 0.0, 1e-9);
    EXPECT_NEAR(origine.fractionY, 0.0, 1e-9);
    EXPECT_EQ(adresseTuile(origine, QStringLiteral("http://127.0.0.1:9")).toString(),
              QStringLiteral("http://127.0.0.1:9/16/32768/32768.png"));
}
