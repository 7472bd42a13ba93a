// The shared library as workspaces browse it and as the operator offers a
// template: grouping and search, the cards, taking an entry over into the
// composer, and the proposing sheet's checks, writes and failures.
#include "support/test_support.h"
#include "ui/common/kovra_search_field.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/navigateur.h"
#include "ui/templates/modeles_predefinis_sheet.h"
#include "ui/templates/proposer_modele_sheet.h"
#include "utils/async.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kovra;
using namespace kovra::test;

namespace {

ModelePartage entree(const QString &id, const QString &famille, int ordre, const QString &titre = {},
                     const QString &corps = QStringLiteral("Bonjour, votre facture est prête."))
{
    ModelePartage p;
    p.id = id;
    p.famille = famille;
    p.ordre = ordre;
    p.titre = titre.isEmpty() ? id : titre;
    p.composants = {QVariantMap{{"type", "BODY"}, {"text", corps}},
                    QVariantMap{{"type", "BUTTONS"},
                                {"buttons", QVariantList{QVariantMap{{"type", "QUICK_REPLY"}, {"text", "Oui"}}}}}};
    return p;
}

QStringList ids(const QList<ModelePartage> &l)
{
    QStringList out;
    for (const auto &p : l)
        out << p.id;
    return out;
}

TEST(BibliothequeModeles, GroupsByFamilyInLibraryOrderAndSearches)
{
    const QList<ModelePartage> tout{entree("z", "autre", 1),         entree("r2", "relance", 5),
                                    entree("f1", "facture", 2),      entree("r1", "relance", 1),
                                    entree("inconnu", "promo", 0),   entree("b", "accueil", 0, "Bienvenue")};
    auto groupes = parFamille(tout, QString());
    QStringList familles;
    for (const auto &g : groupes)
        familles << g.first;
    EXPECT_EQ(familles, (QStringList{"facture", "relance", "accueil", "autre"}));
    EXPECT_EQ(ids(groupes[1].second), (QStringList{"r1", "r2"}));

    groupes = parFamille(tout, QStringLiteral("BIENVENUE"));
    ASSERT_EQ(groupes.size(), 1);
    EXPECT_EQ(ids(groupes[0].second), QStringList{"b"});
    // The preview is searched too, accents folded.
    EXPECT_EQ(parFamille({entree("x", "autre", 0, "Titre", "Votre échéance approche")}, QStringLiteral("echeance")).size(), 1);
    EXPECT_TRUE(parFamille({entree("inconnu", "promo", 0)}, QString()).isEmpty());
}

ServicesModelesPredefinis lecture(QList<ModelePartage> entrees, bool echec = false)
{
    ServicesModelesPredefinis s;
    s.lire = [entrees, echec]() -> QCoro::Task<QList<ModelePartage>> {
        if (echec)
            throw std::runtime_error("permission-denied");
        const QList<ModelePartage> copie = entrees; // g++ 12 moves a captured value named in co_return
        co_return copie;
    };
    return s;
}

void cliquer(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(10, 10));
}

QWidget *carte(QWidget &racine, const QString &id)
{
    for (QWidget *c : racine.findChildren<QWidget *>(QStringLiteral("carteModele")))
        if (c->property("entree").toString() == id)
            return c;
    return nullptr;
}

TEST(BibliothequeModeles, SheetLoadsShowsSearchAndUnfoldsOneCard)
{
    QList<ModelePartage> six;
    for (int i = 0; i < 6; ++i)
        six << entree(QStringLiteral("m%1").arg(i), QStringLiteral("facture"), i);
    ModelesPredefinisSheet sheet(lecture(six));
    sheet.resize(600, 800);
    sheet.show();
    ASSERT_TRUE(waitUntil([&] { return !sheet.loading(); }));
    QApplication::processEvents();
    EXPECT_TRUE(sheet.recherche()->isVisible());
    EXPECT_EQ(sheet.findChildren<QWidget *>(QStringLiteral("carteModele")).size(), 6);

    cliquer(carte(sheet, "m1"));
    QApplication::processEvents();
    EXPECT_EQ(sheet.ouvert(), QStringLiteral("m1"));
    EXPECT_TRUE(carte(sheet, "m1")->findChild<QPushButton *>(QStringLiteral("creerCommeCeluiCi")));
    cliquer(carte(sheet, "m2"));
    QApplication::processEvents();
    EXPECT_EQ(sheet.ouvert(), QStringLiteral("m2"));
    EXPECT_FALSE(carte(sheet, "m1")->findChild<QPushButton *>(QStringLiteral("creerCommeCeluiCi")));
    cliquer(carte(sheet, "m2"));
    QApplication::processEvents();
    EXPECT_FALSE(sheet.ouvert());

    sheet.recherche()->setTexte(QStringLiteral("rien de tel"));
    QApplication::processEvents();
    auto *vide = sheet.findChild<QLabel *>(QStringLiteral("texteVide"));
    ASSERT_TRUE(vide);
    EXPECT_EQ(vide->text(), QStringLiteral("Aucun modèle ne correspond à cette recherche."));
}

TEST(BibliothequeModeles, FiveEntriesNoSearchAndAFailedReadIsAnEmptyLibrary)
{
    QList<ModelePartage> cinq;
    for (int i = 0; i < 5; ++i)
        cinq << entree(QStringLiteral("m%1").arg(i), QStringLiteral("autre"), i);
    ModelesPredefinisSheet sheet(lecture(cinq));
    ASSERT_TRUE(waitUntil([&] { return !sheet.loading(); }));
    EXPECT_FALSE(sheet.recherche()->isVisibleTo(&sheet));

    ModelesPredefinisSheet echec(lecture({}, true));
    ASSERT_TRUE(waitUntil([&] { return !echec.loading(); }));
    QApplication::processEvents();
    auto *vide = echec.findChild<QLabel *>(QStringLiteral("texteVide"));
    ASSERT_TRUE(vide);
    EXPECT_TRUE(vide->text().startsWith(QStringLiteral("La bibliothèque est vide pour l'instant.")));
}

class FeuilleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fenetre_ = std::make_unique<QWidget>();
        fenetre_->resize(900, 800);
        fenetre_->show();
    }
    void TearDown() override
    {
        fenetre_.reset();
        QApplication::processEvents();
    }
    std::unique_ptr<QWidget> fenetre_;
};

TEST_F(FeuilleTest, TakingAnEntryOverOpensTheComposerWithACopy)
{
    std::optional<WhatsAppTemplate> copieRecue;
    bool cree = false;
    ServicesModelesPredefinis s = lecture({entree("facture_prete", "facture", 0, "Facture prête")});
    s.ouvrirComposeur = [&](QWidget *, std::optional<WhatsAppTemplate> existant,
                            std::optional<WhatsAppTemplate> copie) -> QCoro::Task<bool> {
        EXPECT_FALSE(existant);
        copieRecue = copie;
        co_return cree;
    };
    std::optional<bool> resultat;
    async::fireAndForget([](QWidget *w, ServicesModelesPredefinis s, std::optional<bool> *r) -> QCoro::Task<void> {
        QCoro::Task<bool> t = ModelesPredefinisSheet::show(w, s);
        *r = co_await std::move(t);
    }(fenetre_.get(), s, &resultat), QStringLiteral("TEST"));
    ModelesPredefinisSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        sheet = fenetre_->findChild<ModelesPredefinisSheet *>();
        return sheet && !sheet->loading();
    }));
    sheet->basculer(QStringLiteral("facture_prete"));
    QApplication::processEvents();

    // The composer left without submitting: the sheet stays.
    sheet->findChild<QPushButton *>(QStringLiteral("creerCommeCeluiCi"))->click();
    ASSERT_TRUE(waitUntil([&] { return copieRecue.has_value(); }));
    EXPECT_EQ(copieRecue->name, QStringLiteral("facture_prete"));
    EXPECT_EQ(copieRecue->status, QStringLiteral("APPROVED"));
    QApplication::processEvents();
    EXPECT_FALSE(resultat);
    EXPECT_TRUE(fenetre_->findChild<ModelesPredefinisSheet *>());

    cree = true;
    sheet->findChild<QPushButton *>(QStringLiteral("creerCommeCeluiCi"))->click();
    ASSERT_TRUE(waitUntil([&] { return resultat.has_value(); }));
    EXPECT_TRUE(*resultat);
}

TEST(ProposerModele, OrderIsAWholeNumberOrZero)
{
    const struct
    {
        const char *texte;
        int ordre;
    } cas[] = {{"3", 3}, {" 12 ", 12}, {"abc", 0}, {"1.5", 0}, {"", 0}, {"-2", -2}, {"99999999999", 0}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.texte);
        EXPECT_EQ(ProposerModeleSheet::ordreDepuis(QString::fromLatin1(c.texte)), c.ordre);
    }
}

WhatsAppTemplate modeleAtelier()
{
    WhatsAppTemplate t;
    t.name = QStringLiteral("rappel_echeance");
    t.category = QStringLiteral("UTILITY");
    t.language = QStringLiteral("fr");
    return t;
}

TEST_F(FeuilleTest, ProposingWritesWhatWasTypedAndAFailureKeepsIt)
{
    struct Ecrit
    {
        QString famille, titre, usage;
        int ordre;
    };
    QList<Ecrit> ecrits;
    bool echouer = true;
    ServicesProposerModele s;
    s.proposer = [&](WhatsAppTemplate m, QString famille, QString titre, QString usage, int ordre) -> QCoro::Task<void> {
        EXPECT_EQ(m.name, QStringLiteral("rappel_echeance"));
        ecrits.append({famille, titre, usage, ordre});
        if (echouer)
            throw std::runtime_error("refus");
        co_return;
    };
    ModelePartage deja = entree("rappel_echeance", "abonnement", 4, "Rappel");
    deja.usage = QStringLiteral("Avant la date");
    std::optional<bool> resultat;
    async::fireAndForget(
        [](QWidget *w, ModelePartage p, WhatsAppTemplate m, ServicesProposerModele s,
           std::optional<bool> *r) -> QCoro::Task<void> {
            QCoro::Task<bool> t = ProposerModeleSheet::show(w, p, m, s);
            *r = co_await std::move(t);
        }(
            fenetre_.get(), deja, modeleAtelier(), s, &resultat),
        QStringLiteral("TEST"));
    ProposerModeleSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = fenetre_->findChild<ProposerModeleSheet *>()) != nullptr; }));
    EXPECT_EQ(sheet->findChild<QLineEdit *>(QStringLiteral("champTitre"))->text(), QStringLiteral("Rappel"));
    EXPECT_EQ(sheet->findChild<QLineEdit *>(QStringLiteral("champOrdre"))->text(), QStringLiteral("4"));
    EXPECT_EQ(sheet->findChild<QPushButton *>(QStringLiteral("boutonProposer"))->text(), QStringLiteral("Mettre à jour"));
    EXPECT_TRUE(sheet->findChild<QPushButton *>(QStringLiteral("boutonRetirer")));

    sheet->findChild<QLineEdit *>(QStringLiteral("champOrdre"))->setText(QStringLiteral("abc"));
    auto *familles = sheet->findChild<QComboBox *>(QStringLiteral("choixFamille"));
    familles->setCurrentIndex(familles->findData(QStringLiteral("relance")));
    // The failure's dialog is awaited by the send: close it when it shows.
    bool fini = false;
    auto envoi = [](QCoro::Task<void> t, bool *f) -> QCoro::Task<void> {
        co_await std::move(t);
        *f = true;
    }(sheet->proposer(), &fini);
    ASSERT_EQ(ecrits.size(), 1);
    EXPECT_EQ(ecrits[0].famille, QStringLiteral("relance"));
    EXPECT_EQ(ecrits[0].ordre, 0);
    EXPECT_EQ(ecrits[0].usage, QStringLiteral("Avant la date"));
    // The error dialog is shown, the sheet and its inputs stay.
    bool dialogueVu = false;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible()) {
                dialogueVu = true;
                d->reject();
            }
        return fini;
    }));
    EXPECT_TRUE(dialogueVu);
    EXPECT_FALSE(resultat);
    EXPECT_FALSE(sheet->busy());
    EXPECT_EQ(familles->currentData().toString(), QStringLiteral("relance"));

    echouer = false;
    await(sheet->proposer());
    ASSERT_TRUE(waitUntil([&] { return resultat.has_value(); }));
    EXPECT_TRUE(*resultat);
}

TEST_F(FeuilleTest, ABlankTitleWritesNothing)
{
    int ecritures = 0;
    ServicesProposerModele s;
    s.proposer = [&](WhatsAppTemplate, QString, QString, QString, int) -> QCoro::Task<void> {
        ++ecritures;
        co_return;
    };
    ProposerModeleSheet sheet(modeleAtelier(), std::nullopt, s);
    EXPECT_EQ(sheet.findChild<QPushButton *>(QStringLiteral("boutonProposer"))->text(),
              QStringLiteral("Mettre à disposition"));
    EXPECT_FALSE(sheet.findChild<QPushButton *>(QStringLiteral("boutonRetirer")));
    EXPECT_EQ(sheet.findChild<QLineEdit *>(QStringLiteral("champOrdre"))->text(), QStringLiteral("0"));
    EXPECT_EQ(sheet.findChild<QComboBox *>(QStringLiteral("choixFamille"))->currentData().toString(),
              QStringLiteral("autre"));
    sheet.findChild<QLineEdit *>(QStringLiteral("champTitre"))->setText(QStringLiteral("   "));
    await(sheet.proposer());
    EXPECT_EQ(ecritures, 0);
    EXPECT_FALSE(sheet.busy());
}

// Runs a sheet's `show` and keeps what it completes with.
template <typename Ouverture>
void lancer(Ouverture ouverture, std::optional<bool> *resultat)
{
    async::fireAndForget(
        [](Ouverture o, std::optional<bool> *r) -> QCoro::Task<void> {
            QCoro::Task<bool> t = o();
            *r = co_await std::move(t);
        }(std::move(ouverture), resultat),
        QStringLiteral("TEST"));
}

TEST_F(FeuilleTest, DismissingASheetGivesNothingAndAWithdrawalGivesTrue)
{
    QWidget *f = fenetre_.get();
    std::optional<bool> bibliotheque;
    lancer([f] { return ModelesPredefinisSheet::show(f, lecture({entree("m1", "facture", 0)})); }, &bibliotheque);
    ModelesPredefinisSheet *biblio = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (biblio = f->findChild<ModelesPredefinisSheet *>()) && !biblio->loading(); }));
    EXPECT_EQ(biblio->items().size(), 1);
    EXPECT_TRUE(biblio->query().isEmpty());
    EXPECT_FALSE(biblio->ouvert());
    KovraSheet::de(biblio)->fermer();
    ASSERT_TRUE(waitUntil([&] { return bibliotheque.has_value(); }));
    EXPECT_FALSE(*bibliotheque) << "dismissed: nothing to reload";

    QStringList retraits;
    ServicesProposerModele s;
    s.retirer = [&retraits](QString nom) -> QCoro::Task<void> {
        retraits << nom;
        co_return;
    };
    ModelePartage deja = entree("rappel_echeance", "abonnement", 4, "Rappel");
    deja.usage = QStringLiteral("Avant la date");
    for (const bool retirer : {false, true}) {
        SCOPED_TRACE(retirer);
        std::optional<bool> offre;
        lancer([f, deja, s] { return ProposerModeleSheet::show(f, deja, modeleAtelier(), s); }, &offre);
        ProposerModeleSheet *sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (sheet = f->findChild<ProposerModeleSheet *>()) != nullptr; }));
        EXPECT_EQ(sheet->findChild<QPlainTextEdit *>(QStringLiteral("champUsage"))->toPlainText(),
                  QStringLiteral("Avant la date"));
        EXPECT_EQ(sheet->findChild<QComboBox *>(QStringLiteral("choixFamille"))->currentData().toString(),
                  QStringLiteral("abonnement"));
        if (retirer)
            sheet->findChild<QPushButton *>(QStringLiteral("boutonRetirer"))->click();
        else
            KovraSheet::de(sheet)->fermer();
        ASSERT_TRUE(waitUntil([&] { return offre.has_value(); }));
        EXPECT_EQ(*offre, retirer);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(f->findChild<ProposerModeleSheet *>());
    }
    EXPECT_EQ(retraits, QStringList{QStringLiteral("rappel_echeance")});
}

} // namespace
