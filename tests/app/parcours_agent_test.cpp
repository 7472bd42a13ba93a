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
        taper(champ, texte);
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

    // A reminder through the conversation menu: the form, its note typed,
    // "Programmer". The form is left open (the caller reads its outcome).
    void programmerRappel(const QString &quand)
    {
        entreeDuMenu(QStringLiteral("reminder"));
        if (HasFatalFailure())
            return;
        QPlainTextEdit *note = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (note = dansFeuille<QPlainTextEdit>(QStringLiteral("champNote"))); }));
        QTest::keyClicks(note, QStringLiteral("Rappeler pour le devis (") + quand + QStringLiteral(")"));
        capture(QStringLiteral("rappel-") + quand);
        QTest::mouseClick(dansFeuille<QPushButton>(QStringLiteral("programmer")), Qt::LeftButton);
    }

    int documentsEnvoyes(const QString &conversation)
    {
        int n = 0;
        for (const backend::Document &d : messagesServeur(conversation)) {
            const QVariantMap m = backend::mapToVariant(d.fields);
            if (m.value(QStringLiteral("type")).toString() == QStringLiteral("document") &&
                !m.value(QStringLiteral("mediaUrl")).toString().isEmpty())
                ++n;
        }
        return n;
    }

    // A long press on the first row starts the selection, a click adds each
    // other one, then the bulk "Statut" and its choice.
    void statutGroupe(const QStringList &ids, const QString &statut)
    {
        versLaListe();
        if (HasFatalFailure())
            return;
        InboxPanel *p = panneau();
        ASSERT_FALSE(p->selectionMode());
        const int premiere = int(lignes().indexOf(ids.first()));
        ASSERT_GE(premiere, 0);
        const QPoint centre = p->vue()->visualRect(p->model()->index(premiere)).center();
        QTest::mousePress(p->vue()->viewport(), Qt::LeftButton, {}, centre);
        ASSERT_TRUE(waitUntil([&] { return p->selectionMode(); }));
        QTest::mouseRelease(p->vue()->viewport(), Qt::LeftButton, {}, centre);
        for (const QString &id : ids.mid(1)) {
            cliquerLigne(id);
            if (HasFatalFailure())
                return;
        }
        ASSERT_TRUE(waitUntil([&] { return p->selection().size() == ids.size(); }));
        QToolButton *bouton = nullptr;
        for (QToolButton *b : p->actionsGroupees())
            if (b->text() == QStringLiteral("Statut"))
                bouton = b;
        ASSERT_TRUE(bouton && bouton->isVisible());
        QTest::mouseClick(bouton, Qt::LeftButton);
        capture(QStringLiteral("selection-") + statut);
        choisirDansFeuille(QStringLiteral("listeChoix"), statut);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(waitUntil([&] { return !p->selectionMode(); }));
    }

    QString champ(const QString &id, const char *nom)
    {
        return documentServeur(QStringLiteral("conversations/") + id).value(QString::fromLatin1(nom)).toString();
    }

    // What the agent does in an open conversation after reading it: a quick
    // reply, a document, a hand-over, a stage; `quand` marks the files of
    // this pass.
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
            capture(QStringLiteral("reponse-rapide-") + quand);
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
            capture(QStringLiteral("pieces-jointes-") + quand);
            QTest::mouseClick(document, Qt::LeftButton);
            QPointer<QFileDialog> dialogue;
            ASSERT_TRUE(waitUntil([&] {
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible())
                        dialogue = d;
                return dialogue != nullptr;
            }));
            // The path typed in the dialog's name field, then Entrée.
            auto *nom = dialogue->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(nom);
            nom->setFocus();
            QTest::keyClicks(nom, chemin);
            QTest::keyClick(nom, Qt::Key_Return);
            ASSERT_TRUE(waitUntil([&] { return !dialogue || !dialogue->isVisible(); }));
        }

        // Handed to a colleague.
        entreeDuMenu(QStringLiteral("assign"));
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(waitUntil([&] { return dansFeuille<QListWidget>(QStringLiteral("listeChoix")) != nullptr; }));
        capture(QStringLiteral("assigner-") + quand);
        choisirDansFeuille(QStringLiteral("listeChoix"), kCollegueNom);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(fermerLeMessage(QStringLiteral("Assignée à %1.").arg(kCollegueNom)));

        // A stage of the pipeline.
        entreeDuMenu(QStringLiteral("stage"));
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(waitUntil([&] {
            auto *l = dansFeuille<QListWidget>(QStringLiteral("listeEtapes"));
            return l && l->count() == 4;
        }));
        capture(QStringLiteral("etape-") + quand);
        choisirDansFeuille(QStringLiteral("listeEtapes"), QStringLiteral("Devis envoyé"));
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(waitUntil([&] { return chat().selected() && chat().selected()->stage == QStringLiteral("Devis envoyé"); }));
        Q_UNUSED(conversation);
    }

    // The whole day on a window of this size: online, offline, back.
    void parcours(int largeur, int hauteur)
    {
        ouvrirLaJournee(largeur, hauteur);
        if (HasFatalFailure())
            return;
        InboxPanel *p = panneau();
        ASSERT_TRUE(waitUntil([&] { return lignes().size() == 3; }));
        capture(QStringLiteral("discussions"));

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
        capture(QStringLiteral("conversation"));
        ASSERT_TRUE(waitUntil([&] {
            return documentServeur(QStringLiteral("conversations/") + kAmani).value(QStringLiteral("unreadCount")).toInt() == 0;
        }));

        // A typed answer.
        repondre(QStringLiteral("Oui, il est disponible en magasin."));
        ASSERT_TRUE(waitUntil([&] { return messagesSortants(kAmani, QStringLiteral("Oui, il est disponible en magasin.")) == 1; }));

        journee(kAmani, QStringLiteral("en ligne"));
        if (HasFatalFailure())
            return;
        programmerRappel(QStringLiteral("en ligne"));
        ASSERT_TRUE(fermerLeMessage(QStringLiteral("Rappel programmé ⏰")));
        statutGroupe({kJeanPaul, kAmani}, QStringLiteral("En attente"));
        if (HasFatalFailure())
            return;
        const QString merci = QStringLiteral("Merci pour votre confiance, à très bientôt !");
        EXPECT_TRUE(waitUntil([&] { return champ(kAmani, "assignedTo") == collegue_; }));
        EXPECT_TRUE(waitUntil([&] { return champ(kAmani, "stage") == QStringLiteral("Devis envoyé"); }));
        EXPECT_TRUE(waitUntil([&] { return messagesSortants(kAmani, merci) == 1; }));
        EXPECT_TRUE(waitUntil([&] { return documentsEnvoyes(kAmani) == 1; }));
        EXPECT_TRUE(waitUntil([&] { return champ(kAmani, "status") == QStringLiteral("pending"); }));
        EXPECT_TRUE(waitUntil([&] { return champ(kJeanPaul, "status") == QStringLiteral("pending"); }));
        EXPECT_EQ(surLeServeur(QStringLiteral("reminders")).size(), 1);

        // The link is cut: the same work on Grâce's conversation.
        serveur().link().setState(backend::NetworkLink::State::Offline);
        cliquerLigne(kGrace);
        ASSERT_TRUE(waitUntil([&] { return ecran() && ecran()->conversation().id == kGrace; }));
        ASSERT_TRUE(waitUntil([&] { return chat().messagesLoaded() && !chat().messages().isEmpty(); }));
        repondre(QStringLiteral("Le devis part aujourd'hui."));
        journee(kGrace, QStringLiteral("hors ligne"));
        if (HasFatalFailure())
            return;
        capture(QStringLiteral("conversation-hors-ligne"));
        statutGroupe({kGrace, kJeanPaul}, QStringLiteral("Résolue"));
        if (HasFatalFailure())
            return;
        // The reminder needs the server: the form says so and keeps the note.
        if (!ecran() || ecran()->conversation().id != kGrace) {
            cliquerLigne(kGrace);
            ASSERT_TRUE(waitUntil([&] { return ecran() && ecran()->conversation().id == kGrace; }));
        }
        programmerRappel(QStringLiteral("hors ligne"));
        QLabel *erreur = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            erreur = dansFeuille<QLabel>(QStringLiteral("erreurRelance"));
            return erreur && erreur->isVisible() && !erreur->text().isEmpty();
        }));
        capture(QStringLiteral("rappel-refuse-hors-ligne"));
        EXPECT_TRUE(erreur->text().toLower().contains(QStringLiteral("réseau"))) << erreur->text().toStdString();
        EXPECT_TRUE(dansFeuille<QPlainTextEdit>(QStringLiteral("champNote"))->toPlainText().endsWith(QStringLiteral("(hors ligne)")));
        // Nothing of it has reached the server yet.
        EXPECT_EQ(messagesSortants(kGrace, QStringLiteral("Le devis part aujourd'hui.")), 0);
        EXPECT_EQ(champ(kGrace, "stage"), QString());

        // The link comes back: everything arrives, once.
        serveur().link().setState(backend::NetworkLink::State::Online);
        EXPECT_TRUE(waitUntil([&] { return messagesSortants(kGrace, QStringLiteral("Le devis part aujourd'hui.")) == 1; }, 60000));
        EXPECT_TRUE(waitUntil([&] { return messagesSortants(kGrace, merci) == 1; }, 60000));
        EXPECT_TRUE(waitUntil([&] { return documentsEnvoyes(kGrace) == 1; }, 60000));
        EXPECT_TRUE(waitUntil([&] { return champ(kGrace, "assignedTo") == collegue_; }, 60000));
        EXPECT_TRUE(waitUntil([&] { return champ(kGrace, "stage") == QStringLiteral("Devis envoyé"); }, 60000));
        EXPECT_TRUE(waitUntil([&] { return champ(kGrace, "status") == QStringLiteral("resolved"); }, 60000));
        EXPECT_TRUE(waitUntil([&] { return champ(kJeanPaul, "status") == QStringLiteral("resolved"); }, 60000));
        // "Programmer" again on the form kept open.
        QTest::mouseClick(dansFeuille<QPushButton>(QStringLiteral("programmer")), Qt::LeftButton);
        capture(QStringLiteral("rappel-programme"));
        ASSERT_TRUE(fermerLeMessage(QStringLiteral("Rappel programmé ⏰")));
        EXPECT_EQ(surLeServeur(QStringLiteral("reminders")).size(), 2);
        // Nothing doubled: the outbox is empty and each write stands once.
        ASSERT_TRUE(waitUntil([&] {
            return await(demarrage_->baseLocale()->db().customSelect(QStringLiteral("SELECT 1 FROM outbox"), {})).isEmpty();
        }, 60000));
        EXPECT_EQ(messagesSortants(kGrace, QStringLiteral("Le devis part aujourd'hui.")), 1);
        EXPECT_EQ(messagesSortants(kGrace, merci), 1);
        EXPECT_EQ(messagesSortants(kAmani, merci), 1);
        EXPECT_EQ(messagesSortants(kAmani, QStringLiteral("Oui, il est disponible en magasin.")), 1);
        int documents = 0;
        for (const QString &id : {kAmani, kGrace, kJeanPaul})
            for (const backend::Document &d : messagesServeur(id))
                documents += backend::mapToVariant(d.fields).value(QStringLiteral("type")).toString() == QStringLiteral("document");
        EXPECT_EQ(documents, 2);
    }
};

TEST_F(ParcoursAgentTest, TheInboxWorkedOnlineThenOfflineAndEverythingArrivesOnce)
{
    parcours(1400, 900);
}

// The narrow window: the conversation fills it and its back arrow shows the
// list again.
TEST_F(ParcoursAgentTest, TheSameDayOnANarrowWindow)
{
    parcours(800, 700);
}

} // namespace

namespace {

// A colleague's computer on the same server: its own session and document
// cache, following Amani's conversation, its messages and its notes live.
class DeuxAppareilsTest : public ParcoursAgentTest
{
protected:
    void TearDown() override
    {
        suivis_.clear();
        autre_.reset();
        ParcoursAgentTest::TearDown();
    }

    void ouvrirLAutreAppareil(const QString &conversation)
    {
        autre_ = await(serveur().openOtherDevice(dir_.filePath(QStringLiteral("autre-appareil")), kCollegueEmail,
                                                 QStringLiteral("Collegue-2026")));
        backend::Firestore &db = autre_->firestore();
        const QString base = QStringLiteral("tenants/") + tenant_ + QStringLiteral("/conversations/") + conversation;
        suivis_.add(db.doc(base).onSnapshot(
            [this](const backend::DocumentSnapshot &s) {
                fiche_ = backend::mapToVariant(s.data());
                ++instantanes_;
            },
            [this](const backend::BackendError &e) { erreurs_.append(e.message); }));
        suivis_.add(db.collection(base + QStringLiteral("/messages")).onSnapshot(
            [this](const backend::QuerySnapshot &s) {
                textes_.clear();
                for (const backend::DocumentSnapshot &d : s.docs())
                    textes_.append(backend::mapToVariant(d.data()).value(QStringLiteral("text")).toString());
            },
            [this](const backend::BackendError &e) { erreurs_.append(e.message); }));
        suivis_.add(db.collection(base + QStringLiteral("/notes")).onSnapshot(
            [this](const backend::QuerySnapshot &s) {
                notes_.clear();
                for (const backend::DocumentSnapshot &d : s.docs())
                    notes_.append(backend::mapToVariant(d.data()).value(QStringLiteral("text")).toString());
            },
            [this](const backend::BackendError &e) { erreurs_.append(e.message); }));
        ASSERT_TRUE(waitUntil([&] { return instantanes_ > 0 && !textes_.isEmpty(); }));
    }

    std::unique_ptr<backend::EmbeddedBackend::OtherDevice> autre_;
    SubscriptionBag suivis_;
    QVariantMap fiche_;
    QStringList textes_;
    QStringList notes_;
    QStringList erreurs_;
    int instantanes_ = 0;
};

TEST_F(DeuxAppareilsTest, AColleaguesDeviceSeesTheMessageAssignmentStageAndNoteLive)
{
    ouvrirLaJournee();
    ASSERT_TRUE(waitUntil([&] { return lignes().size() == 3; }));
    ouvrirLAutreAppareil(kAmani);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(textes_, QStringList{QStringLiteral("Bonjour, l'écran 24 pouces est-il disponible ?")});
    EXPECT_TRUE(fiche_.value(QStringLiteral("assignedTo")).toString().isEmpty());

    cliquerLigne(kAmani);
    ASSERT_TRUE(waitUntil([&] { return ecran() && ecran()->conversation().id == kAmani; }));
    repondre(QStringLiteral("Je vous le réserve jusqu'à demain."));
    EXPECT_TRUE(waitUntil([&] { return textes_.contains(QStringLiteral("Je vous le réserve jusqu'à demain.")); }));

    entreeDuMenu(QStringLiteral("assign"));
    choisirDansFeuille(QStringLiteral("listeChoix"), kCollegueNom);
    ASSERT_TRUE(fermerLeMessage(QStringLiteral("Assignée à %1.").arg(kCollegueNom)));
    EXPECT_TRUE(waitUntil([&] { return fiche_.value(QStringLiteral("assignedTo")).toString() == collegue_; }));
    EXPECT_EQ(fiche_.value(QStringLiteral("assignedToName")).toString(), kCollegueNom);

    entreeDuMenu(QStringLiteral("stage"));
    choisirDansFeuille(QStringLiteral("listeEtapes"), QStringLiteral("Prospect"));
    EXPECT_TRUE(waitUntil([&] { return fiche_.value(QStringLiteral("stage")).toString() == QStringLiteral("Prospect"); }));

    entreeDuMenu(QStringLiteral("notes"));
    QPlainTextEdit *note = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (note = dansFeuille<QPlainTextEdit>(QStringLiteral("champNote"))); }));
    note->setFocus();
    taper(note, QStringLiteral("Client pressé : rappeler avant midi."));
    QTest::mouseClick(dansFeuille<QToolButton>(QStringLiteral("envoyerNote")), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return notes_ == QStringList{QStringLiteral("Client pressé : rappeler avant midi.")}; }));
    capture(QStringLiteral("notes"));
    EXPECT_TRUE(erreurs_.isEmpty()) << erreurs_.join(QStringLiteral(" | ")).toStdString();
}

} // namespace
