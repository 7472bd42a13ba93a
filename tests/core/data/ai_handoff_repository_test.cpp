// The handoff repository on the embedded backend: the waiting list driven by
// the pending conversations and enriched by their handoffs, the resolved
// list, the silenced list, the server calls' payloads and errors, and the
// report figures.
#include "core/data/data_fixture.h"
#include "data/ai_handoff_repository.h"
#include "data/callable_client.h"

#include <QJsonArray>
#include <QJsonObject>

namespace kovra::test {

namespace {

using backend::Map;

const QDateTime kT0(QDate(2026, 3, 11), QTime(10, 0));

class AiHandoffRepositoryTest : public EmbeddedDataTest
{
protected:
    void conversation(const QString &id, QVariantMap fields)
    {
        serverSet(QStringLiteral("tenants/t1/conversations/") + id, backend::mapFromVariant(fields));
    }
    void handoff(const QString &id, QVariantMap fields)
    {
        serverSet(QStringLiteral("tenants/t1/aiHandoffs/") + id, backend::mapFromVariant(fields));
    }

    // Follows a list until `accepte` holds for its last delivery.
    struct Suivi
    {
        QList<QList<AiHandoff>> livraisons;
        QStringList erreurs;
        Subscription sub;
        QStringList ids() const
        {
            QStringList out;
            if (!livraisons.isEmpty())
                for (const AiHandoff &h : livraisons.last())
                    out.append(h.conversationId.isEmpty() ? h.id : h.conversationId);
            return out;
        }
    };
    std::unique_ptr<Suivi> suivre(std::function<Subscription(AiHandoffRepository::SurListe, StreamErrorCallback)> ouvrir)
    {
        auto s = std::make_unique<Suivi>();
        Suivi *p = s.get();
        s->sub = ouvrir([p](QList<AiHandoff> l) { p->livraisons.append(l); },
                        [p](const backend::BackendError &e) { p->erreurs.append(e.toString()); });
        return s;
    }
    AiHandoffRepository depot() { return AiHandoffRepository(QStringLiteral("t1")); }
};

TEST_F(AiHandoffRepositoryTest, TheWaitingListIsDrivenByPendingConversations)
{
    conversation("c1", {{"status", "pending"}, {"contactName", "Rose"}, {"lastMessageTime", kT0.addSecs(-3600)}});
    conversation("c2", {{"status", "pending"}, {"contactName", "Sans date"}});
    conversation("c3", {{"status", "pending"}, {"contactName", "Équipe"}, {"lastMessageTime", kT0.addSecs(-7200)}});
    conversation("c4", {{"status", "open"}, {"lastMessageTime", kT0}});
    handoff("h1", {{"conversationId", "c1"}, {"type", "reprise"}, {"status", "pending"}, {"motif", "Rappel"}});
    handoff("h2", {{"conversationId", "c1"}, {"type", "commande"}, {"status", "pending"}, {"detail", "Papier"},
                   {"createdAt", kT0.addDays(-2)}});
    handoff("h4", {{"conversationId", "c4"}, {"type", "commande"}, {"status", "pending"}});

    const AiHandoffRepository r = depot();
    auto s = suivre([&](auto l, auto e) { return r.watchEnAttente(std::nullopt, std::nullopt, 1000, l, e); });
    ASSERT_TRUE(waitUntil([&] { return s->ids() == QStringList({"c1", "c3", "c2"}); })) << s->ids().join(',').toStdString();
    const QList<AiHandoff> l = s->livraisons.last();
    EXPECT_EQ(l[0].id, QStringLiteral("h2")) << "the order wins";
    EXPECT_EQ(l[0].detail, QStringLiteral("Papier"));
    EXPECT_EQ(*l[0].createdAt, kT0.addDays(-2));
    EXPECT_TRUE(l[0].parIa);
    EXPECT_FALSE(l[1].parIa);
    EXPECT_EQ(*l[1].createdAt, kT0.addSecs(-7200));
    EXPECT_FALSE(l[2].createdAt);

    // A conversation taken out of waiting leaves the list, whoever did it.
    conversation("c1", {{"status", "resolved"}, {"lastMessageTime", kT0}});
    EXPECT_TRUE(waitUntil([&] { return s->ids() == QStringList({"c3", "c2"}); }));
    EXPECT_TRUE(s->erreurs.isEmpty());
}

TEST_F(AiHandoffRepositoryTest, APeriodKeepsTheLastMessagesFromItsStartToBeforeItsEnd)
{
    const QDateTime debut = kT0.addDays(-1);
    conversation("avant", {{"status", "pending"}, {"lastMessageTime", debut.addMSecs(-1)}});
    conversation("debut", {{"status", "pending"}, {"lastMessageTime", debut}});
    conversation("dedans", {{"status", "pending"}, {"lastMessageTime", kT0.addSecs(-60)}});
    conversation("fin", {{"status", "pending"}, {"lastMessageTime", kT0}});
    conversation("sans", {{"status", "pending"}});
    const AiHandoffRepository r = depot();
    auto s = suivre([&](auto l, auto e) { return r.watchEnAttente(debut, kT0, 1000, l, e); });
    EXPECT_TRUE(waitUntil([&] { return s->ids() == QStringList({"dedans", "debut"}); })) << s->ids().join(',').toStdString();
}

TEST_F(AiHandoffRepositoryTest, HandoffsPastTheCapShowTheirCustomersAsPutInWaitingByTheStaff)
{
    // Identifier order: "a" (whose conversation no longer waits) and "b" fill the cap.
    handoff("a", {{"conversationId", "x"}, {"status", "pending"}});
    handoff("b", {{"conversationId", "c1"}, {"status", "pending"}});
    handoff("c", {{"conversationId", "c2"}, {"status", "pending"}});
    conversation("c1", {{"status", "pending"}, {"lastMessageTime", kT0}});
    conversation("c2", {{"status", "pending"}, {"lastMessageTime", kT0.addSecs(-5)}});
    const AiHandoffRepository r = depot();
    auto s = suivre([&](auto l, auto e) { return r.watchEnAttente(std::nullopt, std::nullopt, 2, l, e); });
    ASSERT_TRUE(waitUntil([&] { return s->ids() == QStringList({"c1", "c2"}); }));
    EXPECT_TRUE(s->livraisons.last()[0].parIa);
    EXPECT_FALSE(s->livraisons.last()[1].parIa);
}

TEST_F(AiHandoffRepositoryTest, ResolvedHandoffsNewestFirstWithinTheirCreationPeriod)
{
    handoff("r1", {{"status", "resolved"}, {"createdAt", kT0.addDays(-3)}, {"resolvedByName", "Awa"}});
    handoff("r2", {{"status", "resolved"}, {"createdAt", kT0.addSecs(-60)}});
    handoff("r3", {{"status", "resolved"}, {"createdAt", kT0.addDays(-10)}});
    handoff("p1", {{"status", "pending"}, {"createdAt", kT0}});
    const AiHandoffRepository r = depot();
    auto tous = suivre([&](auto l, auto e) { return r.watchResolus(std::nullopt, std::nullopt, 1000, l, e); });
    ASSERT_TRUE(waitUntil([&] { return tous->ids() == QStringList({"r2", "r1", "r3"}); }));
    EXPECT_EQ(tous->livraisons.last()[1].resolvedByName, QStringLiteral("Awa"));
    EXPECT_TRUE(tous->livraisons.last()[1].estResolu());
    auto semaine = suivre([&](auto l, auto e) { return r.watchResolus(kT0.addDays(-7), kT0, 1000, l, e); });
    EXPECT_TRUE(waitUntil([&] { return semaine->ids() == QStringList({"r2", "r1"}); }));
}

TEST_F(AiHandoffRepositoryTest, SilencedConversationsWithALastMessageNewestFirst)
{
    conversation("m1", {{"aiMuted", true}, {"lastMessageTime", kT0.addSecs(-100)}, {"contactName", "Rose"}});
    conversation("m2", {{"aiMuted", true}, {"lastMessageTime", kT0}});
    conversation("m3", {{"aiMuted", true}});
    conversation("n1", {{"aiMuted", false}, {"lastMessageTime", kT0}});
    const AiHandoffRepository r = depot();
    auto s = suivre([&](auto l, auto e) { return r.watchSilencieux(300, l, e); });
    ASSERT_TRUE(waitUntil([&] { return s->ids() == QStringList({"m2", "m1"}); }));
    EXPECT_EQ(s->livraisons.last()[1].titre(), QStringLiteral("Rose"));
    EXPECT_EQ(await(r.compterSilencieux()), std::optional<qint64>(3));
}

TEST_F(AiHandoffRepositoryTest, StatusChangesSendTheirPayloadAndPassServerErrorsOnUnchanged)
{
    QList<QJsonObject> recus;
    backend_->functions().registerFunction(
        QStringLiteral("setHandoffStatus"),
        [&recus](const backend::CallContext &, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
            recus.append(data.toObject());
            if (data.toObject().value("conversationId").toString() == "refuse")
                throw backend::FunctionError(QStringLiteral("permission-denied"), QStringLiteral("Droits insuffisants."));
            co_return QJsonValue(QJsonObject{{"ok", true}});
        });
    const AiHandoffRepository r = depot();
    await(r.setStatus(AiHandoff::kResolved, QStringLiteral("Awa"), QStringLiteral("c1"), QStringLiteral("h2")));
    await(r.setStatus(AiHandoff::kPending, QString(), QStringLiteral("c3"), QString()));
    ASSERT_EQ(recus.size(), 2);
    EXPECT_EQ(recus[0], (QJsonObject{{"status", "resolved"}, {"conversationId", "c1"}, {"id", "h2"}, {"byName", "Awa"}}));
    EXPECT_EQ(recus[1], (QJsonObject{{"status", "pending"}, {"conversationId", "c3"}})) << "no id, no name";

    try {
        await(r.setStatus(AiHandoff::kResolved, QString(), QStringLiteral("refuse"), QString()));
        FAIL() << "refused";
    } catch (const CallableException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("permission-denied"));
        EXPECT_EQ(e.message(), QStringLiteral("Droits insuffisants."));
    }
    // The digest is not served by the embedded server: "unavailable", as is.
    try {
        await(r.apercuResume(false));
        FAIL() << "unavailable";
    } catch (const CallableException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("unavailable"));
        EXPECT_TRUE(e.message().contains(QStringLiteral("previewHandoffDigest")));
    }
}

TEST_F(AiHandoffRepositoryTest, TheDigestPreviewSendsItsFlagAndGivesTheAnswerAsIs)
{
    QList<QJsonObject> recus;
    backend_->functions().registerFunction(
        QStringLiteral("previewHandoffDigest"),
        [&recus](const backend::CallContext &, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
            recus.append(data.toObject());
            co_return QJsonValue(QJsonObject{{"villes", QJsonArray{QJsonObject{{"ville", "Goma"}, {"lignes", 2}}}},
                                             {"extra", "gardé"}});
        });
    const QVariantMap reponse = await(depot().apercuResume(true));
    ASSERT_EQ(recus.size(), 1);
    EXPECT_EQ(recus[0], (QJsonObject{{"send", true}}));
    EXPECT_EQ(reponse.value("extra").toString(), QStringLiteral("gardé"));
    EXPECT_EQ(reponse.value("villes").toList().value(0).toMap().value("ville").toString(), QStringLiteral("Goma"));
}

TEST_F(AiHandoffRepositoryTest, ReportFiguresCountTheWaitTheSilencesAndWhatTheUserClosed)
{
    conversation("p1", {{"status", "pending"}, {"city", "Kinshasa "}, {"aiMuted", true}});
    conversation("p2", {{"status", "pending"}, {"city", "Goma"}});
    conversation("p3", {{"status", "pending"}, {"aiMuted", true}});
    conversation("o1", {{"status", "open"}, {"city", "Kinshasa"}, {"aiMuted", true}});
    const QDateTime debut = kT0.addDays(-7);
    handoff("r1", {{"resolvedByUid", uid_}, {"resolvedAt", debut}});
    handoff("r2", {{"resolvedByUid", uid_}, {"resolvedAt", kT0}});
    handoff("r3", {{"resolvedByUid", uid_}, {"resolvedAt", kT0.addDays(-1).toUTC().toString(Qt::ISODate)}});
    handoff("r4", {{"resolvedByUid", uid_}});
    handoff("r5", {{"resolvedByUid", "autre"}, {"resolvedAt", kT0.addDays(-1)}});
    const AiHandoffRepository r = depot();

    struct Cas
    {
        const char *nom;
        QStringList villes;
        AiHandoffRepository::Chiffres attendu;
    };
    const Cas cas[] = {
        {"every branch", {}, {3, 3, 2}},
        {"Kinshasa", {"kinshasa"}, {1, 2, 2}},
        {"a blank name counts the silences without a city", {"Goma", " "}, {1, 1, 2}},
    };
    for (const Cas &c : cas)
        EXPECT_EQ(await(r.chiffresRapport(debut, kT0, uid_, c.villes)), c.attendu) << c.nom;
}

} // namespace

} // namespace kovra::test
