// The handoffs screen on a real embedded backend, with a fixed clock: the
// groups, the urgency of each wait, the filters, the cap, the status change
// through the server and the ways to reach the customer.
#include "handoffs_fixture.h"
#include "ui/common/bandeau_plafond.h"
#include "ui/common/ecran_de_barre.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/common/kovra_search_field.h"
#include "ui/common/navigation_menu.h"
#include "ui/handoffs/ai_muted_screen.h"
#include "ui/handoffs/handoffs_screen.h"
#include "ui/home/ecrans_onglets.h"

#include <QComboBox>
#include <QJsonObject>
#include <QLineEdit>
#include <QToolButton>

namespace kovra::test {

namespace {

class HandoffsScreenTest : public HandoffsTest
{
protected:
    HandoffsScreen *ecran(HandoffsScreen::Options o = {})
    {
        if (!o.maintenant)
            o.maintenant = [] { return kT0; };
        return pousser(new HandoffsScreen(true, o));
    }
    bool affiche(HandoffsScreen *e, const QStringList &attendu)
    {
        return waitUntil([&] { return lignes(e->liste()) == attendu; });
    }

    // Three waiting customers: an order of 30 h, a customer the staff put in
    // waiting 80 h ago, a take-over by the agent of 23 h.
    void troisClients()
    {
        conversation("c1", {{"status", "pending"}, {"contactName", "Rose"}, {"phone", "243810000001"},
                            {"city", "Lubumbashi"}, {"lastMessageTime", kT0.addSecs(-600)},
                            {"voravoda", QVariantMap{{"entreprise", "Boutique Rose"}, {"email", "rose@exemple.cd"}}}});
        handoff("h1", {{"conversationId", "c1"}, {"type", "commande"}, {"status", "pending"}, {"motif", "Commande"},
                       {"detail", "3 rouleaux de papier thermique"}, {"rappels", 2}, {"createdAt", kT0.addSecs(-30 * 3600)}});
        conversation("c2", {{"status", "pending"}, {"contactName", "Jean Kabila"}, {"phone", ""}, {"city", "Kinshasa"},
                            {"lastMessageTime", kT0.addSecs(-80 * 3600)}});
        conversation("c3", {{"status", "pending"}, {"contactName", "Marie"}, {"phone", "243820000003"},
                            {"city", "Kinshasa"}, {"lastMessageTime", kT0.addSecs(-3600)}});
        handoff("h3", {{"conversationId", "c3"}, {"type", "reprise"}, {"status", "pending"}, {"motif", "Veut un humain"},
                       {"createdAt", kT0.addSecs(-23 * 3600)}});
    }
};

TEST_F(HandoffsScreenTest, WaitingCustomersAreGroupedWithTheUrgencyOfTheirWait)
{
    troisClients();
    HandoffsScreen *e = ecran();
    ASSERT_TRUE(affiche(e, {"#Commandes à traiter · 1", "c1", "#En attente d'un humain · 2", "c3", "c2"}));
    EXPECT_EQ(e->etat(), QStringLiteral("liste"));
    EXPECT_TRUE(e->cadreAlerte()->isVisibleTo(e));
    EXPECT_EQ(e->alerte()->text(),
              QStringLiteral("2 client(s) attendent depuis plus de 24 h, dont 1 depuis plus de trois jours."));
    EXPECT_FALSE(e->bandeau()->isVisibleTo(e));

    const CarteClient *rose = carte(e->liste(), "c1");
    ASSERT_TRUE(rose);
    EXPECT_EQ(rose->pastille, QStringLiteral("1 j"));
    EXPECT_TRUE(rose->alerte);
    EXPECT_EQ(rose->couleurPastille, QColor(0xF5, 0x7C, 0x00));
    EXPECT_EQ(rose->sousTitre, QStringLiteral("Boutique Rose"));
    EXPECT_EQ(rose->demande, QStringLiteral("3 rouleaux de papier thermique"));
    EXPECT_EQ(rose->infos, QStringLiteral("+243810000001  ·  Lubumbashi  ·  relancé 2 fois"));
    EXPECT_EQ(rose->initiales, QStringLiteral("RO"));
    EXPECT_EQ(rose->action, QStringLiteral("Résolu"));

    const CarteClient *jean = carte(e->liste(), "c2");
    EXPECT_EQ(jean->pastille, QStringLiteral("3 j"));
    EXPECT_EQ(jean->bordure, QColor(0xE4, 0x32, 0x2B));
    EXPECT_EQ(jean->infos, QStringLiteral("Kinshasa  ·  mis en attente par l'équipe"));
    EXPECT_TRUE(jean->demande.isEmpty());
    EXPECT_EQ(jean->initiales, QStringLiteral("JK"));
    EXPECT_EQ(DelegueCartes::infobulle(ZoneCarte::Appel, *jean), QStringLiteral("Appeler — non renseigné"));
    EXPECT_EQ(DelegueCartes::infobulle(ZoneCarte::Email, *rose), QStringLiteral("Envoyer un e-mail"));

    const CarteClient *marie = carte(e->liste(), "c3");
    EXPECT_EQ(marie->pastille, QStringLiteral("23 h"));
    EXPECT_FALSE(marie->alerte);
    EXPECT_FALSE(marie->bordure.isValid());
    EXPECT_EQ(marie->demande, QStringLiteral("Veut un humain"));

    // Two cities: the choice shows; a city and the search filter the records read.
    EXPECT_TRUE(e->zoneVille()->isVisibleTo(e));
    EXPECT_EQ(e->villes(), QStringList({"Kinshasa", "Lubumbashi"}));
    const QString cle = e->cleFlux();
    e->choixVille()->setCurrentIndex(e->choixVille()->findData(QStringLiteral("Lubumbashi")));
    EXPECT_EQ(lignes(e->liste()), QStringList({"#Commandes à traiter · 1", "c1"}));
    EXPECT_EQ(e->alerte()->text(), QStringLiteral("1 client(s) attendent depuis plus de 24 h."));
    e->choisirVille(QString());
    for (const char *requete : {"kin", "  KIN "}) {
        e->recherche()->setTexte(QString::fromUtf8(requete));
        EXPECT_EQ(lignes(e->liste()), QStringList({"#En attente d'un humain · 2", "c3", "c2"})) << requete;
    }
    e->recherche()->setTexte(QStringLiteral("personne ici"));
    EXPECT_EQ(e->etat(), QStringLiteral("vide"));
    EXPECT_EQ(e->texteVide()->text(), QStringLiteral("Aucun client ne correspond à ces filtres."));
    EXPECT_EQ(e->cleFlux(), cle) << "no new query for a city or a search";
}

TEST_F(HandoffsScreenTest, PeriodsNarrowTheListAndCancellingThePickerKeepsThePeriod)
{
    conversation("vieux", {{"status", "pending"}, {"lastMessageTime", kT0.addDays(-30)}});
    conversation("lundi", {{"status", "pending"}, {"lastMessageTime", QDateTime(QDate(2026, 3, 9), QTime(0, 0))}});
    conversation("jour", {{"status", "pending"}, {"lastMessageTime", kT0.addSecs(-60)}});
    conversation("mars4", {{"status", "pending"}, {"lastMessageTime", QDateTime(QDate(2026, 3, 4), QTime(23, 59))}});
    std::optional<PlageDates> reponse;
    std::optional<PlageDates> offerte;
    HandoffsScreen::Options o;
    o.choisirDates = [&](QPointer<QWidget>, BornesCalendrier b, std::optional<PlageDates> initiale)
        -> QCoro::Task<std::optional<PlageDates>> {
        EXPECT_EQ(b.min, QDate(2024, 1, 1));
        EXPECT_EQ(b.max, QDate(2026, 3, 12));
        offerte = initiale;
        co_return reponse;
    };
    HandoffsScreen *e = ecran(o);
    const QString groupe = QStringLiteral("#En attente d'un humain · ");
    ASSERT_TRUE(affiche(e, {groupe + "4", "jour", "lundi", "mars4", "vieux"})) << "a month-old wait is listed";

    e->choisirPeriode(PeriodeHandoff::Aujourdhui);
    EXPECT_TRUE(affiche(e, {groupe + "1", "jour"}));
    e->choisirPeriode(PeriodeHandoff::Semaine);
    EXPECT_TRUE(affiche(e, {groupe + "2", "jour", "lundi"}));
    e->choisirPeriode(PeriodeHandoff::Mois);
    EXPECT_TRUE(affiche(e, {groupe + "3", "jour", "lundi", "mars4"}));

    // "Entre deux dates", cancelled: the month stays.
    const int index = e->choixPeriode()->findData(int(PeriodeHandoff::Personnalisee));
    Q_EMIT e->choixPeriode()->activated(index);
    pumpEvents(20);
    EXPECT_EQ(e->periode(), PeriodeHandoff::Mois);
    EXPECT_EQ(e->choixPeriode()->currentText(), QStringLiteral("Ce mois"));
    EXPECT_EQ(offerte, (PlageDates{QDate(2026, 3, 11), QDate(2026, 3, 11)}));

    // From 3 to 5 March: 3 March 00:00 to 6 March 00:00.
    reponse = PlageDates{QDate(2026, 3, 3), QDate(2026, 3, 5)};
    Q_EMIT e->choixPeriode()->activated(index);
    EXPECT_TRUE(affiche(e, {groupe + "1", "mars4"}));
    EXPECT_EQ(e->periode(), PeriodeHandoff::Personnalisee);
    EXPECT_TRUE(e->cleFlux().contains(QStringLiteral("2026-03-06T00:00:00")));
    reponse.reset();
    Q_EMIT e->choixPeriode()->activated(index);
    pumpEvents(20);
    EXPECT_EQ(offerte, (PlageDates{QDate(2026, 3, 3), QDate(2026, 3, 5)})) << "the range chosen before";
    EXPECT_EQ(e->periode(), PeriodeHandoff::Personnalisee);
}

TEST_F(HandoffsScreenTest, ResolvingAsksTheServerAndLeavesTheMoveToTheLiveList)
{
    troisClients();
    bool laisser = false;
    QList<QJsonObject> recus;
    backend_->functions().registerFunction(
        QStringLiteral("setHandoffStatus"),
        [&](const backend::CallContext &ctx, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
            recus.append(data.toObject());
            while (!laisser)
                co_await async::sleep(10);
            // What a server that serves it does: the conversation and the handoff together.
            const QJsonObject o = data.toObject();
            const QString status = o.value("status").toString();
            QList<backend::WriteOp> ops;
            ops.append(ecriture("/conversations/" + o.value("conversationId").toString(), {{"status", status}}));
            if (o.contains("id"))
                ops.append(ecriture("/aiHandoffs/" + o.value("id").toString(),
                                    {{"conversationId", o.value("conversationId").toString()}, {"status", status},
                                     {"contactName", "Rose"},
                                     {"type", "commande"}, {"createdAt", kT0.addSecs(-30 * 3600)},
                                     {"resolvedByName", o.value("byName").toString()}, {"resolvedByUid", ctx.uid}}));
            QCoro::Task<backend::Timestamp> commit = backend_->documentServer().adminCommit(ops);
            co_await std::move(commit);
            co_return QJsonValue(QJsonObject{});
        });
    HandoffsScreen *e = ecran();
    ASSERT_TRUE(affiche(e, {"#Commandes à traiter · 1", "c1", "#En attente d'un humain · 2", "c3", "c2"}));

    cliquer(e->liste(), "c1", ZoneCarte::Action);
    ASSERT_TRUE(waitUntil([&] { return recus.size() == 1; }));
    EXPECT_TRUE(e->occupes().contains("c1"));
    EXPECT_TRUE(e->liste()->zoneDe(rang(e->liste(), "c1"), ZoneCarte::Action).isValid());
    // While busy the card offers no second change.
    cliquer(e->liste(), "c1", ZoneCarte::Action);
    pumpEvents(50);
    EXPECT_EQ(recus.size(), 1);
    EXPECT_EQ(recus[0], (QJsonObject{{"status", "resolved"}, {"conversationId", "c1"}, {"id", "h1"},
                                     {"byName", c().user()->displayName()}}));
    laisser = true;
    EXPECT_TRUE(ditMessage(QStringLiteral("Rose : marqué résolu.")));
    EXPECT_TRUE(affiche(e, {"#En attente d'un humain · 2", "c3", "c2"}));
    EXPECT_TRUE(e->occupes().isEmpty());

    // In "Résolus", the card says who resolved it and "Rouvrir" puts it back.
    e->boutonResolus()->click();
    ASSERT_TRUE(affiche(e, {"#Commandes à traiter · 1", "c1"}));
    const CarteClient *resolu = carte(e->liste(), "c1");
    ASSERT_TRUE(resolu);
    EXPECT_EQ(resolu->pastille, QStringLiteral("résolu"));
    EXPECT_EQ(resolu->action, QStringLiteral("Rouvrir"));
    EXPECT_TRUE(resolu->infos.endsWith(QStringLiteral("par ") + c().user()->displayName()));
    EXPECT_FALSE(e->cadreAlerte()->isVisibleTo(e)) << "no urgency banner among the resolved";
    cliquer(e->liste(), "c1", ZoneCarte::Action);
    ASSERT_TRUE(waitUntil([&] { return recus.size() == 2; }));
    EXPECT_TRUE(ditMessage(QStringLiteral("Rose : remis en attente."))) << messages.join('|').toStdString();
    EXPECT_EQ(recus.last().value("status").toString(), QStringLiteral("pending"));
    EXPECT_EQ(e->etat(), QStringLiteral("vide"));
}

TEST_F(HandoffsScreenTest, ARefusedChangeShowsTheServersMessageAndKeepsTheCard)
{
    troisClients();
    HandoffsScreen *e = ecran();
    ASSERT_TRUE(affiche(e, {"#Commandes à traiter · 1", "c1", "#En attente d'un humain · 2", "c3", "c2"}));
    cliquer(e->liste(), "c2", ZoneCarte::Action);
    EXPECT_TRUE(waitUntil([&] { return !erreurOuverte().isEmpty(); }));
    EXPECT_EQ(erreurOuverte(), QStringLiteral("La fonction serveur « setHandoffStatus » n'est pas disponible sur ce serveur."));
    EXPECT_TRUE(waitUntil([&] { return e->occupes().isEmpty(); }));
    EXPECT_EQ(rang(e->liste(), "c2"), 4);
}

TEST_F(HandoffsScreenTest, ExactlyTheCapShowsTheBannerAndLoadMoreRaisesIt)
{
    plusieurs(QStringLiteral("conversations"), 999, [](int i) {
        return QVariantMap{{"status", "pending"}, {"lastMessageTime", kT0.addSecs(-i)}};
    });
    HandoffsScreen *e = ecran();
    ASSERT_TRUE(waitUntil([&] { return e->enregistrements().size() == 999; }));
    EXPECT_FALSE(e->bandeau()->isVisibleTo(e));
    conversation("z", {{"status", "pending"}, {"lastMessageTime", kT0.addDays(-3)}});
    ASSERT_TRUE(waitUntil([&] { return e->enregistrements().size() == 1000; }));
    EXPECT_TRUE(e->bandeau()->isVisibleTo(e));
    EXPECT_EQ(e->bandeau()->texte(), QStringLiteral("1\u202f000 premiers affichés. Il peut y en avoir d'autres."));
    e->bandeau()->boutonChargerPlus()->click();
    EXPECT_EQ(e->plafond(), 2000);
    EXPECT_TRUE(e->cleFlux().endsWith(QStringLiteral("|2000")));
    EXPECT_TRUE(waitUntil([&] { return !e->bandeau()->isVisibleTo(e); }));
    EXPECT_EQ(e->enregistrements().size(), 1000);
}

TEST_F(HandoffsScreenTest, ContactButtonsOpenTheirLinksAndTheCardItsConversation)
{
    troisClients();
    conversation("c4", {{"status", "pending"}, {"contactName", "Sans numéro"}, {"phone", "inconnu"},
                        {"lastMessageTime", kT0.addSecs(-5)}});
    HandoffsScreen *e = ecran();
    ASSERT_TRUE(waitUntil([&] { return rang(e->liste(), "c4") >= 0; }));
    cliquer(e->liste(), "c1", ZoneCarte::Whatsapp);
    cliquer(e->liste(), "c1", ZoneCarte::Appel);
    cliquer(e->liste(), "c1", ZoneCarte::Email);
    cliquer(e->liste(), "c2", ZoneCarte::Appel); // no phone: inactive
    EXPECT_EQ(liens, QStringList({"https://wa.me/243810000001", "tel:+243810000001",
                                  "mailto:rose@exemple.cd?subject=Votre demande"}))
        << liens.join('|').toStdString();

    // A link nobody opens.
    liensAcceptes = false;
    cliquer(e->liste(), "c3", ZoneCarte::Appel);
    EXPECT_TRUE(waitUntil([&] { return erreurOuverte() == QStringLiteral("aucune application pour ouvrir ce lien"); }));

    // WhatsApp without a digit opens the conversation instead, on the first page.
    std::optional<QString> demandee;
    QObject::connect(&NotificationService::instance(), &NotificationService::conversationAOuvrirChangee, e,
                     [&] { demandee = NotificationService::instance().conversationAOuvrir(); });
    cliquer(e->liste(), "c4", ZoneCarte::Whatsapp);
    EXPECT_EQ(demandee, std::optional<QString>("c4"));
    EXPECT_TRUE(waitUntil([&] { return navigateur_->profondeur() == 1; }));
}

TEST_F(HandoffsScreenTest, TouchingACardOpensItsConversationOnTheFirstPage)
{
    troisClients();
    HandoffsScreen *e = ecran();
    ASSERT_TRUE(waitUntil([&] { return rang(e->liste(), "c3") >= 0; }));
    cliquer(e->liste(), "c3", ZoneCarte::Carte);
    EXPECT_EQ(NotificationService::instance().conversationAOuvrir(), std::optional<QString>("c3"));
    EXPECT_TRUE(waitUntil([&] { return navigateur_->profondeur() == 1; }));
}

TEST_F(HandoffsScreenTest, EmptyListsSayWhoWaitsAndTheIndexErrorIsExplained)
{
    HandoffsScreen *e = ecran();
    ASSERT_TRUE(waitUntil([&] { return e->etat() == QStringLiteral("vide"); }));
    EXPECT_EQ(e->texteVide()->text(), QStringLiteral("Personne n'attend.\nTout ce qui a été promis a été tenu."));
    e->choisirListe(true);
    ASSERT_TRUE(waitUntil([&] { return e->texteVide()->text() == QStringLiteral("Rien de résolu sur cette période."); }));
    EXPECT_FALSE(e->zoneVille()->isVisibleTo(e));

    EXPECT_EQ(texteErreurListe(QStringLiteral("FAILED_PRECONDITION: The query requires an index.")),
              HandoffsScreen::kTexteIndex);
    EXPECT_EQ(texteErreurListe(QStringLiteral("Droits insuffisants.")), QStringLiteral("Droits insuffisants."));
    EXPECT_EQ(initialesHandoff(QStringLiteral("+243 810")), QStringLiteral("28"));
    EXPECT_EQ(initialesHandoff(QStringLiteral("x")), QStringLiteral("X"));
    EXPECT_EQ(initialesHandoff(QStringLiteral("  ")), QStringLiteral("?"));
}

TEST_F(HandoffsScreenTest, TheBarTabCarriesTheMenuTheDigestIconShowsAndNoWorkspaceIsSaid)
{
    auto *tab = new EcranDeBarre(new HandoffsScreen(false));
    navigateur_->pousser(tab);
    pumpEvents(20);
    auto *e = qobject_cast<HandoffsScreen *>(tab->ecran());
    EXPECT_FALSE(e->appBar()->flecheVisible());
    EXPECT_TRUE(qobject_cast<AppNavMenu *>(e->appBar()->actionsAffichees().last()));
    ASSERT_TRUE(e->boutonResume());
    EXPECT_EQ(e->boutonResume()->toolTip(), QStringLiteral("Résumé WhatsApp du jour"));
    EXPECT_TRUE(ecran()->appBar()->flecheVisible());

    // Nobody signed in.
    ContexteSession::instance().setAuth(nullptr);
    HandoffsScreen *sans = ecran();
    EXPECT_EQ(sans->etat(), QStringLiteral("vide"));
    EXPECT_TRUE(sans->findChild<QLabel *>(QStringLiteral("aucuneEntreprise")));
    EXPECT_FALSE(sans->boutonResume());
}

} // namespace

} // namespace kovra::test

namespace kovra::test {

namespace {

TEST_F(HandoffsScreenTest, TheBarTabTheMenuAndTheSettingsOpenTheWorkQueues)
{
    const AppUser *admin = &*c().user();
    QWidget *onglet = ecranPourOnglet(indexDeCle(QStringLiteral("rappels")), admin);
    EXPECT_TRUE(qobject_cast<HandoffsScreen *>(onglet));
    delete onglet;

    EXPECT_TRUE(ouvrirNav(premiere_, QStringLiteral("handoffs")));
    pumpEvents(20);
    auto *page = qobject_cast<HandoffsScreen *>(navigateur_->pageCourante());
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->appBar()->flecheVisible());
    EXPECT_TRUE(ouvrirNav(premiere_, QStringLiteral("ai_silence")));
    pumpEvents(20);
    EXPECT_TRUE(qobject_cast<AiMutedScreen *>(navigateur_->pageCourante()));
    navigateur_->retourALaRacine();

    QWidget *reglages = pousser(ecranPourOnglet(indexDeCle(QStringLiteral("reglages")), admin));
    auto *handoffs = reglages->findChild<QPushButton *>(QStringLiteral("reglageHandoffs"));
    auto *silence = reglages->findChild<QPushButton *>(QStringLiteral("reglageSilence"));
    ASSERT_TRUE(handoffs && silence);
    EXPECT_EQ(handoffs->text(), QStringLiteral("Clients à rappeler\nCommandes et reprises signalées par l'agent IA"));
    silence->click();
    pumpEvents(20);
    EXPECT_TRUE(qobject_cast<AiMutedScreen *>(navigateur_->pageCourante()));
    navigateur_->demanderRetour();
    pumpEvents(20);
    handoffs->click();
    pumpEvents(20);
    EXPECT_TRUE(qobject_cast<HandoffsScreen *>(navigateur_->pageCourante()));
}

} // namespace

} // namespace kovra::test
