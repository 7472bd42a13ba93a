// The refresh button against the embedded backend (online, offline, a
// server that does not answer in time) and the silent refresh's beat on a
// hand-driven clock.
#include "ui/outbox/outbox_fixture.h"

#include "data/rapatrier.h"
#include "support/horloge_manuelle.h"
#include "ui/common/bouton_rafraichir.h"
#include "ui/common/rafraichissement_silencieux.h"

#include <QStackedWidget>
#include <QToolButton>

namespace kovra::test {
namespace {

class RafraichirTest : public OutboxSheetTest
{
protected:
    backend::Query requete() const
    {
        return backend_->firestore().collection(QStringLiteral("tenants/%1/catalog").arg(tenantId_));
    }
    static QDialog *dialogueErreur()
    {
        return ouvert<QDialog>(QStringLiteral("dialogueErreur"));
    }
    static QString titreErreur()
    {
        QDialog *d = dialogueErreur();
        return d ? d->findChild<QLabel *>(QStringLiteral("titreErreur"))->text() : QString();
    }
};

TEST_F(RafraichirTest, TellsHowTheRefreshWent)
{
    connecter(kAdminEmail, adminUid_);
    montrer();
    serverSet(QStringLiteral("tenants/%1/catalog/a").arg(tenantId_), {{"name", backend::Value("Savon")}});
    serverSet(QStringLiteral("tenants/%1/catalog/b").arg(tenantId_), {{"name", backend::Value("Riz")}});

    int delai = kDelaiRapatriementMs;
    int lancees = 0;
    auto *bouton = new BoutonRafraichir(
        [&]() -> QCoro::Task<QString> {
            ++lancees;
            const int n = co_await rapatrier(requete(), delai);
            co_return QStringLiteral("À jour : ") + QString::number(n) + QStringLiteral(" article(s).");
        },
        contexte());
    bouton->show();
    EXPECT_EQ(bouton->bouton()->toolTip(), QStringLiteral("Rafraîchir"));

    // Online: the server's count, said in a message; a second press while it
    // runs is refused.
    bouton->bouton()->click();
    EXPECT_TRUE(bouton->enCours());
    EXPECT_FALSE(bouton->bouton()->isEnabled());
    bouton->bouton()->click();
    ASSERT_TRUE(waitUntil([&] { return messageVu(QStringLiteral("À jour : 2 article(s).")); }));
    EXPECT_FALSE(bouton->enCours());
    EXPECT_TRUE(bouton->bouton()->isEnabled());
    EXPECT_EQ(lancees, 1);

    // The server does not answer in time.
    backend_->link().setState(backend::NetworkLink::State::Frozen);
    delai = 100;
    bouton->bouton()->click();
    ASSERT_TRUE(waitUntil([] { return dialogueErreur() != nullptr; }));
    EXPECT_EQ(titreErreur(), QStringLiteral("Pas encore à jour"));
    EXPECT_EQ(dialogueErreur()->findChild<QLabel *>(QStringLiteral("texteErreur"))->text(),
              QStringLiteral("Le serveur n'a pas répondu à temps (réseau lent). Ce qui est affiché reste valable ; "
                             "réessayez dans un instant."));
    EXPECT_TRUE(bouton->bouton()->isEnabled());
    dialogueErreur()->reject();
    ASSERT_TRUE(waitUntil([] { return dialogueErreur() == nullptr; }));

    // Any other failure.
    backend_->link().setState(backend::NetworkLink::State::Online);
    auto *enPanne = new BoutonRafraichir(
        []() -> QCoro::Task<QString> {
            throw std::runtime_error("Lecture refusée");
            co_return QString();
        },
        contexte());
    enPanne->bouton()->click();
    ASSERT_TRUE(waitUntil([] { return dialogueErreur() != nullptr; }));
    EXPECT_EQ(titreErreur(), QStringLiteral("Rafraîchissement impossible"));
    EXPECT_TRUE(enPanne->bouton()->isEnabled());
    dialogueErreur()->reject();
}

TEST(RafraichissementSilencieux, BeatsWhileShownAndIdle)
{
    HorlogeManuelle horloge;
    QStackedWidget pile;
    auto *ecran = new QWidget;
    auto *autre = new QWidget;
    pile.addWidget(ecran);
    pile.addWidget(autre);
    pile.show();
    int battements = 0;
    bool occupe = false;
    RafraichissementSilencieux battement(ecran, [&] { ++battements; }, [&] { return occupe; }, horloge);
    battement.demarrerBattement();

    // Shown and idle: every 45 s.
    horloge.avancer(44999);
    EXPECT_EQ(battements, 0);
    horloge.avancer(1);
    EXPECT_EQ(battements, 1);
    horloge.avancer(45000);
    EXPECT_EQ(battements, 2);

    // Busy: no beat.
    occupe = true;
    horloge.avancer(45000);
    EXPECT_EQ(battements, 2);
    occupe = false;

    // In an inactive tab: no beat; shown again after 45 s or more: at once.
    pile.setCurrentWidget(autre);
    horloge.avancer(90000);
    EXPECT_EQ(battements, 2);
    pile.setCurrentWidget(ecran);
    EXPECT_EQ(battements, 3);
    // Shown again soon after a beat: nothing more.
    pile.setCurrentWidget(autre);
    horloge.avancer(10000);
    pile.setCurrentWidget(ecran);
    EXPECT_EQ(battements, 3);

    // Background: the timer stops; back to the foreground: at once, then
    // every 45 s from there.
    battement.surEtatApplication(Qt::ApplicationInactive);
    horloge.avancer(100000);
    EXPECT_EQ(battements, 3);
    battement.surEtatApplication(Qt::ApplicationActive);
    EXPECT_EQ(battements, 4);
    horloge.avancer(44999);
    EXPECT_EQ(battements, 4);
    horloge.avancer(1);
    EXPECT_EQ(battements, 5);

    // Stopped (twice is harmless): nothing whatever happens.
    battement.arreterBattement();
    battement.arreterBattement();
    horloge.avancer(200000);
    pile.setCurrentWidget(autre);
    pile.setCurrentWidget(ecran);
    battement.surEtatApplication(Qt::ApplicationActive);
    EXPECT_EQ(battements, 5);
}

TEST(RafraichissementSilencieux, StoppingBeforeStartingIsHarmless)
{
    HorlogeManuelle horloge;
    QWidget ecran;
    int battements = 0;
    RafraichissementSilencieux battement(&ecran, [&] { ++battements; }, [] { return false; }, horloge);
    battement.arreterBattement();
    horloge.avancer(100000);
    EXPECT_EQ(battements, 0);
    EXPECT_FALSE(battement.actif());
}

} // namespace
} // namespace kovra::test
