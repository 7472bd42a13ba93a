// The strip of a session opened as another user, over a source of the test's
// own: when it shows, what it says, and one return at a time.
#include "ui/common/bandeau_connexion_comme.h"
#include "ui/common/libelle_coupe.h"
#include "ui/common/navigateur.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace kovra;
using namespace kovra::test;

namespace {

class SourceFactice : public SourceEmprunt
{
public:
    bool emprunt = false;
    QString nomCompte;
    QString emailCompte;
    int retours = 0;
    std::optional<QString> reponse;
    // Set by the test to let the pending return finish.
    bool libere = false;

    bool enEmprunt() const override { return emprunt; }
    QString nom() const override { return nomCompte; }
    QString email() const override { return emailCompte; }
    QCoro::Task<std::optional<QString>> revenir() override
    {
        ++retours;
        while (!libere) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        }
        co_return reponse;
    }
    void changer(bool e)
    {
        emprunt = e;
        Q_EMIT changed();
    }
};

TEST(BandeauEmprunt, AccountTextKeepsTheNonBlankParts)
{
    const struct
    {
        QString nom, email, texte;
    } cas[] = {
        {QStringLiteral("Amani K."), QStringLiteral("amani@x.cd"), QStringLiteral("Compte de Amani K. · amani@x.cd")},
        {QStringLiteral("   "), QStringLiteral("amani@x.cd"), QStringLiteral("Compte de amani@x.cd")},
        {QStringLiteral("Amani"), QString(), QStringLiteral("Compte de Amani")},
    };
    for (const auto &c : cas)
        EXPECT_EQ(BandeauConnexionComme::texteCompte(c.nom, c.email), c.texte);
}

TEST(BandeauEmprunt, ShowsOnlyInABorrowedSessionAndReturnsOnceAtATime)
{
    auto source = std::make_unique<SourceFactice>();
    SourceFactice *s = source.get();
    s->nomCompte = QString();
    s->emailCompte = QStringLiteral("caissier@kivu.cd");
    auto *contenu = new QWidget;
    Navigateur racine;
    Navigateur::setRacine(&racine);
    auto *bandeau = new BandeauConnexionComme(std::move(source), contenu);
    racine.pousser(bandeau);
    racine.resize(800, 600);
    racine.show();

    // A normal session: the content alone, at the top.
    EXPECT_FALSE(bandeau->bande()->isVisible());
    EXPECT_TRUE(contenu->isVisible());
    EXPECT_EQ(contenu->mapTo(bandeau, QPoint(0, 0)).y(), 0);

    s->changer(true);
    EXPECT_TRUE(bandeau->bande()->isVisible());
    EXPECT_EQ(bandeau->findChild<LibelleCoupe *>(QStringLiteral("texteEmprunt"))->text(),
              QStringLiteral("Compte de caissier@kivu.cd"));
    ASSERT_TRUE(waitUntil([&] { return contenu->mapTo(bandeau, QPoint(0, 0)).y() >= bandeau->bande()->height(); }));

    // Two quick presses: one return.
    auto *bouton = bandeau->findChild<QPushButton *>(QStringLiteral("revenirAMonCompte"));
    bouton->click();
    bandeau->revenir();
    EXPECT_TRUE(bandeau->occupe());
    EXPECT_FALSE(bouton->isEnabled());
    s->reponse = QStringLiteral("Cette session n'a pas été ouverte « en tant que ».");
    s->libere = true;
    ASSERT_TRUE(waitUntil([&] { return !bandeau->occupe(); }));
    EXPECT_EQ(s->retours, 1);
    EXPECT_TRUE(bouton->isEnabled());

    // The refusal is shown under its title; the borrowed session stays.
    QDialog *d = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (d = racine.window()->findChild<QDialog *>(QStringLiteral("dialogueErreur"))); }));
    EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("titreErreur"))->text(), QStringLiteral("Retour impossible"));
    EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("texteErreur"))->text(),
              QStringLiteral("Cette session n'a pas été ouverte « en tant que »."));
    d->reject();
    EXPECT_TRUE(bandeau->bande()->isVisible());

    // Back to one's own account: the strip goes by itself.
    s->changer(false);
    EXPECT_FALSE(bandeau->bande()->isVisible());
    Navigateur::setRacine(nullptr);
}

} // namespace
