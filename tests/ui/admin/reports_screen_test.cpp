// The contact reports through their screen, on the embedded backend with the
// application's document rules: the live list filtered on the reports to
// handle, rows as an administrator reads them, handling and reopening through
// the row's menu (the list follows the database, on every open screen), and
// a refused handling shown in the error dialog.
#include "ui/admin/comptes_fixture.h"

#include "state/auth_controller.h"
#include "ui/admin/reports_screen.h"
#include "utils/async.h"

#include <QListView>
#include <QMenu>
#include <QTest>
#include <QToolButton>

using namespace kovra;
using namespace kovra::test;
using backend::Map;
using backend::Value;

namespace {

TEST(ReportsRowsTest, RowsSayWhoReportedWhomWhyAndWhen)
{
    AppReport r;
    r.conversationId = QStringLiteral("243810000001");
    r.contactName = QStringLiteral("   ");
    r.note = QStringLiteral("  ");
    EXPECT_EQ(ReportsScreen::titre(r), QStringLiteral("243810000001")) << "a blank name: the conversation";
    EXPECT_EQ(ReportsScreen::ligneNote(r), QString()) << "a blank note: no line";
    EXPECT_EQ(ReportsScreen::lignePar(r), QStringLiteral("Signalé par un agent")) << "no author, no date yet";
    EXPECT_EQ(ReportsScreen::libelleAction(r), QStringLiteral("Marquer comme traité"));

    r.contactName = QStringLiteral("Rose");
    r.note = QStringLiteral(" m'insulte ");
    r.reporterName = QStringLiteral("Awa");
    r.createdAt = QDateTime(QDate(2026, 3, 5), QTime(14, 7));
    r.status = QStringLiteral("done");
    EXPECT_EQ(ReportsScreen::titre(r), QStringLiteral("Rose"));
    EXPECT_EQ(ReportsScreen::ligneNote(r), QStringLiteral("« m'insulte »"));
    EXPECT_EQ(ReportsScreen::lignePar(r), QStringLiteral("Signalé par Awa · 05/03 14:07 · traité"));
    EXPECT_EQ(ReportsScreen::libelleAction(r), QStringLiteral("Rouvrir"));
}

class ReportsScreenTest : public ComptesFixture
{
protected:
    void signalement(const QString &id, const QString &nom, int minutes, const QString &statut = QStringLiteral("open"))
    {
        serverSet(QStringLiteral("tenants/%1/reports/%2").arg(tenantId_, id),
                  {{"conversationId", Value("conv-" + id)},
                   {"contactName", Value(nom)},
                   {"motif", Value("Harcèlement ou insultes")},
                   {"note", Value("")},
                   {"reporterName", Value("Awa")},
                   {"reporterUid", Value("u-awa")},
                   {"status", Value(statut)},
                   {"createdAt", Value(backend::Timestamp::fromDateTime(QDateTime(QDate(2026, 12, 16), QTime(9, minutes))))}});
    }

    ReportsScreen *ouvrir()
    {
        auto *e = new ReportsScreen(tenantId_);
        pousser(e);
        EXPECT_TRUE(waitUntil([&] { return e->recu(); }));
        return e;
    }

    static QStringList titres(ReportsScreen *e)
    {
        QStringList l;
        for (const AppReport &r : e->modele()->signalements())
            l << r.contactName;
        return l;
    }

    // Opens the row's menu by its button and picks the one entry.
    void agirSurLigne(ReportsScreen *e, int ligne, const QString &libelleAttendu)
    {
        QListView *liste = e->liste();
        const QRect r = liste->visualRect(e->modele()->index(ligne));
        QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, QPoint(r.right() - 30, r.top() + 30));
        auto *menu = trouver<QMenu>(QStringLiteral("menuSignalement"));
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions().first()->text(), libelleAttendu);
        menu->actions().first()->trigger();
        menu->close();
    }
};

TEST_F(ReportsScreenTest, HandlingTakesAReportOutOfTheOnesToHandleAndReopeningBringsItBack)
{
    signalement(QStringLiteral("r1"), QStringLiteral("Rose"), 10);
    signalement(QStringLiteral("r2"), QStringLiteral("Paul"), 20);
    signalement(QStringLiteral("r3"), QStringLiteral("Ancien"), 5, QStringLiteral("done"));
    ReportsScreen *e = ouvrir();
    ASSERT_TRUE(waitUntil([&] { return titres(e) == QStringList{"Paul", "Rose"}; })) << titres(e).join(",").toStdString();
    EXPECT_EQ(e->boutonFiltre()->toolTip(), QStringLiteral("Voir aussi les signalements traités"));

    // The filter off: every report, newest first, without a new read.
    e->boutonFiltre()->click();
    EXPECT_EQ(titres(e), (QStringList{"Paul", "Rose", "Ancien"}));
    EXPECT_EQ(e->boutonFiltre()->toolTip(), QStringLiteral("Ne voir que ceux à traiter"));
    e->boutonFiltre()->click();

    // A second screen open elsewhere follows the same gestures.
    auto *autre = new ReportsScreen(tenantId_);
    autre->setAttribute(Qt::WA_DontShowOnScreen);
    autre->show();
    ASSERT_TRUE(waitUntil([&] { return titres(autre).size() == 2; }));

    agirSurLigne(e, 0, QStringLiteral("Marquer comme traité"));
    ASSERT_TRUE(waitUntil([&] { return titres(e) == QStringList{"Rose"}; }));
    ASSERT_TRUE(waitUntil([&] { return titres(autre) == QStringList{"Rose"}; }));
    const std::optional<Map> r2 = doc(QStringLiteral("tenants/%1/reports/r2").arg(tenantId_));
    ASSERT_TRUE(r2.has_value());
    EXPECT_EQ(r2->at("status").toString(), QStringLiteral("done"));
    EXPECT_EQ(r2->at("handledBy").toString(), ContexteSession::instance().auth()->user()->displayName());
    EXPECT_EQ(r2->at("handledAt").type(), backend::ValueType::Timestamp);

    agirSurLigne(e, 0, QStringLiteral("Marquer comme traité"));
    ASSERT_TRUE(waitUntil([&] { return e->texteVide() == QStringLiteral("Aucun signalement à traiter."); }));

    // The handled ones show again with the filter off, and can be reopened.
    e->boutonFiltre()->click();
    ASSERT_EQ(titres(e), (QStringList{"Paul", "Rose", "Ancien"}));
    EXPECT_TRUE(ReportsScreen::lignePar(e->modele()->signalements().at(0)).endsWith(QStringLiteral(" · traité")));
    agirSurLigne(e, 0, QStringLiteral("Rouvrir"));
    ASSERT_TRUE(waitUntil([&] { return !e->modele()->signalements().at(0).traite(); }));
    const std::optional<Map> rouvert = doc(QStringLiteral("tenants/%1/reports/r2").arg(tenantId_));
    EXPECT_EQ(rouvert->at("status").toString(), QStringLiteral("open"));
    EXPECT_EQ(rouvert->at("handledBy").toString(), r2->at("handledBy").toString()) << "reopening keeps the last handling";
    delete autre;
}

TEST_F(ReportsScreenTest, NoReportSaysWhereReportsComeFrom)
{
    ReportsScreen *e = ouvrir();
    EXPECT_EQ(e->texteVide(), QStringLiteral("Aucun signalement à traiter."));
    e->boutonFiltre()->click();
    EXPECT_EQ(e->texteVide(), QStringLiteral("Aucun signalement."));
}

TEST_F(ReportsScreenTest, ARefusedHandlingIsShownAndTheReportKeepsItsState)
{
    signalement(QStringLiteral("r1"), QStringLiteral("Rose"), 10);
    ReportsScreen *e = ouvrir();
    ASSERT_TRUE(waitUntil([&] { return titres(e).size() == 1; }));
    // A report removed on the server meanwhile: handling it would create a
    // handled report out of nothing, which the rules refuse.
    AppReport disparu = e->modele()->signalements().first();
    disparu.id = QStringLiteral("disparu");
    async::fireAndForget(e->action(disparu), QStringLiteral("TEST"));
    QDialog *d = dialogue(QStringLiteral("Action impossible"));
    ASSERT_NE(d, nullptr);
    d->accept();
    EXPECT_FALSE(doc(QStringLiteral("tenants/%1/reports/disparu").arg(tenantId_)).has_value());
    EXPECT_EQ(titres(e), QStringList{"Rose"});
}

} // namespace
