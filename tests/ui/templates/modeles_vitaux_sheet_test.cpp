// The vital-templates sheet: the needs offered, the blocking alert, the
// state of each row, a choice shown at once and written with its language,
// and a failed write that brings back what the database holds.
#include "support/test_support.h"
#include "ui/templates/modeles_vitaux_sheet.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QCoroSignal>
#include <gtest/gtest.h>

using namespace kovra;
using namespace kovra::test;

namespace {

WhatsAppTemplate modele(const char *nom, const char *langue, const char *statut = "APPROVED")
{
    return WhatsAppTemplate::fromMap({{"name", nom}, {"language", langue}, {"status", statut}});
}

struct Base
{
    // A write waits here while `retenir` is set, until the test clicks it.
    QPushButton porte;
    bool retenir = false;
    QHash<QString, ChoixVital> stocke;
    QList<std::tuple<QString, QString, QString>> ecrits;
    bool echouer = false;
    int lectures = 0;
};

ServicesModelesVitaux services(Base &base, bool maison = false, QSet<QString> modules = {})
{
    ServicesModelesVitaux s;
    s.tenantId = QStringLiteral("t1");
    s.maison = maison;
    s.modulesOuverts = modules;
    s.lire = [&base](QList<ModeleVital>) -> QCoro::Task<QHash<QString, ChoixVital>> {
        ++base.lectures;
        // A copy: g++ 12 moves a member named in co_return.
        const QHash<QString, ChoixVital> copie = base.stocke;
        co_return copie;
    };
    s.ecrire = [&base](ModeleVital b, QString nom, QString langue) -> QCoro::Task<void> {
        base.ecrits.append({b.cle, nom, langue});
        if (base.retenir)
            co_await qCoro(&base.porte, &QPushButton::clicked);
        if (base.echouer)
            throw std::runtime_error("refus");
        base.stocke.insert(b.cle, ChoixVital{langue, nom});
        co_return;
    };
    return s;
}

QFrame *ligne(QWidget &sheet, const QString &cle)
{
    for (QFrame *f : sheet.findChildren<QFrame *>(QStringLiteral("ligneVitale")))
        if (f->property("cle").toString() == cle)
            return f;
    return nullptr;
}

void fermerDialogues()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QDialog *>(w))
            d->reject();
}

TEST(ModelesVitauxSheetTest, RowsStatesAndAlert)
{
    Base base;
    base.stocke.insert("recu", ChoixVital{"fr", "recu_vente"});
    base.stocke.insert("relance_dette", ChoixVital{"fr", "ancien_modele"});
    ModelesVitauxSheet sheet({modele("recu_vente", "fr"), modele("en_attente", "fr", "PENDING")}, services(base));
    EXPECT_EQ(sheet.usages().size(), 12);
    EXPECT_FALSE(ligne(sheet, "contrat"));
    EXPECT_FALSE(ligne(sheet, "commande_confirmee"));
    ASSERT_TRUE(waitUntil([&] { return !sheet.loading(); }));

    // 12 needs, two declared: 10 cannot leave.
    EXPECT_EQ(sheet.nombreBloquants(), 10);
    auto *alerte = sheet.findChild<QLabel *>(QStringLiteral("texteAlerte"));
    EXPECT_EQ(alerte->text(), QStringLiteral("10 messages ne peuvent pas partir aujourd'hui."));

    QFrame *recu = ligne(sheet, "recu");
    EXPECT_EQ(recu->findChild<QLabel *>(QStringLiteral("iconeEtat"))->property("etat").toString(),
              QStringLiteral("declare"));
    auto *choix = recu->findChild<QComboBox *>(QStringLiteral("choixModele"));
    EXPECT_EQ(choix->count(), 2); // the pending template is not offered
    EXPECT_EQ(choix->itemText(0), QStringLiteral("Aucun — rien ne partira"));
    EXPECT_EQ(choix->currentText(), QStringLiteral("recu_vente"));
    EXPECT_FALSE(recu->findChild<QLabel *>(QStringLiteral("avertissement"))->isVisibleTo(&sheet));

    // Declared but no longer approved: first item shown, green check, warning.
    QFrame *dette = ligne(sheet, "relance_dette");
    EXPECT_EQ(dette->findChild<QComboBox *>(QStringLiteral("choixModele"))->currentIndex(), 0);
    EXPECT_EQ(dette->findChild<QLabel *>(QStringLiteral("iconeEtat"))->property("etat").toString(),
              QStringLiteral("declare"));
    auto *avertissement = dette->findChild<QLabel *>(QStringLiteral("avertissement"));
    EXPECT_TRUE(avertissement->isVisibleTo(&sheet));
    EXPECT_TRUE(avertissement->text().contains(QStringLiteral("« ancien_modele »")));

    EXPECT_EQ(ligne(sheet, "autorisation_appel")->findChild<QLabel *>(QStringLiteral("iconeEtat"))->property("etat"),
              QStringLiteral("bloque"));
}

TEST(ModelesVitauxSheetTest, HouseNeedsWithDefaultsAreNotBlocking)
{
    Base base;
    ModelesVitauxSheet sheet({}, services(base, true));
    ASSERT_TRUE(waitUntil([&] { return !sheet.loading(); }));
    EXPECT_EQ(sheet.usages().size(), 32);
    EXPECT_EQ(sheet.nombreBloquants(), 27);
    QFrame *soir = ligne(sheet, "resume_soir");
    ASSERT_TRUE(soir);
    EXPECT_TRUE(soir->findChild<QLabel *>(QStringLiteral("badgeNousSeuls")));
    EXPECT_EQ(soir->findChild<QLabel *>(QStringLiteral("iconeEtat"))->property("etat").toString(),
              QStringLiteral("defaut"));
    EXPECT_EQ(soir->findChild<QComboBox *>(QStringLiteral("choixModele"))->itemText(0),
              QStringLiteral("Par défaut (resume_journee_zomt)"));
    EXPECT_EQ(soir->findChild<QComboBox *>(QStringLiteral("choixModele"))->count(), 1);
}

TEST(ModelesVitauxSheetTest, AChoiceShowsAtOnceAndIsWrittenWithItsLanguage)
{
    Base base;
    ModelesVitauxSheet sheet({modele("recu_en", "en"), modele("recu_en", "fr"), modele("autre", "fr")}, services(base));
    ASSERT_TRUE(waitUntil([&] { return !sheet.loading(); }));
    const int avant = sheet.nombreBloquants();
    await(sheet.choisir("recu", "recu_en"));
    ASSERT_EQ(base.ecrits.size(), 1);
    EXPECT_EQ(base.ecrits[0], std::make_tuple(QString("recu"), QString("recu_en"), QString("en")));
    EXPECT_EQ(sheet.nombreBloquants(), avant - 1);
    EXPECT_EQ(sheet.choix().value("recu").modele, QStringLiteral("recu_en"));

    // The first item clears the declaration.
    await(sheet.choisir("recu", QString()));
    EXPECT_EQ(base.ecrits.last(), std::make_tuple(QString("recu"), QString(), QString("fr")));
    EXPECT_EQ(sheet.nombreBloquants(), avant);
}

TEST(ModelesVitauxSheetTest, AFailedWriteReloadsWhatTheDatabaseHolds)
{
    Base base;
    base.stocke.insert("recu", ChoixVital{"fr", "recu_vente"});
    ModelesVitauxSheet sheet({modele("recu_vente", "fr"), modele("nouveau", "fr")}, services(base));
    ASSERT_TRUE(waitUntil([&] { return !sheet.loading(); }));
    base.echouer = true;
    base.retenir = true;
    auto choix = sheet.choisir("recu", "nouveau");
    // Shown before the write completes.
    EXPECT_EQ(sheet.choix().value("recu").modele, QStringLiteral("nouveau"));
    EXPECT_EQ(ligne(sheet, "recu")->findChild<QComboBox *>(QStringLiteral("choixModele"))->currentText(),
              QStringLiteral("nouveau"));
    base.porte.click();
    bool fini = false;
    auto fin = [](QCoro::Task<void> t, bool *f) -> QCoro::Task<void> {
        co_await std::move(t);
        *f = true;
    }(std::move(choix), &fini);
    ASSERT_TRUE(waitUntil([&] {
        fermerDialogues();
        return fini;
    }));
    EXPECT_EQ(base.lectures, 2);
    EXPECT_EQ(sheet.choix().value("recu").modele, QStringLiteral("recu_vente"));
    EXPECT_EQ(ligne(sheet, "recu")->findChild<QComboBox *>(QStringLiteral("choixModele"))->currentText(),
              QStringLiteral("recu_vente"));
}

TEST(ModelesVitauxSheetTest, KeepsTheListItWasGivenAndAFailedReadIsSaid)
{
    Base base;
    ServicesModelesVitaux s = services(base);
    s.tenantId.reset(); // nobody signed in: no workspace
    s.lire = [](QList<ModeleVital>) -> QCoro::Task<QHash<QString, ChoixVital>> {
        throw std::runtime_error("Lecture refusée par le serveur.");
        co_return QHash<QString, ChoixVital>{};
    };
    QWidget fenetre;
    fenetre.resize(600, 800);
    fenetre.show();
    const QList<WhatsAppTemplate> liste{modele("recu_vente", "fr"), modele("brouillon", "fr", "PENDING")};
    auto *sheet = new ModelesVitauxSheet(liste, s, &fenetre);
    EXPECT_EQ(sheet->tid(), QString());
    ASSERT_EQ(sheet->templates().size(), 2);
    EXPECT_EQ(sheet->templates().at(1).name, QStringLiteral("brouillon"));
    EXPECT_TRUE(sheet->choix().isEmpty());
    QLabel *titre = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
                titre = d->findChild<QLabel *>(QStringLiteral("titreErreur"));
        return titre != nullptr;
    }));
    EXPECT_EQ(titre->text(), QStringLiteral("Réglages illisibles"));
    EXPECT_FALSE(sheet->loading());
    EXPECT_TRUE(sheet->choix().isEmpty());
    // Only the approved template is offered in a row's choice.
    QComboBox *choix = sheet->findChild<QComboBox *>(QStringLiteral("choixModele"));
    ASSERT_TRUE(choix);
    EXPECT_EQ(choix->count(), 2);
    EXPECT_EQ(choix->itemData(1).toString(), QStringLiteral("recu_vente"));
    fermerDialogues();
}

} // namespace
