// The conversation's actions driven through the menu, its sheets and
// dialogs, against the local store and the embedded backend.
#include "core/models/house_scope.h"
#include "ui/conversation/actions_fixture.h"
#include "ui/conversation/actions/dialogue_suppression_client.h"
#include "ui/conversation/actions/feuille_signalement.h"
#include "ui/conversation/ecran/crochets_conversation.h"
#include "ui/common/champ_texte_long.h"

#include "platform/plugins/external_links.h"

#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <utility>

namespace kovra {
namespace {

using test::waitUntil;

class ActionsConversationTest : public test::ActionsFixture
{
protected:
    QListWidget *liste()
    {
        KovraSheet *s = feuille();
        return s ? s->findChild<QListWidget *>(QStringLiteral("listeChoix")) : nullptr;
    }
    QString statutLocal() { return localConversation(kId).value(QStringLiteral("status")).toString(); }
    bool bloqueLocal() { return localConversation(kId).value(QStringLiteral("blocked")).toInt() == 1; }
};

TEST_F(ActionsConversationTest, TheMenuHoldsTheEntriesInOrderWithTheHelpLast)
{
    actions(conversation(), admin());
    QMenu *menu = actions_->construireMenu(ecran_);
    QStringList textes;
    for (QAction *a : menu->actions())
        textes.append(a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(textes.first(), QStringLiteral("🧾 Historique d'achat"));
    EXPECT_EQ(textes.last(), QStringLiteral("Comment ça marche"));
    EXPECT_EQ(textes.at(textes.size() - 2), QStringLiteral("-"));
    EXPECT_TRUE(textes.contains(QStringLiteral("🗑️ Supprimer la conversation")));
    delete menu;
}

TEST_F(ActionsConversationTest, MarkingUnreadQueuesItAndClosesTheConversation)
{
    actions(conversation(), utilisateur(QStringLiteral("u2"), QStringLiteral("agent")));
    choisir(QStringLiteral("unread"));
    ASSERT_TRUE(termine(QStringLiteral("unread")));
    EXPECT_TRUE(ditMessage(QStringLiteral("Marquée comme non lue.")));
    EXPECT_EQ(retours, 1);
    EXPECT_TRUE(waitUntil([&] { return outboxKinds().contains(QStringLiteral("mark_unread")); }));
    EXPECT_EQ(localConversation(kId).value(QStringLiteral("unread_count")).toInt(), 1);
}

TEST_F(ActionsConversationTest, BlockingAsksFirstAndGoesThroughTheOutbox)
{
    actions(conversation(), utilisateur(QStringLiteral("u2"), QStringLiteral("agent")));
    choisir(QStringLiteral("block"));
    QDialog *d = dialogue(QStringLiteral("dialogueBlocage"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Bloquer Rose ?"));
    d->findChild<QPushButton *>(QStringLiteral("boutonAnnuler"))->click();
    ASSERT_TRUE(termine(QStringLiteral("block")));
    EXPECT_FALSE(bloqueLocal()) << "cancelled: nothing changes";
    EXPECT_FALSE(outboxKinds().contains(QStringLiteral("set_blocked")));

    choisir(QStringLiteral("block"));
    d = dialogue(QStringLiteral("dialogueBlocage"));
    ASSERT_NE(d, nullptr);
    d->findChild<QPushButton *>(QStringLiteral("boutonBloquer"))->click();
    EXPECT_TRUE(ditMessage(QStringLiteral("Contact bloqué 🚫")));
    EXPECT_TRUE(bloqueLocal());
    EXPECT_TRUE(outboxKinds().contains(QStringLiteral("set_blocked")));
}

TEST_F(ActionsConversationTest, UnblockingAsksNothing)
{
    actions(conversation([](Conversation &c) { c.blocked = true; }), admin());
    choisir(QStringLiteral("block"));
    EXPECT_TRUE(ditMessage(QStringLiteral("Contact débloqué ✅")));
    EXPECT_FALSE(bloqueLocal());
    EXPECT_TRUE(outboxKinds().contains(QStringLiteral("set_blocked")));
}

TEST_F(ActionsConversationTest, AReportIsFiledThenTheContactBlocked)
{
    actions(conversation(), utilisateur(QStringLiteral("u2"), QStringLiteral("agent")));
    choisir(QStringLiteral("report"));
    KovraSheet *s = feuille();
    ASSERT_NE(s, nullptr);
    auto *envoyer = s->findChild<QPushButton *>(QStringLiteral("envoyerSignalement"));
    EXPECT_FALSE(envoyer->isEnabled()) << "no reason chosen yet";
    s->findChild<QRadioButton *>(QStringLiteral("motif2"))->click();
    EXPECT_TRUE(envoyer->isEnabled());
    s->findChild<ChampTexteLong *>(QStringLiteral("precision"))->setTexte(QStringLiteral("   "));
    EXPECT_TRUE(s->findChild<QCheckBox *>(QStringLiteral("bloquerAussi"))->isChecked());
    envoyer->click();
    ASSERT_TRUE(termine(QStringLiteral("report")));
    EXPECT_TRUE(waitUntil([&] { return messages.contains(QStringLiteral("Contact bloqué 🚫")); }));
    EXPECT_LT(messages.indexOf(QStringLiteral("Signalement transmis à votre administrateur ✅")),
              messages.indexOf(QStringLiteral("Contact bloqué 🚫")));
    EXPECT_TRUE(bloqueLocal());
    const backend::QuerySnapshot r = test::await(db().collection(QStringLiteral("tenants/t1/reports")).get());
    ASSERT_EQ(r.size(), 1);
    const QVariantMap m = backend::mapToVariant(r.docs().first().data());
    EXPECT_EQ(m.value("motif"), QStringLiteral("Arnaque ou tentative de fraude"));
    EXPECT_EQ(m.value("note"), QString());
    EXPECT_EQ(m.value("reporterUid"), QStringLiteral("u2"));
    EXPECT_EQ(m.value("conversationId"), kId);
}

TEST_F(ActionsConversationTest, AReportOnABlockedContactBlocksNothingAndCancellingFilesNothing)
{
    actions(conversation([](Conversation &c) { c.blocked = true; }), admin());
    choisir(QStringLiteral("report"));
    KovraSheet *s = feuille();
    ASSERT_NE(s, nullptr);
    s->findChild<QPushButton *>(QStringLiteral("annulerSignalement"))->click();
    ASSERT_TRUE(termine(QStringLiteral("report")));
    EXPECT_EQ(test::await(db().collection(QStringLiteral("tenants/t1/reports")).get()).size(), 0);

    terminees.clear();
    choisir(QStringLiteral("report"));
    s = feuille();
    ASSERT_NE(s, nullptr);
    s->findChild<QRadioButton *>(QStringLiteral("motif5"))->click();
    s->findChild<QPushButton *>(QStringLiteral("envoyerSignalement"))->click();
    ASSERT_TRUE(termine(QStringLiteral("report")));
    EXPECT_TRUE(ditMessage(QStringLiteral("Signalement transmis à votre administrateur ✅")));
    EXPECT_FALSE(messages.contains(QStringLiteral("Contact bloqué 🚫")));
    EXPECT_FALSE(outboxKinds().contains(QStringLiteral("set_blocked")));
}

TEST_F(ActionsConversationTest, DeletingWithoutBackOfficeAccountAsksForTheWordThenDeletes)
{
    actions(conversation(), admin());
    choisir(QStringLiteral("delete"));
    auto *d = dialogue<DialogueSuppressionClient>(QStringLiteral("dialogueSuppressionClient"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->casePurge(), nullptr);
    EXPECT_NE(d->findChild<QLabel *>(QStringLiteral("sansCompteZomt")), nullptr);
    EXPECT_EQ(d->boutonSupprimer()->text(), QStringLiteral("Supprimer"));
    // The functions host does not offer the inventory: the dialog says so and stays usable.
    ASSERT_TRUE(waitUntil([&] { return !d->chargement(); }));
    const auto *erreur = d->findChild<QLabel *>(QStringLiteral("inventaireErreur"));
    ASSERT_NE(erreur, nullptr);
    EXPECT_TRUE(erreur->text().startsWith(QStringLiteral("Inventaire indisponible : "))) << erreur->text().toStdString();

    struct Cas
    {
        const char *texte;
        bool arme;
    };
    for (const Cas &k : {Cas{"SUPPRIME", false}, Cas{"supprimer", true}, Cas{"  supprimer  ", true}, Cas{"SUPPRIMER!", false}}) {
        d->champ()->setText(QString::fromUtf8(k.texte));
        EXPECT_EQ(d->boutonSupprimer()->isEnabled(), k.arme) << k.texte;
    }
    d->champ()->setText(QStringLiteral("supprimer"));
    d->boutonSupprimer()->click();
    ASSERT_TRUE(termine(QStringLiteral("delete")));
    EXPECT_TRUE(ditMessage(QStringLiteral("Conversation supprimée.")));
    EXPECT_TRUE(localConversation(kId).isEmpty());
    EXPECT_EQ(remote_->callsNamed(QStringLiteral("deleteConversation")).size(), 1);
    EXPECT_EQ(retours, 1);
}

TEST_F(ActionsConversationTest, AFailedPurgeReportsFailureAndKeepsTheConversation)
{
    actions(conversation([](Conversation &c) { c.voravoda.idmClient = QStringLiteral(" 77 "); }), admin());
    choisir(QStringLiteral("delete"));
    auto *d = dialogue<DialogueSuppressionClient>(QStringLiteral("dialogueSuppressionClient"));
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->casePurge(), nullptr);
    EXPECT_TRUE(d->casePurge()->isChecked());
    EXPECT_EQ(d->boutonSupprimer()->text(), QStringLiteral("Tout supprimer"));
    EXPECT_FALSE(d->findChild<QLabel *>(QStringLiteral("avertissementTables"))->isHidden());
    d->casePurge()->setChecked(false);
    EXPECT_EQ(d->boutonSupprimer()->text(), QStringLiteral("Supprimer"));
    EXPECT_TRUE(d->findChild<QLabel *>(QStringLiteral("avertissementTables"))->isHidden());
    d->casePurge()->setChecked(true);
    d->champ()->setText(QStringLiteral("SUPPRIMER"));
    d->boutonSupprimer()->click();
    QString titre;
    ASSERT_TRUE(waitUntil([&] { return !erreurOuverte(&titre).isEmpty(); }));
    fermerErreur();
    ASSERT_TRUE(termine(QStringLiteral("delete")));
    EXPECT_EQ(titre, QStringLiteral("Opération impossible")) << "a server error keeps the default title";
    EXPECT_FALSE(localConversation(kId).isEmpty()) << "nothing is deleted when the purge fails";
    EXPECT_TRUE(remote_->callsNamed(QStringLiteral("deleteConversation")).isEmpty());
    for (const QString &m : messages)
        EXPECT_FALSE(m.startsWith(QStringLiteral("Client supprimé"))) << "never a success";
    EXPECT_EQ(retours, 0);
}

TEST_F(ActionsConversationTest, AFailedDeletionSaysSoAndKeepsItOpen)
{
    remote_->failing = QStringLiteral("deleteConversation");
    actions(conversation(), admin());
    choisir(QStringLiteral("delete"));
    auto *d = dialogue<DialogueSuppressionClient>(QStringLiteral("dialogueSuppressionClient"));
    ASSERT_NE(d, nullptr);
    d->champ()->setText(QStringLiteral("SUPPRIMER"));
    d->boutonSupprimer()->click();
    QString titre;
    ASSERT_TRUE(waitUntil([&] { return !erreurOuverte(&titre).isEmpty(); }));
    fermerErreur();
    ASSERT_TRUE(termine(QStringLiteral("delete")));
    EXPECT_EQ(titre, QStringLiteral("Suppression impossible"));
    EXPECT_FALSE(localConversation(kId).isEmpty());
    EXPECT_FALSE(messages.contains(QStringLiteral("Conversation supprimée.")));
    EXPECT_EQ(retours, 0);
}

TEST_F(ActionsConversationTest, APurgeShowsTheInventoryThenErasesEverything)
{
    QList<QJsonObject> purges;
    QJsonArray tables;
    for (int i = 0; i < 20; ++i)
        tables.append(QJsonObject{{"table", QStringLiteral("table_%1").arg(i)}, {"deleted", i}});
    serve(QStringLiteral("countClientData"), nullptr,
          QJsonObject{{"idm", "77"}, {"messages", 14}, {"total", 190}, {"tables", tables},
                      {"dudire", QJsonObject{{"datefin", "2026-03-01"}, {"deleted", 2}}}});
    serve(QStringLiteral("purgeClientData"), &purges,
          QJsonObject{{"notified", QJsonObject{{"whatsapp", true}}}, {"zomt", QJsonObject{{"totalDeleted", 4}}}});
    actions(conversation([](Conversation &c) { c.voravoda.idmClient = QStringLiteral("77"); }), admin());
    choisir(QStringLiteral("delete"));
    auto *d = dialogue<DialogueSuppressionClient>(QStringLiteral("dialogueSuppressionClient"));
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !d->chargement(); }));
    QStringList lignes;
    for (QLabel *l : d->inventaire()->findChildren<QLabel *>())
        lignes.append(l->text());
    EXPECT_TRUE(lignes.contains(QStringLiteral("• Kovra : la conversation et 14 message(s)")));
    EXPECT_TRUE(lignes.contains(QStringLiteral("• Abonnement en cours jusqu'au 01/03/2026")));
    EXPECT_TRUE(lignes.contains(QStringLiteral("• dudire.abonnement : 2 ligne(s)")));
    EXPECT_TRUE(lignes.contains(QStringLiteral("190 enregistrement(s) MySQL, dans 20 table(s) :")));
    EXPECT_TRUE(lignes.contains(QStringLiteral("… et 8 autre(s) table(s).")));
    EXPECT_EQ(d->inventaire()->findChildren<QWidget *>(QStringLiteral("table")).size(), 12);
    d->champ()->setText(QStringLiteral("SUPPRIMER"));
    d->boutonSupprimer()->click();
    ASSERT_TRUE(termine(QStringLiteral("delete")));
    EXPECT_TRUE(ditMessage(QStringLiteral("Client supprimé — 4 enregistrement(s) effacé(s) dans ZOMT. Le client a été prévenu.")));
    ASSERT_EQ(purges.size(), 1);
    EXPECT_EQ(purges[0].value("notify").toBool(), true);
    EXPECT_EQ(purges[0].value("purgeZomt").toBool(), true);
    EXPECT_TRUE(localConversation(kId).isEmpty());
    EXPECT_EQ(retours, 1);
}

TEST(DialogueSuppression, DatesOfTheInventory)
{
    EXPECT_EQ(DialogueSuppressionClient::fr(QStringLiteral("2026-03-01")), QStringLiteral("01/03/2026"));
    EXPECT_EQ(DialogueSuppressionClient::fr(QStringLiteral("2026-11-25T10:00:00Z")), QStringLiteral("25/11/2026"));
    EXPECT_EQ(DialogueSuppressionClient::fr(QStringLiteral("fin mars")), QStringLiteral("fin mars"));
}

TEST_F(ActionsConversationTest, TheStatusSheetMarksTheCurrentStatusAndWritesTheChoice)
{
    actions(conversation([](Conversation &c) { c.status = QStringLiteral("pending"); }), admin());
    choisir(QStringLiteral("status"));
    QListWidget *l = liste();
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->count(), 3);
    EXPECT_TRUE(l->item(0)->text().startsWith(QStringLiteral("Ouverte")));
    EXPECT_TRUE(l->item(1)->text().endsWith(QStringLiteral("✓"))) << "the current status";
    // Named as the list's chip and its bulk status name it.
    EXPECT_TRUE(l->item(1)->text().startsWith(QStringLiteral("En attente"))) << l->item(1)->text().toStdString();
    Q_EMIT l->itemClicked(l->item(2));
    ASSERT_TRUE(termine(QStringLiteral("status")));
    EXPECT_TRUE(ditMessage(QStringLiteral("Statut : Résolue ✅")));
    EXPECT_EQ(statutLocal(), QStringLiteral("resolved"));
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->objectName() == QStringLiteral("dialogueProgression") && w->isVisible()) << "the progress dialog closed";
}

TEST_F(ActionsConversationTest, TheAssignmentSheetListsTheTeamAndMarksTheUser)
{
    serverSet(QStringLiteral("tenants/t1/users/") + uid_, {{"displayName", backend::Value("Awa")}});
    serverSet("tenants/t1/users/u9", {{"displayName", backend::Value("bruno")}});
    actions(conversation([](Conversation &c) { c.assignedTo = QStringLiteral("u9"); }), admin());
    choisir(QStringLiteral("assign"));
    QListWidget *l = liste();
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->count(), 3);
    EXPECT_EQ(l->item(0)->text(), QStringLiteral("Non assignée"));
    EXPECT_EQ(l->item(1)->text(), QStringLiteral("Awa (moi)"));
    EXPECT_EQ(l->item(2)->text(), QStringLiteral("bruno   ✓"));
    Q_EMIT l->itemClicked(l->item(1));
    ASSERT_TRUE(termine(QStringLiteral("assign")));
    EXPECT_TRUE(ditMessage(QStringLiteral("Assignée à Awa.")));
    EXPECT_EQ(localConversation(kId).value(QStringLiteral("assigned_to")).toString(), uid_);
}

TEST_F(ActionsConversationTest, WithoutTheInboxStateTheUserIsTold)
{
    ContexteSession::instance().setChat(nullptr);
    actions(conversation(), admin());
    choisir(QStringLiteral("unread"));
    EXPECT_TRUE(waitUntil([&] { return erreurOuverte() == SessionDiscussionsAbsente::texte(); }));
    fermerErreur();
    ASSERT_TRUE(termine(QStringLiteral("unread")));
    EXPECT_EQ(retours, 0);
}

TEST_F(ActionsConversationTest, ThePaymentLinkCarriesTheDigitsOfTheIdm)
{
    test::HouseScope maison(QStringLiteral("t1"));
    qputenv("KOVRA_SITE_OPERATEUR", "https://site.test/");
    actions(conversation([](Conversation &c) { c.voravoda.idmClient = QStringLiteral(" 12-34 5 "); }), admin());
    choisir(QStringLiteral("paylink"));
    ASSERT_TRUE(termine(QStringLiteral("paylink")));
    qunsetenv("KOVRA_SITE_OPERATEUR");
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("https://site.test/tramq/mob/pcard2.php?idm=12345"));
    EXPECT_TRUE(ditMessage(QStringLiteral("Lien de paiement copié 🔗")));
}

TEST_F(ActionsConversationTest, EntriesOfLaterModulesOpenAnHonestStandIn)
{
    // Without the application's hook, the entry names the module to come.
    const auto notes = std::exchange(CrochetsConversation::application().notesInternes, {});
    const auto remettre = qScopeGuard([&] { CrochetsConversation::application().notesInternes = notes; });
    actions(conversation(), admin());
    choisir(QStringLiteral("notes"));
    KovraSheet *s = feuille();
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->findChild<QWidget *>(QStringLiteral("feuilleAVenir")), nullptr);
    EXPECT_TRUE(s->findChild<QLabel *>(QStringLiteral("note"))->text().contains(QStringLiteral("« Notes internes »")));
    s->fermer();
    ASSERT_TRUE(termine(QStringLiteral("notes")));
}

TEST_F(ActionsConversationTest, QuickChangesSayWhatTheyDid)
{
    struct Cas
    {
        const char *cle;
        std::function<void(Conversation &)> regler;
        QString message;
        std::function<bool(const QVariantMap &)> local;
    };
    const QList<Cas> cas{
        {"ai_mute", {}, QStringLiteral("L'IA ne répondra plus à ce client. Elle reprendra quand vous le lui rendrez."),
         [](const QVariantMap &r) { return r.value(QStringLiteral("ai_muted")).toInt() == 1; }},
        {"ai_mute", [](Conversation &c) { c.aiMuted = true; }, QStringLiteral("L'IA répond de nouveau à ce client."),
         [](const QVariantMap &r) { return r.value(QStringLiteral("ai_muted")).toInt() == 0; }},
        {"followup_start", {}, QStringLiteral("Relance programmée (J+1) 🔔"),
         [](const QVariantMap &r) { return r.value(QStringLiteral("follow_up_active")).toInt() == 1; }},
        {"followup_stop", [](Conversation &c) { c.followUpActive = true; }, QStringLiteral("Relances arrêtées."),
         [](const QVariantMap &r) { return r.value(QStringLiteral("follow_up_active")).toInt() == 0; }},
    };
    for (const Cas &k : cas) {
        messages.clear();
        terminees.clear();
        actions(conversation(k.regler), admin());
        choisir(QString::fromLatin1(k.cle));
        ASSERT_TRUE(termine(QString::fromLatin1(k.cle))) << k.cle;
        EXPECT_TRUE(ditMessage(k.message)) << k.cle;
        EXPECT_TRUE(waitUntil([&] { return k.local(localConversation(kId)); })) << k.cle;
    }
}

TEST_F(ActionsConversationTest, WithoutAScreenTheGestureClosesNothing)
{
    OptionsActions o;
    o.utilisateur = [u = admin()] { return std::optional<AppUser>(u); };
    o.retour = true;
    o.surRetour = [this] { ++retours; };
    ActionsConversation::gesteDuMenu(ecran_, conversation(), QStringLiteral("unread"), o);
    EXPECT_TRUE(ditMessage(QStringLiteral("Marquée comme non lue.")));
    EXPECT_TRUE(waitUntil([&] { return outboxKinds().contains(QStringLiteral("mark_unread")); }));
    EXPECT_EQ(retours, 0);
}

TEST_F(ActionsConversationTest, TheObservationShowsTheStageNoteUnderItsStage)
{
    actions(conversation([](Conversation &c) {
                c.stage = QStringLiteral("Devis envoyé");
                c.stageNote = QStringLiteral("  Rappeler lundi  ");
            }),
            admin());
    choisir(QStringLiteral("observation"));
    QDialog *d = dialogue(QStringLiteral("dialogueObservation"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("titreObservation"))->text(), QStringLiteral("Observation — Devis envoyé"));
    EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("texteObservation"))->text(), QStringLiteral("Rappeler lundi"));
    d->findChild<QPushButton *>(QStringLiteral("boutonFermer"))->click();
    EXPECT_TRUE(termine(QStringLiteral("observation")));
}

TEST_F(ActionsConversationTest, WhatsAppOpensOnTheNumberOrTheConversation)
{
    QList<QUrl> ouvertes;
    ExternalLinks::setHandler([&](const QUrl &u) {
        ouvertes.append(u);
        return true;
    });
    actions(conversation([](Conversation &c) { c.voravoda.telWhatsapp = QStringLiteral("+243 81 234 5678"); }), admin());
    choisir(QStringLiteral("wa_open"));
    actions(conversation([](Conversation &c) { c.voravoda.telWhatsapp = QStringLiteral("12 34"); }), admin());
    choisir(QStringLiteral("wa_open"));
    ExternalLinks::setHandler({});
    EXPECT_EQ(ouvertes, (QList<QUrl>{QUrl(QStringLiteral("https://wa.me/243812345678")),
                                     QUrl(QStringLiteral("https://wa.me/") + kId)}));
}

TEST_F(ActionsConversationTest, TheBackOfficeRefreshSaysWhetherTheRecordChanged)
{
    QList<QJsonObject> appels;
    serve(QStringLiteral("refreshZomtInfo"), &appels, QJsonObject{{"matched", 1}, {"updated", 0}});
    actions(conversation([](Conversation &c) { c.voravoda.idmClient = QStringLiteral(" 77 "); }), admin());
    choisir(QStringLiteral("zomt_refresh"));
    ASSERT_TRUE(termine(QStringLiteral("zomt_refresh")));
    EXPECT_TRUE(ditMessage(QStringLiteral("La fiche était déjà à jour.")));
    ASSERT_EQ(appels.size(), 1);
    EXPECT_EQ(appels[0].value("idm").toString(), QStringLiteral("77"));

    terminees.clear();
    actions(conversation([](Conversation &c) { c.voravoda.idmClient = QStringLiteral("   "); }), admin());
    ActionsConversation::gesteDuMenu(ecran_, actions_->conversation(), QStringLiteral("zomt_refresh"));
    test::pumpEvents(200);
    EXPECT_EQ(appels.size(), 1) << "an idm of spaces does nothing";
}

TEST_F(ActionsConversationTest, WithoutARightTheEntryIsAbsent)
{
    actions(conversation(), utilisateur(QStringLiteral("u2"), QStringLiteral("agent")));
    QMenu *menu = actions_->construireMenu(ecran_);
    for (QAction *a : menu->actions())
        for (const char *cle : {"assign", "status", "delete", "reminder"})
            EXPECT_NE(a->data().toString(), QLatin1String(cle));
    delete menu;
}

} // namespace
} // namespace kovra
