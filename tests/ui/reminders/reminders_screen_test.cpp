// The reminders screen over the embedded backend's reminder functions: what
// each user reads, the search and chips, the cap banner, the row texts, the
// minute redraw, and the cancel, close and delete actions through their
// dialogs and sheets.
#include "relances_fixture.h"
#include "services/notification_service.h"
#include "ui/common/bandeau_plafond.h"
#include "ui/common/kovra_search_field.h"
#include "ui/reminders/reminder_sheets.h"
#include "ui/reminders/reminders_screen.h"

#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>

using namespace kovra;
using namespace kovra::test;
using backend::Map;
using backend::Timestamp;
using backend::Value;

namespace {

class RemindersScreenTest : public RelancesFixture
{
protected:
    RemindersScreen *ouvrir()
    {
        auto *s = new RemindersScreen(services(), true);
        Navigateur::racine()->pousser(s);
        return s;
    }

    static Value le(const QDateTime &t) { return Value(Timestamp::fromDateTime(t)); }

    static QStringList noms(ListeRelances *l)
    {
        QStringList out;
        for (const Reminder &r : l->modele()->relances())
            out.append(r.displayName());
        return out;
    }
};

TEST_F(RemindersScreenTest, ACommercialReadsOnlyHisRemindersInEveryTab)
{
    membre(QStringLiteral("commercial"));
    for (const char *statut : {"pending", "done", "failed"}) {
        relance(QStringLiteral("a_") + statut, Map{{"status", Value(statut)}, {"assignedTo", Value(uid_)},
                                                   {"contactName", Value("Le mien")}});
        relance(QStringLiteral("b_") + statut, Map{{"status", Value(statut)}, {"assignedTo", Value("u-autre")},
                                                   {"contactName", Value("L'autre")}});
    }
    RemindersScreen *s = ouvrir();
    for (int onglet = 0; onglet < 3; ++onglet) {
        ListeRelances *l = s->liste(onglet);
        ASSERT_TRUE(waitUntil([&] { return l->etat() == QLatin1String("liste"); })) << onglet;
        EXPECT_EQ(noms(l), QStringList{"Le mien"}) << onglet;
    }
}

TEST_F(RemindersScreenTest, SearchAndChipsFilterEveryTabWithTheirOwnEmptyTexts)
{
    membre(QStringLiteral("tenant_admin"));
    relance(QStringLiteral("r1"), Map{{"status", Value("pending")}, {"contactName", Value("Boulangerie du Centre")},
                                      {"note", Value("devis terminaux")}, {"channel", Value("manual")}});
    RemindersScreen *s = ouvrir();
    ListeRelances *aVenir = s->liste(0);
    ASSERT_TRUE(waitUntil([&] { return aVenir->etat() == QLatin1String("liste"); }));
    ASSERT_TRUE(waitUntil([&] { return s->liste(1)->etat() == QLatin1String("vide"); }));
    EXPECT_EQ(s->liste(1)->texteCentre()->text(), "Rien n'est encore parti.");
    EXPECT_EQ(s->liste(2)->texteCentre()->text(), "Aucun échec, aucune annulation.");

    s->recherche()->setTexte(QStringLiteral("centre"));
    EXPECT_EQ(noms(aVenir), QStringList{"Boulangerie du Centre"});
    s->recherche()->setTexte(QStringLiteral("devis"));
    EXPECT_EQ(aVenir->etat(), "vide");
    EXPECT_EQ(aVenir->texteCentre()->text(), "Aucune relance ne correspond.");
    s->recherche()->effacer();
    s->puces().at(3)->click(); // "WhatsApp automatique"
    for (int onglet = 0; onglet < 3; ++onglet)
        EXPECT_EQ(s->liste(onglet)->texteCentre()->text(), "Aucune relance ne correspond.") << onglet;
    s->puces().at(3)->click(); // the selected chip stays selected
    EXPECT_TRUE(s->puces().at(3)->isChecked());
    s->puces().at(0)->click();
    EXPECT_EQ(aVenir->etat(), "liste");
}

TEST_F(RemindersScreenTest, AFullPageShowsTheBannerAndChargerPlusReadsTwoHundredMore)
{
    membre(QStringLiteral("tenant_admin"));
    QList<backend::WriteOp> ops;
    for (int i = 0; i < 201; ++i)
        ops.append(backend::WriteOp::set(
            backend::ResourcePath::parse(QStringLiteral("tenants/t1/reminders/p%1").arg(i)).take(),
            Map{{"status", Value("pending")}, {"conversationId", Value(kConv)}, {"dueAt", le(kDebut.addSecs(i * 60))}}));
    await(backend_->documentServer().adminCommit(ops));
    RemindersScreen *s = ouvrir();
    ListeRelances *l = s->liste(0);
    ASSERT_TRUE(waitUntil([&] { return l->modele()->rowCount() == 200; }));
    EXPECT_TRUE(l->bandeau()->isVisible());
    EXPECT_EQ(l->bandeau()->texte(), QStringLiteral("200 premiers affichés. Il peut y en avoir d'autres."));
    l->bandeau()->boutonChargerPlus()->click();
    EXPECT_EQ(l->taillePage(), 400);
    ASSERT_TRUE(waitUntil([&] { return l->modele()->rowCount() == 201; }));
    EXPECT_FALSE(l->bandeau()->isVisible());
}

TEST_F(RemindersScreenTest, RowTextsFollowTheStatus)
{
    const QDateTime maintenant = kDebut;
    Reminder r;
    r.dueAt = kDebut.addSecs(-600);
    EXPECT_EQ(ligneStatutRelance(r, maintenant), "en retard de 10 min — le 08/10 à 09:50");
    EXPECT_EQ(couleurStatutRelance(r, maintenant), QColor(0xE4, 0x32, 0x2B));

    r.status = ReminderStatus::canceled;
    r.canceledByName = QStringLiteral("Grâce");
    r.canceledAt = QDateTime(QDate(2026, 10, 10), QTime(16, 20));
    r.outcome = QStringLiteral("commande passée");
    r.channel = ReminderChannel::manual;
    EXPECT_EQ(ligneStatutRelance(r, maintenant), "✖ annulé par Grâce le 10/10 à 16:20 — commande passée");
    EXPECT_EQ(ligneDetailRelance(r), "À faire moi-même");

    r.status = ReminderStatus::failed;
    EXPECT_EQ(ligneStatutRelance(r, maintenant), "⚠ non envoyé — motif inconnu");
    EXPECT_EQ(ligneDetailRelance(r), "À faire moi-même · → commande passée");

    r.status = ReminderStatus::done;
    r.autoSent = true;
    r.sentAt = QDateTime(QDate(2025, 10, 8), QTime(10, 0));
    EXPECT_EQ(ligneStatutRelance(r, maintenant), "✅ envoyé automatiquement le 08/10/2025 à 10:00");
    r.autoSent = false;
    r.closedByName = QStringLiteral("Grâce");
    r.closedAt.reset();
    EXPECT_EQ(ligneStatutRelance(r, maintenant), "✔ coché par Grâce");

    r.status = ReminderStatus::skipped;
    r.templateName = QStringLiteral("relance_devis");
    r.note = QStringLiteral("Rappeler");
    r.outcome.clear();
    EXPECT_EQ(ligneStatutRelance(r, maintenant), "Pas fait — Grâce (échéance du 08/10 à 09:50)");
    EXPECT_EQ(ligneDetailRelance(r), "À faire moi-même · modèle « relance_devis » · Rappeler");
}

TEST_F(RemindersScreenTest, OtherActionsAreForAnAdministratorOnAClosedReminder)
{
    ReminderDelegate d([] { return kDebut; });
    Reminder attente, close;
    close.status = ReminderStatus::done;
    EXPECT_EQ(d.actions(attente), (QList<ActionRelance>{ActionRelance::Cloturer, ActionRelance::Annuler}));
    EXPECT_EQ(d.actions(close), QList<ActionRelance>{ActionRelance::Ouvrir});
    d.setAdmin(true);
    EXPECT_EQ(d.actions(attente), (QList<ActionRelance>{ActionRelance::Cloturer, ActionRelance::Annuler}));
    EXPECT_EQ(d.actions(close), (QList<ActionRelance>{ActionRelance::Ouvrir, ActionRelance::Autres}));
}

TEST_F(RemindersScreenTest, TheCountdownIsRedrawnEveryMinute)
{
    relance(QStringLiteral("r1"), Map{{"status", Value("pending")}, {"dueAt", le(kDebut.addSecs(30))}});
    RemindersScreen *s = ouvrir();
    ListeRelances *l = s->liste(0);
    ASSERT_TRUE(waitUntil([&] { return l->modele()->rowCount() == 1; }));
    const Reminder r = l->modele()->relances().first();
    auto maintenant = [this] { return QDateTime::fromMSecsSinceEpoch(horloge->maintenantMs()); };
    EXPECT_FALSE(r.isOverdue(maintenant()));
    EXPECT_EQ(horloge->enAttente(), 1u);
    int redessins = 0;
    QObject::connect(l->modele(), &QAbstractItemModel::layoutChanged, [&] { ++redessins; });
    horloge->avancer(60 * 1000);
    EXPECT_EQ(redessins, 1);
    EXPECT_TRUE(r.isOverdue(maintenant()));
    EXPECT_EQ(ligneStatutRelance(r, maintenant()), "en retard de moins d'une minute — le 08/10 à 10:00");
    EXPECT_EQ(horloge->enAttente(), 1u); // armed again for the next minute
}

TEST_F(RemindersScreenTest, CancellingAsksAReasonAndMarksTheRowBusyUntilTheServerAnswers)
{
    relance(QStringLiteral("r1"), Map{{"status", Value("pending")}, {"assignedTo", Value(uid_)}});
    RemindersScreen *s = ouvrir();
    ASSERT_TRUE(waitUntil([&] { return s->liste(0)->modele()->rowCount() == 1; }));
    const Reminder r = s->liste(0)->modele()->relances().first();

    s->agir(r, ActionRelance::Annuler);
    auto *dialogue = trouver<QDialog>(QStringLiteral("annulationRelance"));
    ASSERT_NE(dialogue, nullptr);
    dialogue->findChild<QPushButton *>(QStringLiteral("garder"))->click();
    pumpEvents(20);
    EXPECT_EQ(doc(QStringLiteral("r1"))->at("status").toString(), "pending");

    s->agir(r, ActionRelance::Annuler);
    dialogue = trouver<QDialog>(QStringLiteral("annulationRelance"));
    ASSERT_NE(dialogue, nullptr);
    dialogue->findChild<QLineEdit *>(QStringLiteral("motifAnnulation"))->setText(QStringLiteral(" commande passée "));
    dialogue->findChild<QPushButton *>(QStringLiteral("confirmerAnnulation"))->click();
    EXPECT_TRUE(s->occupees().contains(QStringLiteral("r1")));
    ASSERT_TRUE(waitUntil([&] { return s->occupees().isEmpty(); }));
    const Map d = *doc(QStringLiteral("r1"));
    EXPECT_EQ(d.at("status").toString(), "canceled");
    EXPECT_EQ(d.at("outcome").toString(), "commande passée");
    ASSERT_TRUE(waitUntil([&] { return s->liste(2)->modele()->rowCount() == 1; }));
    EXPECT_EQ(s->liste(0)->etat(), "vide");
}

TEST_F(RemindersScreenTest, ARefusedChangeIsToldAndTheRowIsFreedAgain)
{
    relance(QStringLiteral("r1"), Map{{"status", Value("pending")}, {"assignedTo", Value("u-autre")}});
    membre(QStringLiteral("commercial"));
    RemindersScreen *s = new RemindersScreen(services(), true);
    Navigateur::racine()->pousser(s);
    Reminder r;
    r.id = QStringLiteral("r1");
    await(s->annuler(r, {}));
    EXPECT_TRUE(ditMessage(QStringLiteral("Cette relance ne vous est pas confiée.")));
    EXPECT_TRUE(s->occupees().isEmpty());
}

TEST_F(RemindersScreenTest, ClosingInAWeekAsNotDoneCreatesTheNextReminder)
{
    relance(QStringLiteral("r1"), Map{{"status", Value("pending")}, {"assignedTo", Value(uid_)},
                                      {"note", Value("Rappeler pour le devis")}});
    RemindersScreen *s = ouvrir();
    ASSERT_TRUE(waitUntil([&] { return s->liste(0)->modele()->rowCount() == 1; }));
    s->agir(s->liste(0)->modele()->relances().first(), ActionRelance::Cloturer);
    auto *f = trouver<FeuilleCloture>();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->selectionnee(0)); // "Ne pas reprogrammer" at first
    f->puces().at(3)->click();       // "Dans 1 semaine"
    EXPECT_TRUE(f->selectionnee(3));
    EXPECT_FALSE(f->selectionnee(0));
    f->compteRendu()->setPlainText(QStringLiteral(" Pas décroché "));
    f->boutonPasFait()->click();
    EXPECT_FALSE(f->boutonFait()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return doc(QStringLiteral("r1"))->at("status").toString() == "skipped"; }));
    EXPECT_EQ(doc(QStringLiteral("r1"))->at("outcome").toString(), "Pas décroché");
    QList<Reminder> ouvertes;
    ASSERT_TRUE(waitUntil([&] {
        ouvertes = s->liste(0)->modele()->relances();
        return ouvertes.size() == 1 && ouvertes.first().id != QLatin1String("r1");
    }));
    EXPECT_EQ(ouvertes.first().dueAt, kDebut.addDays(7));
}

TEST_F(RemindersScreenTest, AFailedCloseStaysInTheSheetInRed)
{
    relance(QStringLiteral("r1"), Map{{"status", Value("done")}});
    Reminder r;
    r.id = QStringLiteral("r1");
    FeuilleCloture f(r, std::make_shared<ReminderRepository>(QStringLiteral("t1")), [] { return kDebut; });
    await(f.soumettre(true));
    EXPECT_EQ(f.texteErreur()->text(), "Cette relance n'est plus en attente : la liste va se mettre à jour.");
    EXPECT_TRUE(f.boutonFait()->isEnabled());
}

TEST_F(RemindersScreenTest, AnAdministratorDeletesAClosedReminderFromItsOtherActions)
{
    membre(QStringLiteral("tenant_admin"));
    relance(QStringLiteral("r1"), Map{{"status", Value("failed")}, {"error", Value("Numéro invalide")}});
    RemindersScreen *s = ouvrir();
    ASSERT_TRUE(waitUntil([&] { return s->liste(2)->modele()->rowCount() == 1; }));
    s->agir(s->liste(2)->modele()->relances().first(), ActionRelance::Autres);
    auto *supprimer = trouver<QPushButton>(QStringLiteral("supprimerRelance"));
    ASSERT_NE(supprimer, nullptr);
    supprimer->click();
    ASSERT_TRUE(waitUntil([&] { return !doc(QStringLiteral("r1")).has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return s->liste(2)->etat() == QLatin1String("vide"); }));
}

TEST_F(RemindersScreenTest, OpeningAReminderAsksTheShellForItsConversation)
{
    RemindersScreen *s = ouvrir();
    Reminder sans;
    s->ouvrirConversation(sans);
    EXPECT_FALSE(NotificationService::instance().conversationAOuvrir().has_value());
    Reminder r;
    r.conversationId = kConv;
    s->ouvrirConversation(r);
    EXPECT_EQ(NotificationService::instance().conversationAOuvrir(), kConv);
    EXPECT_EQ(Navigateur::racine()->profondeur(), 1);
    NotificationService::instance().setConversationAOuvrir(std::nullopt);
}

TEST_F(RemindersScreenTest, WithoutAWorkspaceOnlyTheTitleAndAWord)
{
    ServicesRelances sans = services();
    sans.user.reset();
    sans.tenantId.clear();
    RemindersScreen s(sans, false);
    ASSERT_NE(s.texteSansEntreprise(), nullptr);
    EXPECT_EQ(s.texteSansEntreprise()->text(), "Entreprise inconnue.");
    EXPECT_EQ(s.onglets(), nullptr);
}

} // namespace
