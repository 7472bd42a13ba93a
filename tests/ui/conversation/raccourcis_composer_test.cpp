// The composer's pure rules: typed shortcuts, the "/" query, the order of
// the panel's rows, the types of picked files and the recording clock.
#include "ui/conversation/composer/raccourcis_composer.h"

#include <gtest/gtest.h>

using namespace kovra;

namespace {

QuickReply reponse(const QString &shortcut, bool expand)
{
    QuickReply q;
    q.shortcut = shortcut;
    q.expand = expand;
    q.content.text = shortcut + QStringLiteral(" !");
    return q;
}

SlashTemplate modele(const QString &nom, std::optional<QString> raccourci)
{
    SlashTemplate t;
    t.name = nom;
    t.shortcut = std::move(raccourci);
    return t;
}

TEST(RaccourcisComposerTest, TypedShortcutIsTheWholeTextOfAnExpandingReply)
{
    const QList<QuickReply> liste{reponse(QStringLiteral("adresse"), false), reponse(QStringLiteral("prix"), true),
                                  reponse(QStringLiteral("prix"), true)};
    const struct
    {
        const char *texte;
        std::optional<int> attendu; // index in the list
    } cases[] = {
        {"prix", 1}, {"  PRIX \n", 1}, {"adresse", std::nullopt}, {"le prix", std::nullopt},
        {"/prix", std::nullopt}, {"", std::nullopt}, {"   ", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.texte);
        const auto q = typingShortcutIn(liste, QString::fromUtf8(c.texte));
        ASSERT_EQ(q.has_value(), c.attendu.has_value());
        if (q) {
            EXPECT_EQ(q->content.text, liste.at(*c.attendu).content.text);
        }
    }
}

TEST(RaccourcisComposerTest, SlashQuery)
{
    const struct
    {
        const char *texte;
        std::optional<QString> requete;
    } cases[] = {
        {"/", QString()}, {" /Prix_2 ", QStringLiteral("prix_2")}, {"/pr ix", std::nullopt},
        {"/é", std::nullopt}, {"prix", std::nullopt}, {"//", std::nullopt}, {"/a-b", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.texte);
        EXPECT_EQ(requeteSlash(QString::fromUtf8(c.texte)), c.requete);
    }
}

TEST(RaccourcisComposerTest, PanelRowsTemplatesFirstThenReplies)
{
    const QList<SlashTemplate> modeles{modele(QStringLiteral("Relance_Facture"), std::nullopt),
                                      modele(QStringLiteral("bienvenue"), QStringLiteral("fac")),
                                      modele(QStringLiteral("suivi"), std::nullopt)};
    const QList<QuickReply> reponses{reponse(QStringLiteral("facture"), false), reponse(QStringLiteral("horaires"), true)};
    auto noms = [](const QList<EntreeSlash> &entrees) {
        QStringList out;
        for (const EntreeSlash &e : entrees)
            out.append(std::holds_alternative<SlashTemplate>(e) ? std::get<SlashTemplate>(e).name
                                                                : std::get<QuickReply>(e).shortcut);
        return out;
    };
    EXPECT_EQ(noms(entreesSlash(QString(), true, modeles, reponses)),
              (QStringList{"Relance_Facture", "bienvenue", "suivi", "facture", "horaires"}));
    // By a shortcut's start, or by a name that contains the query.
    EXPECT_EQ(noms(entreesSlash(QStringLiteral("fac"), true, modeles, reponses)),
              (QStringList{"Relance_Facture", "bienvenue", "facture"}));
    EXPECT_EQ(noms(entreesSlash(QStringLiteral("fac"), false, modeles, reponses)), (QStringList{"facture"}));
    EXPECT_TRUE(entreesSlash(QStringLiteral("zz"), true, modeles, reponses).isEmpty());
}

TEST(RaccourcisComposerTest, IconOfAContent)
{
    AutoMessageContent c;
    EXPECT_EQ(iconeContenu(c), QStringLiteral("bolt"));
    c.mediaType = QStringLiteral("video");
    EXPECT_EQ(iconeContenu(c), QStringLiteral("videocam"));
    c.kind = QStringLiteral("list");
    EXPECT_EQ(iconeContenu(c), QStringLiteral("list"));
    c.kind = QStringLiteral("buttons");
    EXPECT_EQ(iconeContenu(c), QStringLiteral("smart_button"));
}

TEST(RaccourcisComposerTest, TypesOfFilesSentAndOfFilesMeasured)
{
    const struct
    {
        const char *nom;
        const char *envoye;
        const char *mesure; // "" : none
    } cases[] = {
        {"photo.JPG", "image/jpeg", "image/jpeg"},
        {"a.b.png", "image/png", "image/png"},
        {"clip.mov", "application/octet-stream", "video/quicktime"},
        {"clip.3gp", "application/octet-stream", "video/3gpp"},
        {"vocal.m4a", "audio/mp4", "audio/mp4"},
        {"vocal.aac", "application/octet-stream", "audio/mp4"},
        {"vocal.opus", "application/octet-stream", "audio/ogg"},
        {"son.wav", "application/octet-stream", "audio/wav"},
        {"devis.pdf", "application/pdf", ""},
        {"tableau.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", ""},
        {"lettre.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document", ""},
        {"sans-extension", "application/octet-stream", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(mimeForName(QString::fromUtf8(c.nom)), QString::fromUtf8(c.envoye));
        const auto mesure = mimeDepuisChemin(QStringLiteral("/tmp/") + QString::fromUtf8(c.nom));
        EXPECT_EQ(mesure.value_or(QString()), QString::fromUtf8(c.mesure));
    }
    // The path's last dot decides, even inside a folder's name.
    EXPECT_FALSE(mimeDepuisChemin(QStringLiteral("/tmp/v1.2/fichier")));
}

TEST(RaccourcisComposerTest, RecordingClockDropsTheHours)
{
    EXPECT_EQ(horlogeEnregistrement(0), QStringLiteral("00:00"));
    EXPECT_EQ(horlogeEnregistrement(65), QStringLiteral("01:05"));
    EXPECT_EQ(horlogeEnregistrement(3600 + 125), QStringLiteral("02:05"));
}

TEST(RaccourcisComposerTest, FiftySixEmojiInOrder)
{
    const QStringList &e = emojisComposer();
    ASSERT_EQ(e.size(), 56);
    EXPECT_EQ(e.first(), QStringLiteral("🙂"));
    EXPECT_EQ(e.at(14), QStringLiteral("⚠️"));
    EXPECT_EQ(e.at(33), QStringLiteral("🗓️"));
    EXPECT_EQ(e.at(48), QStringLiteral("❤️"));
    EXPECT_EQ(e.last(), QStringLiteral("💡"));
}

} // namespace
