#include "support/test_support.h"
#include "ui/common/champ_texte_long.h"
#include "ui/common/remontees_dialog.h"
#include "utils/async.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace kovra {
namespace {

using test::waitUntil;

class RemonteesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ecran_.resize(800, 600);
        ecran_.show();
    }

    QDialog *ouvrir()
    {
        return RemonteesDialog::ouvrir(&ecran_, [this](std::optional<Remontees> r) {
            ++reponses_;
            reponse_ = std::move(r);
        });
    }

    static ChampTexteLong *champ(QDialog *d, const char *nom)
    {
        return d->findChild<ChampTexteLong *>(QLatin1String(nom));
    }

    QWidget ecran_;
    int reponses_ = 0;
    std::optional<Remontees> reponse_;
};

TEST_F(RemonteesTest, ShowsTheNoteAndTheTwoFields)
{
    QDialog *d = ouvrir();
    EXPECT_EQ(d->width(), 480);
    EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("titreRemontees"))->text(),
              QStringLiteral("Avant de générer votre rapport"));
    EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("noteRemontees"))->text(),
              QStringLiteral("Facultatif. Ce que vous écrivez figure dans votre rapport et est transmis à la "
                             "direction, qui vous répondra."));
    ChampTexteLong *difficultes = champ(d, "difficultes");
    ChampTexteLong *suggestions = champ(d, "suggestions");
    ASSERT_NE(difficultes, nullptr);
    ASSERT_NE(suggestions, nullptr);
    EXPECT_EQ(difficultes->findChild<QLabel *>(QStringLiteral("labelChamp"))->text(),
              QStringLiteral("Difficultés rencontrées"));
    EXPECT_EQ(difficultes->editeur()->placeholderText(), QStringLiteral("Ce qui vous a gêné ou bloqué sur la période"));
    EXPECT_EQ(suggestions->findChild<QLabel *>(QStringLiteral("labelChamp"))->text(), QStringLiteral("Suggestions"));
    EXPECT_EQ(suggestions->editeur()->placeholderText(), QStringLiteral("Ce que vous proposeriez d'améliorer"));
    EXPECT_EQ(difficultes->compteur()->text(), QStringLiteral("0 / 3000"));
    d->reject();
}

TEST_F(RemonteesTest, GenerateGivesBothTrimmedTextsEvenEmpty)
{
    QDialog *d = ouvrir();
    d->findChild<QPushButton *>(QStringLiteral("generer"))->click();
    EXPECT_EQ(reponses_, 1);
    ASSERT_TRUE(reponse_.has_value());
    EXPECT_EQ(*reponse_, (Remontees{QString(), QString()}));

    d = ouvrir();
    champ(d, "difficultes")->setTexte(QStringLiteral("\n\n  Le réseau coupe souvent.  \n"));
    champ(d, "suggestions")->setTexte(QStringLiteral("  Un second routeur.\n\n"));
    EXPECT_EQ(d->findChild<QPushButton *>(QStringLiteral("generer"))->text(), QStringLiteral("Générer"));
    d->findChild<QPushButton *>(QStringLiteral("generer"))->click();
    ASSERT_TRUE(reponse_.has_value());
    EXPECT_EQ(*reponse_, (Remontees{QStringLiteral("Le réseau coupe souvent."), QStringLiteral("Un second routeur.")}));
}

TEST_F(RemonteesTest, CancelOrEscapeGivesNothing)
{
    QDialog *d = ouvrir();
    champ(d, "difficultes")->setTexte(QStringLiteral("x"));
    d->findChild<QPushButton *>(QStringLiteral("annuler"))->click();
    EXPECT_EQ(reponses_, 1);
    EXPECT_FALSE(reponse_.has_value());
    d = ouvrir();
    QTest::keyClick(d, Qt::Key_Escape);
    EXPECT_EQ(reponses_, 2);
    EXPECT_FALSE(reponse_.has_value());
}

TEST_F(RemonteesTest, NoCharacterBeyondThreeThousand)
{
    QDialog *d = ouvrir();
    ChampTexteLong *c = champ(d, "difficultes");
    c->setTexte(QString(2999, QLatin1Char('a')));
    c->editeur()->moveCursor(QTextCursor::End);
    QTest::keyClicks(c->editeur(), QStringLiteral("bc"));
    EXPECT_EQ(c->texte().size(), 3000);
    EXPECT_TRUE(c->texte().endsWith(QLatin1Char('b')));
    EXPECT_EQ(c->compteur()->text(), QStringLiteral("3000 / 3000"));
    // Pasted text is cut where it went in.
    c->setTexte(QString());
    c->editeur()->insertPlainText(QString(3005, QLatin1Char('z')));
    EXPECT_EQ(c->texte().size(), 3000);
    d->reject();
}

TEST_F(RemonteesTest, TheCoroutineFormWaitsForTheAnswer)
{
    std::optional<std::optional<Remontees>> fin;
    auto attente = [](QWidget *e, std::optional<std::optional<Remontees>> &f) -> QCoro::Task<void> {
        f = co_await demanderRemontees(e);
    };
    async::fireAndForget(attente(&ecran_, fin), QStringLiteral("TEST"));
    QDialog *d = ecran_.findChild<QDialog *>(QStringLiteral("dialogueRemontees"));
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(fin.has_value());
    champ(d, "suggestions")->setTexte(QStringLiteral("Plus de stock"));
    d->findChild<QPushButton *>(QStringLiteral("generer"))->click();
    ASSERT_TRUE(waitUntil([&] { return fin.has_value(); }));
    ASSERT_TRUE(fin->has_value());
    EXPECT_EQ((*fin)->suggestions, QStringLiteral("Plus de stock"));
    // The dialog and its editors go after the closing frame.
    QPointer<QDialog> garde = d;
    EXPECT_FALSE(garde.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(garde.isNull());
}

} // namespace
} // namespace kovra
