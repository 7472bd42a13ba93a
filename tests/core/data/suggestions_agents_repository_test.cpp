// Staff reports of difficulties and suggestions: queued first, sent directly
// without a queue, listed newest first.
#include "core/data/data_fixture.h"
#include "data/callable_client.h"
#include "data/suggestions_agents_repository.h"

#include <QRegularExpression>

using namespace kovra;
using namespace kovra::test;

namespace {

struct Sorties
{
    bool fileDisponible = true;
    QList<std::pair<QString, QVariantMap>> enFile;
    QList<std::pair<QString, QVariantMap>> appels;
    std::optional<CallableException> echec;
};

SortiesSuggestions sortiesDe(std::shared_ptr<Sorties> s)
{
    SortiesSuggestions out;
    out.mettreEnFile = [s](QString kind, QVariantMap payload) -> QCoro::Task<bool> {
        if (!s->fileDisponible)
            co_return false;
        s->enFile.append({kind, payload});
        co_return true;
    };
    out.appeler = [s](QString nom, QVariantMap data) -> QCoro::Task<QVariantMap> {
        s->appels.append({nom, data});
        if (s->echec)
            throw *s->echec;
        co_return QVariantMap{};
    };
    return out;
}

TEST(SuggestionsAgents, RecordingQueuesFirstAndCallsOnlyWithoutAQueue)
{
    auto s = std::make_shared<Sorties>();
    const SuggestionsAgentsRepository depot(QStringLiteral("t1"), nullptr, sortiesDe(s));
    const QDate du(2025, 3, 5), au(2025, 3, 12);

    EXPECT_EQ(await(depot.enregistrer(du, au, QStringLiteral("  "), QStringLiteral("\n"))), QString());
    EXPECT_TRUE(s->enFile.isEmpty());
    EXPECT_TRUE(s->appels.isEmpty());

    EXPECT_EQ(await(depot.enregistrer(du, au, QStringLiteral(" Rupture de stock "), QString())), QStringLiteral("file"));
    ASSERT_EQ(s->enFile.size(), 1);
    EXPECT_TRUE(s->appels.isEmpty());
    const QVariantMap payload = s->enFile[0].second;
    EXPECT_EQ(s->enFile[0].first, QStringLiteral("suggestion_agent"));
    EXPECT_EQ(payload.value(QStringLiteral("du")), QStringLiteral("2025-03-05"));
    EXPECT_EQ(payload.value(QStringLiteral("au")), QStringLiteral("2025-03-12"));
    EXPECT_EQ(payload.value(QStringLiteral("difficultes")), QStringLiteral("Rupture de stock"));
    EXPECT_FALSE(payload.contains(QStringLiteral("ville")));
    EXPECT_TRUE(payload.value(QStringLiteral("su")).toString().startsWith(QStringLiteral("su-")));

    s->fileDisponible = false;
    EXPECT_EQ(await(depot.enregistrer(du, au, QString(), QStringLiteral("Un écran de plus"), QStringLiteral("c1"))),
              QStringLiteral("envoye"));
    ASSERT_EQ(s->appels.size(), 1);
    EXPECT_EQ(s->appels[0].first, QStringLiteral("suggestionAgentEnregistrer"));
    EXPECT_EQ(s->appels[0].second.value(QStringLiteral("ville")), QStringLiteral("c1"));

    s->echec = CallableException(QStringLiteral("Vous êtes hors ligne."), QStringLiteral("unavailable"));
    try {
        await(depot.enregistrer(du, au, QStringLiteral("x"), QString()));
        ADD_FAILURE() << "recorded";
    } catch (const SuggestionException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Vous êtes hors ligne."));
    }

    s->echec.reset();
    await(depot.traiter(QStringLiteral("r1"), QStringLiteral("  Merci, c'est noté.  ")));
    EXPECT_EQ(s->appels.last(), (std::pair<QString, QVariantMap>{
                                    QStringLiteral("suggestionAgentTraiter"),
                                    {{QStringLiteral("id"), QStringLiteral("r1")},
                                     {QStringLiteral("reponse"), QStringLiteral("Merci, c'est noté.")}}}));
}

TEST(SuggestionsAgents, KeysAndDays)
{
    const QRegularExpression forme(QStringLiteral("^su-[0-9a-z]+-[abcdefghjkmnpqrstuvwxyz23456789]{8}$"));
    const QString a = SuggestionsAgentsRepository::nouvelleCle(1741132800000);
    const QString b = SuggestionsAgentsRepository::nouvelleCle(1741132800000);
    EXPECT_TRUE(forme.match(a).hasMatch()) << a.toStdString();
    EXPECT_EQ(a.left(a.size() - 8), b.left(b.size() - 8));
    EXPECT_EQ(a.section(QLatin1Char('-'), 1, 1), QString::number(1741132800000LL, 36));
    EXPECT_NE(a.right(8), b.right(8));
    EXPECT_EQ(SuggestionsAgentsRepository::jour(QDate(987, 1, 2)), QStringLiteral("987-01-02"));
}

TEST(SuggestionsAgents, TheRecordReadsItsFieldsLeniently)
{
    const SuggestionAgent r(QStringLiteral("r1"), {{QStringLiteral("type"), QStringLiteral("les_deux")},
                                                   {QStringLiteral("creeLe"), 1741132800000LL},
                                                   {QStringLiteral("traiteLe"), 0},
                                                   {QStringLiteral("traitePar"), QVariantMap{{QStringLiteral("nom"), "Awa"}}},
                                                   {QStringLiteral("nom"), QVariant()}});
    EXPECT_EQ(r.typeLibelle(), QStringLiteral("Difficulté et suggestion"));
    EXPECT_EQ(r.creeLe(), QDateTime::fromMSecsSinceEpoch(1741132800000LL));
    EXPECT_FALSE(r.traiteLe().has_value());
    EXPECT_EQ(r.traiteParNom(), QStringLiteral("Awa"));
    EXPECT_EQ(r.nom(), QString());

    QList<SuggestionAgent> liste{SuggestionAgent(QStringLiteral("sans"), {{QStringLiteral("creeLe"), 0}}),
                                SuggestionAgent(QStringLiteral("ancien"), {{QStringLiteral("creeLe"), 1000}}),
                                SuggestionAgent(QStringLiteral("recent"), {{QStringLiteral("creeLe"), 5000}})};
    SuggestionsAgentsRepository::trierRecentsDabord(liste);
    EXPECT_EQ(liste[0].id(), QStringLiteral("recent"));
    EXPECT_EQ(liste[1].id(), QStringLiteral("ancien"));
    EXPECT_EQ(liste[2].id(), QStringLiteral("sans"));
}

class SuggestionsAgentsLive : public EmbeddedDataTest
{
};

TEST_F(SuggestionsAgentsLive, AllReportsNewestFirstAndAMembersOwn)
{
    const QString base = QStringLiteral("tenants/") + QString::fromLatin1(kTenant) + QStringLiteral("/suggestionsAgents/");
    serverSet(base + QStringLiteral("a"), {{QStringLiteral("uid"), backend::Value(QStringLiteral("u1"))},
                                           {QStringLiteral("creeLe"), backend::Value(qint64(1000))}});
    serverSet(base + QStringLiteral("b"), {{QStringLiteral("uid"), backend::Value(QStringLiteral("u2"))},
                                           {QStringLiteral("creeLe"), backend::Value(qint64(3000))}});
    serverSet(base + QStringLiteral("c"), {{QStringLiteral("uid"), backend::Value(QStringLiteral("u1"))},
                                           {QStringLiteral("creeLe"), backend::Value(qint64(2000))}});
    const SuggestionsAgentsRepository depot(QString::fromLatin1(kTenant));
    QStringList toutes, miennes;
    Subscription s1 = depot.watchToutes([&](QList<SuggestionAgent> l) {
        toutes.clear();
        for (const auto &r : l)
            toutes << r.id();
    });
    Subscription s2 = depot.watchMiennes(QStringLiteral("u1"), [&](QList<SuggestionAgent> l) {
        miennes.clear();
        for (const auto &r : l)
            miennes << r.id();
    });
    ASSERT_TRUE(waitUntil([&] { return toutes.size() == 3 && miennes.size() == 2; }));
    EXPECT_EQ(toutes, (QStringList{"b", "c", "a"}));
    EXPECT_EQ(miennes, (QStringList{"c", "a"}));
}

} // namespace
