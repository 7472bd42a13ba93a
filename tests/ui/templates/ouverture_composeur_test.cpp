// How screens open the template composer: the installed opener when there
// is one, else the stand-in page holding the form, which answers false.
#include "support/test_support.h"
#include "ui/common/navigateur.h"
#include "ui/templates/formulaire_modele.h"
#include "ui/templates/ouverture_composeur.h"
#include "utils/async.h"

#include <QApplication>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace kovra;
using namespace kovra::test;

namespace {

TEST(OuvertureComposeurTest, TheStandInShowsTheFormAndAnswersFalse)
{
    auto *premiere = new QWidget;
    Navigateur navigateur(premiere);
    navigateur.resize(800, 700);
    navigateur.show();

    WhatsAppTemplate copie;
    copie.name = QStringLiteral("facture_prete");
    copie.category = QStringLiteral("UTILITY");
    copie.language = QStringLiteral("fr");
    copie.components = {QVariantMap{{"type", "BODY"}, {"text", "Bonjour, votre facture est prête."}}};

    std::optional<bool> resultat;
    async::fireAndForget(
        [](QWidget *w, WhatsAppTemplate c, std::optional<bool> *r) -> QCoro::Task<void> {
            QCoro::Task<bool> t = OuvertureComposeur::ouvrir(w, std::nullopt, c);
            *r = co_await std::move(t);
        }(premiere, copie, &resultat),
        QStringLiteral("TEST"));
    ASSERT_TRUE(waitUntil([&] { return navigateur.profondeur() == 2; }));
    QWidget *page = navigateur.pageCourante();
    EXPECT_EQ(page->objectName(), QStringLiteral("pageComposeurProvisoire"));
    auto *form = page->findChild<FormulaireModele *>();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->contenu().corps, QStringLiteral("Bonjour, votre facture est prête."));
    EXPECT_TRUE(form->contenu().nom.isEmpty());
    EXPECT_FALSE(resultat);
    navigateur.demanderRetour();
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed page goes
        return resultat.has_value();
    }));
    EXPECT_FALSE(*resultat);
}

TEST(OuvertureComposeurTest, AnInstalledOpenerIsUsed)
{
    std::optional<WhatsAppTemplate> recu;
    OuvertureComposeur::installee() = [&recu](QWidget *, std::optional<WhatsAppTemplate> existant,
                                              std::optional<WhatsAppTemplate>) -> QCoro::Task<bool> {
        recu = existant;
        co_return true;
    };
    WhatsAppTemplate existant;
    existant.name = QStringLiteral("bienvenue");
    EXPECT_TRUE(await(OuvertureComposeur::ouvrir(nullptr, existant, std::nullopt)));
    ASSERT_TRUE(recu);
    EXPECT_EQ(recu->name, QStringLiteral("bienvenue"));
    OuvertureComposeur::installee() = {};
}

} // namespace
