// The AI-muted conversations screen on a real embedded backend: the header's
// count, the cap and its server total, the search, giving the agent its
// voice back and the ways to reach the customer.
#include "handoffs_fixture.h"
#include "ui/common/bandeau_plafond.h"
#include "ui/common/kovra_search_field.h"
#include "ui/handoffs/ai_muted_screen.h"

#include <QPushButton>

namespace kovra::test {

namespace {

class AiMutedScreenTest : public HandoffsTest
{
protected:
    AiMutedScreen *ecran() { return pousser(new AiMutedScreen([] { return kT0; })); }
    void silences(int n)
    {
        plusieurs(QStringLiteral("conversations"), n, [](int i) {
            return QVariantMap{{"aiMuted", true}, {"contactName", QStringLiteral("Client %1").arg(i)},
                               {"lastMessageTime", kT0.addSecs(-60 * i)}};
        });
    }
};

TEST_F(AiMutedScreenTest, NoSilenceSaysTheAgentSpeaksToEveryone)
{
    conversation("n1", {{"aiMuted", false}, {"lastMessageTime", kT0}});
    AiMutedScreen *e = ecran();
    ASSERT_TRUE(waitUntil([&] { return e->etat() == QStringLiteral("vide"); }));
    EXPECT_EQ(e->enteteTexte()->text(), QStringLiteral("L'agent parle à tout le monde."));
    EXPECT_FALSE(e->recherche()->isVisibleTo(e));
    EXPECT_FALSE(e->bandeau()->isVisibleTo(e));
    EXPECT_EQ(e->texteVide()->text(), QStringLiteral("Aucun silence en cours.\nL'agent répond partout."));
}

TEST_F(AiMutedScreenTest, TwelveSilencesAreCountedAndSearched)
{
    silences(12);
    conversation("sans-date", {{"aiMuted", true}, {"contactName", "Jamais listé"}});
    AiMutedScreen *e = ecran();
    ASSERT_TRUE(waitUntil([&] { return e->etat() == QStringLiteral("liste"); }));
    EXPECT_EQ(e->enteteTexte()->text(), QStringLiteral("L'agent est muet sur 12 conversation(s)."));
    EXPECT_FALSE(e->bandeau()->isVisibleTo(e));
    EXPECT_TRUE(e->recherche()->isVisibleTo(e));
    EXPECT_EQ(lignes(e->liste()).first(), QStringLiteral("d00000")) << "newest first";
    const CarteClient *c = carte(e->liste(), "d00003");
    EXPECT_EQ(c->titre, QStringLiteral("Client 3"));
    EXPECT_EQ(c->pastille, QStringLiteral("à l'instant"));
    EXPECT_FALSE(c->enPastille);
    EXPECT_EQ(c->infos, QStringLiteral("+d00003")) << "the identifier stands for a missing phone";
    EXPECT_EQ(c->action, QStringLiteral("Rendre la parole"));

    e->recherche()->setTexte(QStringLiteral("CLIENT 11"));
    EXPECT_EQ(lignes(e->liste()), QStringList({"d00011"}));
    e->recherche()->setTexte(QStringLiteral("personne"));
    EXPECT_EQ(e->texteVide()->text(), QStringLiteral("Aucune conversation ne correspond."));
    EXPECT_EQ(e->enteteTexte()->text(), QStringLiteral("L'agent est muet sur 12 conversation(s).")) << "all that was read";
}

TEST_F(AiMutedScreenTest, AtTheCapTheHeaderSaysAtLeastAndLoadMoreReadsFurther)
{
    silences(301);
    AiMutedScreen *e = ecran();
    ASSERT_TRUE(waitUntil([&] { return e->enregistrements().size() == 300; }));
    EXPECT_EQ(e->enteteTexte()->text(), QStringLiteral("L'agent est muet sur au moins 300 conversation(s)."));
    EXPECT_TRUE(e->bandeau()->isVisibleTo(e));
    EXPECT_TRUE(waitUntil([&] { return e->bandeau()->total() == std::optional<qint64>(301); }));
    EXPECT_EQ(e->bandeau()->texte(),
              QStringLiteral("300 premiers affichés sur 301. Il y en a peut-être d'autres."));
    e->bandeau()->boutonChargerPlus()->click();
    EXPECT_EQ(e->plafond(), 600);
    ASSERT_TRUE(waitUntil([&] { return e->enregistrements().size() == 301; }));
    EXPECT_EQ(e->enteteTexte()->text(), QStringLiteral("L'agent est muet sur 301 conversation(s)."));
    EXPECT_FALSE(e->bandeau()->isVisibleTo(e));
}

TEST_F(AiMutedScreenTest, GivingTheVoiceBackClearsTheSilenceAndTheCardLeaves)
{
    conversation("c1", {{"aiMuted", true}, {"contactName", "Rose"}, {"phone", "+243 810 000 001"}, {"city", "Goma"},
                        {"lastMessageTime", kT0.addSecs(-5 * 3600)},
                        {"voravoda", QVariantMap{{"entreprise", "Boutique Rose"}}}});
    conversation("c2", {{"aiMuted", true}, {"contactName", "Paul"}, {"phone", "aucun"}, {"lastMessageTime", kT0}});
    AiMutedScreen *e = ecran();
    ASSERT_TRUE(waitUntil([&] { return lignes(e->liste()) == QStringList({"c2", "c1"}); }));
    const CarteClient *rose = carte(e->liste(), "c1");
    EXPECT_EQ(rose->sousTitre, QStringLiteral("Boutique Rose"));
    EXPECT_EQ(rose->pastille, QStringLiteral("5 h"));
    // A number stored with its "+" is shown with one.
    EXPECT_EQ(rose->infos, QStringLiteral("+243 810 000 001  ·  Goma"));

    cliquer(e->liste(), "c1", ZoneCarte::Whatsapp);
    cliquer(e->liste(), "c2", ZoneCarte::Whatsapp); // no digit: nothing
    cliquer(e->liste(), "c1", ZoneCarte::Email);    // no address: inactive
    EXPECT_EQ(liens, QStringList({"https://wa.me/243810000001"}));
    EXPECT_EQ(navigateur_->profondeur(), 2);

    cliquer(e->liste(), "c1", ZoneCarte::Action);
    EXPECT_TRUE(ditMessage(QStringLiteral("Rose : l'agent répond de nouveau.")));
    EXPECT_TRUE(waitUntil([&] { return lignes(e->liste()) == QStringList({"c2"}); }));
    EXPECT_TRUE(waitUntil([&] { return e->occupes().isEmpty(); }));
    EXPECT_TRUE(waitUntil([&] {
        const auto doc = serverGet(QStringLiteral("tenants/") + tenantId_ + QStringLiteral("/conversations/c1"));
        return doc && !doc->fields.contains(QStringLiteral("aiMuted"));
    })) << "the field is removed";

    cliquer(e->liste(), "c2", ZoneCarte::Carte);
    EXPECT_EQ(NotificationService::instance().conversationAOuvrir(), std::optional<QString>("c2"));
    EXPECT_TRUE(waitUntil([&] { return navigateur_->profondeur() == 1; }));
}

} // namespace

} // namespace kovra::test
