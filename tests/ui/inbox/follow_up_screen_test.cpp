// The follow-up queue over a real local store and embedded backend, on a
// hand-driven clock: which conversations are due, their chips, the band and
// the three row actions with their messages.
#include "core/state/chat_fixture.h"
#include "support/horloge_manuelle.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/common/navigateur.h"
#include "ui/inbox/follow_up_screen.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QPushButton>

using namespace kovra;
using namespace kovra::test;

namespace {

// Thursday 8 October 2026, 10:00 local time.
const QDateTime kMaintenant(QDate(2026, 10, 8), QTime(10, 0));

class FollowUpScreenTest : public ChatFixture
{
protected:
    void SetUp() override
    {
        ChatFixture::SetUp();
        horloge = std::make_unique<HorlogeManuelle>(kMaintenant.toMSecsSinceEpoch());
        racine_ = std::make_unique<QWidget>();
        navigateur_ = new Navigateur(new QWidget);
        messager_ = new MessagerAuPremierPlan(navigateur_, racine_.get());
        racine_->resize(900, 700);
        racine_->show();
        Navigateur::setRacine(navigateur_);
        QObject::connect(messager_, &MessagerAuPremierPlan::fenetreOuverteChanged, messager_, [this](QDialog *f) {
            if (f)
                messages.append(f->findChild<QLabel *>(QStringLiteral("texteMessage"))->text());
        });
    }
    void TearDown() override
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
        Navigateur::setRacine(nullptr);
        racine_.reset();
        pumpEvents(20);
        ChatFixture::TearDown();
    }

    void due(const QString &id, const QString &nom, const QDateTime &le, int stage, bool bloque = false)
    {
        auto c = fiche(id, nom, kBase);
        c.followUpActive = true;
        c.followUpDueAt = std::optional<qint64>(le.toMSecsSinceEpoch());
        c.followUpStage = qint64(stage);
        c.followUpStartedAt = std::optional<qint64>(kMaintenant.addDays(-3).toMSecsSinceEpoch());
        c.followUpBlocked = bloque;
        store({c});
    }

    FollowUpScreen *ouvrir(std::function<void(QString)> onOpen = {})
    {
        auto *s = new FollowUpScreen(std::move(onOpen), kT1, horloge.get());
        navigateur_->pousser(s);
        return s;
    }

    static QStringList noms(FollowUpScreen *s)
    {
        QStringList out;
        for (const Conversation &c : s->modele()->conversations())
            out.append(c.contactName);
        return out;
    }

    bool ditMessage(const QString &texte) { return waitUntil([&] { return messages.contains(texte); }); }

    std::unique_ptr<HorlogeManuelle> horloge;
    QStringList messages;
    std::unique_ptr<QWidget> racine_;
    Navigateur *navigateur_ = nullptr;
    MessagerAuPremierPlan *messager_ = nullptr;
};

TEST_F(FollowUpScreenTest, TodaysAndLateFollowUpsAreListedEarliestFirstWithTheirChips)
{
    due(QStringLiteral("1"), QStringLiteral("Awa"), QDateTime(kMaintenant.date(), QTime(8, 0)), 1);
    due(QStringLiteral("2"), QStringLiteral("Ben"), kMaintenant.addDays(-1), 2);
    due(QStringLiteral("3"), QStringLiteral("Caro"), QDateTime(kMaintenant.date().addDays(1), QTime(0, 30)), 0);
    due(QStringLiteral("4"), QStringLiteral("Dédé"), QDateTime(kMaintenant.date(), QTime(23, 59)), 7, true);
    FollowUpScreen *s = ouvrir();
    ASSERT_TRUE(waitUntil([&] { return s->etat() == QLatin1String("liste"); }));
    EXPECT_EQ(noms(s), (QStringList{"Ben", "Awa", "Dédé"}));
    const qint64 t = horloge->maintenantMs();
    const QList<Conversation> &l = s->modele()->conversations();
    EXPECT_EQ(puceRelance(l[0], t), "En retard · Relance J+7");
    EXPECT_EQ(puceRelance(l[1], t), "Relance J+3");
    EXPECT_EQ(puceRelance(l[2], t), "Relance J+14");
    EXPECT_TRUE(l[2].followUpBlocked);
    EXPECT_EQ(s->bandeau()->text(),
              "3 relances à traiter. Personnalisez chaque message — c'est là que se font 80 % des ventes.");
    EXPECT_EQ(s->boutonToutLeMonde()->text(), "Relancer tout le monde (3)");
    EXPECT_EQ(bandeauRelances(1).left(21), "1 relance à traiter. ");
    Conversation sansDate;
    EXPECT_FALSE(relanceEnRetard(sansDate, t));
}

TEST_F(FollowUpScreenTest, RowActionsMoveTheRowAtOnceAndTellOnceTheServerHasIt)
{
    due(QStringLiteral("1"), QStringLiteral("Awa"), QDateTime(kMaintenant.date(), QTime(8, 0)), 1);
    due(QStringLiteral("2"), QStringLiteral("Ben"), kMaintenant.addDays(-1), 3);
    due(QStringLiteral("3"), QStringLiteral("Caro"), kMaintenant, 0);
    FollowUpScreen *s = ouvrir();
    ASSERT_TRUE(waitUntil([&] { return s->modele()->rowCount() == 3; }));

    // The last step done: the plan stops, and the message is the same.
    await(s->faite(s->modele()->conversations().at(0)));
    EXPECT_TRUE(ditMessage(QStringLiteral("Relance suivante programmée ✅")));
    ASSERT_TRUE(waitUntil([&] { return noms(s) == QStringList({"Awa", "Caro"}); }));
    EXPECT_FALSE(localConversation(QStringLiteral("2")).value("follow_up_active").toBool());

    await(s->reporter(s->modele()->conversations().at(0)));
    EXPECT_TRUE(ditMessage(QStringLiteral("Reporté à demain.")));
    ASSERT_TRUE(waitUntil([&] { return noms(s) == QStringList({"Caro"}); }));
    EXPECT_EQ(localConversation(QStringLiteral("1")).value("follow_up_due_at").toLongLong(),
              kMaintenant.addDays(1).toMSecsSinceEpoch());
    EXPECT_EQ(s->bandeau()->text().left(21), "1 relance à traiter. ");

    await(s->arreter(s->modele()->conversations().at(0)));
    EXPECT_TRUE(ditMessage(QStringLiteral("Relances arrêtées.")));
    ASSERT_TRUE(waitUntil([&] { return s->etat() == QLatin1String("vide"); }));
}

TEST_F(FollowUpScreenTest, OpeningARowHandsItsConversationToTheCallerAndClosesThePage)
{
    due(QStringLiteral("1"), QStringLiteral("Awa"), kMaintenant, 0);
    QString ouvert;
    FollowUpScreen *s = ouvrir([&](QString id) { ouvert = id; });
    ASSERT_TRUE(waitUntil([&] { return s->modele()->rowCount() == 1; }));
    EXPECT_EQ(navigateur_->profondeur(), 2);
    s->ouvrir(s->modele()->conversations().first());
    EXPECT_EQ(ouvert, "1");
    EXPECT_EQ(navigateur_->profondeur(), 1);
}

TEST_F(FollowUpScreenTest, WithoutAWorkspaceOnlyAWord)
{
    FollowUpScreen s({}, QString(), horloge.get());
    ASSERT_NE(s.texteSansEntreprise(), nullptr);
    EXPECT_EQ(s.texteSansEntreprise()->text(), "Aucune entreprise.");
}

} // namespace
