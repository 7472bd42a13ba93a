// The assembled conversation screen on a real chat controller (local store,
// outbox, embedded backend): its top bar, the window handed to the
// composer, the reply preview and the composer's key, the WhatsApp-off
// notice, the in-conversation search; and the banners' texts and stack.
#include "core/state/chat_fixture.h"
#include "ui/common/kovra_sheet.h"
#include "ui/conversation/actions/barre_recherche_conversation.h"
#include "ui/conversation/ecran/bandeaux_conversation.h"
#include "ui/conversation/ecran/conversation_screen.h"
#include "ui/conversation/fil/fil_conversation.h"
#include "ui/conversation/fil/liste_messages.h"
#include "ui/conversation/fil/modele_fil.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace kovra::test {
namespace {

const QString kConv = QStringLiteral("243810000001");

// ---------------------------------------------------------------- Banner texts

TEST(BandeauxConversation, FollowUpLadderAndLateness)
{
    const QDateTime maintenant(QDate(2026, 3, 12), QTime(17, 0));
    struct Cas
    {
        const char *nom;
        int etape;
        std::optional<QDateTime> due;
        QString texte;
        bool retard;
    } cas[] = {
        {"step 0, no date", 0, std::nullopt, QStringLiteral("Relance programmée (J+1)"), false},
        {"step 3", 3, std::nullopt, QStringLiteral("Relance programmée (J+14)"), false},
        {"step 6 stays on the last offset", 6, std::nullopt, QStringLiteral("Relance programmée (J+14)"), false},
        {"due yesterday 23:00 is late", 1, QDateTime(QDate(2026, 3, 11), QTime(23, 0)),
         QStringLiteral("Relance en retard (J+3) · 11/03"), true},
        {"due today 08:00 is not late", 2, QDateTime(QDate(2026, 3, 12), QTime(8, 0)),
         QStringLiteral("Relance programmée (J+7) · 12/03"), false},
    };
    for (const Cas &c : cas) {
        Conversation conv;
        conv.followUpActive = true;
        conv.followUpStage = c.etape;
        conv.followUpDueAt = c.due;
        const EtatRelance r = etatRelance(conv, maintenant);
        EXPECT_EQ(r.texte, c.texte) << c.nom;
        EXPECT_EQ(r.enRetard, c.retard) << c.nom;
    }
}

TEST(BandeauxConversation, SubscriptionByDaysLeft)
{
    const QDate fin(2025, 3, 7);
    struct Cas
    {
        int joursAvantFin; // today = end date minus this
        QString texte;
        QColor couleur;
        QString segment;
    } cas[] = {
        {16, QStringLiteral("Abonnement actif jusqu'au 07/03/2025"), QColor(0x388E3C), QStringLiteral("expireSoon")},
        {15, QStringLiteral("Abonnement : expire le 07/03/2025 (J-15)"), QColor(0xF57C00), QStringLiteral("expireSoon")},
        {0, QStringLiteral("Abonnement : expire le 07/03/2025 (J-0)"), QColor(0xF57C00), QStringLiteral("expireSoon")},
        {-90, QStringLiteral("Abonnement expiré le 07/03/2025 (depuis 90 j)"), QColor(0xE4322B),
         QStringLiteral("expired")},
        {-91, QStringLiteral("Abonnement expiré depuis le 07/03/2025"), QColor(0x9E9E9E),
         QStringLiteral("longExpired")},
    };
    for (const Cas &c : cas) {
        const std::optional<EtatAbonnement> e = etatAbonnement(QStringLiteral(" 2025-03-07 "), fin.addDays(-c.joursAvantFin));
        ASSERT_TRUE(e) << c.joursAvantFin;
        EXPECT_EQ(e->texte, c.texte);
        EXPECT_EQ(e->couleur, c.couleur) << c.joursAvantFin;
        EXPECT_EQ(e->segment, c.segment) << c.joursAvantFin;
    }
    EXPECT_FALSE(etatAbonnement(QStringLiteral("bientôt"), fin)) << "an unreadable date hides the banner";
    EXPECT_EQ(dateAbonnementFr(QStringLiteral("2025-3-7")), QStringLiteral("2025-3-7")) << "short texts unchanged";
}

TEST(BandeauxConversation, AdvertisementTextAndDetail)
{
    AdReferral pub;
    pub.headline = QStringLiteral("  ");
    pub.body = QStringLiteral(" Imprimante à 120 USD ");
    pub.sourceType = QStringLiteral("post");
    pub.mediaType = QStringLiteral("video");
    pub.sourceId = QStringLiteral("1202");
    EXPECT_EQ(texteBandeauPublicite(pub, std::nullopt), QStringLiteral("Publicité — Imprimante à 120 USD"));
    const QDateTime gratuit(QDate(2026, 3, 14), QTime(9, 30));
    EXPECT_TRUE(texteBandeauPublicite(pub, gratuit)
                    .startsWith(QStringLiteral("Publicité — Imprimante à 120 USD · gratuit jusqu'au ")));
    const QList<LigneDetail> l = lignesDetailPublicite(pub, std::nullopt);
    QStringList libelles;
    for (const LigneDetail &d : l)
        libelles.append(d.libelle);
    EXPECT_EQ(libelles, (QStringList{"Titre", "Texte", "Source", "Média", "Id de la publicité"}));
    EXPECT_EQ(l[2].valeur, QStringLiteral("Publication"));
    EXPECT_EQ(l[3].valeur, QStringLiteral("Vidéo"));
    EXPECT_EQ(lignesDetailPublicite(pub, gratuit).last().libelle, QStringLiteral("Conversation gratuite jusqu'au"));
}

TEST(BandeauxConversation, WhichBannersShowAndTheirFold)
{
    const QDateTime maintenant(QDate(2026, 3, 12), QTime(17, 0));
    Conversation c;
    c.id = kConv;
    c.referral = AdReferral{};
    c.freeWindowExpiresAt = maintenant.addSecs(-60); // ended before the build
    c.externalOrigin = ExternalOrigin{QStringLiteral("promo_mars"), QStringLiteral("   ")};
    c.voravoda.finAbonnement = QStringLiteral("2026-04-30");
    OptionsBandeaux o;
    o.maintenant = maintenant;
    o.peutRelancer = true;

    QList<QWidget *> b = bandeauxConversation(c, o);
    ASSERT_EQ(b.size(), 1) << "blank origin and a workspace that is not the operator's: the advertisement only";
    EXPECT_EQ(static_cast<BandeauLigne *>(b[0])->texte(), QStringLiteral("Publicité — Publicité"))
        << "a free period already over is not shown";
    qDeleteAll(b);

    o.maison = true;
    c.externalOrigin->description = QStringLiteral("Relance envoyée par campagne");
    c.followUpActive = true;
    b = bandeauxConversation(c, o);
    QStringList noms;
    for (QWidget *w : b)
        noms.append(w->objectName());
    EXPECT_EQ(noms, (QStringList{"bandeauAbonnement", "bandeauPublicite", "bandeauOrigine", "bandeauRelance"}));
    EXPECT_EQ(static_cast<BandeauLigne *>(b[2])->texte(),
              QStringLiteral("Modèle « promo_mars » — Relance envoyée par campagne"));
    EXPECT_FALSE(b[0]->findChild<QPushButton *>(QStringLiteral("boutonRelancer")))
        << "no ZOMT account: no Relancer, even for an administrator";
    qDeleteAll(b);
    c.voravoda.idmClient = QStringLiteral("42");
    b = bandeauxConversation(c, o);
    EXPECT_TRUE(b[0]->findChild<QPushButton *>(QStringLiteral("boutonRelancer")));
    qDeleteAll(b);

    // Folding one stack folds them all, and a new stack opens folded.
    BandeauxRepliables::setReplie(false);
    BandeauxRepliables un, deux;
    un.show();
    deux.show();
    QTest::mouseClick(un.fleche(), Qt::LeftButton);
    EXPECT_TRUE(BandeauxRepliables::replie());
    EXPECT_EQ(deux.fleche()->toolTip(), QStringLiteral("Afficher les informations du client"));
    BandeauxRepliables trois;
    EXPECT_EQ(trois.fleche()->toolTip(), QStringLiteral("Afficher les informations du client"));
    BandeauxRepliables::setReplie(false);
    EXPECT_EQ(un.fleche()->toolTip(), QStringLiteral("Masquer les informations du client"));
}

TEST(BandeauxConversation, JumpButtonCount)
{
    EXPECT_EQ(libelleNouveaux(0), QString());
    EXPECT_EQ(libelleNouveaux(4), QStringLiteral("4"));
    EXPECT_EQ(libelleNouveaux(99), QStringLiteral("99"));
    EXPECT_EQ(libelleNouveaux(100), QStringLiteral("99+"));
}

// ---------------------------------------------------------------- The screen

class EcranConversationTest : public ChatFixture
{
protected:
    void SetUp() override
    {
        ChatFixture::SetUp();
        BandeauxRepliables::setReplie(false);
        store({fiche(kConv, QStringLiteral("Awa Mbala"), kBase)});
        storeMessages({messageRow(kConv, QStringLiteral("m1"), kBase - 7'200'000, QStringLiteral("Quel est le PRIX ?")),
                       messageRow(kConv, QStringLiteral("m2"), kBase - 3'600'000, QStringLiteral("Le prix est 120 USD"),
                                  QStringLiteral("outgoing")),
                       messageRow(kConv, QStringLiteral("m3"), kBase - 1'800'000, QStringLiteral("Un príx spécial ?")),
                       messageRow(kConv, QStringLiteral("m4"), kBase, QStringLiteral("Ok pour le prix"))});
        start();
        ASSERT_TRUE(waitUntil([&] { return ctl().conversations().size() == 1; }));
    }
    void TearDown() override
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != ecran_.get())
                w->close();
        ecran_.reset();
        pumpEvents(20);
        ChatFixture::TearDown();
    }

    static AppUser utilisateur(const QString &role)
    {
        QVariantMap m{{QStringLiteral("role"), role}, {QStringLiteral("tenantId"), QStringLiteral("t1")},
                      {QStringLiteral("displayName"), QStringLiteral("Agent Awa")}};
        return AppUser::fromMap(QStringLiteral("u1"), m);
    }

    ConversationScreen &ouvrir(QDateTime maintenant, const QString &role = QStringLiteral("tenant_admin"),
                               std::optional<Tenant> espace = std::nullopt, bool retour = false)
    {
        OptionsEcranConversation o;
        o.chat = &ctl();
        o.retour = retour;
        o.surRetour = [this] { ++retours; };
        const AppUser u = utilisateur(role);
        o.utilisateur = [u] { return std::optional<AppUser>(u); };
        o.espace = [espace] { return espace; };
        o.sourcesTuiles = BarreTuilesContexte::Sources{};
        o.crochets.ficheContact = [this](QWidget *, const Conversation &c) { fiches.append(c.id); };
        o.crochets.appeler = [this](QWidget *, const Conversation &c) { appels.append(c.id); };
        Conversation c;
        c.id = kConv;
        ecran_ = std::make_unique<ConversationScreen>(c, maintenant, o);
        ecran_->resize(900, 700);
        ecran_->show();
        EXPECT_TRUE(waitUntil([&] { return ctl().messagesLoaded() && ctl().messages().size() == 4; }));
        pumpEvents(20);
        return *ecran_;
    }
    ConversationScreen &ecran() { return *ecran_; }
    static QDateTime a(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms); }

    std::unique_ptr<ConversationScreen> ecran_;
    QStringList fiches, appels;
    int retours = 0;
};

TEST_F(EcranConversationTest, TopBarTitleCallAndBack)
{
    ConversationScreen &e = ouvrir(a(kBase), QStringLiteral("tenant_admin"), std::nullopt, true);
    EXPECT_EQ(e.nom()->toolTip(), QStringLiteral("Awa Mbala"));
    EXPECT_EQ(e.telephone()->text(), QStringLiteral("+") + kConv);
    ASSERT_TRUE(e.boutonRetour());
    QTest::mouseClick(e.boutonRetour(), Qt::LeftButton);
    EXPECT_EQ(retours, 1);
    QTest::mouseClick(e.titre(), Qt::LeftButton);
    EXPECT_EQ(fiches, QStringList{kConv}) << "the title opens the contact sheet";
    ASSERT_TRUE(e.boutonAppel()->isVisible());
    EXPECT_EQ(e.boutonAppel()->toolTip(), QStringLiteral("Appeler sur WhatsApp"));
    QTest::mouseClick(e.boutonAppel(), Qt::LeftButton);
    EXPECT_EQ(appels, QStringList{kConv});
    EXPECT_EQ(e.boutonRecherche()->toolTip(), QStringLiteral("Rechercher dans la discussion"));
    EXPECT_TRUE(e.boutonMenu()->isVisible());
    EXPECT_EQ(e.bandeaux()->bandeaux().first(), e.tuiles()) << "the tiles head the banners";
}

TEST_F(EcranConversationTest, NoCallForACommercialOrWithoutPhone)
{
    ConversationScreen &e = ouvrir(a(kBase), QStringLiteral("commercial"));
    EXPECT_FALSE(e.boutonRetour()) << "beside the list: no back arrow";
    EXPECT_FALSE(e.boutonAppel()->isVisible());
    ecran_.reset();
    // A conversation the list does not hold yet, known by its record alone.
    OptionsEcranConversation o;
    o.chat = &ctl();
    o.utilisateur = [] { return std::optional<AppUser>(utilisateur(QStringLiteral("tenant_admin"))); };
    o.espace = [] { return std::optional<Tenant>(); };
    o.sourcesTuiles = BarreTuilesContexte::Sources{};
    Conversation sansNumero;
    sansNumero.id = QStringLiteral("243899000000");
    sansNumero.contactName = QStringLiteral("Sans numéro");
    ecran_ = std::make_unique<ConversationScreen>(sansNumero, a(kBase), o);
    ecran_->show();
    ConversationScreen &f = *ecran_;
    EXPECT_EQ(f.telephone()->text(), QStringLiteral("+243899000000")) << "the identifier stands for the phone";
    EXPECT_FALSE(f.boutonAppel()->isVisible()) << "an empty phone: no call button, even for an administrator";
}

TEST_F(EcranConversationTest, WindowDecidedAgainstTheBuildInstant)
{
    // The newest incoming message (m4) is at kBase.
    ConversationScreen &e = ouvrir(a(kBase + 23 * 3'600'000));
    EXPECT_TRUE(e.fenetreOuverte());
    EXPECT_FALSE(e.composer()->barreFermee()->isVisible());
    ecran_.reset();
    ConversationScreen &f = ouvrir(a(kBase + 24 * 3'600'000));
    EXPECT_FALSE(f.fenetreOuverte()) << "exactly 24 h after the last customer message";
    EXPECT_TRUE(waitUntil([&] { return f.composer()->barreFermee()->isVisible(); }));
}

TEST_F(EcranConversationTest, WhatsappOffReplacesTheComposerOnly)
{
    const Tenant sans = Tenant::fromMap(
        QStringLiteral("t1"), {{QStringLiteral("modules"), QVariantMap{{QStringLiteral("whatsapp"), false}}}});
    ConversationScreen &e = ouvrir(a(kBase), QStringLiteral("tenant_admin"), sans);
    EXPECT_TRUE(e.barreSansWhatsapp()->isVisible());
    EXPECT_FALSE(e.composer()->isVisible());
    EXPECT_EQ(e.barreSansWhatsapp()->findChild<QLabel *>(QStringLiteral("texteSansWhatsapp"))->text(),
              QStringLiteral("WhatsApp est désactivé pour votre entreprise. Cette fiche reste utilisable : étape de "
                             "vente, encaissement et relances. Les factures partent par e-mail."));
    EXPECT_TRUE(e.boutonMenu()->isVisible());
    EXPECT_TRUE(e.fil()->isVisible());
    ecran_.reset();
    ConversationScreen &f = ouvrir(a(kBase));
    EXPECT_TRUE(f.composer()->isVisible()) << "a workspace record not loaded yet shows the composer";
    EXPECT_FALSE(f.barreSansWhatsapp()->isVisible());
}

TEST_F(EcranConversationTest, ReplyPreviewKeyAndFocus)
{
    ConversationScreen &e = ouvrir(a(kBase));
    EXPECT_EQ(e.cleComposer(), kConv);
    EXPECT_FALSE(e.barreReponse()->isVisible());
    e.composer()->champ()->clearFocus();

    ctl().setReplyingTo(ctl().messages()[0]);
    ASSERT_TRUE(waitUntil([&] { return e.barreReponse()->isVisible(); }));
    EXPECT_EQ(e.cleComposer(), QStringLiteral("r:m1"));
    EXPECT_EQ(e.auteurReponse()->text(), QStringLiteral("Awa Mbala"));
    EXPECT_EQ(e.texteReponse()->toolTip(), QStringLiteral("Quel est le PRIX ?"));
    EXPECT_TRUE(waitUntil([&] { return e.composer()->champ()->hasFocus(); })) << "the field takes the keyboard";

    ctl().setReplyingTo(ctl().messages()[1]);
    ASSERT_TRUE(waitUntil([&] { return e.cleComposer() == QStringLiteral("r:m2"); }));
    EXPECT_EQ(e.auteurReponse()->text(), QStringLiteral("Vous"));

    e.composer()->champ()->clearFocus();
    QTest::mouseClick(e.fermerReponse(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !e.barreReponse()->isVisible(); }));
    EXPECT_EQ(e.cleComposer(), kConv);
    EXPECT_TRUE(waitUntil([&] { return e.composer()->champ()->hasFocus(); }));

    Message photo;
    photo.type = MessageType::image;
    EXPECT_EQ(ConversationScreen::apercuReponse(photo), QStringLiteral("📷 Photo"));
    photo.type = MessageType::template_;
    EXPECT_EQ(ConversationScreen::apercuReponse(photo), QStringLiteral("Message"));
}

TEST_F(EcranConversationTest, SearchCountsAndSteps)
{
    ConversationScreen &e = ouvrir(a(kBase));
    QTest::mouseClick(e.boutonRecherche(), Qt::LeftButton);
    EXPECT_TRUE(e.barreRecherche()->isVisible());
    EXPECT_GE(ctl().messageWindow(), ChatController::kFenetreRecherche) << "the loaded window widened to 400";

    QTest::keyClicks(e.barreRecherche()->champ(), QStringLiteral("prix"));
    // PRIX in capitals matches, príx with its accent does not.
    EXPECT_EQ(e.correspondances(), (QStringList{"m4", "m2", "m1"}));
    EXPECT_EQ(e.barreRecherche()->compteur()->text(), QStringLiteral("1/3"));
    EXPECT_FALSE(e.barreRecherche()->plusRecente()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return e.fil()->modele()->surligne() == QStringLiteral("m4"); }));

    QTest::mouseClick(e.barreRecherche()->plusAncienne(), Qt::LeftButton);
    EXPECT_EQ(e.barreRecherche()->compteur()->text(), QStringLiteral("2/3"));
    QTest::mouseClick(e.barreRecherche()->plusAncienne(), Qt::LeftButton);
    EXPECT_EQ(e.barreRecherche()->compteur()->text(), QStringLiteral("3/3"));
    EXPECT_FALSE(e.barreRecherche()->plusAncienne()->isEnabled());
    EXPECT_EQ(e.fil()->modele()->surligne(), QStringLiteral("m1"));

    // Closing and opening again starts empty.
    QTest::mouseClick(e.barreRecherche()->boutonFermer(), Qt::LeftButton);
    EXPECT_FALSE(e.barreRecherche()->isVisible());
    QTest::mouseClick(e.boutonRecherche(), Qt::LeftButton);
    EXPECT_TRUE(e.barreRecherche()->champ()->text().isEmpty());
    EXPECT_TRUE(e.correspondances().isEmpty());

    QTest::keyClicks(e.barreRecherche()->champ(), QStringLiteral("   "));
    EXPECT_TRUE(e.correspondances().isEmpty()) << "blanks find nothing";
}

TEST_F(EcranConversationTest, ZoneOpensOneScreenPerConversation)
{
    OptionsEcranConversation o;
    o.chat = &ctl();
    o.utilisateur = [] { return std::optional<AppUser>(utilisateur(QStringLiteral("tenant_admin"))); };
    o.espace = [] { return std::optional<Tenant>(); };
    o.sourcesTuiles = BarreTuilesContexte::Sources{};
    ZoneConversation zone(o);
    zone.resize(800, 600);
    zone.show();
    zone.ouvrir(kConv);
    ConversationScreen *premier = zone.ecran();
    ASSERT_TRUE(premier);
    EXPECT_EQ(ctl().selectedId(), kConv) << "opening selects the conversation";
    zone.ouvrir(kConv);
    EXPECT_EQ(zone.ecran(), premier) << "the same conversation keeps its screen";
    zone.fermer();
    EXPECT_FALSE(zone.ecran());
}

} // namespace
} // namespace kovra::test
