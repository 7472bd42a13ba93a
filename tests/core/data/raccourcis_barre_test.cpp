// The store of a user's bar shortcuts on a real embedded backend: what a
// stored document reads as, the live watch, and saves online and offline.
#include "core/data/data_fixture.h"
#include "data/raccourcis_barre.h"
#include "services/network_service.h"

using namespace kovra;
using namespace kovra::test;
using backend::Map;
using backend::Value;

namespace {

TEST(RaccourcisBarreLecture, ReadsTrimmedUniqueTextsInTheirFirstOrder)
{
    const struct
    {
        const char *nom;
        std::optional<QVariantMap> data;
        QStringList attendu;
    } cas[] = {
        {"absent document", std::nullopt, {}},
        {"no cles", QVariantMap{{"autre", 1}}, {}},
        {"cles not a list", QVariantMap{{"cles", QStringLiteral("chat")}}, {}},
        {"texts, numbers, blanks and repeats",
         QVariantMap{{"cles", QVariantList{QStringLiteral("  chat "), QStringLiteral("chat"), 12, QString()}}},
         {QStringLiteral("chat"), QStringLiteral("12")}},
        {"order of first appearance",
         QVariantMap{{"cles", QVariantList{QStringLiteral("stock"), QStringLiteral("vente"), QStringLiteral("stock")}}},
         {QStringLiteral("stock"), QStringLiteral("vente")}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(RaccourcisBarre::lire(c.data), c.attendu);
    }
    // No limit on reading.
    QVariantList trente;
    for (int i = 0; i < 30; ++i)
        trente.append(QStringLiteral("k%1").arg(i));
    EXPECT_EQ(RaccourcisBarre::lire(QVariantMap{{"cles", trente}}).size(), 30);
}

class RaccourcisBarreTest : public EmbeddedDataTest
{
protected:
    RaccourcisBarre store() const { return RaccourcisBarre(QString::fromLatin1(kTenant), uid_); }
    Map server()
    {
        const auto doc = await(backend_->documentServer().adminGet(backend::ResourcePath::parse(store().documentPath()).take()));
        return doc ? doc->fields : Map();
    }
};

TEST_F(RaccourcisBarreTest, SavesTheFirstTwentyFiveKeysAndTheWatchBringsThemBack)
{
    QList<QStringList> vus;
    Subscription sub = store().watch([&](QStringList cles) { vus.append(cles); });
    ASSERT_TRUE(waitUntil([&] { return !vus.isEmpty(); }));
    EXPECT_TRUE(vus.last().isEmpty());

    QStringList trente;
    for (int i = 0; i < 30; ++i)
        trente.append(QStringLiteral("k%1").arg(i));
    await(store().enregistrer(trente));

    const Map doc = server();
    ASSERT_EQ(doc.count(QStringLiteral("cles")), 1u);
    const backend::Array cles = doc.at(QStringLiteral("cles")).toArray();
    ASSERT_EQ(cles.size(), 25u);
    EXPECT_EQ(cles.front().toString(), QStringLiteral("k0"));
    EXPECT_EQ(cles.back().toString(), QStringLiteral("k24"));
    EXPECT_EQ(doc.at(QStringLiteral("majLe")).type(), backend::ValueType::Timestamp);
    EXPECT_EQ(doc.size(), 2u);
    ASSERT_TRUE(waitUntil([&] { return vus.last().size() == 25; }));
    EXPECT_EQ(vus.last(), trente.mid(0, 25));

    // A save replaces the whole document.
    serverSet(store().documentPath(), Map{{"cles", Value(backend::Array{Value("stock")})}, {"autre", Value(1)}});
    await(store().enregistrer({QStringLiteral("vente")}));
    EXPECT_EQ(server().count(QStringLiteral("autre")), 0u);
    EXPECT_TRUE(waitUntil([&] { return vus.last() == QStringList{QStringLiteral("vente")}; }));
}

TEST_F(RaccourcisBarreTest, OfflineTheSaveReturnsAtOnceAndGoesUpWithTheLink)
{
    NetworkService::instance().setEnLigne(false);
    link().setState(backend::NetworkLink::State::Offline);
    await(store().enregistrer({QStringLiteral("stock")}));
    EXPECT_EQ(server().count(QStringLiteral("cles")), 0u);

    NetworkService::instance().setEnLigne(true);
    link().setState(backend::NetworkLink::State::Online);
    EXPECT_TRUE(waitUntil([&] { return server().count(QStringLiteral("cles")) == 1; }));
}

TEST_F(RaccourcisBarreTest, ARefusedSaveIsLoggedAndReachesTheCallerOnline)
{
    LogRecorder logs;
    RaccourcisBarre autre(QStringLiteral("autre-espace"), uid_);
    bool refuse = false;
    try {
        await(autre.enregistrer({QStringLiteral("stock")}));
    } catch (const std::exception &) {
        refuse = true;
    }
    EXPECT_TRUE(refuse);
    EXPECT_FALSE(logs.withPrefix(QStringLiteral("[ÉCRITURE LOCALE] raccourcis de la barre refusée : ")).isEmpty());
}

} // namespace
