// The composer's form: what it takes from an edited or copied template,
// which fields it shows as the user chooses, how buttons and samples are
// kept, what the rules panel says, and the shortcut read for an edited
// template.
#include "support/test_support.h"
#include "ui/templates/formulaire_modele.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kovra;
using namespace kovra::test;

namespace {

QVariantMap composant(const char *type, QVariantMap champs)
{
    champs.insert(QStringLiteral("type"), QString::fromLatin1(type));
    return champs;
}

WhatsAppTemplate approuve()
{
    return WhatsAppTemplate::fromMap(
        {{"id", "991"},
         {"name", "suivi_commande"},
         {"status", "APPROVED"},
         {"category", "MARKETING"},
         {"language", "en"},
         {"components",
          QVariantList{
              composant("HEADER", {{"format", "TEXT"}, {"text", "Commande {{1}}"},
                                   {"example", QVariantMap{{"header_text", QVariantList{"CMD-7"}}}}}),
              composant("BODY", {{"text", "Bonjour {{1}}, votre commande {{2}} est partie ce matin."},
                                 {"example", QVariantMap{{"body_text", QVariantList{QVariantList{"Awa", "CMD-7"}}}}}}),
              composant("FOOTER", {{"text", "Merci"}}),
              composant("BUTTONS",
                        {{"buttons", QVariantList{QVariantMap{{"type", "URL"}, {"text", "Suivre"},
                                                              {"url", "https://suivi.exemple.com/{{1}}"},
                                                              {"example", QVariantList{"https://suivi.exemple.com/CMD-7"}}},
                                                  QVariantMap{{"type", "PHONE_NUMBER"}, {"text", "Appeler"},
                                                              {"phone_number", "+243812345678"}},
                                                  QVariantMap{{"type", "COPY_CODE"}, {"example", "PROMO10"}},
                                                  QVariantMap{{"type", "QUICK_REPLY"}, {"text", "Stop"}}}}}),
          }}});
}

WhatsAppTemplate avecEntete(const char *format)
{
    return WhatsAppTemplate::fromMap(
        {{"name", "x"},
         {"components", QVariantList{composant("HEADER", {{"format", format}}), composant("BODY", {{"text", "Corps"}})}}});
}

ServicesFormulaireModele services(bool superAdmin = false)
{
    ServicesFormulaireModele s;
    s.superAdmin = superAdmin;
    s.raccourcis = []() -> QCoro::Task<QHash<QString, QString>> { co_return QHash<QString, QString>{}; };
    return s;
}

QStringList textesProblemes(const FormulaireModele &f)
{
    QStringList out;
    for (QLabel *l : f.findChildren<QLabel *>(QStringLiteral("probleme")))
        out << l->accessibleName();
    return out;
}

TEST(ContenuFormulaireModele, PrefillsACopyWithEverythingButTheName)
{
    const auto c = ContenuFormulaireModele::prerempli(std::nullopt, approuve());
    EXPECT_FALSE(c.edition);
    EXPECT_EQ(c.nom, QString());
    EXPECT_EQ(c.langue, QStringLiteral("en"));
    EXPECT_EQ(c.categorie, QStringLiteral("MARKETING"));
    EXPECT_EQ(c.typeEntete, QStringLiteral("text"));
    EXPECT_EQ(c.texteEntete, QStringLiteral("Commande {{1}}"));
    EXPECT_EQ(c.exempleEntete, QStringLiteral("CMD-7"));
    EXPECT_EQ(c.exemplesCorps, QStringLiteral("Awa, CMD-7"));
    EXPECT_EQ(c.piedDePage, QStringLiteral("Merci"));
    ASSERT_EQ(c.boutons.size(), 4);
    EXPECT_EQ(c.boutons[0].type, QStringLiteral("urlDynamic"));
    EXPECT_EQ(c.boutons[0].valeur, QStringLiteral("https://suivi.exemple.com/{{1}}"));
    EXPECT_EQ(c.boutons[0].exemple, QStringLiteral("https://suivi.exemple.com/CMD-7"));
    EXPECT_EQ(c.boutons[1].type, QStringLiteral("phone"));
    EXPECT_EQ(c.boutons[1].valeur, QStringLiteral("+243812345678"));
    EXPECT_EQ(c.boutons[2].type, QStringLiteral("copyCode"));
    EXPECT_EQ(c.boutons[2].valeur, QStringLiteral("PROMO10"));
    EXPECT_EQ(c.boutons[3].type, QStringLiteral("quickReply"));
    EXPECT_EQ(c.boutons[3].texte, QStringLiteral("Stop"));

    const auto e = ContenuFormulaireModele::prerempli(approuve(), approuve());
    EXPECT_TRUE(e.edition);
    EXPECT_EQ(e.nom, QStringLiteral("suivi_commande"));

    const auto vide = ContenuFormulaireModele::prerempli(std::nullopt, std::nullopt);
    EXPECT_EQ(vide.langue, QStringLiteral("fr"));
    EXPECT_EQ(vide.categorie, QStringLiteral("UTILITY"));
    EXPECT_EQ(vide.expiration, QStringLiteral("10"));
    EXPECT_EQ(vide.famillePartage, QStringLiteral("autre"));
    EXPECT_TRUE(vide.autoriserChangementCategorie);
}

TEST(ContenuFormulaireModele, HeaderKindFollowsTheFormat)
{
    const struct
    {
        const char *format;
        const char *type;
    } cas[] = {{"LOCATION", "location"}, {"image", "image"}, {"VIDEO", "video"}, {"DOCUMENT", "document"},
               {"GIF", "none"}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(ContenuFormulaireModele::prerempli(std::nullopt, avecEntete(c.format)).typeEntete,
                  QString::fromLatin1(c.type));
    }
}

TEST(ContenuFormulaireModele, ReviewInputAndSampleTypes)
{
    ContenuFormulaireModele c;
    c.expiration = QStringLiteral(" 15 ");
    c.exemplesCorps = QStringLiteral("Awa, ,CMD");
    c.echantillon = EchantillonModele{"x", "a.png", "image/png"};
    ModeleAValider m = c.aValider();
    EXPECT_EQ(m.expirationMinutes, 15);
    EXPECT_EQ(m.exemplesCorps, (QStringList{"Awa", " ", "CMD"})); // pieces not trimmed
    EXPECT_TRUE(m.aUnEchantillon);
    c.expiration = QStringLiteral("dix");
    EXPECT_FALSE(c.aValider().expirationMinutes.has_value());

    c.choisirEntete(QStringLiteral("text"));
    EXPECT_FALSE(c.echantillon.has_value());
    c.choisirEntete(QString());
    EXPECT_EQ(c.typeEntete, QStringLiteral("none"));

    const struct
    {
        const char *nom;
        const char *mime;
    } fichiers[] = {{"photo.JPG", "image/jpeg"}, {"a.jpeg", "image/jpeg"}, {"logo.png", "image/png"},
                    {"clip.mp4", "video/mp4"},   {"devis.PDF", "application/pdf"},
                    {"facture", "application/octet-stream"}, {"archive.tar.gz", "application/octet-stream"}};
    for (const auto &f : fichiers) {
        SCOPED_TRACE(f.nom);
        EXPECT_EQ(mimePourExtension(extensionDe(QString::fromLatin1(f.nom))), QString::fromLatin1(f.mime));
    }
}

TEST(FormulaireModeleTest, ACopyKeepsNameAndCategoryEditable)
{
    FormulaireModele f(std::nullopt, approuve(), services());
    auto *nom = f.findChild<QLineEdit *>(QStringLiteral("champNom"));
    ASSERT_TRUE(nom);
    EXPECT_TRUE(nom->isEnabled());
    EXPECT_TRUE(nom->text().isEmpty());
    EXPECT_TRUE(f.findChild<QPushButton *>(QStringLiteral("categorie_UTILITY"))->isEnabled());
    EXPECT_TRUE(f.findChild<QPushButton *>(QStringLiteral("categorie_MARKETING"))->isChecked());
    EXPECT_TRUE(f.findChild<QCheckBox *>(QStringLiteral("interrupteurCategorie")));
    // Four buttons came with the copy: no room to add one.
    EXPECT_FALSE(f.findChild<QPushButton *>(QStringLiteral("ajouterBouton"))->isVisibleTo(&f));

    // Typing keeps only lower-case letters, digits and "_".
    QTest::keyClicks(nom, QStringLiteral("Suivi Colis-2"));
    EXPECT_EQ(nom->text(), QStringLiteral("uiviolis2"));
    EXPECT_EQ(f.contenu().nom, QStringLiteral("uiviolis2"));
}

TEST(FormulaireModeleTest, EditingLocksIdentityAndReadsTheShortcutOnceShown)
{
    int lectures = 0;
    ServicesFormulaireModele s = services(true);
    s.raccourcis = [&lectures]() -> QCoro::Task<QHash<QString, QString>> {
        ++lectures;
        co_return QHash<QString, QString>{{"suivi_commande", "suivi"}, {"autre", "x"}};
    };
    FormulaireModele f(approuve(), std::nullopt, s);
    EXPECT_FALSE(f.findChild<QLineEdit *>(QStringLiteral("champNom"))->isEnabled());
    EXPECT_FALSE(f.findChild<QLineEdit *>(QStringLiteral("champLangue"))->isEnabled());
    EXPECT_FALSE(f.findChild<QPushButton *>(QStringLiteral("categorie_MARKETING"))->isEnabled());
    EXPECT_FALSE(f.findChild<QWidget *>(QStringLiteral("blocPartage"))); // even for the operator
    EXPECT_FALSE(f.findChild<QCheckBox *>(QStringLiteral("interrupteurCategorie")));
    EXPECT_EQ(lectures, 0);
    f.show();
    ASSERT_TRUE(waitUntil([&] { return f.contenu().raccourci == QStringLiteral("suivi"); }));
    EXPECT_EQ(f.findChild<QLineEdit *>(QStringLiteral("champRaccourci"))->text(), QStringLiteral("suivi"));
    f.hide();
    f.show();
    EXPECT_EQ(lectures, 1);
}

TEST(FormulaireModeleTest, SharedLibraryBlockForTheOperatorOnly)
{
    FormulaireModele membre(std::nullopt, std::nullopt, services(false));
    EXPECT_FALSE(membre.findChild<QWidget *>(QStringLiteral("blocPartage")));

    FormulaireModele operateur(std::nullopt, std::nullopt, services(true));
    QWidget *bloc = operateur.findChild<QWidget *>(QStringLiteral("blocPartage"));
    ASSERT_TRUE(bloc);
    auto *titre = operateur.findChild<QLineEdit *>(QStringLiteral("champTitrePartage"));
    EXPECT_FALSE(titre->isVisibleTo(&operateur));
    operateur.findChild<QCheckBox *>(QStringLiteral("interrupteurPartage"))->setChecked(true);
    EXPECT_TRUE(titre->isVisibleTo(&operateur));
    auto *famille = operateur.findChild<QComboBox *>(QStringLiteral("choixFamille"));
    famille->setCurrentIndex(famille->findData(QStringLiteral("relance")));
    EXPECT_EQ(operateur.contenu().famillePartage, QStringLiteral("relance"));
    EXPECT_TRUE(operateur.contenu().proposerPartage);
}

TEST(FormulaireModeleTest, FieldsFollowTheChoices)
{
    FormulaireModele f(std::nullopt, std::nullopt, services());
    auto *exemples = f.findChild<QLineEdit *>(QStringLiteral("champExemplesCorps"));
    EXPECT_FALSE(exemples->isVisibleTo(&f));
    f.findChild<QPlainTextEdit *>(QStringLiteral("champCorps"))
        ->setPlainText(QStringLiteral("Bonjour {{1}}, facture {{2}} et {{ 1 }}."));
    EXPECT_TRUE(exemples->isVisibleTo(&f));
    bool libelleVu = false;
    for (QLabel *l : f.findChildren<QLabel *>())
        libelleVu |= l->text() == QStringLiteral("Exemples des 3 variable(s), séparés par des virgules");
    EXPECT_TRUE(libelleVu);

    // Header kinds: the position note, the text fields, the sample button.
    auto *note = f.findChild<QLabel *>(QStringLiteral("notePosition"));
    auto *texte = f.findChild<QLineEdit *>(QStringLiteral("champTexteEntete"));
    auto *echantillon = f.findChild<QPushButton *>(QStringLiteral("boutonEchantillon"));
    f.findChild<QPushButton *>(QStringLiteral("puce_location"))->click();
    EXPECT_TRUE(note->isVisibleTo(&f));
    EXPECT_FALSE(texte->isVisibleTo(&f));
    f.findChild<QPushButton *>(QStringLiteral("puce_text"))->click();
    EXPECT_TRUE(texte->isVisibleTo(&f));
    EXPECT_FALSE(note->isVisibleTo(&f));
    f.findChild<QPushButton *>(QStringLiteral("puce_text"))->click(); // tapped again: cleared
    EXPECT_EQ(f.contenu().typeEntete, QStringLiteral("none"));
    EXPECT_TRUE(f.findChild<QPushButton *>(QStringLiteral("puce_none"))->isChecked());
    f.findChild<QPushButton *>(QStringLiteral("puce_image"))->click();
    EXPECT_TRUE(echantillon->isVisibleTo(&f));
    EXPECT_EQ(echantillon->text(), QStringLiteral("Choisir un échantillon"));

    // Authentication replaces the standard fields.
    auto *corps = f.findChild<QPlainTextEdit *>(QStringLiteral("champCorps"));
    auto *expiration = f.findChild<QLineEdit *>(QStringLiteral("champExpiration"));
    EXPECT_FALSE(expiration->isVisibleTo(&f));
    f.findChild<QPushButton *>(QStringLiteral("categorie_AUTHENTICATION"))->click();
    EXPECT_TRUE(expiration->isVisibleTo(&f));
    EXPECT_FALSE(corps->isVisibleTo(&f));
    auto *paquet = f.findChild<QLineEdit *>(QStringLiteral("champPaquet"));
    EXPECT_FALSE(paquet->isVisibleTo(&f));
    f.findChildren<QPushButton *>(QStringLiteral("puce_zeroTap")).first()->click();
    EXPECT_TRUE(paquet->isVisibleTo(&f));
    EXPECT_EQ(f.contenu().typeOtp, QStringLiteral("zeroTap"));
}

TEST(FormulaireModeleTest, ButtonsAreAddedUpToThreeTypedAndRemoved)
{
    FormulaireModele f(std::nullopt, std::nullopt, services());
    auto *ajouter = f.findChild<QPushButton *>(QStringLiteral("ajouterBouton"));
    for (int i = 0; i < 3; ++i)
        ajouter->click();
    EXPECT_EQ(f.contenu().boutons.size(), 3);
    EXPECT_FALSE(ajouter->isVisibleTo(&f));
    QApplication::processEvents();

    QList<QLineEdit *> textes = f.findChildren<QLineEdit *>(QStringLiteral("texteBouton"));
    ASSERT_EQ(textes.size(), 3);
    textes[1]->setText(QStringLiteral("Suivre"));
    // The second button becomes a personalised link: its text stays.
    QList<QComboBox *> types = f.findChildren<QComboBox *>(QStringLiteral("typeBouton"));
    types[1]->setCurrentIndex(types[1]->findData(QStringLiteral("urlDynamic")));
    QApplication::processEvents();
    EXPECT_EQ(f.contenu().boutons[1].type, QStringLiteral("urlDynamic"));
    EXPECT_EQ(f.contenu().boutons[1].texte, QStringLiteral("Suivre"));
    EXPECT_EQ(f.findChildren<QLineEdit *>(QStringLiteral("exempleBouton")).size(), 1);

    f.findChildren<QToolButton *>(QStringLiteral("supprimerBouton")).first()->click();
    QApplication::processEvents();
    EXPECT_EQ(f.contenu().boutons.size(), 2);
    EXPECT_EQ(f.contenu().boutons[0].texte, QStringLiteral("Suivre"));
    EXPECT_TRUE(ajouter->isVisibleTo(&f));
}

TEST(FormulaireModeleTest, SampleChosenThenForgottenWhenTheHeaderChanges)
{
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("affiche.JPG"));
    QFile fichier(chemin);
    ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
    fichier.write("\xFF\xD8\xFF");
    fichier.close();
    const QString vide = dossier.filePath(QStringLiteral("vide.png"));
    QFile(vide).open(QIODevice::WriteOnly);

    QString aRendre = chemin;
    ServicesFormulaireModele s = services();
    s.choisirFichier = [&aRendre](QWidget *, QString type) -> QCoro::Task<std::optional<QString>> {
        EXPECT_EQ(type, QStringLiteral("image"));
        co_return aRendre.isEmpty() ? std::nullopt : std::optional<QString>(aRendre);
    };
    FormulaireModele f(std::nullopt, std::nullopt, s);
    f.findChild<QPushButton *>(QStringLiteral("puce_image"))->click();
    await(f.choisirEchantillon());
    ASSERT_TRUE(f.contenu().echantillon);
    EXPECT_EQ(f.contenu().echantillon->nom, QStringLiteral("affiche.JPG"));
    EXPECT_EQ(f.contenu().echantillon->mime, QStringLiteral("image/jpeg"));
    EXPECT_EQ(f.findChild<QPushButton *>(QStringLiteral("boutonEchantillon"))->text(), QStringLiteral("affiche.JPG"));

    aRendre.clear(); // cancelled: the sample stays
    await(f.choisirEchantillon());
    EXPECT_TRUE(f.contenu().echantillon);
    aRendre = vide; // an empty file: the sample stays
    await(f.choisirEchantillon());
    EXPECT_EQ(f.contenu().echantillon->nom, QStringLiteral("affiche.JPG"));

    f.findChild<QPushButton *>(QStringLiteral("puce_text"))->click();
    f.findChild<QPushButton *>(QStringLiteral("puce_image"))->click();
    EXPECT_FALSE(f.contenu().echantillon);
}

TEST(FormulaireModeleTest, RulesPanelStates)
{
    FormulaireModele f(std::nullopt, std::nullopt, services());
    auto *panneau = f.findChild<QWidget *>(QStringLiteral("panneauRegles"));
    EXPECT_EQ(panneau->property("etat").toString(), QStringLiteral("bloquant"));
    EXPECT_EQ(f.findChild<QLabel *>(QStringLiteral("titrePanneau"))->text(), QStringLiteral("Meta refuserait ce modèle"));

    f.findChild<QLineEdit *>(QStringLiteral("champNom"))->setText(QStringLiteral("bienvenue"));
    f.findChild<QPlainTextEdit *>(QStringLiteral("champCorps"))
        ->setPlainText(QStringLiteral("Bonjour {{1}}, merci"));
    QApplication::processEvents();
    EXPECT_EQ(panneau->property("etat").toString(), QStringLiteral("avertissement"));
    EXPECT_EQ(f.findChild<QLabel *>(QStringLiteral("titrePanneau"))->text(), QStringLiteral("À vérifier avant d'envoyer"));
    EXPECT_EQ(f.problemes().size(), 2);

    f.findChild<QPlainTextEdit *>(QStringLiteral("champCorps"))
        ->setPlainText(QStringLiteral("Bonjour et bienvenue chez nous, votre compte est prêt."));
    QApplication::processEvents();
    EXPECT_EQ(panneau->property("etat").toString(), QStringLiteral("ok"));
    EXPECT_EQ(f.findChild<QLabel *>(QStringLiteral("titrePanneau"))->text(),
              QStringLiteral("Ce modèle respecte les règles de Meta."));

    // Blocking problems are listed before the warnings.
    f.findChild<QPlainTextEdit *>(QStringLiteral("champCorps"))->setPlainText(QStringLiteral("Bonjour {{1}}, merci"));
    f.findChild<QLineEdit *>(QStringLiteral("champPied"))->setText(QStringLiteral("Réf {{1}}"));
    QApplication::processEvents();
    const QStringList lignes = textesProblemes(f);
    ASSERT_EQ(lignes.size(), 3);
    EXPECT_TRUE(lignes[0].startsWith(QStringLiteral("Pied de page : ")));
    EXPECT_TRUE(lignes[1].startsWith(QStringLiteral("Corps : Meta exige un exemple")));
}

} // namespace
