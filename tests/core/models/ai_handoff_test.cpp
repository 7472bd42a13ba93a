// The handoff record: its two sources, the age and urgency of a wait, the
// choice of a conversation's handoff, branch keys and counts, the periods.
#include "models/ai_handoff.h"

#include <gtest/gtest.h>

using namespace kovra;

namespace {

const QDateTime kMaintenant(QDate(2026, 3, 11), QTime(10, 30)); // a Wednesday

AiHandoff attenteDepuis(qint64 minutes, const QString &status = AiHandoff::kPending)
{
    AiHandoff h = AiHandoff::fromHandoffDoc(QStringLiteral("h"), {{"status", status}});
    h.createdAt = kMaintenant.addSecs(-minutes * 60);
    return h;
}

} // namespace

TEST(AiHandoffRecord, AgeAndUrgencyFollowTheHoursWaited)
{
    struct Cas
    {
        const char *nom;
        qint64 minutes;
        QString age;
        int urgence;
    };
    const Cas cas[] = {
        {"59 minutes", 59, QStringLiteral("à l'instant"), 0},
        {"one hour", 60, QStringLiteral("1 h"), 0},
        {"3 h 59", 239, QStringLiteral("3 h"), 0},
        {"4 hours", 240, QStringLiteral("4 h"), 1},
        {"23 h 59", 23 * 60 + 59, QStringLiteral("23 h"), 1},
        {"24 hours", 24 * 60, QStringLiteral("1 j"), 2},
        {"35 hours", 35 * 60, QStringLiteral("1 j"), 2},
        {"36 hours", 36 * 60, QStringLiteral("2 j"), 2},
        {"72 hours", 72 * 60, QStringLiteral("3 j"), 3},
        {"a month", 30 * 24 * 60, QStringLiteral("30 j"), 3},
        {"in the future", -120, QStringLiteral("à l'instant"), 0},
    };
    for (const Cas &c : cas) {
        const AiHandoff h = attenteDepuis(c.minutes);
        EXPECT_EQ(h.age(kMaintenant), c.age) << c.nom;
        EXPECT_EQ(h.urgence(kMaintenant), c.urgence) << c.nom;
    }
    EXPECT_EQ(attenteDepuis(200 * 60, AiHandoff::kResolved).urgence(kMaintenant), 0) << "resolved";
    AiHandoff sansDate = attenteDepuis(0);
    sansDate.createdAt.reset();
    EXPECT_EQ(sansDate.heures(kMaintenant), 0);
    EXPECT_EQ(sansDate.age(kMaintenant), QStringLiteral("à l'instant"));
}

TEST(AiHandoffRecord, ReadsAHandoffDocument)
{
    struct Cas
    {
        const char *nom;
        QVariant type;
        QVariant status;
        QString typeLu;
        QString statusLu;
    };
    const Cas cas[] = {
        {"order", "commande", "resolved", AiHandoff::kCommande, AiHandoff::kResolved},
        {"order with spaces", " commande ", "pending", AiHandoff::kCommande, AiHandoff::kPending},
        {"capital C", "Commande", QVariant(), AiHandoff::kAttente, AiHandoff::kPending},
        {"take-over", "reprise", "en_cours", AiHandoff::kAttente, AiHandoff::kPending},
        {"nothing", QVariant(), "Resolved", AiHandoff::kAttente, AiHandoff::kPending},
    };
    for (const Cas &c : cas) {
        QVariantMap data;
        if (c.type.isValid())
            data.insert("type", c.type);
        if (c.status.isValid())
            data.insert("status", c.status);
        const AiHandoff h = AiHandoff::fromHandoffDoc(QStringLiteral("h1"), data);
        EXPECT_EQ(h.type, c.typeLu) << c.nom;
        EXPECT_EQ(h.status, c.statusLu) << c.nom;
        EXPECT_TRUE(h.parIa) << c.nom;
    }

    const QDateTime cree(QDate(2026, 3, 9), QTime(21, 0));
    const AiHandoff h = AiHandoff::fromHandoffDoc(
        QStringLiteral("h2"),
        {{"conversationId", "243810000001"}, {"contactName", "Rose"}, {"phone", "243810000001"}, {"city", "Lubumbashi"},
         {"motif", "Commande"}, {"detail", "3 rouleaux de papier thermique"}, {"rappels", 2.7},
         {"voravoda", QVariantMap{{"entreprise", "Boutique Rose"}, {"email", "rose@exemple.cd"}}},
         {"createdAt", cree.toUTC()}, {"resolvedByName", "Awa"}});
    EXPECT_EQ(h.id, QStringLiteral("h2"));
    EXPECT_EQ(h.conversationId, QStringLiteral("243810000001"));
    EXPECT_EQ(h.entreprise, QStringLiteral("Boutique Rose"));
    EXPECT_EQ(h.email, QStringLiteral("rose@exemple.cd"));
    EXPECT_EQ(h.rappels, 2);
    ASSERT_TRUE(h.createdAt);
    EXPECT_EQ(*h.createdAt, cree);
    EXPECT_EQ(h.resolvedByName, QStringLiteral("Awa"));
    // A time stored as text is no creation time.
    EXPECT_FALSE(AiHandoff::fromHandoffDoc(QStringLiteral("h"), {{"createdAt", "2026-03-09T21:00:00"}}).createdAt);
}

TEST(AiHandoffRecord, AWaitingConversationTakesWhatItsHandoffKnows)
{
    const QDateTime dernier(QDate(2026, 3, 10), QTime(8, 0));
    const QVariantMap conv{{"status", "pending"}, {"contactName", "Rose"}, {"city", "Kinshasa"},
                           {"lastMessageTime", dernier}, {"voravoda", QVariantMap{{"email", "r@x.cd"}}}};

    // Put in waiting by the staff: no handoff.
    const AiHandoff equipe = AiHandoff::fromConversation(QStringLiteral("243810000001"), conv);
    EXPECT_TRUE(equipe.id.isEmpty());
    EXPECT_EQ(equipe.type, AiHandoff::kAttente);
    EXPECT_EQ(equipe.status, AiHandoff::kPending);
    EXPECT_FALSE(equipe.parIa);
    EXPECT_EQ(equipe.phone, QStringLiteral("243810000001")) << "the identifier when the phone is missing";
    ASSERT_TRUE(equipe.createdAt);
    EXPECT_EQ(*equipe.createdAt, dernier);
    EXPECT_EQ(equipe.email, QStringLiteral("r@x.cd"));

    AiHandoff h = AiHandoff::fromHandoffDoc(
        QStringLiteral("h9"), {{"type", "commande"}, {"motif", "Commande"}, {"detail", "Papier"}, {"rappels", 3},
                               {"createdAt", QDateTime(QDate(2026, 3, 7), QTime(21, 0))}, {"status", "resolved"}});
    const AiHandoff ia = AiHandoff::fromConversation(QStringLiteral("c"), conv, &h);
    EXPECT_EQ(ia.id, QStringLiteral("h9"));
    EXPECT_EQ(ia.type, AiHandoff::kCommande);
    EXPECT_EQ(ia.status, AiHandoff::kPending) << "always pending";
    EXPECT_EQ(ia.detail, QStringLiteral("Papier"));
    EXPECT_EQ(ia.rappels, 3);
    EXPECT_EQ(*ia.createdAt, QDateTime(QDate(2026, 3, 7), QTime(21, 0)));
    EXPECT_TRUE(ia.parIa);

    // A handoff without a time leaves the conversation's last message.
    h.createdAt.reset();
    EXPECT_EQ(*AiHandoff::fromConversation(QStringLiteral("c"), conv, &h).createdAt, dernier);
}

TEST(AiHandoffRecord, TitleFallsBackFromNameToPhoneToIdentifier)
{
    EXPECT_EQ(AiHandoff::fromConversation("c1", {{"contactName", "Rose"}, {"phone", "243"}}).titre(), "Rose");
    EXPECT_EQ(AiHandoff::fromConversation("c1", {{"phone", "243810"}}).titre(), "+243810");
    EXPECT_EQ(AiHandoff::fromConversation("c1", {}).titre(), "+c1");
    EXPECT_EQ(AiHandoff::fromHandoffDoc("h", {{"conversationId", "c7"}}).titre(), "c7");
}

TEST(AiHandoffRecord, AnOrderWinsOverAPlainWaitForTheSameConversation)
{
    const auto fiche = [](const char *id, const char *conv, const char *type) {
        return AiHandoff::fromHandoffDoc(QString::fromLatin1(id), {{"conversationId", conv}, {"type", type}});
    };
    struct Cas
    {
        const char *nom;
        QList<AiHandoff> lus;
        QString gardee;
    };
    const Cas cas[] = {
        {"order read second", {fiche("a", "c", "reprise"), fiche("b", "c", "commande")}, "b"},
        {"order read first", {fiche("b", "c", "commande"), fiche("a", "c", "reprise")}, "b"},
        {"two waits", {fiche("a", "c", "reprise"), fiche("b", "c", "autre")}, "a"},
        {"two orders", {fiche("a", "c", "commande"), fiche("b", "c", "commande")}, "a"},
    };
    for (const Cas &c : cas) {
        const QHash<QString, AiHandoff> m = motifsParConversation(c.lus);
        ASSERT_EQ(m.size(), 1) << c.nom;
        EXPECT_EQ(m.value("c").id, c.gardee) << c.nom;
    }
    EXPECT_TRUE(motifsParConversation({fiche("x", "", "commande")}).isEmpty()) << "no conversation";
}

TEST(AiHandoffRecord, BranchKeysAndWaitingCounts)
{
    EXPECT_EQ(clefVilleHandoff(QStringLiteral("  Lubumbashi ")), clefVilleHandoff(QStringLiteral("LUBUMBASHI")));
    EXPECT_EQ(clefVilleHandoff(QStringLiteral("Mbuji-Mayi  Été\tÇà")), QStringLiteral("mbuji-mayi ete ca"));

    const QList<QVariantMap> docs{
        {{"status", "pending"}, {"city", "kinshasa "}},
        {{"status", "pending"}},
        {{"status", "pending"}, {"city", "Goma"}},
        {{"status", "open"}, {"city", "Kinshasa"}},
    };
    struct Cas
    {
        const char *nom;
        QStringList villes;
        int attendu;
    };
    const Cas cas[] = {
        {"every branch", {}, 3},
        {"blank names only", {"", "  "}, 3},
        {"Kinshasa", {"Kinshasa"}, 1},
        {"Kinshasa and Goma", {"KINSHASA", "goma"}, 2},
    };
    for (const Cas &c : cas)
        EXPECT_EQ(compterEnAttente(docs, c.villes), c.attendu) << c.nom;
}

TEST(AiHandoffRecord, PeriodsRunFromTheirStartToTomorrow)
{
    struct Cas
    {
        const char *nom;
        PeriodeHandoff periode;
        QDate jour;
        QDate debut;
    };
    const Cas cas[] = {
        {"today", PeriodeHandoff::Aujourdhui, QDate(2026, 3, 11), QDate(2026, 3, 11)},
        {"week on a Monday", PeriodeHandoff::Semaine, QDate(2026, 3, 9), QDate(2026, 3, 9)},
        {"week on a Sunday", PeriodeHandoff::Semaine, QDate(2026, 3, 15), QDate(2026, 3, 9)},
        {"month on the 1st", PeriodeHandoff::Mois, QDate(2026, 3, 1), QDate(2026, 3, 1)},
        {"month on the 31st", PeriodeHandoff::Mois, QDate(2026, 3, 31), QDate(2026, 3, 1)},
        {"everything", PeriodeHandoff::Tout, QDate(2026, 3, 11), QDate(2026, 3, 11)},
        {"two dates not chosen", PeriodeHandoff::Personnalisee, QDate(2026, 3, 11), QDate(2026, 3, 11)},
    };
    for (const Cas &c : cas) {
        const auto [debut, fin] = bornesPeriode(c.periode, QDateTime(c.jour, QTime(17, 45)));
        EXPECT_EQ(debut, QDateTime(c.debut, QTime(0, 0))) << c.nom;
        EXPECT_EQ(fin, QDateTime(c.jour.addDays(1), QTime(0, 0))) << c.nom;
    }
}

TEST(AiHandoffRecord, StoredTimesAreReadFromTimesAndIsoTexts)
{
    const QDateTime t(QDate(2026, 3, 9), QTime(21, 0));
    EXPECT_EQ(quandHandoff(t.toUTC()), t);
    EXPECT_EQ(quandHandoff(QStringLiteral("2026-03-09T20:00:00Z")), QDateTime(QDate(2026, 3, 9), QTime(20, 0), Qt::UTC).toLocalTime());
    EXPECT_FALSE(quandHandoff(QStringLiteral("hier soir")));
    EXPECT_FALSE(quandHandoff(42));
    EXPECT_EQ(msHandoff(QVariant()), 0);
    EXPECT_EQ(msHandoff(t), t.toMSecsSinceEpoch());
}
