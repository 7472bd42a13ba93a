// The review rules of a template being composed: each case starts from a
// template that passes and changes one thing, and names every problem it
// must give, in order, with its exact French text and its kind.
#include "models/template_rules.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kovra;

namespace {

ModeleAValider valide()
{
    ModeleAValider m;
    m.nom = QStringLiteral("confirmation_paiement");
    m.langue = QStringLiteral("fr");
    m.categorie = QStringLiteral("UTILITY");
    m.corps = QStringLiteral("Bonjour, votre commande est prête. Merci de votre confiance.");
    return m;
}

ProblemeModele bloque(const char *champ, const char *message)
{
    return {QString::fromUtf8(champ), QString::fromUtf8(message), true};
}

ProblemeModele avertit(const char *champ, const char *message)
{
    return {QString::fromUtf8(champ), QString::fromUtf8(message), false};
}

BoutonModele bouton(const char *type, const char *texte, const char *valeur = "", const char *exemple = "")
{
    return {QString::fromUtf8(type), QString::fromUtf8(texte), QString::fromUtf8(valeur), QString::fromUtf8(exemple)};
}

const char *const kMalEcrite = ". Écrivez les variables {{1}}, {{2}}, {{3}}… (chiffres seulement, sans lettre ni "
                               "caractère spécial).";

std::string malEcrite(const char *vues)
{
    return std::string("Variable mal écrite : ") + vues + kMalEcrite;
}

struct Cas
{
    const char *nom;
    std::function<void(ModeleAValider &)> changer;
    QList<ProblemeModele> attendus;
};

void verifier(const std::vector<Cas> &cas)
{
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        ModeleAValider m = valide();
        c.changer(m);
        const QList<ProblemeModele> trouves = validerModele(m);
        ASSERT_EQ(trouves.size(), c.attendus.size()) << [&] {
            QStringList t;
            for (const auto &p : trouves)
                t << p.toString();
            return t.join(QStringLiteral(" | ")).toStdString();
        }();
        for (qsizetype i = 0; i < trouves.size(); ++i) {
            EXPECT_EQ(trouves[i].champ, c.attendus[i].champ) << i;
            EXPECT_EQ(trouves[i].message, c.attendus[i].message) << i;
            EXPECT_EQ(trouves[i].bloquant, c.attendus[i].bloquant) << i;
        }
    }
}

TEST(TemplateRulesTest, ValidTemplatePasses)
{
    EXPECT_TRUE(validerModele(valide()).isEmpty());
}

TEST(TemplateRulesTest, NameAndLanguage)
{
    const QString long513(513, QLatin1Char('a'));
    verifier({
        {"everything empty",
         [](ModeleAValider &m) { m = ModeleAValider{}; m.categorie = QStringLiteral("UTILITY"); },
         {bloque("Nom", "Le nom du modèle est obligatoire."), bloque("Langue", "La langue est obligatoire."),
          bloque("Corps", "Le corps du message est obligatoire.")}},
        {"capital letter", [](ModeleAValider &m) { m.nom = QStringLiteral("Confirmation"); },
         {bloque("Nom", "Seuls les minuscules, les chiffres et le tiret bas sont admis (pas d'espace, d'accent ni de "
                        "majuscule).")}},
        {"space inside", [](ModeleAValider &m) { m.nom = QStringLiteral("mon modele"); },
         {bloque("Nom", "Seuls les minuscules, les chiffres et le tiret bas sont admis (pas d'espace, d'accent ni de "
                        "majuscule).")}},
        {"accent", [](ModeleAValider &m) { m.nom = QStringLiteral("reçu"); },
         {bloque("Nom", "Seuls les minuscules, les chiffres et le tiret bas sont admis (pas d'espace, d'accent ni de "
                        "majuscule).")}},
        {"surrounding spaces are trimmed", [](ModeleAValider &m) { m.nom = QStringLiteral("  recu_2 "); }, {}},
        {"513 letters", [long513](ModeleAValider &m) { m.nom = long513; },
         {bloque("Nom", "Trop long : 513 caractères pour 512 au maximum.")}},
        {"512 letters", [](ModeleAValider &m) { m.nom = QString(512, QLatin1Char('z')); }, {}},
        {"blank language", [](ModeleAValider &m) { m.langue = QStringLiteral("  "); },
         {bloque("Langue", "La langue est obligatoire.")}},
        {"editing ignores name and language",
         [](ModeleAValider &m) { m.edition = true; m.nom.clear(); m.langue.clear(); }, {}},
    });
}

TEST(TemplateRulesTest, Header)
{
    verifier({
        {"text header left empty",
         [](ModeleAValider &m) { m.typeEntete = QStringLiteral("text"); m.texteEntete = QStringLiteral("   "); },
         {bloque("En-tête", "En-tête texte choisi mais laissé vide : retirez-le ou remplissez-le.")}},
        {"61 characters",
         [](ModeleAValider &m) { m.typeEntete = QStringLiteral("text"); m.texteEntete = QString(61, QLatin1Char('x')); },
         {bloque("En-tête", "Trop long : 61 caractères pour 60 au maximum.")}},
        {"60 characters of emoji count as 60",
         [](ModeleAValider &m) {
             m.typeEntete = QStringLiteral("text");
             m.texteEntete = QString::fromUtf8("😀").repeated(60);
         },
         {}},
        {"two lines",
         [](ModeleAValider &m) { m.typeEntete = QStringLiteral("text"); m.texteEntete = QStringLiteral("Facture\nMai"); },
         {bloque("En-tête", "L'en-tête doit tenir sur une seule ligne.")}},
        {"marker 1 twice",
         [](ModeleAValider &m) {
             m.typeEntete = QStringLiteral("text");
             m.texteEntete = QStringLiteral("Facture {{1}} et {{1}}");
             m.exempleEntete = QStringLiteral("MLK1");
         },
         {bloque("En-tête", "Une seule variable est admise dans l'en-tête (2 trouvées).")}},
        {"only marker 2 and no example",
         [](ModeleAValider &m) { m.typeEntete = QStringLiteral("text"); m.texteEntete = QStringLiteral("Facture {{2}}"); },
         {bloque("En-tête", "La variable de l'en-tête doit s'écrire {{1}}."),
          bloque("En-tête", "Meta exige un exemple pour la variable de l'en-tête.")}},
        {"marker with spaces and example",
         [](ModeleAValider &m) {
             m.typeEntete = QStringLiteral("text");
             m.texteEntete = QStringLiteral("Facture {{ 1 }}");
             m.exempleEntete = QStringLiteral("MLK000123");
         },
         {}},
        {"empty braces",
         [](ModeleAValider &m) { m.typeEntete = QStringLiteral("text"); m.texteEntete = QStringLiteral("Facture {{}}"); },
         {bloque("En-tête", malEcrite("{{}}").c_str())}},
        {"digit then letter",
         [](ModeleAValider &m) { m.typeEntete = QStringLiteral("text"); m.texteEntete = QStringLiteral("Facture {{1a}}"); },
         {bloque("En-tête", malEcrite("{{1a}}").c_str())}},
        {"malformed only warns when editing",
         [](ModeleAValider &m) {
             m.edition = true;
             m.typeEntete = QStringLiteral("text");
             m.texteEntete = QStringLiteral("Facture {{nom}}");
         },
         {avertit("En-tête", malEcrite("{{nom}}").c_str())}},
        {"image without sample",
         [](ModeleAValider &m) { m.typeEntete = QStringLiteral("image"); },
         {bloque("En-tête", "Meta exige un échantillon du média pour approuver le modèle.")}},
        {"document with sample", [](ModeleAValider &m) { m.typeEntete = QStringLiteral("document"); m.aUnEchantillon = true; }, {}},
        {"video without sample when editing",
         [](ModeleAValider &m) { m.typeEntete = QStringLiteral("video"); m.edition = true; }, {}},
        {"location needs nothing", [](ModeleAValider &m) { m.typeEntete = QStringLiteral("location"); }, {}},
        {"header text ignored without text kind",
         [](ModeleAValider &m) { m.typeEntete = QStringLiteral("none"); m.texteEntete = QStringLiteral("{{x}}\n"); }, {}},
    });
}

TEST(TemplateRulesTest, Body)
{
    const QString fixe40(40, QLatin1Char('a'));
    verifier({
        {"1025 characters", [](ModeleAValider &m) { m.corps = QString(1025, QLatin1Char('b')); },
         {bloque("Corps", "Trop long : 1025 caractères pour 1024 au maximum.")}},
        {"starts with a marker",
         [](ModeleAValider &m) {
             m.corps = QStringLiteral("{{1}}, votre commande est prête et vous attend au magasin.");
             m.exemplesCorps = {QStringLiteral("Awa")};
         },
         {bloque("Corps", "Le message ne peut pas COMMENCER par une variable.")}},
        {"ends with a marker",
         [](ModeleAValider &m) {
             m.corps = QStringLiteral("Votre commande est prête et vous attend au magasin, {{1}}");
             m.exemplesCorps = {QStringLiteral("Awa")};
         },
         {bloque("Corps", "Le message ne peut pas SE TERMINER par une variable.")}},
        {"surrounding spaces do not hide a final marker",
         [](ModeleAValider &m) {
             m.corps = QStringLiteral("Votre commande est prête et vous attend au magasin, {{1}}  \n");
             m.exemplesCorps = {QStringLiteral("Awa")};
         },
         {bloque("Corps", "Le message ne peut pas SE TERMINER par une variable.")}},
        {"markers side by side, reported once",
         [](ModeleAValider &m) {
             m.corps = QStringLiteral("Bonjour {{1}} {{2}}{{3}} : votre commande est prête, elle vous attend au "
                                      "magasin depuis ce matin.");
             m.exemplesCorps = {QStringLiteral("Awa"), QStringLiteral("Diallo"), QStringLiteral("!")};
         },
         {bloque("Corps", "Deux variables ne peuvent pas se suivre : mettez du texte entre elles.")}},
        {"gap in numbering",
         [](ModeleAValider &m) {
             m.corps = QStringLiteral("Bonjour {{1}}, votre facture {{3}} est prête au guichet principal de la "
                                      "boutique.");
             m.exemplesCorps = {QStringLiteral("Awa"), QStringLiteral("F12")};
         },
         {bloque("Corps", "Les variables doivent être numérotées 1, 2, 3… sans trou (trouvé : 1, 3).")}},
        {"numbering must start at 1",
         [](ModeleAValider &m) {
             m.corps = QStringLiteral("Bonjour {{3}}, votre facture {{2}} est prête au guichet principal de la "
                                      "boutique.");
             m.exemplesCorps = {QStringLiteral("Awa"), QStringLiteral("F12")};
         },
         {bloque("Corps", "Les variables doivent être numérotées 1, 2, 3… sans trou (trouvé : 2, 3).")}},
        {"numbers sorted as numbers, leading zeros ignored",
         [](ModeleAValider &m) {
             m.corps = QStringLiteral("Bonjour {{10}}, {{01}}, {{2}}, {{1}} et {{9}} : votre facture est prête au "
                                      "guichet principal de la boutique, passez la prendre quand vous voulez.");
             m.exemplesCorps = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
         },
         {bloque("Corps", "Les variables doivent être numérotées 1, 2, 3… sans trou (trouvé : 1, 2, 9, 10).")}},
        {"40 fixed characters, two markers, one example",
         [fixe40](ModeleAValider &m) {
             m.corps = fixe40.left(10) + QStringLiteral("{{1}}") + fixe40.mid(10, 20) + QStringLiteral("{{2}}")
                       + fixe40.mid(30);
             m.exemplesCorps = {QStringLiteral("Awa"), QStringLiteral("  ")};
         },
         {avertit("Corps", "Meta exige un exemple par variable : 2 attendus, 1 donnés.")}},
        {"15 fixed characters, one marker",
         [](ModeleAValider &m) {
             m.corps = QStringLiteral("Bonjour {{1}}, merci");
             m.exemplesCorps = {QStringLiteral("Awa")};
         },
         {avertit("Corps", "Beaucoup de variables pour si peu de texte fixe : Meta refuse souvent ces modèles.")}},
        {"malformed variables, first three named",
         [](ModeleAValider &m) {
             m.corps = QStringLiteral("Bonjour {{nom}}, facture {{}} du {{date}} pour {{montant}} : merci de votre "
                                      "confiance et à bientôt.");
         },
         {bloque("Corps", malEcrite("{{nom}}, {{}}, {{date}}").c_str())}},
        {"malformed only warns when editing",
         [](ModeleAValider &m) {
             m.edition = true;
             m.corps = QStringLiteral("Bonjour {{nom}}, votre commande est prête et vous attend au magasin.");
         },
         {avertit("Corps", malEcrite("{{nom}}").c_str())}},
        {"marker with spaces inside is valid",
         [](ModeleAValider &m) {
             m.corps = QStringLiteral("Bonjour {{ 1 }}, votre commande est prête et vous attend au magasin.");
             m.exemplesCorps = {QStringLiteral("Awa")};
         },
         {}},
    });
}

TEST(TemplateRulesTest, Footer)
{
    verifier({
        {"61 characters", [](ModeleAValider &m) { m.piedDePage = QString(61, QLatin1Char('p')); },
         {bloque("Pied de page", "Trop long : 61 caractères pour 60 au maximum.")}},
        {"holds a variable", [](ModeleAValider &m) { m.piedDePage = QStringLiteral("Réf. {{1}}"); },
         {bloque("Pied de page", "Le pied de page n'accepte aucune variable.")}},
        {"blank footer", [](ModeleAValider &m) { m.piedDePage = QStringLiteral("   "); }, {}},
    });
}

TEST(TemplateRulesTest, ButtonsAsAWhole)
{
    verifier({
        {"eleven quick replies",
         [](ModeleAValider &m) {
             for (int i = 0; i < 11; ++i)
                 m.boutons.append(bouton("quickReply", "Oui"));
         },
         {bloque("Boutons", "11 boutons pour 10 au maximum."), bloque("Boutons", "Dix réponses rapides au maximum.")}},
        {"three links, two of them personalised",
         [](ModeleAValider &m) {
             m.boutons = {bouton("url", "Site", "https://a.example"),
                          bouton("urlDynamic", "Suivi", "https://a.example/{{1}}", "https://a.example/X1"),
                          bouton("urlDynamic", "Reçu", "https://a.example/r/{{1}}", "https://a.example/r/X1")};
         },
         {bloque("Boutons", "3 boutons de lien pour 2 au maximum."),
          bloque("Boutons", "Un seul lien personnalisé par modèle.")}},
        {"two phone buttons",
         [](ModeleAValider &m) {
             m.boutons = {bouton("phone", "Appeler", "+243812345678"), bouton("phone", "Service", "+243812345679")};
         },
         {bloque("Boutons", "Un seul bouton d'appel par modèle.")}},
        {"copy code outside marketing, text never examined",
         [](ModeleAValider &m) { m.boutons = {bouton("copyCode", QString(60, QLatin1Char('t')).toUtf8().constData(), "PROMO10")}; },
         {bloque("Boutons", "Le bouton « copier un code » n'existe que dans la catégorie Marketing.")}},
        {"two copy codes in marketing",
         [](ModeleAValider &m) {
             m.categorie = QStringLiteral("marketing");
             m.boutons = {bouton("copyCode", "", "PROMO10"), bouton("copyCode", "", "PROMO20")};
         },
         {bloque("Boutons", "Un seul bouton « copier un code » par modèle.")}},
        {"types not grouped, reported once",
         [](ModeleAValider &m) {
             m.boutons = {bouton("quickReply", "Oui"), bouton("url", "Site", "https://a.example"),
                          bouton("quickReply", "Non"), bouton("url", "Aide", "https://b.example")};
         },
         {bloque("Boutons", "Les boutons d'un même type doivent se suivre : regroupez-les.")}},
        {"a blank button does not split a group",
         [](ModeleAValider &m) {
             m.boutons = {bouton("quickReply", "Oui"), bouton("url", " ", " "), bouton("quickReply", "Non")};
         },
         {}},
    });
}

TEST(TemplateRulesTest, EachButton)
{
    verifier({
        {"blank fourth button keeps the fifth numbered 5",
         [](ModeleAValider &m) {
             m.boutons = {bouton("quickReply", "Oui"), bouton("quickReply", "Non"), bouton("quickReply", "Peut-être"),
                          bouton("quickReply", ""), bouton("quickReply", "Ceci est un texte bien trop long pour un bouton")};
         },
         {bloque("Bouton 5", "Texte trop long : 47 caractères pour 40 au maximum.")}},
        {"text of 26 characters only warns",
         [](ModeleAValider &m) { m.boutons = {bouton("quickReply", "abcdefghijklmnopqrstuvwxyz")}; },
         {avertit("Bouton 1", "Texte long : 26 caractères. Meta en accepte 40, mais au-delà de 25 certains écrans de "
                              "WhatsApp peuvent le couper.")}},
        {"text on two lines", [](ModeleAValider &m) { m.boutons = {bouton("quickReply", "Oui\nNon")}; },
         {bloque("Bouton 1", "Le texte du bouton tient sur une ligne.")}},
        {"link without text or http",
         [](ModeleAValider &m) { m.boutons = {bouton("url", "", "www.exemple.com")}; },
         {bloque("Bouton 1", "Le texte du bouton est obligatoire."),
          bloque("Bouton 1", "L'adresse doit commencer par https://")}},
        {"link without address", [](ModeleAValider &m) { m.boutons = {bouton("url", "Site", "")}; },
         {bloque("Bouton 1", "L'adresse du lien est obligatoire.")}},
        {"http is accepted", [](ModeleAValider &m) { m.boutons = {bouton("url", "Site", "http://exemple.com")}; }, {}},
        {"address too long",
         [](ModeleAValider &m) {
             m.boutons = {bouton("url", "Site", ("https://" + std::string(1993, 'a')).c_str())};
         },
         {bloque("Bouton 1", "Adresse trop longue (max 2000).")}},
        {"plain link holding a variable",
         [](ModeleAValider &m) { m.boutons = {bouton("url", "Suivi", "https://a.example/{{1}}")}; },
         {bloque("Bouton 1", "Cette adresse contient une variable : choisissez « Lien personnalisé ».")}},
        {"personalised link: two variables, first not 1, no example",
         [](ModeleAValider &m) { m.boutons = {bouton("urlDynamic", "Suivi", "https://a.example/{{2}}/{{1}}")}; },
         {bloque("Bouton 1", "Un lien personnalisé n'accepte qu'une variable."),
          bloque("Bouton 1", "La variable du lien doit s'écrire {{1}}."),
          bloque("Bouton 1", "Meta exige un exemple d'adresse complète pour un lien personnalisé.")}},
        {"personalised link without marker is accepted",
         [](ModeleAValider &m) {
             m.boutons = {bouton("urlDynamic", "Suivi", "https://a.example/suivi/", "https://a.example/suivi/X1")};
         },
         {}},
        {"phone without plus, too long",
         [](ModeleAValider &m) { m.boutons = {bouton("phone", "Appeler", "00243812345678901234567")}; },
         {bloque("Bouton 1", "Le numéro doit être au format international, avec le + (ex. +243812345678)."),
          bloque("Bouton 1", "Numéro trop long (max 20).")}},
        {"phone without number", [](ModeleAValider &m) { m.boutons = {bouton("phone", "Appeler", "")}; },
         {bloque("Bouton 1", "Le numéro est obligatoire.")}},
        {"copy code too long",
         [](ModeleAValider &m) {
             m.categorie = QStringLiteral("MARKETING");
             m.boutons = {bouton("copyCode", "", "ABCDEFGHIJKLMNOPQRSTU")};
         },
         {bloque("Bouton 1", "Code trop long : 21 caractères pour 20 au maximum.")}},
        {"copy code without code",
         [](ModeleAValider &m) {
             m.categorie = QStringLiteral("MARKETING");
             m.boutons = {bouton("copyCode", "Copier", "")};
         },
         {bloque("Bouton 1", "Le code à copier est obligatoire.")}},
    });
}

TEST(TemplateRulesTest, Authentication)
{
    verifier({
        {"copy code, empty expiry: nothing beyond name rules",
         [](ModeleAValider &m) {
             m.categorie = QStringLiteral("AUTHENTICATION");
             m.nom.clear();
             m.corps.clear();
             m.typeEntete = QStringLiteral("image");
             m.boutons = {bouton("url", "x", "y")};
         },
         {bloque("Nom", "Le nom du modèle est obligatoire.")}},
        {"expiry out of range",
         [](ModeleAValider &m) { m.categorie = QStringLiteral("AUTHENTICATION"); m.expirationMinutes = 91; },
         {bloque("Expiration", "L'expiration du code doit être comprise entre 1 et 90 minutes.")}},
        {"expiry zero",
         [](ModeleAValider &m) { m.categorie = QStringLiteral("AUTHENTICATION"); m.expirationMinutes = 0; },
         {bloque("Expiration", "L'expiration du code doit être comprise entre 1 et 90 minutes.")}},
        {"zero tap, empty package, 10-character hash",
         [](ModeleAValider &m) {
             m.categorie = QStringLiteral("AUTHENTICATION");
             m.typeOtp = QStringLiteral("zeroTap");
             m.empreinte = QStringLiteral("abcdefghij");
         },
         {bloque("Paquet Android", "Le remplissage automatique exige le nom du paquet."),
          avertit("Empreinte", "L'empreinte de signature fait exactement 11 caractères.")}},
        {"one tap without hash",
         [](ModeleAValider &m) {
             m.categorie = QStringLiteral("AUTHENTICATION");
             m.typeOtp = QStringLiteral("oneTap");
             m.paquet = QStringLiteral("org.exemple.app");
         },
         {bloque("Empreinte", "Le remplissage automatique exige l'empreinte de signature.")}},
        {"one tap complete",
         [](ModeleAValider &m) {
             m.categorie = QStringLiteral("AUTHENTICATION");
             m.typeOtp = QStringLiteral("oneTap");
             m.paquet = QStringLiteral("org.exemple.app");
             m.empreinte = QStringLiteral("K8a/AINcGX7");
             m.expirationMinutes = 90;
         },
         {}},
    });
}

TEST(TemplateRulesTest, RulesRunInOrderAcrossParts)
{
    ModeleAValider m;
    m.nom = QStringLiteral("Promo");
    m.langue = QStringLiteral("fr");
    m.categorie = QStringLiteral("UTILITY");
    m.typeEntete = QStringLiteral("image");
    m.corps = QStringLiteral("{{1}}");
    m.piedDePage = QStringLiteral("{{1}}");
    m.boutons = {bouton("phone", "Appeler", "243")};
    QStringList champs;
    for (const auto &p : validerModele(m))
        champs << p.champ;
    EXPECT_EQ(champs, (QStringList{"Nom", "En-tête", "Corps", "Corps", "Corps", "Corps", "Pied de page", "Bouton 1"}));
    EXPECT_TRUE(aUnBloquant(validerModele(m)));
    EXPECT_EQ(validerModele(m).first().toString(),
              QStringLiteral("Nom : Seuls les minuscules, les chiffres et le tiret bas sont admis (pas d'espace, "
                             "d'accent ni de majuscule)."));
}

} // namespace
