// The reminder repository against the embedded backend's reminder
// functions: the live lists, the server's stamps, the rights of the caller,
// the refusal of a reminder changed meanwhile, the French messages of the
// failures, and the rule that keeps clients from writing reminders.
#include "core/data/data_fixture.h"
#include "data/reminder_repository.h"
#include "services/regles_documents.h"
#include "services/reminder_functions.h"

using namespace kovra;
using namespace kovra::test;
using backend::Map;
using backend::Value;

namespace {

const QString kConv = QStringLiteral("243810000001");

class ReminderFunctionsTest : public EmbeddedDataTest
{
protected:
    void SetUp() override
    {
        EmbeddedDataTest::SetUp();
        backend_->documentServer().setRuleHook(reglesDocuments());
        registerReminderFunctions(*backend_);
        membre(QStringLiteral("agent"));
        serverSet(QStringLiteral("tenants/t1/conversations/") + kConv,
                  Map{{"contactName", Value("Boulangerie du Centre")},
                      {"phone", Value(kConv)},
                      {"city", Value("Kinshasa")},
                      {"voravoda", Value(Map{{"email", Value("centre@exemple.cd")}})}});
    }

    void membre(const QString &role)
    {
        serverSet(QStringLiteral("tenants/t1/users/") + uid_,
                  Map{{"displayName", Value("Grâce")}, {"role", Value(role)}, {"tenantId", Value("t1")}});
    }

    ReminderRepository repo() const { return ReminderRepository(QStringLiteral("t1")); }

    std::optional<Map> doc(const QString &id)
    {
        const auto d = await(backend_->documentServer().adminGet(
            backend::ResourcePath::parse(QStringLiteral("tenants/t1/reminders/") + id).take()));
        return d ? std::optional<Map>(d->fields) : std::nullopt;
    }

    QString programmer(QDateTime due = QDateTime(QDate(2026, 10, 8), QTime(10, 0)), QString pour = {})
    {
        RelanceAProgrammer r;
        r.conversationId = kConv;
        r.dueAt = due;
        r.note = QStringLiteral("Rappeler pour le devis");
        r.assignedTo = pour;
        return await(repo().save(r));
    }

    QString echecDe(QCoro::Task<void> t)
    {
        try {
            await(std::move(t));
        } catch (const ReminderException &e) {
            return e.message();
        }
        return QStringLiteral("(aucun échec)");
    }
};

TEST_F(ReminderFunctionsTest, SavedReminderCarriesTheContactAndShowsInTheOpenList)
{
    QList<Reminder> ouvertes;
    Subscription s = repo().watchOpen(QString(), 200, [&](QList<Reminder> l) { ouvertes = std::move(l); });
    const QString id = programmer();
    ASSERT_FALSE(id.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return ouvertes.size() == 1; }));
    const Reminder &r = ouvertes.first();
    EXPECT_EQ(r.id, id);
    EXPECT_EQ(r.contactName, "Boulangerie du Centre");
    EXPECT_EQ(r.email, "centre@exemple.cd");
    EXPECT_EQ(r.city, "Kinshasa");
    EXPECT_EQ(r.status, ReminderStatus::pending);
    EXPECT_EQ(r.assignedTo, uid_);
    EXPECT_EQ(r.dueAt, QDateTime(QDate(2026, 10, 8), QTime(10, 0)));
    EXPECT_EQ(doc(id)->at("createdByName").toString(), "Grâce");
}

TEST_F(ReminderFunctionsTest, ClosingWithANextTimeLeavesTheTraceAndCreatesTheNextOne)
{
    const QString id = programmer();
    const QDateTime suivante(QDate(2026, 10, 11), QTime(10, 0));
    await(repo().close(id, false, suivante, QStringLiteral("Pas décroché")));

    QList<Reminder> ouvertes, nonEnvoyees;
    Subscription a = repo().watchOpen(QString(), 200, [&](QList<Reminder> l) { ouvertes = std::move(l); });
    Subscription b = repo().watchUnsent(QString(), 100, [&](QList<Reminder> l) { nonEnvoyees = std::move(l); });
    ASSERT_TRUE(waitUntil([&] { return ouvertes.size() == 1 && nonEnvoyees.size() == 1; }));
    EXPECT_EQ(nonEnvoyees.first().id, id);
    EXPECT_EQ(nonEnvoyees.first().status, ReminderStatus::skipped);
    EXPECT_EQ(nonEnvoyees.first().closedByName, "Grâce");
    EXPECT_EQ(nonEnvoyees.first().outcome, "Pas décroché");
    EXPECT_TRUE(nonEnvoyees.first().closedAt.has_value());
    EXPECT_EQ(ouvertes.first().dueAt, suivante);
    EXPECT_EQ(ouvertes.first().note, "Rappeler pour le devis");
    EXPECT_EQ(ouvertes.first().contactName, "Boulangerie du Centre");

    // Closed: neither closing nor cancelling again.
    EXPECT_EQ(echecDe(repo().close(id, true, std::nullopt, {})),
              "Cette relance n'est plus en attente : la liste va se mettre à jour.");
    EXPECT_EQ(echecDe(repo().cancel(id, {})), "Cette relance n'est plus en attente : la liste va se mettre à jour.");
}

TEST_F(ReminderFunctionsTest, CancelKeepsTheReasonAndWhoCancelled)
{
    const QString id = programmer();
    await(repo().cancel(id, QStringLiteral("  commande passée ")));
    const Map d = *doc(id);
    EXPECT_EQ(d.at("status").toString(), "canceled");
    EXPECT_EQ(d.at("outcome").toString(), "commande passée");
    EXPECT_EQ(d.at("canceledByName").toString(), "Grâce");
    EXPECT_EQ(d.at("canceledAt").type(), backend::ValueType::Timestamp);
}

TEST_F(ReminderFunctionsTest, OnlyAnAdministratorDeletesAndOnlyAClosedReminder)
{
    const QString id = programmer();
    EXPECT_EQ(echecDe(repo().remove(id)), "Seul un administrateur peut supprimer une relance.");
    membre(QStringLiteral("tenant_admin"));
    EXPECT_EQ(echecDe(repo().remove(id)), "Une relance en attente ne se supprime pas : annulez-la.");
    await(repo().cancel(id, {}));
    await(repo().remove(id));
    EXPECT_FALSE(doc(id).has_value());
    EXPECT_EQ(echecDe(repo().remove(id)), "Relance introuvable.");
}

TEST_F(ReminderFunctionsTest, ACommercialActsOnlyOnHisOwnReminders)
{
    const QString autre = programmer(QDateTime(QDate(2026, 10, 8), QTime(10, 0)), QStringLiteral("u-autre"));
    membre(QStringLiteral("commercial"));
    EXPECT_EQ(echecDe(repo().cancel(autre, {})), "Cette relance ne vous est pas confiée.");
    RelanceAProgrammer r;
    r.conversationId = kConv;
    r.dueAt = QDateTime::currentDateTime();
    r.assignedTo = QStringLiteral("u-autre");
    EXPECT_EQ(echecDe([](ReminderRepository depot, RelanceAProgrammer r) -> QCoro::Task<void> {
                  co_await depot.save(r);
              }(repo(), r)),
              "Vous ne pouvez programmer une relance que pour vous-même.");
    const QString sienne = programmer();
    await(repo().close(sienne, true, std::nullopt, {}));
    EXPECT_EQ(doc(sienne)->at("status").toString(), "done");
}

TEST_F(ReminderFunctionsTest, BadInputIsRefusedInFrench)
{
    RelanceAProgrammer r;
    r.dueAt = QDateTime::currentDateTime();
    auto sauver = [this](RelanceAProgrammer r) -> QCoro::Task<void> { co_await repo().save(r); };
    r.conversationId = QStringLiteral("a/b");
    EXPECT_EQ(echecDe(sauver(r)), "Conversation non précisée.");
    r.conversationId = QStringLiteral("inconnue");
    EXPECT_EQ(echecDe(sauver(r)), "Conversation introuvable.");
    EXPECT_EQ(echecDe(repo().cancel(QStringLiteral("../x"), {})), "Relance non précisée.");
}

TEST_F(ReminderFunctionsTest, AnUnservedFunctionGivesTheServersMessageAndClientsCannotWriteReminders)
{
    backend_->functions().unregisterFunction(ReminderRepository::kFonctionAnnuler);
    const QString message = echecDe(repo().cancel(QStringLiteral("r1"), {}));
    EXPECT_FALSE(message.isEmpty());
    EXPECT_NE(message, "(aucun échec)");

    bool refuse = false;
    try {
        await(db().doc(QStringLiteral("tenants/t1/reminders/r9")).set(Map{{"status", Value("done")}}));
    } catch (const backend::BackendException &e) {
        refuse = e.error().is(backend::code::PermissionDenied);
    }
    EXPECT_TRUE(refuse);
}

TEST_F(ReminderFunctionsTest, AFilterOnTheAgentKeepsOnlyHisReminders)
{
    programmer(QDateTime(QDate(2026, 10, 8), QTime(10, 0)), QStringLiteral("u-autre"));
    programmer(QDateTime(QDate(2026, 10, 7), QTime(10, 0)));
    QList<Reminder> siennes, toutes;
    Subscription a = repo().watchOpen(uid_, 200, [&](QList<Reminder> l) { siennes = std::move(l); });
    Subscription b = repo().watchOpen(QString(), 200, [&](QList<Reminder> l) { toutes = std::move(l); });
    ASSERT_TRUE(waitUntil([&] { return siennes.size() == 1 && toutes.size() == 2; }));
    EXPECT_EQ(siennes.first().assignedTo, uid_);
    // Soonest first.
    EXPECT_LT(toutes.at(0).dueAt, toutes.at(1).dueAt);
}

} // namespace
