// The reminder record's lenient reading and display rules, the payloads of
// the reminder and template functions, the template texts, and the reasons
// of loss of the pipeline.
#include "data/reminder_repository.h"
#include "data/stage_repository.h"
#include "models/reminder.h"

#include <gtest/gtest.h>

using namespace kovra;

namespace {

const QDateTime kMaintenant(QDate(2026, 10, 8), QTime(10, 0));

Reminder enAttente(qint64 dansMs)
{
    Reminder r;
    r.dueAt = kMaintenant.addMSecs(dansMs);
    return r;
}

constexpr qint64 kMin = 60 * 1000;
constexpr qint64 kHeure = 60 * kMin;
constexpr qint64 kJour = 24 * kHeure;

} // namespace

TEST(ReminderRecordTest, UnknownWordsMissingTimesAndWrongKindsFallBack)
{
    struct Cas
    {
        const char *nom;
        QVariantMap doc;
        ReminderStatus statut;
        ReminderChannel canal;
    };
    const QList<Cas> cas{
        {"status in capitals", {{"status", "DONE"}}, ReminderStatus::pending, ReminderChannel::manual},
        {"status missing", {}, ReminderStatus::pending, ReminderChannel::manual},
        {"sms channel", {{"channel", "sms"}, {"status", "failed"}}, ReminderStatus::failed, ReminderChannel::manual},
        {"known words", {{"channel", "whatsapp"}, {"status", "canceled"}}, ReminderStatus::canceled,
         ReminderChannel::whatsapp},
        {"number as status", {{"status", 3}, {"channel", "email"}}, ReminderStatus::pending, ReminderChannel::email},
    };
    for (const Cas &c : cas) {
        const Reminder r = Reminder::fromDoc(QStringLiteral("r1"), c.doc, kMaintenant);
        EXPECT_EQ(r.status, c.statut) << c.nom;
        EXPECT_EQ(r.channel, c.canal) << c.nom;
        EXPECT_EQ(r.dueAt, kMaintenant) << c.nom;
    }
    const Reminder r = Reminder::fromDoc(
        QStringLiteral("r2"),
        {{"contactName", 12}, {"auto", "true"}, {"note", "Rappeler"}, {"dueAt", QDateTime(QDate(2026, 1, 2), QTime(9, 0))},
         {"closedAt", "hier"}},
        kMaintenant);
    EXPECT_EQ(r.id, "r2");
    EXPECT_EQ(r.contactName, "");
    EXPECT_FALSE(r.autoSent);
    EXPECT_EQ(r.note, "Rappeler");
    EXPECT_EQ(r.dueAt, QDateTime(QDate(2026, 1, 2), QTime(9, 0)));
    EXPECT_FALSE(r.closedAt.has_value());
    EXPECT_TRUE(Reminder::fromDoc({}, {{"auto", true}}, kMaintenant).autoSent);
}

TEST(ReminderRecordTest, CountdownSpellsTheTimeLeftOrLate)
{
    const QList<std::pair<qint64, const char *>> cas{
        {0, "dans moins d'une minute"},
        {59 * 1000, "dans moins d'une minute"},
        {-kMin, "en retard de 1 min"},
        {-10 * kMin, "en retard de 10 min"},
        {90 * kMin, "dans 1 h 30"},
        {-(3 * kHeure + 5 * kMin), "en retard de 3 h 05"},
        {2 * kHeure, "dans 2 h"},
        {23 * kHeure + 59 * kMin, "dans 23 h 59"},
        {kJour, "dans 1 j"},
        {kJour + 5 * kHeure, "dans 1 j 5 h"},
        {30 * kJour, "dans 30 j"},
        {31 * kJour, "dans 1 mois 1 j"},
        {45 * kJour, "dans 1 mois 15 j"},
        {60 * kJour, "dans 2 mois"},
    };
    for (const auto &[ecart, texte] : cas)
        EXPECT_EQ(enAttente(ecart).countdownLabel(kMaintenant), QString::fromUtf8(texte)) << texte;
}

TEST(ReminderRecordTest, OnlyAPendingReminderPastItsTimeIsOverdue)
{
    EXPECT_FALSE(enAttente(0).isOverdue(kMaintenant));
    EXPECT_TRUE(enAttente(0).isOverdue(kMaintenant.addSecs(60)));
    Reminder fait = enAttente(-kJour);
    fait.status = ReminderStatus::done;
    EXPECT_FALSE(fait.isOverdue(kMaintenant));
    EXPECT_TRUE(enAttente(-kJour).isOverdue(kMaintenant));
}

TEST(ReminderRecordTest, DisplayNameAndSearch)
{
    Reminder r;
    r.conversationId = QStringLiteral("243810000001");
    EXPECT_EQ(r.displayName(), "243810000001");
    r.email = QStringLiteral("client@exemple.cd");
    EXPECT_EQ(r.displayName(), "client@exemple.cd");
    r.phone = QStringLiteral("243999");
    EXPECT_EQ(r.displayName(), "243999");
    r.contactName = QStringLiteral("Boulangerie du Centre");
    r.note = QStringLiteral("devis terminaux");
    EXPECT_EQ(r.displayName(), "Boulangerie du Centre");
    EXPECT_TRUE(r.correspond(QStringLiteral("  centre ")));
    EXPECT_TRUE(r.correspond(QStringLiteral("EXEMPLE")));
    EXPECT_TRUE(r.correspond(QString()));
    EXPECT_FALSE(r.correspond(QStringLiteral("devis")));
}

TEST(ReminderPayloadTest, OptionalKeysFollowTheirConditions)
{
    RelanceAProgrammer base;
    base.conversationId = QStringLiteral("c1");
    base.channel = ReminderChannel::whatsapp;
    base.dueAt = QDateTime::fromMSecsSinceEpoch(1'790'000'000'123);
    base.note = QStringLiteral("n");
    struct Cas
    {
        const char *nom;
        std::function<void(RelanceAProgrammer &)> regler;
        QStringList attendues;
    };
    const QStringList toujours{"conversationId", "channel", "dueAtMs", "subject", "body", "note"};
    const QList<Cas> cas{
        {"nothing optional", [](RelanceAProgrammer &) {}, toujours},
        {"agent named", [](RelanceAProgrammer &r) { r.assignedTo = QStringLiteral("u2"); }, toujours + QStringList{"assignedTo"}},
        {"template without language or params", [](RelanceAProgrammer &r) { r.templateName = QStringLiteral("relance"); },
         toujours + QStringList{"templateName"}},
        {"template with both",
         [](RelanceAProgrammer &r) {
             r.templateName = QStringLiteral("relance");
             r.templateLang = QStringLiteral("fr");
             r.templateParams = {QStringLiteral("Awa")};
         },
         toujours + QStringList{"templateName", "templateLang", "templateParams"}},
        {"language without a template",
         [](RelanceAProgrammer &r) {
             r.templateLang = QStringLiteral("fr");
             r.templateParams = {QStringLiteral("Awa")};
         },
         toujours},
    };
    for (const Cas &c : cas) {
        RelanceAProgrammer r = base;
        c.regler(r);
        const QVariantMap m = ReminderRepository::chargeSauvegarde(r);
        QStringList cles = m.keys();
        QStringList attendues = c.attendues;
        cles.sort();
        attendues.sort();
        EXPECT_EQ(cles, attendues) << c.nom;
        EXPECT_EQ(m.value("channel").toString(), "whatsapp") << c.nom;
        EXPECT_EQ(m.value("dueAtMs").toLongLong(), 1'790'000'000'123) << c.nom;
    }
    EXPECT_FALSE(ReminderRepository::chargeCloture("r1", true, std::nullopt, "ok").contains("nextDueAtMs"));
    const QVariantMap suite = ReminderRepository::chargeCloture(
        "r1", false, QDateTime::fromMSecsSinceEpoch(1'790'000'000'000), QString());
    EXPECT_EQ(suite.value("nextDueAtMs").toLongLong(), 1'790'000'000'000);
    EXPECT_EQ(suite.value("done").toBool(), false);
    EXPECT_EQ(suite.value("outcome").toString(), "");
}

TEST(StageReasonsTest, ConfiguredReasonsElseTheSixDefaults)
{
    EXPECT_EQ(StageRepository::raisonsDepuis(QVariant()).size(), 6);
    EXPECT_EQ(StageRepository::raisonsDepuis(QVariant(QStringLiteral("Prix"))), StageRepository::raisonsParDefaut());
    EXPECT_EQ(StageRepository::raisonsDepuis(QVariantList{}), StageRepository::raisonsParDefaut());
    EXPECT_EQ(StageRepository::raisonsDepuis(QVariantList{QString(), QStringLiteral("Trop cher"), 3}),
              (QStringList{"Trop cher", "3"}));
    EXPECT_EQ(StageRepository::raisonsParDefaut().first(), "Prix trop élevé");
}
