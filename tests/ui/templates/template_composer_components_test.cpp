// The composer's pure steps: the components Meta receives for a standard
// and an authentication template, the button objects, the preview's values,
// the wording of unexpected failures and the sample's storage path.
#include "ui/templates/template_composer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace kovra;

namespace {

// Compared as the JSON the wire carries.
QJsonArray json(const QVariantList &l)
{
    return QJsonArray::fromVariantList(l);
}

QJsonArray json(const char *texte)
{
    return QJsonDocument::fromJson(QByteArray(texte)).array();
}

ContenuFormulaireModele standard(const QString &corps)
{
    ContenuFormulaireModele c;
    c.nom = QStringLiteral("suivi");
    c.corps = corps;
    return c;
}

QJsonObject composant(const QVariantList &composants, const QString &type)
{
    for (const QVariant &v : composants)
        if (v.toMap().value(QStringLiteral("type")).toString() == type)
            return QJsonObject::fromVariantMap(v.toMap());
    return {};
}

TEST(TemplateComposerComponents, BodyExamplesTakeTheFirstNonBlankPiecesTrimmed)
{
    const struct
    {
        const char *nom;
        const char *corps;
        const char *exemples;
        const char *attendu; // the body component as JSON
    } cas[] = {
        {"two variables, four pieces, one blank", "  Bonjour {{1}}, commande {{2}}  ", " Awa , ,CMD-7, Kin ",
         R"({"type":"BODY","text":"Bonjour {{1}}, commande {{2}}","example":{"body_text":[["Awa","CMD-7"]]}})"},
        {"one piece for two variables", "Bonjour {{1}}, commande {{2}}", "Awa,  ",
         R"({"type":"BODY","text":"Bonjour {{1}}, commande {{2}}","example":{"body_text":[["Awa","exemple"]]}})"},
        {"one variable written twice", "{{1}} et encore {{1}}", "Awa, Ben",
         R"({"type":"BODY","text":"{{1}} et encore {{1}}","example":{"body_text":[["Awa"]]}})"},
        {"written alike only counts once", "{{1}} et {{ 1 }}", "",
         R"({"type":"BODY","text":"{{1}} et {{ 1 }}","example":{"body_text":[["exemple","exemple"]]}})"},
        {"no variable, no example", "Merci de votre visite.", "Awa", R"({"type":"BODY","text":"Merci de votre visite."})"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        ContenuFormulaireModele contenu = standard(QString::fromUtf8(c.corps));
        contenu.exemplesCorps = QString::fromUtf8(c.exemples);
        EXPECT_EQ(composant(TemplateComposerScreen::buildComponents(contenu), "BODY"),
                  QJsonDocument::fromJson(QByteArray(c.attendu)).object());
    }
}

TEST(TemplateComposerComponents, HeadersFooterAndTheirOrder)
{
    ContenuFormulaireModele c = standard(QStringLiteral("Corps"));
    c.typeEntete = QStringLiteral("text");
    c.texteEntete = QStringLiteral("  Votre facture  ");
    c.piedDePage = QStringLiteral("  Merci  ");
    EXPECT_EQ(json(TemplateComposerScreen::buildComponents(c)),
              json(R"([{"type":"HEADER","format":"TEXT","text":"Votre facture"},
                       {"type":"BODY","text":"Corps"},{"type":"FOOTER","text":"Merci"}])"));

    // A variable asks for an example, "exemple" when none is typed.
    c.texteEntete = QStringLiteral("Facture {{1}}");
    EXPECT_EQ(composant(TemplateComposerScreen::buildComponents(c), "HEADER"),
              QJsonDocument::fromJson(R"({"type":"HEADER","format":"TEXT","text":"Facture {{1}}",
                                          "example":{"header_text":["exemple"]}})")
                  .object());
    c.exempleEntete = QStringLiteral(" F-12 ");
    EXPECT_EQ(composant(TemplateComposerScreen::buildComponents(c), "HEADER").value("example").toObject(),
              QJsonDocument::fromJson(R"({"header_text":["F-12"]})").object());

    // A blank text header and a blank footer give nothing; a location
    // header is its format alone; media headers are sent apart.
    c.texteEntete = QStringLiteral("   ");
    c.piedDePage = QStringLiteral(" ");
    EXPECT_EQ(json(TemplateComposerScreen::buildComponents(c)), json(R"([{"type":"BODY","text":"Corps"}])"));
    c.typeEntete = QStringLiteral("location");
    EXPECT_EQ(json(TemplateComposerScreen::buildComponents(c)),
              json(R"([{"type":"HEADER","format":"LOCATION"},{"type":"BODY","text":"Corps"}])"));
    for (const char *media : {"image", "video", "document"}) {
        c.typeEntete = QString::fromLatin1(media);
        c.echantillon = EchantillonModele{"x", "a.png", "image/png"};
        EXPECT_EQ(json(TemplateComposerScreen::buildComponents(c)), json(R"([{"type":"BODY","text":"Corps"}])"));
    }
}

TEST(TemplateComposerComponents, ButtonObjects)
{
    const struct
    {
        const char *nom;
        BoutonModele bouton;
        const char *attendu; // a JSON list: empty when the button is not sent
    } cas[] = {
        {"quick reply", {"quickReply", " Oui ", "", ""}, R"([{"type":"QUICK_REPLY","text":"Oui"}])"},
        {"quick reply without label", {"quickReply", "  ", "", ""}, "[]"},
        {"link", {"url", "Site", " https://exemple.com ", ""}, R"([{"type":"URL","text":"Site","url":"https://exemple.com"}])"},
        {"link without address", {"url", "Site", " ", ""}, "[]"},
        {"link without label", {"url", "", "https://exemple.com", ""}, "[]"},
        {"custom link ending with a slash", {"urlDynamic", "Suivre", "https://s.com/c/", ""},
         R"([{"type":"URL","text":"Suivre","url":"https://s.com/c/{{1}}","example":["https://s.com/c/exemple"]}])"},
        {"custom link without slash", {"urlDynamic", "Suivre", "https://s.com/c", " https://s.com/c/42 "},
         R"([{"type":"URL","text":"Suivre","url":"https://s.com/c/{{1}}","example":["https://s.com/c/42"]}])"},
        {"custom link holding its variable", {"urlDynamic", "Suivre", "https://s.com/?id={{1}}&x=1", ""},
         R"([{"type":"URL","text":"Suivre","url":"https://s.com/?id={{1}}&x=1","example":["https://s.com/?id=exemple&x=1"]}])"},
        {"custom link without address", {"urlDynamic", "Suivre", "", ""}, "[]"},
        {"call", {"phone", "Appeler", " +243812345678 ", ""},
         R"([{"type":"PHONE_NUMBER","text":"Appeler","phone_number":"+243812345678"}])"},
        {"call without number", {"phone", "Appeler", "", ""}, "[]"},
        {"copy code without label", {"copyCode", "", " PROMO10 ", ""}, R"([{"type":"COPY_CODE","example":"PROMO10"}])"},
        {"copy code without code", {"copyCode", "Copier", " ", ""}, "[]"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(json(TemplateComposerScreen::buttonComponents({c.bouton})), json(c.attendu));
    }

    // Kept in order under one BUTTONS component; none when nothing is sent.
    ContenuFormulaireModele contenu = standard(QStringLiteral("Corps"));
    contenu.boutons = {{"quickReply", "Oui", "", ""}, {"url", "", "https://x.com", ""}, {"quickReply", "Non", "", ""}};
    EXPECT_EQ(QJsonValue(composant(TemplateComposerScreen::buildComponents(contenu), "BUTTONS").value("buttons")),
              QJsonValue(json(R"([{"type":"QUICK_REPLY","text":"Oui"},{"type":"QUICK_REPLY","text":"Non"}])")));
    contenu.boutons = {{"phone", "Appeler", "", ""}};
    EXPECT_TRUE(composant(TemplateComposerScreen::buildComponents(contenu), "BUTTONS").isEmpty());
}

TEST(TemplateComposerComponents, AuthenticationTemplates)
{
    ContenuFormulaireModele c;
    c.categorie = QStringLiteral("AUTHENTICATION");
    // What the form holds for a standard template is ignored.
    c.corps = QStringLiteral("ignoré");
    c.typeEntete = QStringLiteral("text");
    c.texteEntete = QStringLiteral("ignoré");
    c.boutons = {{"quickReply", "Oui", "", ""}};
    const struct
    {
        const char *nom;
        const char *otp;
        const char *expiration;
        bool securite;
        const char *paquet;
        const char *empreinte;
        const char *attendu;
    } cas[] = {
        {"copy code, ten minutes", "copyCode", " 10 ", true, "", "",
         R"([{"type":"BODY","add_security_recommendation":true},{"type":"FOOTER","code_expiration_minutes":10},
             {"type":"BUTTONS","buttons":[{"type":"OTP","otp_type":"COPY_CODE"}]}])"},
        {"no footer for 0", "copyCode", "0", false, "", "",
         R"([{"type":"BODY","add_security_recommendation":false},
             {"type":"BUTTONS","buttons":[{"type":"OTP","otp_type":"COPY_CODE"}]}])"},
        {"no footer when empty", "copyCode", "", true, "", "",
         R"([{"type":"BODY","add_security_recommendation":true},
             {"type":"BUTTONS","buttons":[{"type":"OTP","otp_type":"COPY_CODE"}]}])"},
        {"one tap with a package but no hash", "oneTap", "5", true, "org.x.app", " ",
         R"([{"type":"BODY","add_security_recommendation":true},{"type":"FOOTER","code_expiration_minutes":5},
             {"type":"BUTTONS","buttons":[{"type":"OTP","otp_type":"ONE_TAP"}]}])"},
        {"one tap with both", "oneTap", "5", true, " org.x.app ", " K8a/3+bc1dE ",
         R"([{"type":"BODY","add_security_recommendation":true},{"type":"FOOTER","code_expiration_minutes":5},
             {"type":"BUTTONS","buttons":[{"type":"OTP","otp_type":"ONE_TAP","package_name":"org.x.app",
                                           "signature_hash":"K8a/3+bc1dE"}]}])"},
        {"zero tap accepts the terms", "zeroTap", "", true, "", "",
         R"([{"type":"BODY","add_security_recommendation":true},
             {"type":"BUTTONS","buttons":[{"type":"OTP","otp_type":"ZERO_TAP","zero_tap_terms_accepted":true}]}])"},
    };
    for (const auto &cc : cas) {
        SCOPED_TRACE(cc.nom);
        c.typeOtp = QString::fromLatin1(cc.otp);
        c.expiration = QString::fromLatin1(cc.expiration);
        c.recommandationSecurite = cc.securite;
        c.paquet = QString::fromLatin1(cc.paquet);
        c.empreinte = QString::fromLatin1(cc.empreinte);
        EXPECT_EQ(json(TemplateComposerScreen::buildComponents(c)), json(cc.attendu));
    }
}

TEST(TemplateComposerPreview, ValuesOfTheBubble)
{
    ContenuFormulaireModele c = standard(QStringLiteral("  Bonjour {{1}}  "));
    c.typeEntete = QStringLiteral("image");
    c.texteEntete = QStringLiteral(" gardé ");
    c.echantillon = EchantillonModele{"octets", "a.png", "image/png"};
    c.piedDePage = QStringLiteral("  ");
    c.boutons = {{"url", " Site ", "", ""}, {"quickReply", " ", "", ""}, {"copyCode", "Code", "X", ""}};
    TemplatePreview::Values v = TemplateComposerScreen::preview(c);
    EXPECT_EQ(v.headerType, QStringLiteral("image"));
    EXPECT_EQ(v.headerText, QStringLiteral(" gardé "));
    EXPECT_EQ(v.sampleBytes, QByteArray("octets"));
    EXPECT_EQ(v.body, QStringLiteral("  Bonjour {{1}}  "));
    EXPECT_FALSE(v.security);
    EXPECT_FALSE(v.footer);
    EXPECT_EQ(v.buttons, (QList<QPair<QString, QString>>{{"url", "Site"}, {"copyCode", "Code"}}));
    c.piedDePage = QStringLiteral(" Merci ");
    EXPECT_EQ(TemplateComposerScreen::preview(c).footer, QStringLiteral("Merci"));

    c.categorie = QStringLiteral("AUTHENTICATION");
    const struct
    {
        const char *expiration;
        bool securite;
        std::optional<QString> pied;
    } cas[] = {{" 10 ", true, QStringLiteral("Ce code expire dans 10 minutes.")},
               {"0", false, QStringLiteral("Ce code expire dans 0 minutes.")},
               {"", true, std::nullopt},
               {"dix", true, std::nullopt}};
    for (const auto &cc : cas) {
        SCOPED_TRACE(cc.expiration);
        c.expiration = QString::fromLatin1(cc.expiration);
        c.recommandationSecurite = cc.securite;
        v = TemplateComposerScreen::preview(c);
        EXPECT_EQ(v.body, QStringLiteral("123456 est votre code de vérification."));
        EXPECT_EQ(v.security, cc.securite ? std::optional<QString>(QStringLiteral("Pour votre sécurité, ne le partagez pas."))
                                          : std::nullopt);
        EXPECT_EQ(v.footer, cc.pied);
        EXPECT_EQ(v.buttons, (QList<QPair<QString, QString>>{{"quickReply", "Copier le code"}}));
    }
}

TEST(TemplateComposerWording, UnexpectedFailuresInPlainFrench)
{
    const QString depot = QStringLiteral(
        "L'échantillon n'a pas pu être déposé. Vérifiez le fichier et votre connexion, puis réessayez.");
    const QString reseau = QStringLiteral(
        "Pas de connexion : le modèle n'est pas parti. Rien n'est perdu, réessayez une fois le réseau revenu.");
    const QString droit = QStringLiteral("Vous n'avez pas le droit de créer un modèle pour cette entreprise.");
    const struct
    {
        const char *erreur;
        QString attendu;
    } cas[] = {
        {"[firebase_storage/unauthorized] Vous n'avez pas accès à ce fichier.", depot},
        {"StorageException: unavailable", depot},
        {"[cloud_firestore/unavailable] Le serveur ne répond pas.", reseau},
        {"network is down", reseau},
        {"SocketException: connection refused", reseau},
        {"[cloud_firestore/permission-denied] Accès refusé", droit},
        {"PERMISSION_DENIED", droit},
        {"[cloud_firestore/not-found] Document absent", QStringLiteral("Document absent")},
        {"] au début", QStringLiteral("] au début")},
        {"RecordTypeError tenants.x", QStringLiteral("RecordTypeError tenants.x")},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.erreur);
        EXPECT_EQ(TemplateComposerScreen::enClair(QString::fromUtf8(c.erreur)), c.attendu);
    }
}

TEST(TemplateComposerSample, PathUnderTheWorkspaceWithTheFileExtension)
{
    const QUuid uuid = QUuid::fromString(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
    EXPECT_EQ(TemplateComposerScreen::cheminEchantillon("t1", uuid, "Photo.Vitrine.JPG"),
              QStringLiteral("tenants/t1/template-samples/0f8fad5b-d9cb-469f-a165-70867728950e.JPG"));
    EXPECT_EQ(TemplateComposerScreen::cheminEchantillon("t1", uuid, "catalogue"),
              QStringLiteral("tenants/t1/template-samples/0f8fad5b-d9cb-469f-a165-70867728950e"));
}

} // namespace
