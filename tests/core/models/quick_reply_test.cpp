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
    // The stored form keeps the titled buttons only.
    const QVariantMap carte = boutons.toMap();
    EXPECT_EQ(AutoMessageContent::fromMap(carte).buttons, QStringList{QStringLiteral("Oui")});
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

TEST(QuickReplyTest, SectorOfADemonstrationShortcut)
{
    const struct
    {
        const char *raccourci;
        const char *secteur;
    } cases[] = {
        {"/demo_boulangerie", "Boulangerie"},
        {"demo_epargne_carte", "Épargne à la carte"},
        {"demo_epargne", "Épargne et crédit"},
        {"  //DEMO_Hotel ", "Hôtel"},
        {"demo_cafe__du_coin", "Cafe du coin"},
        {"demo_", ""},
        {"demo___", ""},
        {"restaurant", "Restaurant et bar"},
        {"promo_mai", "Promo mai"},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.raccourci);
        EXPECT_EQ(secteurDeDemo(QString::fromUtf8(c.raccourci)), QString::fromUtf8(c.secteur));
    }
}

TEST(QuickReplyTest, PublicDemonstrationsAreVideosByFlagOrShortcut)
{
    auto reponse = [](const char *raccourci, const char *media, const char *url, std::optional<bool> drapeau,
                      const char *secteur = "") {
        QuickReply q;
        q.shortcut = QString::fromUtf8(raccourci);
        q.content.mediaType = QString::fromUtf8(media);
        q.content.mediaUrl = QString::fromUtf8(url);
        q.demoPublique = drapeau;
        q.demoSecteur = QString::fromUtf8(secteur);
        return q;
    };
    const struct
    {
        const char *nom;
        QuickReply q;
        bool video;
        bool publique;
        const char *secteur;
    } cases[] = {
        {"video demo_ without flag", reponse("demo_hotel", "video", "https://s/v.mp4", std::nullopt), true, true,
         "Hôtel"},
        {"video demo_ flagged false", reponse("demo_hotel", "video", "https://s/v.mp4", false), true, false, "Hôtel"},
        {"video other shortcut flagged", reponse("visite", "video", "https://s/v.mp4", true), true, true, "Visite"},
        {"video other shortcut", reponse("visite", "video", "https://s/v.mp4", std::nullopt), true, false, "Visite"},
        {"upper-case DEMO_", reponse("DEMO_salon", "video", "https://s/v.mp4", std::nullopt), true, true,
         "Salon de beauté"},
        {"video without address", reponse("demo_hotel", "video", "", true), false, false, "Hôtel"},
        {"image flagged", reponse("demo_hotel", "image", "https://s/i.jpg", true), false, false, "Hôtel"},
        {"typed sector wins", reponse("demo_hotel", "video", "https://s/v.mp4", std::nullopt, "  Auberge "), true,
         true, "Auberge"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(c.q.estVideo(), c.video);
        EXPECT_EQ(c.q.estDemoPublique(), c.publique);
        EXPECT_EQ(c.q.secteurAffiche(), QString::fromUtf8(c.secteur));
    }
}

TEST(QuickReplyTest, StoredFormKeepsOnlyWhatTheKindAndMediaUse)
{
    AutoMessageContent simple;
    simple.text = QStringLiteral("  Bonjour  ");
    simple.mediaUrl = QStringLiteral("https://s/x.jpg"); // no media type: no media
    simple.fileName = QStringLiteral("x.jpg");
    simple.buttons = {QStringLiteral("Oui")};
    simple.listButtonLabel = QStringLiteral("Voir");
    simple.listItems = {QStringLiteral("A")};
    const QVariantMap s = simple.toMap();
    EXPECT_EQ(s.value("text").toString(), QStringLiteral("Bonjour"));
    EXPECT_EQ(s.value("mediaType").toString(), QStringLiteral("none"));
    for (const char *cle : {"mediaUrl", "mimeType", "mediaSize", "mediaDurationMs", "fileName"}) {
        ASSERT_TRUE(s.contains(QString::fromLatin1(cle))) << cle;
        EXPECT_FALSE(s.value(QString::fromLatin1(cle)).isValid()) << cle;
    }
    EXPECT_TRUE(s.value("buttons").toList().isEmpty());
    EXPECT_EQ(s.value("listButtonLabel").toString(), QString());
    EXPECT_TRUE(s.value("listItems").toList().isEmpty());

    AutoMessageContent boutons;
    boutons.kind = QStringLiteral("buttons");
    boutons.text = QStringLiteral("Choisissez");
    boutons.mediaType = QStringLiteral("image");
    boutons.mediaUrl = QStringLiteral("https://s/x.jpg");
    boutons.mimeType = QStringLiteral("image/jpeg");
    boutons.mediaSize = 1200;
    boutons.fileName = QStringLiteral("x.jpg");
    boutons.buttons = {QStringLiteral(" Oui "), QStringLiteral(" "), QStringLiteral("Non"), QStringLiteral("Peut-être"),
                       QStringLiteral("Jamais")};
    boutons.listItems = {QStringLiteral("A")};
    const QVariantMap b = boutons.toMap();
    EXPECT_EQ(b.value("mediaUrl").toString(), QStringLiteral("https://s/x.jpg"));
    EXPECT_EQ(b.value("mediaSize").toLongLong(), 1200);
    EXPECT_FALSE(b.value("fileName").isValid()); // only a document keeps its name
    EXPECT_EQ(b.value("buttons").toStringList(), (QStringList{"Oui", "Non", "Peut-être"}));
    EXPECT_TRUE(b.value("listItems").toList().isEmpty());

    AutoMessageContent liste;
    liste.kind = QStringLiteral("list");
    liste.text = QStringLiteral("Menu");
    liste.mediaType = QStringLiteral("document");
    liste.mediaUrl = QStringLiteral("https://s/tarifs.pdf");
    liste.fileName = QStringLiteral("tarifs.pdf");
    liste.listButtonLabel = QStringLiteral("  Voir  ");
    for (int i = 1; i <= 12; ++i)
        liste.listItems.append(QStringLiteral(" Choix %1 ").arg(i));
    const QVariantMap l = liste.toMap();
    EXPECT_EQ(l.value("fileName").toString(), QStringLiteral("tarifs.pdf"));
    EXPECT_EQ(l.value("listButtonLabel").toString(), QStringLiteral("Voir"));
    EXPECT_EQ(l.value("listItems").toStringList().size(), 10);
    EXPECT_EQ(l.value("listItems").toStringList().first(), QStringLiteral("Choix 1"));
    // Read back, the stored form gives the same content.
    EXPECT_EQ(AutoMessageContent::fromMap(l).toMap(), l);
}

} // namespace
