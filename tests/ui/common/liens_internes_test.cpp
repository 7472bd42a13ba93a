// Which links of a mail body can be followed: only https links to the
// maker's domains and to the backend project's own hosts.
#include "ui/common/liens_internes.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

const LiensReconnus kReconnus{{QStringLiteral("kovra-exemple.com"), QStringLiteral("voravoda-exemple.net"),
                               QStringLiteral("atelier-exemple.org")},
                              QStringLiteral("projet-test")};

TEST(LienInterneTexte, RecognisedHosts)
{
    struct Cas
    {
        const char *url;
        bool attendu;
    };
    const Cas cas[] = {
        {"https://kovra-exemple.com", true},
        {" https://aide.kovra-exemple.com/guide ", true},
        {"https://KOVRA-EXEMPLE.COM/x", true},
        {"http://kovra-exemple.com", false},
        {"https://fauxkovra-exemple.com", false},
        {"https://kovra-exemple.com.pirate.io", false},
        {"https://europe-west1-projet-test.cloudfunctions.net/f", true},
        {"https://europe-west1-autre.cloudfunctions.net/f", false},
        {"https://projet-test.web.app/", true},
        {"https://projet-test.firebaseapp.com", true},
        {"https://firebasestorage.googleapis.com/v0/b/projet-test.appspot.com/o/f.pdf", true},
        {"https://firebasestorage.googleapis.com/v0/b/autre.appspot.com/o/f.pdf", false},
        {"pas une adresse", false},
    };
    for (const Cas &c : cas)
        EXPECT_EQ(lienInterne(QString::fromUtf8(c.url), kReconnus), c.attendu) << c.url;
}

TEST(LienInterneTexte, CuttingTheText)
{
    using M = MorceauTexte;
    struct Cas
    {
        const char *nom;
        QString texte;
        QList<M> attendu;
    };
    const QList<Cas> cas = {
        {"punctuation stays text",
         QStringLiteral("Voir https://kovra-exemple.com/a?b=1.!"),
         {{QStringLiteral("Voir "), false}, {QStringLiteral("https://kovra-exemple.com/a?b=1"), true}, {QStringLiteral(".!"), false}}},
        {"brackets end the link",
         QStringLiteral("(https://kovra-exemple.com/x) <https://projet-test.web.app/y>"),
         {{QStringLiteral("("), false},
          {QStringLiteral("https://kovra-exemple.com/x"), true},
          {QStringLiteral(") <"), false},
          {QStringLiteral("https://projet-test.web.app/y"), true},
          {QStringLiteral(">"), false}}},
        {"foreign and http links stay plain",
         QStringLiteral("http://kovra-exemple.com et https://ailleurs.com"),
         {{QStringLiteral("http://kovra-exemple.com et https://ailleurs.com"), false}}},
        {"no link at all", QStringLiteral("Bonjour"), {{QStringLiteral("Bonjour"), false}}},
        {"empty", QString(), {}},
    };
    for (const Cas &c : cas)
        EXPECT_EQ(decouperLiens(c.texte, kReconnus), c.attendu) << c.nom;
}

TEST(LienInterneTexte, TheViewShowsOnlyRecognisedLinksAsAnchors)
{
    setLiensReconnus(kReconnus);
    TexteAvecLiensInternes vue(QStringLiteral("Lien https://kovra-exemple.com/p. Autre https://ailleurs.com <b>"));
    EXPECT_EQ(vue.text().count(QStringLiteral("<a href")), 1);
    EXPECT_TRUE(vue.text().contains(QStringLiteral("href=\"https://kovra-exemple.com/p\"")));
    EXPECT_TRUE(vue.text().contains(QStringLiteral("&lt;b&gt;"))) << "the body's own markup is shown, never run";
    EXPECT_TRUE(vue.textInteractionFlags() & Qt::TextSelectableByMouse);
    setLiensReconnus(LiensReconnus::application());
}

} // namespace
} // namespace kovra
