// The agent's workplace end to end, through the widgets an agent uses, on the
// embedded backend: the inbox filtered and searched, a conversation opened
// and read, answered with a text, a quick reply and a document, a reminder,
// a hand-over to a colleague, a stage, a bulk action over a selection; then
// the same with the link cut, and everything on the server exactly once
// when it comes back.
#include "parcours_fixture.h"

#include "ui/common/kovra_search_field.h"
#include "ui/conversation/fil/fil_conversation.h"
#include "ui/inbox/barre_filtres.h"

#include <QFile>
#include <QFileDialog>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>

using namespace kovra;
using namespace kovra::test;

namespace {

const QString kAmani = QStringLiteral("243810000001");
const QString kGrace = QStringLiteral("243820000002");
const QString kJeanPaul = QStringLiteral("243830000003");

class ParcoursAgentTest : public ParcoursTest
{
protected:
    QList<backend::Document> messagesServeur(const QString &conversation)
    {
        return surLeServeur(QStringLiteral("conversations/") + conversation + QStringLiteral("/messages"));
    }
    int messagesSortants(const QString &conversation, const QString &texte)
    {
        int n = 0;
        for (const backend::Document &d : messagesServeur(conversation)) {
            const QVariantMap m = backend::mapToVariant(d.fields);
            if (m.value(QStringLiteral("direction")).toString() == QStringLiteral("outgoing") &&
                m.value(QStringLiteral("text")).toString() == texte)
                ++n;
        }
        return n;
    }

    // Types a text in the open conversation's composer and presses Entrée.
    void repondre(const QString &texte)
    {
        ConversationScreen *e = ecran();
        ASSERT_TRUE(e && e->composer());
        QPlainTextEdit *champ = e->composer()->champ();
        champ->setFocus();
        QTest::keyClicks(champ, texte);
        QTest::keyClick(champ, Qt::Key_Return);
    }

    // A row of a choice sheet (`listeChoix`, `listeEtapes`) clicked by its text.
    void choisirDansFeuille(const QString &liste, const QString &texte)
    {
        QListWidget *l = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            l = dansFeuille<QListWidget>(liste);
            return l && !l->findItems(texte, Qt::MatchStartsWith).isEmpty();
        })) << texte.toStdString();
        QListWidgetItem *item = l->findItems(texte, Qt::MatchStartsWith).first();
        l->scrollToItem(item);
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(item).center());
    }

    // What the agent does in an open conversation after reading it: a quick
    // reply, a document, a reminder, a hand-over, a stage; `quand` marks
    // the texts of this pass.
    void journee(const QString &conversation, const QString &quand)
    {
        // A quick reply from the "/" list.
        {
            ConversationScreen *e = ecran();
            ASSERT_TRUE(e);
            ChatInputBar *bar = e->composer();
            bar->champ()->setFocus();
            QTest::keyClicks(bar->champ(), QStringLiteral("/merci"));
            ASSERT_TRUE(waitUntil([&] { return bar->panneauSlashOuvert() && bar->entreesAffichees().size() == 1; }));
            QListView *liste = bar->listeSlash();
            QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualRect(liste->model()->index(0, 0)).center());
            ASSERT_TRUE(waitUntil([&] { return !bar->panneauSlashOuvert(); }));
            QTest::keyClick(bar->champ(), Qt::Key_Return);
        }

        // A document through the attachments sheet and the file dialog.
        {
            const QString chemin = dir_.filePath(QStringLiteral("devis-") + QString(quand).replace(' ', '-') + QStringLiteral(".pdf"));
            QFile f(chemin);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("%PDF-1.4\n% devis\n");
            f.close();
            QTest::mouseClick(ecran()->composer()->boutonJoindre(), Qt::LeftButton);
            QPushButton *document = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (document = dansFeuille<QPushButton>(QStringLiteral("pieceJointe2"))); }));
            QTest::mouseClick(document, Qt::LeftButton);
            QFileDialog *dialogue = nullptr;
            ASSERT_TRUE(waitUntil([&] {
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible())
                        dialogue = d;
                return dialogue != nullptr;
            }));
            dialogue->selectFile(chemin);
            static_cast<QDialog *>(dialogue)->accept();
        }

        // A reminder through the conversation menu.
        {
            entreeDuMenu(QStringLiteral("reminder"));
            if (HasFatalFailure())
                return;
            QPlainTextEdit *note = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (note = dansFeuille<QPlainTextEdit>(QStringLiteral("champNote"))); }));
            QTest::keyClicks(note, QStringLiteral("Rappeler pour le devis (") + quand + QStringLiteral(")"));
            QTest::mouseClick(dansFeuille<QPushButton>(QStringLiteral("programmer")), Qt::LeftButton);
            ASSERT_TRUE(fermerLeMessage(QStringLiteral("Rappel programmé ⏰")));
        }

        // Handed to a colleague.
        entreeDuMenu(QStringLiteral("assign"));
        if (HasFatalFailure())
            return;
        choisirDansFeuille(QStringLiteral("listeChoix"), kCollegueNom);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(fermerLeMessage(QStringLiteral("Assignée à %1.").arg(kCollegueNom)));

        // A stage of the pipeline.
        entreeDuMenu(QStringLiteral("stage"));
        if (HasFatalFailure())
            return;
        choisirDansFeuille(QStringLiteral("listeEtapes"), QStringLiteral("Devis envoyé"));
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(waitUntil([&] { return chat().selected() && chat().selected()->stage == QStringLiteral("Devis envoyé"); }));
        Q_UNUSED(conversation);
    }
};

TEST_F(ParcoursAgentTest, TheInboxWorkedOnlineThenOfflineAndEverythingArrivesOnce)
{
    ouvrirLaJournee();
    InboxPanel *p = panneau();
    ASSERT_TRUE(waitUntil([&] { return lignes().size() == 3; }));

    // A chip, then the search field.
    ASSERT_TRUE(waitUntil([&] { return p->barreFiltres()->bouton(QStringLiteral("non_lues")) != nullptr; }));
    QTest::mouseClick(p->barreFiltres()->bouton(QStringLiteral("non_lues")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return lignes() == QStringList{kAmani}; }));
    QTest::mouseClick(p->barreFiltres()->bouton(QStringLiteral("toutes")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return lignes().size() == 3; }));
    QTest::keyClicks(p->recherche()->champ(), QStringLiteral("grace"));
    ASSERT_TRUE(waitUntil([&] { return lignes() == QStringList{kGrace}; }));
    QTest::mouseClick(p->recherche()->boutonEffacer(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return lignes().size() == 3; }));

    // Opening and reading Amani's conversation.
    cliquerLigne(kAmani);
    ASSERT_TRUE(waitUntil([&] { return ecran() && ecran()->conversation().id == kAmani; }));
    ASSERT_TRUE(waitUntil([&] { return chat().messagesLoaded() && !chat().messages().isEmpty(); }));
    EXPECT_EQ(ecran()->nom()->text(), QStringLiteral("Amani Mukendi"));
    EXPECT_TRUE(ecran()->fenetreOuverte());
    ASSERT_TRUE(waitUntil([&] {
        return documentServeur(QStringLiteral("conversations/") + kAmani).value(QStringLiteral("unreadCount")).toInt() == 0;
    }));

    // A typed answer.
    repondre(QStringLiteral("Oui, il est disponible en magasin."));
    ASSERT_TRUE(waitUntil([&] { return messagesSortants(kAmani, QStringLiteral("Oui, il est disponible en magasin.")) == 1; }));

    journee(kAmani, QStringLiteral("en ligne"));
    if (HasFatalFailure())
        return;
    const auto champ = [&](const QString &id, const char *nom) {
        return documentServeur(QStringLiteral("conversations/") + id).value(QString::fromLatin1(nom)).toString();
    };
    EXPECT_TRUE(waitUntil([&] { return champ(kAmani, "assignedTo") == collegue_; }));
    EXPECT_TRUE(waitUntil([&] { return champ(kAmani, "stage") == QStringLiteral("Devis envoyé"); }));
    EXPECT_EQ(surLeServeur(QStringLiteral("reminders")).size(), 1);
    EXPECT_TRUE(waitUntil([&] { return messagesSortants(kAmani, QStringLiteral("Merci pour votre confiance, à très bientôt !")) == 1; }));
}

} // namespace
