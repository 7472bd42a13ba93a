// Quick replies read from their documents, the rich content's validity and
// preview, and approved templates reduced to what the composer sends.
#include "models/quick_reply.h"

#include <gtest/gtest.h>

using namespace kovra;

namespace {

TEST(QuickReplyTest, ReadingRules)
{
    const struct
    {
        const char *nom;
        QVariantMap doc;
        bool expand;
        std::optional<bool> demo;
        QString secteur;
    } cases[] = {
        {"expand true", {{"expand", true}}, true, std::nullopt, {}},
        {"expand as text", {{"expand", "true"}}, false, std::nullopt, {}},
        {"expand as number", {{"expand", 1}}, false, std::nullopt, {}},
        {"demo bool", {{"demoPublique", false}}, false, false, {}},
        {"demo not a bool", {{"demoPublique", "oui"}}, false, std::nullopt, {}},
        {"numeric sector", {{"demoSecteur", 12}}, false, std::nullopt, QStringLiteral("12")},
        {"text sector", {{"demoSecteur", "Pharmacie"}}, false, std::nullopt, QStringLiteral("Pharmacie")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nom);
        const QuickReply q = QuickReply::fromMap(QStringLiteral("q1"), c.doc);
        EXPECT_EQ(q.id, QStringLiteral("q1"));
        EXPECT_EQ(q.expand, c.expand);
        EXPECT_EQ(q.demoPublique, c.demo);
        EXPECT_EQ(q.demoSecteur, c.secteur);
        EXPECT_EQ(q.shortcut, QString());
        EXPECT_EQ(q.content.kind, QStringLiteral("simple"));
        EXPECT_EQ(q.content.mediaType, QStringLiteral("none"));
    }
}

TEST(QuickReplyTest, ContentValidityPreviewAndPlainText)
{
    const QVariantList deuxBoutons{QStringLiteral("Oui"), QStringLiteral(" ")};
    const struct
    {
        const char *nom;
        QVariantMap doc;
        bool valide;
        bool texteSimple;
        QString apercu;
    } cases[] = {
        {"plain text", {{"text", " Bonjour "}}, true, true, QStringLiteral("«Bonjour»")},
        {"nothing", {}, false, true, QStringLiteral("(vide)")},
        {"image only",
         {{"mediaType", "image"}, {"mediaUrl", "https://x/a.jpg"}},
         true,
         false,
         QStringLiteral("📷 Image")},
        {"media type without address", {{"mediaType", "video"}, {"text", "Vu"}}, true, true, QStringLiteral("«Vu»")},
        {"buttons with text",
         {{"kind", "buttons"}, {"text", "Choisissez"}, {"buttons", deuxBoutons}},
         true,
         false,
         QStringLiteral("🔘 1 bouton(s)  «Choisissez»")},
        {"buttons without text", {{"kind", "buttons"}, {"buttons", deuxBoutons}}, false, false,
         QStringLiteral("🔘 1 bouton(s)")},
        {"list without items", {{"kind", "list"}, {"text", "Menu"}}, false, false, QStringLiteral("📋 0 option(s)  «Menu»")},
        {"audio and text",
         {{"mediaType", "audio"}, {"mediaUrl", "https://x/v.m4a"}, {"text", "Écoutez"}},
         true,
         false,
         QStringLiteral("🎤 Audio  «Écoutez»")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nom);
        const QuickReply q = QuickReply::fromMap(QStringLiteral("q"), c.doc);
        EXPECT_EQ(q.content.isValid(), c.valide);
        EXPECT_EQ(q.isPlainText(), c.texteSimple);
        EXPECT_EQ(q.preview(), c.apercu);
    }
    // The composer's pending content with the typed text in place of its own.
    AutoMessageContent boutons = QuickReply::fromMap(QStringLiteral("q"), cases[4].doc).content;
    EXPECT_FALSE(boutons.copyWith(QStringLiteral("   ")).isValid());
    EXPECT_TRUE(boutons.copyWith(QStringLiteral("Autre")).isValid());
    const QVariantMap carte = boutons.toMap();
    EXPECT_EQ(AutoMessageContent::fromMap(carte).buttons, boutons.buttons);
}

TEST(QuickReplyTest, VariablesCountedAsWrittenAndFilledInOrder)
{
    const struct
    {
        const char *corps;
        int n;
    } cases[] = {
        {"Bonjour", 0},
        {"{{1}} et {{1}} puis {{2}}", 2},
        {"{{1}} et {{ 1 }}", 2},
        {"{{12}} {{a}} {1}", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.corps);
        EXPECT_EQ(compterVariables(QString::fromUtf8(c.corps)), c.n);
    }
    EXPECT_EQ(remplirVariables(QStringLiteral("Cher {{1}}, {{ 2 }} le {{1}}."), {QStringLiteral("Awa"), QString()}),
              QStringLiteral("Cher Awa,  le Awa."));
    EXPECT_EQ(remplirVariables(QStringLiteral("Cher {{1}}"), {}), QStringLiteral("Cher {{1}}"));
    EXPECT_EQ(remplirVariables(QStringLiteral("{{3}}"), {QStringLiteral("a")}), QStringLiteral("{{3}}"));
}

TEST(QuickReplyTest, OnlyApprovedTemplatesWithTheirParts)
{
    const QVariantList composants{
        QVariantMap{{"type", "header"}, {"text", "Offre {{1}}"}},
        QVariantMap{{"type", "BODY"}, {"text", "Bonjour {{1}}, votre {{2}}"}},
        QVariantMap{{"type", "FOOTER"}, {"text", "Kovra"}},
        QVariantMap{{"type", "BUTTONS"},
                    {"buttons", QVariantList{QVariantMap{{"text", "Oui"}}, QVariantMap{{"phone_number", "+243"}},
                                             QVariantMap{{"url", "https://k.cd"}}, QVariantMap{{"text", ""}}}}},
    };
    const QVariantMap modele{{"name", "offre_mai"}, {"language", "fr"}, {"status", "approved"},
                             {"components", composants}};
    const auto t = SlashTemplate::depuisModele(modele, QStringLiteral("mai"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->name, QStringLiteral("offre_mai"));
    EXPECT_EQ(t->language, QStringLiteral("fr"));
    EXPECT_EQ(t->body, QStringLiteral("Bonjour {{1}}, votre {{2}}"));
    EXPECT_EQ(t->variableCount, 2);
    EXPECT_EQ(t->header, QStringLiteral("Offre {{1}}"));
    EXPECT_EQ(t->footer, QStringLiteral("Kovra"));
    EXPECT_EQ(t->buttons, (QStringList{"Oui", "+243", "https://k.cd"}));
    EXPECT_EQ(t->shortcut, QStringLiteral("mai"));

    for (const char *statut : {"PENDING", "REJECTED", ""}) {
        QVariantMap autre = modele;
        autre.insert(QStringLiteral("status"), QString::fromLatin1(statut));
        EXPECT_FALSE(SlashTemplate::depuisModele(autre, std::nullopt)) << statut;
    }
    QVariantMap sansStatut = modele;
    sansStatut.remove(QStringLiteral("status"));
    EXPECT_FALSE(SlashTemplate::depuisModele(sansStatut, std::nullopt));

    // A media header has no text; a template without a body sends an empty one.
    const QVariantMap media{{"name", "photo"}, {"status", "APPROVED"},
                            {"components", QVariantList{QVariantMap{{"type", "HEADER"}, {"format", "IMAGE"}}}}};
    const auto m = SlashTemplate::depuisModele(media, std::nullopt);
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->header);
    EXPECT_EQ(m->body, QString());
    EXPECT_EQ(m->variableCount, 0);
}

} // namespace
