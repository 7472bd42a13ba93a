// The reminder form: the channels it offers, its default and picked due
// times, the template block, what "Programmer" sends, and its saving and
// failure states.
#include "data/template_repository.h"
#include "relances_fixture.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace kovra;
using namespace kovra::test;

namespace {

WhatsAppTemplate modele(const QString &nom, const QString &corps, const QString &statut = QStringLiteral("APPROVED"))
{
    return WhatsAppTemplate::fromMap({{"name", nom},
                                      {"status", statut},
                                      {"language", "fr"},
                                      {"components", QVariantList{QVariantMap{{"type", "BODY"}, {"text", corps}}}}});
}

QCoro::Task<QList<WhatsAppTemplate>> deuxModeles()
{
    co_return QList<WhatsAppTemplate>{modele(QStringLiteral("attente"), QStringLiteral("x"), QStringLiteral("PENDING")),
                                      modele(QStringLiteral("commande"),
                                             QStringLiteral("Bonjour {{1}}, votre commande {{2}} {{1}}"),
                                             QStringLiteral("approved"))};
}

QCoro::Task<QList<WhatsAppTemplate>> aucunModele()
{
    throw TemplateException(QStringLiteral("Service des modèles indisponible."));
    co_return QList<WhatsAppTemplate>{};
}

Tenant espace(bool whatsapp, bool email)
{
    return Tenant::fromMap(QStringLiteral("t1"), {{"modules", QVariantMap{{"whatsapp", whatsapp}, {"email", email}}}});
}

class ReminderFormTest : public RelancesFixture
{
protected:
    Conversation conversation(const QString &email = {})
    {
        Conversation c;
        c.id = kConv;
        c.contactName = QStringLiteral("Boulangerie du Centre");
        c.voravoda.email = email;
        return c;
    }
};

TEST_F(ReminderFormTest, ChannelsFollowTheModulesAndTheContactsEmail)
{
    struct Cas
    {
        const char *nom;
        std::optional<Tenant> tenant;
        QString email;
        QList<ReminderChannel> attendus;
    };
    using C = ReminderChannel;
    const QList<Cas> cas{
        {"no workspace record", std::nullopt, QStringLiteral("a@b.cd"), {C::manual, C::whatsapp}},
        {"both modules, an e-mail", espace(true, true), QStringLiteral(" a@b.cd "), {C::manual, C::email, C::whatsapp}},
        {"both modules, no e-mail", espace(true, true), QStringLiteral("  "), {C::manual, C::whatsapp}},
        {"mail module off", espace(true, false), QStringLiteral("a@b.cd"), {C::manual, C::whatsapp}},
        {"whatsapp module off", espace(false, true), QStringLiteral("a@b.cd"), {C::manual, C::email}},
    };
    for (const Cas &c : cas) {
        ReminderForm f(conversation(c.email), services(c.tenant));
        EXPECT_EQ(f.canauxOfferts(), c.attendus) << c.nom;
        EXPECT_EQ(f.radio(C::whatsapp)->isVisibleTo(&f), c.attendus.contains(C::whatsapp)) << c.nom;
        f.choisirCanal(C::whatsapp);
        EXPECT_EQ(f.canal(), c.attendus.contains(C::whatsapp) ? C::whatsapp : C::manual) << c.nom;
    }
}

TEST_F(ReminderFormTest, DueTimeIsTomorrowAtNineOrThePickedDayAtNineWithoutAnHour)
{
    EXPECT_EQ(ReminderForm::echeanceParDefaut(QDateTime(QDate(2026, 10, 8), QTime(23, 30))),
              QDateTime(QDate(2026, 10, 9), QTime(9, 0)));
    EXPECT_EQ(ReminderForm::echeanceParDefaut(QDateTime(QDate(2026, 10, 9), QTime(0, 10))),
              QDateTime(QDate(2026, 10, 10), QTime(9, 0)));
    EXPECT_EQ(ReminderForm::echeanceChoisie(QDate(2026, 10, 20), std::nullopt), QDateTime(QDate(2026, 10, 20), QTime(9, 0)));
    EXPECT_EQ(ReminderForm::echeanceChoisie(QDate(2026, 10, 20), QTime(14, 5)), QDateTime(QDate(2026, 10, 20), QTime(14, 5)));
    EXPECT_EQ(ReminderForm::formatEcheance(QDateTime(QDate(2026, 10, 8), QTime(10, 0))), "08/10/2026 à 10h00");

    ReminderForm f(conversation(), services());
    EXPECT_EQ(f.echeance(), QDateTime(QDate(2026, 10, 9), QTime(9, 0)));
}

TEST_F(ReminderFormTest, ATemplateGivesItsVariablesAndSwitchingChannelSendsNoTemplate)
{
    ServicesRelances s = services();
    s.modeles = deuxModeles;
    ReminderForm f(conversation(), s);
    f.choisirCanal(ReminderChannel::whatsapp);
    ASSERT_TRUE(waitUntil([&] { return f.listeModeles() != nullptr; }));
    ASSERT_EQ(f.listeModeles()->count(), 2); // "Aucun — message libre" and the approved one
    EXPECT_EQ(f.listeModeles()->itemText(0), "Aucun — message libre");
    EXPECT_EQ(f.listeModeles()->itemText(1), "commande (fr)");
    f.choisirModele(0);
    ASSERT_EQ(f.champsVariables().size(), 2);
    EXPECT_EQ(f.libelleMessage()->text(), "Note interne (facultatif)");
    f.champsVariables().at(0)->setText(QStringLiteral("Awa"));
    f.champsVariables().at(1)->setText(QStringLiteral(" C12 "));
    EXPECT_EQ(f.apercu()->text(), "Bonjour Awa, votre commande  C12  Awa");
    RelanceAProgrammer r = f.relance();
    EXPECT_EQ(r.templateName, "commande");
    EXPECT_EQ(r.templateLang, "fr");
    EXPECT_EQ(r.templateParams, (QStringList{"Awa", "C12"}));

    f.choisirCanal(ReminderChannel::manual);
    r = f.relance();
    EXPECT_TRUE(r.templateName.isEmpty());
    EXPECT_TRUE(r.templateParams.isEmpty());
    EXPECT_TRUE(ReminderRepository::chargeSauvegarde(r).value("templateName").isNull());

    f.choisirCanal(ReminderChannel::whatsapp);
    f.choisirModele(-1);
    EXPECT_TRUE(f.champsVariables().isEmpty());
    EXPECT_EQ(f.libelleMessage()->text(), "Message");
}

TEST_F(ReminderFormTest, TemplatesThatCannotBeListedAreSaidAndAFreeMessageStillGoes)
{
    ServicesRelances s = services();
    s.modeles = aucunModele;
    ReminderForm f(conversation(), s);
    f.choisirCanal(ReminderChannel::whatsapp);
    QLabel *erreur = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (erreur = f.findChild<QLabel *>(QStringLiteral("erreurModeles"))) != nullptr; }));
    EXPECT_EQ(erreur->text(), "Modèles indisponibles : Service des modèles indisponible.");
    f.message()->setPlainText(QStringLiteral("Bonjour {nom}"));
    bool programmee = false;
    QObject::connect(&f, &ReminderForm::programmee, [&] { programmee = true; });
    await(f.programmer());
    EXPECT_TRUE(programmee);
}

TEST_F(ReminderFormTest, SavingSendsTheFormAndAFailureKeepsEveryInput)
{
    ReminderForm f(conversation(), services());
    f.note()->setPlainText(QStringLiteral("  Rappeler pour le devis  "));
    f.objet()->setText(QStringLiteral(" Objet gardé "));
    f.setEcheance(QDateTime(QDate(2026, 10, 12), QTime(11, 0)));
    bool programmee = false;
    QObject::connect(&f, &ReminderForm::programmee, [&] { programmee = true; });
    f.bouton()->click();
    EXPECT_EQ(f.bouton()->text(), "Enregistrement…");
    EXPECT_FALSE(f.bouton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return programmee; }));
    QList<Reminder> ouvertes;
    Subscription sub = ReminderRepository(QStringLiteral("t1")).watchOpen({}, 10, [&](QList<Reminder> l) { ouvertes = l; });
    ASSERT_TRUE(waitUntil([&] { return ouvertes.size() == 1; }));
    EXPECT_EQ(ouvertes.first().note, "Rappeler pour le devis");
    EXPECT_EQ(ouvertes.first().dueAt, QDateTime(QDate(2026, 10, 12), QTime(11, 0)));
    EXPECT_EQ(ouvertes.first().channel, ReminderChannel::manual);

    // The conversation is gone on the server: refused, every input kept.
    Conversation inconnue = conversation();
    inconnue.id = QStringLiteral("inconnue");
    ReminderForm g(inconnue, services());
    g.note()->setPlainText(QStringLiteral("à garder"));
    await(g.programmer());
    EXPECT_EQ(g.texteErreur()->text(), "Conversation introuvable.");
    EXPECT_EQ(g.bouton()->text(), "Programmer");
    EXPECT_TRUE(g.bouton()->isEnabled());
    EXPECT_EQ(g.note()->toPlainText(), "à garder");
}

TEST_F(ReminderFormTest, TheConversationMenuEntryOpensTheSheetAndTellsWhenDone)
{
    KovraSheet *sheet = ReminderForm::ouvrir(ecran(), kConv, services());
    ASSERT_NE(sheet, nullptr);
    auto *form = trouver<ReminderForm>();
    ASSERT_NE(form, nullptr);
    await(form->programmer());
    EXPECT_TRUE(ditMessage(QStringLiteral("Rappel programmé ⏰")));
}

} // namespace

namespace {

TEST_F(ReminderFormTest, PickingADayThenNoHourGivesNineOClock)
{
    ReminderForm f(conversation(), services());
    f.show();
    f.findChild<QPushButton *>(QStringLiteral("ligneEcheance"))->click();
    auto *dialogue = trouver<QDialog>(QStringLiteral("choixEcheance"));
    ASSERT_NE(dialogue, nullptr);
    auto *calendrier = dialogue->findChild<QCalendarWidget *>(QStringLiteral("calendrierEcheance"));
    // The calendar allows yesterday and two years ahead, not more.
    EXPECT_EQ(calendrier->minimumDate(), kDebut.date().addDays(-1));
    EXPECT_EQ(calendrier->maximumDate(), kDebut.date().addDays(730));
    calendrier->setSelectedDate(QDate(2026, 10, 20));
    dialogue->findChild<QPushButton *>(QStringLiteral("suivantEcheance"))->click();
    for (QPushButton *b : dialogue->findChildren<QPushButton *>())
        if (b->text() == QLatin1String("Sans heure (9h00)"))
            b->click();
    EXPECT_EQ(f.echeance(), QDateTime(QDate(2026, 10, 20), QTime(9, 0)));
    EXPECT_EQ(f.findChild<QLabel *>(QStringLiteral("texteEcheance"))->text(), "20/10/2026 à 09h00");
}

} // namespace
