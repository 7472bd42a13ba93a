// The composer driven through its widgets on a real chat controller: typed
// text leaving through the outbox (offline too), the Enter rules, typed
// shortcuts, the "/" panel, pending quick-reply contents, the emoji panel,
// the blocked and closed-window bars and the AI proposal.
#include "ui/conversation/composer_fixture.h"

#include "db/outbox_kinds.h"
#include "ui/common/libelle_coupe.h"

#include <QJsonArray>

using namespace kovra;
using namespace kovra::test;

namespace {

using backend::Value;

TEST_F(ComposerTest, TypedTextIsPendingAtOnceAndQueuedOnlineAndOffline)
{
    composer();
    taper(QStringLiteral("Bonjour Awa"));
    EXPECT_TRUE(boutonEnvoi());
    entree();
    EXPECT_EQ(bar().champ()->toPlainText(), QString());
    ASSERT_TRUE(waitUntil([&] { return localMessages().size() == 1; }));
    QVariantMap m = localMessages().at(0);
    EXPECT_EQ(m.value(QStringLiteral("message_text")).toString(), QStringLiteral("Bonjour Awa"));
    EXPECT_EQ(m.value(QStringLiteral("direction")).toString(), QStringLiteral("outgoing"));
    EXPECT_EQ(m.value(QStringLiteral("status")).toString(), QStringLiteral("pending"));
    EXPECT_TRUE(outboxKinds().contains(QString(db::outbox::kSendText)));

    link().setState(backend::NetworkLink::State::Offline);
    taper(QStringLiteral("Vous êtes là ?"));
    QTest::mouseClick(bar().boutonEnvoi(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return localMessages().size() == 2; }));
    EXPECT_EQ(localMessages().at(1).value(QStringLiteral("message_text")).toString(), QStringLiteral("Vous êtes là ?"));
    EXPECT_EQ(localMessages().at(1).value(QStringLiteral("status")).toString(), QStringLiteral("pending"));
    // The message shows in the open conversation before any server saw it.
    ASSERT_TRUE(waitUntil([&] {
        return !ctl().messages().isEmpty() && ctl().messages().last().text == QStringLiteral("Vous êtes là ?");
    }));
}

TEST_F(ComposerTest, EnterRules)
{
    composer();
    taper(QStringLiteral("   "));
    EXPECT_FALSE(boutonEnvoi());
    entree();
    EXPECT_EQ(bar().champ()->toPlainText(), QStringLiteral("   "));

    bar().champ()->clear();
    taper(QStringLiteral("ligne 1"));
    entree(Qt::ShiftModifier);
    taper(QStringLiteral("ligne 2"));
    EXPECT_EQ(bar().champ()->toPlainText(), QStringLiteral("ligne 1\nligne 2"));
    entree(Qt::KeypadModifier, Qt::Key_Enter);
    EXPECT_EQ(bar().champ()->toPlainText(), QString());
    ASSERT_TRUE(waitUntil([&] { return localMessages().size() == 1; }));
    EXPECT_EQ(localMessages().at(0).value(QStringLiteral("message_text")).toString(),
              QStringLiteral("ligne 1\nligne 2"));
    pumpEvents(50);
    EXPECT_EQ(localMessages().size(), 1);
}

class ComposerShortcutsTest : public ComposerTest
{
protected:
    void SetUp() override
    {
        ComposerTest::SetUp();
        backend_->functions().registerFunction(
            QStringLiteral("listTemplates"),
            [](const backend::CallContext &, const QJsonValue &) -> QCoro::Task<QJsonValue> {
                auto modele = [](const char *nom, const char *corps) {
                    return QJsonObject{{"name", nom},
                                       {"language", "fr"},
                                       {"status", "APPROVED"},
                                       {"components", QJsonArray{QJsonObject{{"type", "BODY"}, {"text", corps}}}}};
                };
                co_return QJsonValue(QJsonObject{
                    {"templates", QJsonArray{modele("promo_prix", "Nos prix {{1}}"), modele("suivi", "Suivi")}}});
            });
        quickReply(QStringLiteral("q1"), {{"shortcut", Value("prix")}, {"text", Value("Nos prix sont bas")},
                                          {"expand", Value(true)}});
        quickReply(QStringLiteral("q2"), {{"shortcut", Value("menu")},
                                          {"text", Value("Choisissez")},
                                          {"kind", Value("buttons")},
                                          {"buttons", Value(backend::Array{Value("Oui"), Value("Non")})}});
        quickReply(QStringLiteral("q3"), {{"shortcut", Value("photo")},
                                          {"mediaType", Value("image")},
                                          {"mediaUrl", Value("https://x.cd/a.jpg")}});
        quickReply(QStringLiteral("q4"), {{"shortcut", Value("pr_sans")}, {"text", Value("Sans expansion")}});
        QuickReplyCache::instance().warm(kT1);
        ASSERT_TRUE(waitUntil([] {
            return QuickReplyCache::instance().quickReplies().size() == 4 &&
                   QuickReplyCache::instance().templates().size() == 2;
        }));
    }

    QStringList titres()
    {
        QStringList out;
        for (const EntreeSlash &e : bar().entreesAffichees())
            out.append(std::holds_alternative<SlashTemplate>(e) ? QStringLiteral("T:") + std::get<SlashTemplate>(e).name
                                                                : QStringLiteral("R:") + std::get<QuickReply>(e).shortcut);
        return out;
    }
};

TEST_F(ComposerShortcutsTest, TypingAShortcutAloneExpandsIt)
{
    composer();
    taper(QStringLiteral("PRIX"));
    EXPECT_EQ(bar().champ()->toPlainText(), QStringLiteral("Nos prix sont bas"));
    EXPECT_EQ(bar().champ()->textCursor().position(), QStringLiteral("Nos prix sont bas").size());
    EXPECT_FALSE(bar().contenuEnAttente());

    // Inside a sentence, or a reply without the expand flag: nothing.
    bar().champ()->clear();
    taper(QStringLiteral("le prix"));
    EXPECT_EQ(bar().champ()->toPlainText(), QStringLiteral("le prix"));
    bar().champ()->clear();
    taper(QStringLiteral("pr_sans"));
    EXPECT_EQ(bar().champ()->toPlainText(), QStringLiteral("pr_sans"));
}

TEST_F(ComposerShortcutsTest, SlashPanelListsTemplatesThenRepliesAndFilters)
{
    composer();
    taper(QStringLiteral("/"));
    EXPECT_TRUE(bar().panneauSlashOuvert());
    EXPECT_TRUE(bar().listeSlash()->isVisible());
    EXPECT_EQ(titres(), (QStringList{"T:promo_prix", "T:suivi", "R:menu", "R:photo", "R:pr_sans", "R:prix"}));
    EXPECT_FALSE(bar().listeSlash()->hasFocus());

    taper(QStringLiteral("PR"));
    // Upper case is matched in lower case; a template is found by its name.
    EXPECT_EQ(titres(), (QStringList{"T:promo_prix", "R:pr_sans", "R:prix"}));
    taper(QStringLiteral("ix"));
    // The shortcut typed after "/" only filters: no expansion.
    EXPECT_EQ(bar().champ()->toPlainText(), QStringLiteral("/PRix"));
    // A template whose name holds the query stays, as does the reply.
    EXPECT_EQ(titres(), (QStringList{"T:promo_prix", "R:prix"}));

    taper(QStringLiteral("zz"));
    EXPECT_TRUE(bar().entreesAffichees().isEmpty());
    EXPECT_FALSE(bar().listeSlash()->isVisible());

    // A space at the end is trimmed away; a character after it is no query.
    taper(QStringLiteral(" "));
    EXPECT_TRUE(bar().panneauSlashOuvert());
    taper(QStringLiteral("x"));
    EXPECT_FALSE(bar().panneauSlashOuvert());
    EXPECT_FALSE(bar().listeSlash()->isVisible());
}

TEST_F(ComposerShortcutsTest, WithoutTheTemplateRightOnlyRepliesAreListed)
{
    droitModele = false;
    composer();
    taper(QStringLiteral("/"));
    EXPECT_EQ(titres(), (QStringList{"R:menu", "R:photo", "R:pr_sans", "R:prix"}));
}

TEST_F(ComposerShortcutsTest, AChosenRichReplyStaysPendingUntilSent)
{
    composer();
    taper(QStringLiteral("/menu"));
    ASSERT_EQ(bar().entreesAffichees().size(), 1);
    cliquerLigne(bar().listeSlash(), 0);
    EXPECT_FALSE(bar().panneauSlashOuvert());
    EXPECT_EQ(bar().champ()->toPlainText(), QStringLiteral("Choisissez"));
    ASSERT_TRUE(bar().contenuEnAttente());
    EXPECT_TRUE(bar().barreAttente()->isVisible());
    EXPECT_EQ(bar().texteAttente()->text(), QStringLiteral("Joint à ce message : 🔘 2 bouton(s)  «Choisissez»"));

    // Buttons need a text: erased, the microphone shows and Enter sends nothing.
    bar().champ()->clear();
    EXPECT_FALSE(boutonEnvoi());
    entree();
    pumpEvents(30);
    EXPECT_TRUE(remote_->callsNamed(QStringLiteral("sendAutoContent")).isEmpty());

    taper(QStringLiteral("Votre choix ?"));
    entree();
    ASSERT_TRUE(waitUntil([&] { return remote_->callsNamed(QStringLiteral("sendAutoContent")).size() == 1; }));
    const QVariantMap contenu = remote_->callsNamed(QStringLiteral("sendAutoContent")).at(0).args.at(1).toMap();
    EXPECT_EQ(contenu.value(QStringLiteral("kind")).toString(), QStringLiteral("buttons"));
    EXPECT_EQ(contenu.value(QStringLiteral("text")).toString(), QStringLiteral("Votre choix ?"));
    EXPECT_EQ(contenu.value(QStringLiteral("buttons")).toStringList(), (QStringList{"Oui", "Non"}));
    EXPECT_FALSE(bar().contenuEnAttente());
    EXPECT_FALSE(bar().barreAttente()->isVisible());
    EXPECT_EQ(bar().champ()->toPlainText(), QString());
    // Sent through the controller, not as a plain text.
    EXPECT_TRUE(localMessages().isEmpty());
}

TEST_F(ComposerShortcutsTest, AMediaOnlyReplyGoesWithAnEmptyFieldAndRetirerDropsIt)
{
    composer();
    taper(QStringLiteral("/photo"));
    cliquerLigne(bar().listeSlash(), 0);
    EXPECT_EQ(bar().champ()->toPlainText(), QString());
    EXPECT_TRUE(boutonEnvoi());
    QTest::mouseClick(bar().barreAttente()->findChild<QToolButton *>(QStringLiteral("retirerContenu")), Qt::LeftButton);
    EXPECT_FALSE(bar().contenuEnAttente());
    EXPECT_FALSE(boutonEnvoi());

    taper(QStringLiteral("/photo"));
    cliquerLigne(bar().listeSlash(), 0);
    QTest::mouseClick(bar().boutonEnvoi(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return remote_->callsNamed(QStringLiteral("sendAutoContent")).size() == 1; }));
    const QVariantMap contenu = remote_->callsNamed(QStringLiteral("sendAutoContent")).at(0).args.at(1).toMap();
    EXPECT_EQ(contenu.value(QStringLiteral("mediaUrl")).toString(), QStringLiteral("https://x.cd/a.jpg"));
}

TEST_F(ComposerTest, EmojiPanelTogglesAndInserts)
{
    composer();
    EXPECT_EQ(bar().boutonEmojis()->toolTip(), QStringLiteral("Frimousses — baisse le clavier"));
    QTest::mouseClick(bar().boutonEmojis(), Qt::LeftButton);
    EXPECT_TRUE(bar().panneauEmojis()->isVisible());
    EXPECT_EQ(bar().boutonEmojis()->toolTip(), QStringLiteral("Revenir au clavier"));
    EXPECT_EQ(bar().panneauEmojis()->findChildren<QToolButton *>().size(), 56);

    taper(QStringLiteral("Merci beaucoup"));
    QTextCursor c = bar().champ()->textCursor();
    c.setPosition(6);
    c.setPosition(14, QTextCursor::KeepAnchor);
    bar().champ()->setTextCursor(c);
    bar().insererEmoji(QStringLiteral("🙏"));
    EXPECT_EQ(bar().champ()->toPlainText(), QStringLiteral("Merci 🙏"));
    EXPECT_EQ(bar().champ()->textCursor().position(), QStringLiteral("Merci 🙏").size());
    QToolButton *pouce = nullptr;
    for (QToolButton *b : bar().panneauEmojis()->findChildren<QToolButton *>())
        if (b->text() == QStringLiteral("❤️"))
            pouce = b;
    ASSERT_NE(pouce, nullptr);
    QTest::mouseClick(pouce, Qt::LeftButton);
    EXPECT_EQ(bar().champ()->toPlainText(), QStringLiteral("Merci 🙏❤️"));

    QTest::mouseClick(bar().boutonEmojis(), Qt::LeftButton);
    EXPECT_FALSE(bar().panneauEmojis()->isVisible());
}

TEST_F(ComposerTest, BlockedAndClosedWindowBars)
{
    const QString avecDroit = QStringLiteral(
        "Fenêtre de 24h fermée : le client doit d'abord vous écrire, ou envoyez un modèle approuvé.");
    const QString sansDroit = QStringLiteral(
        "Fenêtre de 24h fermée : le client doit d'abord vous écrire. L'envoi d'un modèle est réservé à "
        "l'administration et aux comptes autorisés.");
    composer(false, true);
    EXPECT_TRUE(bar().barreBloquee()->isVisible());
    EXPECT_FALSE(bar().barreFermee()->isVisible());
    EXPECT_FALSE(bar().champ()->isVisible());

    bar().setBloque(false);
    EXPECT_FALSE(bar().barreBloquee()->isVisible());
    EXPECT_TRUE(bar().barreFermee()->isVisible());
    EXPECT_EQ(bar().texteFermee()->text(), avecDroit);
    EXPECT_TRUE(bar().boutonModele()->isVisible());
    EXPECT_EQ(bar().boutonModele()->text(), QStringLiteral("Envoyer un modèle"));

    bar().setFenetreOuverte(true);
    EXPECT_TRUE(bar().champ()->isVisible());
    EXPECT_EQ(bar().champ()->placeholderText(), QStringLiteral("Écrire un message"));

    droitModele = false;
    delete composer_;
    composer(false, false);
    EXPECT_EQ(bar().texteFermee()->text(), sansDroit);
    EXPECT_FALSE(bar().boutonModele()->isVisible());
}

TEST_F(ComposerTest, AnUnavailableAiFunctionIsSaidInFrenchAndTheTextStays)
{
    composer();
    taper(QStringLiteral("relance polie"));
    QTest::mouseClick(bar().boutonIa(), Qt::LeftButton);
    EXPECT_TRUE(bar().propositionEnCours());
    ASSERT_TRUE(waitUntil([&] { return !bar().propositionEnCours(); }, 15000));
    ASSERT_TRUE(waitUntil([&] { return !messages.isEmpty(); }));
    EXPECT_FALSE(messages.last().isEmpty());
    EXPECT_FALSE(messages.last().contains(QStringLiteral("] ")));
    EXPECT_EQ(bar().champ()->toPlainText(), QStringLiteral("relance polie"));
    EXPECT_TRUE(bar().boutonIa()->isEnabled());
}

TEST_F(ComposerTest, AiProposalReplacesTheTextOrGivesItsReason)
{
    QList<QJsonObject> recus;
    QJsonObject reponse{{QStringLiteral("texte"), QStringLiteral("Bonjour Awa, votre commande est prête.")}};
    backend_->functions().registerFunction(
        QStringLiteral("suggererReponseWhatsApp"),
        [&recus, &reponse](const backend::CallContext &, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
            recus.append(data.toObject());
            co_return QJsonValue(reponse);
        });
    composer();
    QTest::mouseClick(bar().boutonIa(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !bar().propositionEnCours(); }, 15000));
    ASSERT_EQ(recus.size(), 1);
    EXPECT_EQ(recus.at(0), (QJsonObject{{QStringLiteral("convId"), kConv}}));
    EXPECT_EQ(bar().champ()->toPlainText(), QStringLiteral("Bonjour Awa, votre commande est prête."));
    // Nothing sent.
    EXPECT_TRUE(localMessages().isEmpty());

    bar().champ()->setPlainText(QStringLiteral("  plus court  "));
    reponse = QJsonObject{{QStringLiteral("raison"), QStringLiteral("Conversation trop courte.")}};
    QTest::mouseClick(bar().boutonIa(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !bar().propositionEnCours() && recus.size() == 2; }, 15000));
    EXPECT_EQ(recus.at(1).value(QStringLiteral("consigne")).toString(), QStringLiteral("plus court"));
    ASSERT_TRUE(waitUntil([&] { return messages.contains(QStringLiteral("Conversation trop courte.")); }));
    EXPECT_EQ(bar().champ()->toPlainText(), QStringLiteral("  plus court  "));

    reponse = QJsonObject{};
    QTest::mouseClick(bar().boutonIa(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return messages.contains(QStringLiteral("Aucune proposition.")); }, 15000));
}

} // namespace
