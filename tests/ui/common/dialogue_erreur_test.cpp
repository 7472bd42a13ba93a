#include "data/callable_client.h"
#include "platform/backend/backend_error.h"
#include "support/test_support.h"
#include "ui/common/navigateur.h"
#include "ui/common/dialogue_erreur.h"
#include "utils/async.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace kovra {
namespace {

using test::waitUntil;

const QString kGenerique = QStringLiteral("Une erreur est survenue. Réessayez dans un instant.");
const QString kReseau = QStringLiteral("Le réseau ne répond pas. Vérifiez la connexion, puis réessayez.");

std::exception_ptr erreurStd(const char *texte)
{
    return std::make_exception_ptr(std::runtime_error(texte));
}

TEST(MessageErreur, TextsOfEachKindOfFailure)
{
    struct Cas
    {
        const char *nom;
        std::exception_ptr erreur;
        QString attendu;
    };
    const Cas cas[] = {
        {"server function: its message",
         std::make_exception_ptr(CallableException(QStringLiteral("Stock insuffisant pour cet article."),
                                                   QStringLiteral("failed-precondition"))),
         QStringLiteral("Stock insuffisant pour cet article.")},
        {"server function unreachable: the network sentence",
         std::make_exception_ptr(CallableException(QStringLiteral("Réseau indisponible. Vérifiez votre connexion."),
                                                   QStringLiteral("unavailable"))),
         QStringLiteral("Réseau indisponible. Vérifiez votre connexion.")},
        {"backend error: its message, not its bracketed form",
         std::make_exception_ptr(backend::BackendException(
             backend::firestoreError(backend::code::PermissionDenied, QStringLiteral("Accès refusé.")))),
         QStringLiteral("Accès refusé.")},
        {"backend error without message: its code",
         std::make_exception_ptr(backend::BackendException(backend::firestoreError(backend::code::NotFound, {}))),
         QStringLiteral("not-found")},
        {"backend unavailable: the network sentence with the code",
         std::make_exception_ptr(backend::BackendException(backend::firestoreError(backend::code::Unavailable, {}))),
         kReseau + QStringLiteral("\n\n(unavailable)")},
        {"prefix then lower-case tag then a sentence", erreurStd("Exception: [caisse/fermee] La caisse est fermée."),
         QStringLiteral("La caisse est fermée.")},
        {"bad state and nothing else", erreurStd("Bad state: "), kGenerique},
        {"empty text", erreurStd(""), kGenerique},
        {"spaces only", erreurStd("   "), kGenerique},
        {"no exception at all", std::exception_ptr(), kGenerique},
        {"format prefix", erreurStd("FormatException: Montant illisible"), QStringLiteral("Montant illisible")},
        {"state error prefix", erreurStd("StateError:Déjà clôturé"), QStringLiteral("Déjà clôturé")},
        {"socket failure keeps its whole text",
         erreurStd("SocketException: Failed host lookup: 'api.exemple.com'"),
         kReseau + QStringLiteral("\n\n(SocketException: Failed host lookup: 'api.exemple.com')")},
        {"network in any case", erreurStd("NETWORK error while sending"),
         kReseau + QStringLiteral("\n\n(NETWORK error while sending)")},
        {"a tag with a capital letter stays", erreurStd("[Caisse/x] texte"), QStringLiteral("[Caisse/x] texte")},
        {"only the first tag goes", erreurStd("[a][b] texte"), QStringLiteral("[b] texte")},
        {"a prefix not at the start stays", erreurStd("Erreur. Exception: x"), QStringLiteral("Erreur. Exception: x")},
        {"surrounding spaces trimmed", erreurStd("  Article introuvable  "), QStringLiteral("Article introuvable")},
    };
    for (const Cas &c : cas)
        EXPECT_EQ(messageErreur(c.erreur), c.attendu) << c.nom;
}

TEST(MessageErreur, ExceptionObjectsAndRawTextsFollowTheSameRule)
{
    EXPECT_EQ(messageErreur(CallableException(QStringLiteral("Refusé"), QStringLiteral("permission-denied"))),
              QStringLiteral("Refusé"));
    EXPECT_EQ(messageErreur(std::runtime_error("Bad state: [x] Fini")), QStringLiteral("Fini"));
    EXPECT_EQ(messageErreur(QStringLiteral("")), kGenerique);
    EXPECT_EQ(messageErreur(QStringLiteral("Exception: ")), kGenerique);
}

class DialogueErreurTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        Navigateur::setRacine(nullptr);
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QStringLiteral("dialogueErreur"))
                delete w;
        }
    }

    static QDialog *dialogueOuvert()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QStringLiteral("dialogueErreur") && w->isVisible())
                return qobject_cast<QDialog *>(w);
        }
        return nullptr;
    }
};

TEST_F(DialogueErreurTest, ShowsTheTitleAndTheTextAndCompletesWhenUnderstood)
{
    QWidget ecran;
    ecran.show();
    bool fini = false;
    auto attente = [](QWidget *e, bool &f) -> QCoro::Task<void> {
        co_await afficherErreur(e, std::make_exception_ptr(std::runtime_error("Exception: [vente] Client bloqué.")),
                                QStringLiteral("Vente impossible"));
        f = true;
    };
    async::fireAndForget(attente(&ecran, fini), QStringLiteral("TEST"));
    ASSERT_TRUE(waitUntil([] { return dialogueOuvert() != nullptr; }));
    QDialog *d = dialogueOuvert();
    EXPECT_EQ(d->parentWidget(), &ecran);
    EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("titreErreur"))->text(), QStringLiteral("Vente impossible"));
    auto *texte = d->findChild<QLabel *>(QStringLiteral("texteErreur"));
    EXPECT_EQ(texte->text(), QStringLiteral("Client bloqué."));
    EXPECT_TRUE(texte->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_FALSE(fini);
    auto *compris = d->findChild<QPushButton *>(QStringLiteral("boutonCompris"));
    ASSERT_NE(compris, nullptr);
    EXPECT_EQ(compris->text(), QStringLiteral("Compris"));
    compris->click();
    EXPECT_TRUE(waitUntil([&] { return fini; }));
}

TEST_F(DialogueErreurTest, DefaultTitleAndTheRootWhenTheScreenIsGone)
{
    Navigateur racine;
    racine.show();
    Navigateur::setRacine(&racine);
    auto ecran = std::make_unique<QWidget>();
    QPointer<QWidget> contexte = ecran.get();
    ecran.reset();
    bool fini = false;
    auto attente = [](QPointer<QWidget> c, bool &f) -> QCoro::Task<void> {
        co_await afficherErreur(c, std::make_exception_ptr(std::runtime_error("")));
        f = true;
    };
    async::fireAndForget(attente(contexte, fini), QStringLiteral("TEST"));
    ASSERT_TRUE(waitUntil([] { return dialogueOuvert() != nullptr; }));
    QDialog *d = dialogueOuvert();
    EXPECT_EQ(d->parentWidget(), &racine);
    EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("titreErreur"))->text(), QStringLiteral("Opération impossible"));
    EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("texteErreur"))->text(), kGenerique);
    d->reject();
    EXPECT_TRUE(waitUntil([&] { return fini; }));
}

TEST_F(DialogueErreurTest, WithoutAnyWindowNothingIsShownAndTheCallCompletes)
{
    bool fini = false;
    auto attente = [](bool &f) -> QCoro::Task<void> {
        co_await afficherErreurRacine(std::make_exception_ptr(std::runtime_error("x")));
        co_await afficherErreur(nullptr, QStringLiteral("y"));
        f = true;
    };
    test::await(attente(fini));
    EXPECT_TRUE(fini);
    EXPECT_EQ(dialogueOuvert(), nullptr);
}

TEST_F(DialogueErreurTest, TheRootVariantOpensOnTheRoot)
{
    Navigateur racine;
    racine.show();
    Navigateur::setRacine(&racine);
    async::fireAndForget(afficherErreurRacine(std::make_exception_ptr(CallableException(
                                                  QStringLiteral("Hors ligne : cette information demande le réseau."),
                                                  QStringLiteral("unavailable"))),
                                              QStringLiteral("Mise à jour impossible")),
                         QStringLiteral("TEST"));
    ASSERT_TRUE(waitUntil([] { return dialogueOuvert() != nullptr; }));
    QDialog *d = dialogueOuvert();
    EXPECT_EQ(d->parentWidget(), &racine);
    EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("titreErreur"))->text(), QStringLiteral("Mise à jour impossible"));
    EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("texteErreur"))->text(),
              QStringLiteral("Hors ligne : cette information demande le réseau."));
    d->accept();
}

} // namespace
} // namespace kovra
