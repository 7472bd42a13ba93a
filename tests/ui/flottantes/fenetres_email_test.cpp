// The floating e-mail windows: the manager's rules, the layer beside the
// conversation windows, the composer's drafts and sends on the embedded
// backend (drafts written on the device, sends queued when the server
// function does not answer), and the entry that offers to write to a client.
#include "core/state/chat_fixture.h"
#include "data/firestore_chat_repository.h"
#include "db/outbox_kinds.h"
#include "sync/sync_coordinator.h"
#include "platform/backend/firestore.h"
#include "platform/backend/embedded/functions_host.h"
#include "platform/plugins/external_links.h"
#include "ui/common/contexte_session.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/navigateur.h"
#include "ui/email/ecrire_email.h"
#include "ui/email/email_compose_screen.h"
#include "ui/flottantes/couche_fenetres_discussion.h"
#include "ui/flottantes/couche_fenetres_email.h"
#include "ui/flottantes/fenetres_discussion.h"
#include "ui/flottantes/fenetres_email.h"
#include "utils/async.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace kovra;
using namespace kovra::test;

namespace {

class FenetresEmailTest : public ChatFixture
{
protected:
    void SetUp() override
    {
        ChatFixture::SetUp();
        FenetresEmail::instance().reinitialiser();
        FenetresDiscussion::instance().reinitialiser();
        compte_ = EcritureEmail::cleCompte(kT1, uid_);
        depot_ = std::make_shared<EmailInboxRepository>(kT1);
        fenetre_ = std::make_unique<QWidget>();
        fenetre_->resize(1200, 800);
        racine_ = new Navigateur(new QWidget, fenetre_.get());
        racine_->setGeometry(fenetre_->rect());
        Navigateur::setRacine(racine_);
        discussions_ = installerFenetresDiscussion(fenetre_.get());
        couche_ = installerFenetresEmail(fenetre_.get());
        fenetre_->show();
        CoucheFenetresEmail::setServices(services());
    }

    void TearDown() override
    {
        ExternalLinks::setHandler({});
        CoucheFenetresEmail::setServices({});
        Navigateur::setRacine(nullptr);
        fenetre_.reset();
        FenetresEmail::instance().reinitialiser();
        FenetresDiscussion::instance().reinitialiser();
        ContexteSession::instance().setChat(nullptr);
        QApplication::processEvents();
        ChatFixture::TearDown();
    }

    FenetresEmail &f() { return FenetresEmail::instance(); }

    // The services of a composer whose writer is the fixture's user.
    ServicesCompose services()
    {
        ServicesCompose s;
        s.auteur = [this] { return std::optional<AuteurEmail>(AuteurEmail{kT1, uid_, QStringLiteral("Agent Awa")}); };
        s.autosaveMs = 60'000;
        return s;
    }
    EcritureEmail ecriture(const QString &to = {}, const QString &compte = {})
    {
        EmailComposeScreen::Ouverture o;
        o.to = to;
        return EmailComposeScreen::ecriturePour(o, depot_, compte.isEmpty() ? compte_ : compte);
    }
    QStringList cles()
    {
        QStringList out;
        for (const EcritureEmail &e : f().fenetres())
            out.append(e.cle);
        return out;
    }
    void place() { pumpEvents(10); }
    // The draft document as the device holds it (empty when absent).
    QVariantMap brouillon(const QString &id)
    {
        auto lecture = backend_->firestore().doc(QStringLiteral("tenants/t1/emails/") + id).get(backend::Source::Cache);
        try {
            const backend::DocumentSnapshot s = await(std::move(lecture));
            return s.exists() ? backend::mapToVariant(s.data()) : QVariantMap();
        } catch (...) {
            return {};
        }
    }

    QString compte_;
    std::shared_ptr<EmailInboxRepository> depot_;
    std::unique_ptr<QWidget> fenetre_;
    Navigateur *racine_ = nullptr;
    CoucheFenetresDiscussion *discussions_ = nullptr;
    CoucheFenetresEmail *couche_ = nullptr;
};

TEST_F(FenetresEmailTest, AccountsAndTheSixWindowLimit)
{
    EXPECT_FALSE(f().ouvrirFenetre(ecriture()));
    f().session(compte_);
    EXPECT_FALSE(f().ouvrirFenetre(ecriture({}, QStringLiteral("t2|autre"))));

    QList<EcritureEmail> sept;
    for (int i = 0; i < 7; ++i) {
        sept.append(ecriture(QStringLiteral("client%1@exemple.cd").arg(i)));
        ASSERT_TRUE(f().ouvrirFenetre(sept.last()));
    }
    EXPECT_EQ(cles().size(), 6);
    EXPECT_EQ(cles().first(), sept.at(1).cle);
    EXPECT_EQ(f().active(), sept.at(6).cle);

    // Opening a key already open moves it to the end with its new record.
    EcritureEmail encore = sept.at(2);
    encore.subject = QStringLiteral("Relance");
    ASSERT_TRUE(f().ouvrirFenetre(encore));
    EXPECT_EQ(cles().last(), encore.cle);
    EXPECT_EQ(f().fenetres().last().subject, QStringLiteral("Relance"));

    // A record from the full page shows minimised, even with another unfolded.
    EcritureEmail pleine = ecriture(QStringLiteral("plein@exemple.cd"));
    pleine.draftId = QStringLiteral("brouillon-9");
    EXPECT_TRUE(f().reduire(pleine));
    EXPECT_EQ(cles().last(), pleine.cle);
    EXPECT_EQ(f().active(), encore.cle);
    EXPECT_EQ(f().parBrouillon(QStringLiteral("brouillon-9"))->cle, pleine.cle);
    EXPECT_FALSE(f().parBrouillon(QString()).has_value());

    // Another account signs in: the windows go once the rebuild is over.
    f().session(QStringLiteral("t2|autre"));
    EXPECT_EQ(cles().size(), 6);
    ASSERT_TRUE(waitUntil([&] { return f().fenetres().isEmpty(); }));
    EXPECT_FALSE(f().active().has_value());
    f().session(std::nullopt);
    EXPECT_FALSE(f().ouvrirFenetre(ecriture()));
}

TEST_F(FenetresEmailTest, ANewerComposersRegistrationSurvivesAnOlderOnesGoing)
{
    f().session(compte_);
    const EcritureEmail e = ecriture(QStringLiteral("a@exemple.cd"));
    f().ouvrirFenetre(e);
    int premiers = 0;
    int seconds = 0;
    const quint64 ancien = f().inscrire(e.cle, [&] { ++premiers; return e; });
    const quint64 nouveau = f().inscrire(e.cle, [&] { ++seconds; return e; });
    f().desinscrire(e.cle, ancien);
    ASSERT_TRUE(f().capturer(e.cle).has_value());
    EXPECT_EQ(premiers, 0);
    EXPECT_EQ(seconds, 1);
    f().desinscrire(e.cle, nouveau);
    EXPECT_FALSE(f().capturer(e.cle).has_value());
    EXPECT_FALSE(f().capturer(QStringLiteral("inconnue")).has_value());
}

TEST_F(FenetresEmailTest, LeavingAWindowSavesItsDraftOnTheDevice)
{
    f().session(compte_);
    link().setState(backend::NetworkLink::State::Offline);
    EmailComposeScreen::Ouverture o;
    o.to = QStringLiteral("awa@client.cd");
    o.contactName = QStringLiteral("Awa Mbuyi");
    EcritureEmail a = EmailComposeScreen::ecriturePour(o, depot_, compte_);
    ASSERT_TRUE(f().ouvrirFenetre(a));
    place();
    FenetreEmail *vue = couche_->fenetre(a.cle);
    ASSERT_NE(vue, nullptr);
    EXPECT_TRUE(vue->isVisible());
    EXPECT_EQ(vue->titre()->toolTip(), QStringLiteral("Nouveau message"));
    EXPECT_EQ(vue->destinataires()->text(), QStringLiteral("À : awa@client.cd"));
    QTest::keyClicks(vue->composer()->champObjet(), QStringLiteral("Votre devis"));
    QTest::keyClicks(vue->composer()->champCorps(), QStringLiteral("Bonjour, voici le devis."));

    // Another window unfolds: the first is captured, its draft written.
    const EcritureEmail b = ecriture(QStringLiteral("jean@client.cd"));
    ASSERT_TRUE(f().ouvrirFenetre(b));
    const QString draftId = f().fenetres().first().draftId;
    ASSERT_FALSE(draftId.isEmpty());
    EXPECT_EQ(f().fenetres().first().subject, QStringLiteral("Votre devis"));
    QVariantMap d;
    ASSERT_TRUE(waitUntil([&] { d = brouillon(draftId); return !d.isEmpty(); }));
    EXPECT_EQ(d.value(QStringLiteral("folder")).toString(), QStringLiteral("draft"));
    EXPECT_EQ(d.value(QStringLiteral("text")).toString(), QStringLiteral("Bonjour, voici le devis."));
    EXPECT_EQ(d.value(QStringLiteral("to")).toString(), QStringLiteral("awa@client.cd"));
    EXPECT_EQ(d.value(QStringLiteral("byUid")).toString(), uid_);
    // The first window's composer lives on, hidden, with what was typed.
    place();
    EXPECT_FALSE(vue->isVisible());
    EXPECT_EQ(vue->composer()->champObjet()->text(), QStringLiteral("Votre devis"));

    // Closing a window whose text changed saves it too.
    f().deplier(a.cle);
    place();
    QTest::keyClicks(vue->composer()->champCorps(), QStringLiteral(" Merci."));
    QTest::mouseClick(vue->boutonFermer(), Qt::LeftButton);
    EXPECT_EQ(cles(), QStringList{b.cle});
    ASSERT_TRUE(waitUntil([&] {
        return brouillon(draftId).value(QStringLiteral("text")).toString() ==
               QStringLiteral("Bonjour, voici le devis. Merci.");
    }));
}

TEST_F(FenetresEmailTest, ASendTheServerCannotTakeIsQueuedAndTheDraftKept)
{
    SyncCoordinator::instance().configureOutbox(kT1, std::make_shared<FirestoreChatRepository>(kT1, QStringLiteral("Awa")));
    SyncCoordinator::instance().start(kT1, uid_);
    f().session(compte_);
    EcritureEmail e = ecriture(QStringLiteral("awa@client.cd"));
    e.subject = QStringLiteral("Facture");
    e.body = QStringLiteral("Ci-joint la facture.");
    ASSERT_TRUE(f().ouvrirFenetre(e));
    place();
    FenetreEmail *vue = couche_->fenetre(e.cle);
    ASSERT_NE(vue, nullptr);
    bool enFile = false;
    QObject::connect(vue->composer(), &EmailComposeScreen::envoye, &receiver_, [&](bool file) { enFile = file; });
    // The embedded host has no "sendEmailMessage": it answers "unavailable".
    vue->composer()->boutonEnvoyer()->click();
    ASSERT_TRUE(waitUntil([&] { return f().fenetres().isEmpty(); }));
    EXPECT_TRUE(enFile);
    const auto lignes = select(QStringLiteral("SELECT kind, payload_json FROM outbox"));
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_EQ(lignes.at(0).value(QStringLiteral("kind")).toString(), QString(db::outbox::kEnvoyerEmail));
    const QVariantMap charge =
        QJsonDocument::fromJson(lignes.at(0).value(QStringLiteral("payload_json")).toString().toUtf8()).object().toVariantMap();
    EXPECT_EQ(charge.value(QStringLiteral("_fn")).toString(), EmailInboxRepository::kFonctionEnvoi);
    EXPECT_EQ(charge.value(QStringLiteral("to")).toString(), QStringLiteral("awa@client.cd"));
    EXPECT_TRUE(charge.value(QStringLiteral("eu")).toString().startsWith(QStringLiteral("em-")));
    const QString draftId = charge.value(QStringLiteral("brouillonId")).toString();
    ASSERT_FALSE(draftId.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !brouillon(draftId).isEmpty(); }));
}

TEST_F(FenetresEmailTest, ARefusedSendShowsItsReasonAndKeepsTheWindow)
{
    backend_->functions().registerFunction(
        EmailInboxRepository::kFonctionEnvoi,
        [](const backend::CallContext &, const QJsonValue &) -> QCoro::Task<QJsonValue> {
            throw backend::FunctionError(QStringLiteral("invalid-argument"), QStringLiteral("Adresse refusée."));
            co_return QJsonValue();
        });
    f().session(compte_);
    EcritureEmail e = ecriture(QStringLiteral("faux@"));
    ASSERT_TRUE(f().ouvrirFenetre(e));
    place();
    EmailComposeScreen *c = couche_->fenetre(e.cle)->composer();
    auto envoi = c->envoyer();
    ASSERT_TRUE(waitUntil([&] { return !c->envoiEnCours() && QApplication::activeModalWidget(); }));
    EXPECT_EQ(cles(), QStringList{e.cle});
    EXPECT_FALSE(c->termine());
    EXPECT_TRUE(select(QStringLiteral("SELECT kind FROM outbox")).isEmpty());
    QApplication::activeModalWidget()->close();
    await(std::move(envoi));
}

TEST_F(FenetresEmailTest, TheFullPageMinimisesIntoAWindowWithItsDraft)
{
    f().session(compte_);
    // A draft already held by a window only unfolds it.
    EcritureEmail tenue = ecriture(QStringLiteral("a@exemple.cd"));
    tenue.draftId = QStringLiteral("d-tenu");
    f().reduire(tenue);
    EmailComposeScreen::Ouverture rouvrir;
    rouvrir.draftId = QStringLiteral("d-tenu");
    EmailComposeScreen::open(racine_, depot_, rouvrir, services());
    EXPECT_EQ(f().active(), tenue.cle);
    EXPECT_EQ(f().fenetres().size(), 1);
    f().fermer(tenue.cle);

    // Titles.
    EmailComposeScreen::Ouverture o;
    EXPECT_EQ(EmailComposeScreen::titrePour(o), QStringLiteral("Nouveau message"));
    o.inReplyToId = QStringLiteral("m1");
    EXPECT_EQ(EmailComposeScreen::titrePour(o), QStringLiteral("Répondre"));
    o.contactName = QStringLiteral("Awa");
    EXPECT_EQ(EmailComposeScreen::titrePour(o), QStringLiteral("Répondre à Awa"));
    o.titre = QStringLiteral("Transférer");
    EXPECT_EQ(EmailComposeScreen::titrePour(o), QStringLiteral("Transférer"));
    o.draftId = QStringLiteral("d1");
    EXPECT_EQ(EmailComposeScreen::titrePour(o), QStringLiteral("Brouillon"));

    // The full page (no window for a writer of no account) hands itself over.
    auto *page = new EmailComposeScreen(ecriture(QStringLiteral("jean@client.cd")), false, services());
    racine_->pousser(page);
    ASSERT_TRUE(page->boutonReduire()->isVisibleTo(page));
    QTest::keyClicks(page->champCorps(), QStringLiteral("Bonjour Jean"));
    EXPECT_EQ(racine_->profondeur(), 2);
    page->boutonReduire()->click();
    EXPECT_EQ(racine_->profondeur(), 1);
    ASSERT_EQ(f().fenetres().size(), 1);
    const EcritureEmail reduite = f().fenetres().first();
    EXPECT_FALSE(f().active().has_value());
    EXPECT_EQ(reduite.body, QStringLiteral("Bonjour Jean"));
    ASSERT_FALSE(reduite.draftId.isEmpty());
    ASSERT_TRUE(waitUntil([&] {
        return brouillon(reduite.draftId).value(QStringLiteral("text")).toString() == QStringLiteral("Bonjour Jean");
    }));
}

TEST_F(FenetresEmailTest, PlacedBesideTheConversationWindows)
{
    struct Cas
    {
        const char *nom;
        int largeur;
        bool chatDeplie;
        int distance;
    };
    for (const Cas &c : {Cas{"no chat window", 1200, false, 84}, Cas{"beside the chat window", 1000, true, 496},
                         Cas{"no room beside it", 960, true, 84}}) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(CoucheFenetresEmail::distanceDroite(c.largeur, c.chatDeplie), c.distance);
    }

    // Three conversations open: the e-mail bubbles stand 186 px higher.
    store({fiche(QStringLiteral("c1"), QStringLiteral("Un"), kBase), fiche(QStringLiteral("c2"), QStringLiteral("Deux"), kBase),
           fiche(QStringLiteral("c3"), QStringLiteral("Trois"), kBase)});
    start();
    ASSERT_TRUE(waitUntil([&] { return ctl().conversations().size() == 3; }));
    FenetresDiscussion::instance().attacher(&ctl());
    for (const QString &id : {QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("c3")})
        FenetresDiscussion::instance().ouvrir(id, QString(), QString());
    FenetresDiscussion::instance().reduire();
    f().session(compte_);
    EcritureEmail e = ecriture(QStringLiteral("awa@client.cd"));
    e.attachments.append(EmailAttachment{QStringLiteral("devis.pdf"), QStringLiteral("https://x/devis.pdf"),
                                         QStringLiteral("application/pdf"), 1000});
    f().reduire(e);
    place();
    ASSERT_EQ(couche_->bullesColonne().size(), 1);
    BulleEmail *bulle = couche_->bullesColonne().first();
    EXPECT_EQ(bulle->initiale(), QStringLiteral("A"));
    EXPECT_TRUE(bulle->pieces());
    EXPECT_EQ(bulle->toolTip(), QStringLiteral("Nouvel e-mail\nAppui long : fermer"));
    const int basChat = discussions_->colonne()->geometry().bottom();
    const int basEmail = couche_->colonne()->geometry().bottom();
    EXPECT_EQ(basChat - basEmail, 3 * CoucheFenetresEmail::kPasDiscussion);

    // A click unfolds the e-mail window, over the minimised conversations.
    QTest::mouseClick(bulle, Qt::LeftButton);
    EXPECT_EQ(f().active(), e.cle);
    place();
    ASSERT_NE(couche_->fenetre(e.cle), nullptr);
    EXPECT_TRUE(couche_->fenetre(e.cle)->isVisible());
    EXPECT_GT(couche_->parentWidget()->children().indexOf(couche_),
              couche_->parentWidget()->children().indexOf(discussions_));

    // Narrow: while a conversation window is unfolded the e-mail column hides.
    f().reduireActive();
    fenetre_->resize(600, 800);
    FenetresDiscussion::instance().deplier(QStringLiteral("c1"));
    place();
    EXPECT_FALSE(couche_->colonne()->isVisible());
    FenetresDiscussion::instance().reduire();
    place();
    EXPECT_TRUE(couche_->colonne()->isVisible());
}

TEST_F(FenetresEmailTest, WritingToAClient)
{
    struct Cas
    {
        const char *nom;
        QString adresse, sujet, attendu;
    };
    const Cas cas[] = {
        {"no subject", QStringLiteral("awa@client.cd"), QString(), QStringLiteral("mailto:awa@client.cd")},
        {"spaces and accents", QStringLiteral("awa@client.cd"), QStringLiteral("Votre reçu"),
         QStringLiteral("mailto:awa@client.cd?subject=Votre%20re%C3%A7u")},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(lienMailto(c.adresse, c.sujet).toString(QUrl::FullyEncoded), c.attendu);
    }

    QList<QUrl> ouverts;
    ExternalLinks::setHandler([&](const QUrl &u) {
        ouverts.append(u);
        return true;
    });
    // Blank: nothing at all.
    await(ecrireEmail(racine_, QStringLiteral("   "), QString(), QString()));
    EXPECT_TRUE(ouverts.isEmpty());
    // Without the e-mail module: the user's own mail program at once.
    OptionsEcrireEmail sansModule;
    sansModule.espaceAvecEmail = [] { return std::optional<QString>(); };
    await(ecrireEmail(racine_, QStringLiteral(" awa@client.cd "), QStringLiteral("Awa"), QStringLiteral("c1"),
                      QStringLiteral("Relance"), sansModule));
    ASSERT_EQ(ouverts.size(), 1);
    EXPECT_EQ(ouverts.first().toString(QUrl::FullyEncoded), QStringLiteral("mailto:awa@client.cd?subject=Relance"));

    // With it: the choice, then the composer in a floating window.
    f().session(compte_);
    ContexteSession::instance().setChat(nullptr);
    OptionsEcrireEmail avecModule;
    avecModule.espaceAvecEmail = [] { return std::optional<QString>(kT1); };
    auto ecriture = ecrireEmail(racine_, QStringLiteral("awa@client.cd"), QStringLiteral("Awa Mbuyi"),
                                QStringLiteral("c1"), QString(), avecModule);
    QPushButton *entreprise = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        entreprise = fenetre_->findChild<QPushButton *>(QStringLiteral("choixEntreprise"));
        return entreprise && entreprise->isVisible();
    }));
    EXPECT_EQ(fenetre_->findChild<QLabel *>(QStringLiteral("titreEcrireEmail"))->text(),
              QStringLiteral("Écrire à awa@client.cd"));
    QTest::mouseClick(entreprise, Qt::LeftButton);
    await(std::move(ecriture));
    // Nobody signed in through the session here: the full page takes it.
    ASSERT_TRUE(waitUntil([&] { return racine_->profondeur() == 2; }));
    auto *page = qobject_cast<EmailComposeScreen *>(racine_->pageCourante());
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->enFenetre());
    EXPECT_EQ(page->champA()->text(), QStringLiteral("awa@client.cd"));
    EXPECT_EQ(ouverts.size(), 1);
    EXPECT_TRUE(f().fenetres().isEmpty());
}

} // namespace
