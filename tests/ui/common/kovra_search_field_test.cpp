#include "ui/common/kovra_search_field.h"
#include "ui/common/recherche_proxy_model.h"

#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace kovra {
namespace {

TEST(KovraSearchNormalise, FoldsCaseAccentsAndSurroundingSpaces)
{
    struct Cas
    {
        const char *nom;
        QString texte;
        QString attendu;
    };
    const Cas cas[] = {
        {"accented capital", QStringLiteral("Élodie"), QStringLiteral("elodie")},
        {"every folded letter", QStringLiteral("àáâãäåçèéêëìíîïñòóôõöùúûüýÿœæ"),
         QStringLiteral("aaaaaaceeeeiiiinooooouuuuyyoa")},
        {"their capitals", QStringLiteral("ÀÁÂÃÄÅÇÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÚÛÜÝŸŒÆ"), QStringLiteral("aaaaaaceeeeiiiinooooouuuuyyoa")},
        {"œ is one letter", QStringLiteral("Cœur"), QStringLiteral("cour")},
        {"surrounding spaces", QStringLiteral("  Kinshasa \t"), QStringLiteral("kinshasa")},
        {"inner spaces kept", QStringLiteral("Jean  Paul"), QStringLiteral("jean  paul")},
        {"letters outside the list stay", QStringLiteral("ø ð þ ß"), QStringLiteral("ø ð þ ß")},
        {"emoji (surrogate pair) untouched", QStringLiteral("café ☕ 😀"), QStringLiteral("cafe ☕ 😀")},
        {"digits and signs", QStringLiteral("+243 81 234"), QStringLiteral("+243 81 234")},
        {"empty", QString(), QString()},
    };
    for (const Cas &c : cas)
        EXPECT_EQ(KovraSearchField::normalise(c.texte), c.attendu) << c.nom;
}

TEST(KovraSearchCorrespond, AccentInsensitiveSubstringOfAnyText)
{
    struct Cas
    {
        const char *nom;
        QString requete;
        QStringList textes;
        bool attendu;
    };
    const QStringList client{QStringLiteral("Élise Mbuyi"), QStringLiteral("+243 81 000 11 22"),
                             QStringLiteral("Lubumbashi")};
    const Cas cas[] = {
        {"plain small letter finds the accented capital", QStringLiteral("elise"), client, true},
        {"accented query finds the plain text", QStringLiteral("LUBUMBÂSHI"), client, true},
        {"substring in the middle", QStringLiteral("mbuy"), client, true},
        {"second text", QStringLiteral("81 000"), client, true},
        {"surrounding spaces ignored", QStringLiteral("  mbuyi  "), client, true},
        {"spaces only match everything", QStringLiteral("   "), client, true},
        {"empty matches everything", QString(), client, true},
        {"empty matches a row without texts", QString(), QStringList{}, true},
        {"found nowhere", QStringLiteral("kinshasa"), client, false},
        {"query across two texts is not found", QStringLiteral("mbuyi +243"), client, false},
        {"œ matches o", QStringLiteral("cœur"), {QStringLiteral("Sacré Cour")}, true},
        {"o matches œ", QStringLiteral("coeur"), {QStringLiteral("Sacré Cœur")}, false},
        {"o written œ in the row", QStringLiteral("cour"), {QStringLiteral("Sacré Cœur")}, true},
        {"inner spaces of the query count", QStringLiteral("jean paul"), {QStringLiteral("Jean-Paul")}, false},
    };
    for (const Cas &c : cas)
        EXPECT_EQ(KovraSearchField::correspond(c.requete, c.textes), c.attendu) << c.nom;
}

TEST(KovraSearchFieldBox, CallsBackAsTypedAndClearsOnce)
{
    QStringList recus;
    KovraSearchField champ([&](const QString &t) { recus << t; }, QStringLiteral("Nom, téléphone, poste, ville…"),
                           QMargins(12, 8, 12, 8));
    champ.resize(400, 60);
    champ.show();
    EXPECT_EQ(champ.champ()->placeholderText(), QStringLiteral("Nom, téléphone, poste, ville…"));
    EXPECT_EQ(champ.layout()->contentsMargins(), QMargins(12, 8, 12, 8));
    EXPECT_FALSE(champ.boutonEffacer()->isVisible());
    EXPECT_EQ(champ.boutonEffacer()->toolTip(), QStringLiteral("Effacer"));

    QTest::keyClicks(champ.champ(), QStringLiteral("Élo"));
    EXPECT_EQ(recus, (QStringList{QStringLiteral("É"), QStringLiteral("Él"), QStringLiteral("Élo")}));
    EXPECT_TRUE(champ.boutonEffacer()->isVisible());
    // The clear button sits inside the right end of the box.
    EXPECT_GT(champ.boutonEffacer()->x(), champ.champ()->width() / 2);

    recus.clear();
    champ.boutonEffacer()->click();
    EXPECT_EQ(recus, QStringList{QString()});
    EXPECT_TRUE(champ.texte().isEmpty());
    EXPECT_FALSE(champ.boutonEffacer()->isVisible());
}

TEST(KovraSearchFieldBox, StartsWithItsInitialTextWithoutCallingBack)
{
    int appels = 0;
    KovraSearchField champ([&](const QString &) { ++appels; }, QStringLiteral("Rechercher une devise…"), {},
                           QStringLiteral("usd"));
    champ.show();
    EXPECT_EQ(champ.texte(), QStringLiteral("usd"));
    EXPECT_TRUE(champ.boutonEffacer()->isVisible());
    EXPECT_EQ(appels, 0);
    QString lance;
    QObject::connect(&champ, &KovraSearchField::rechercheLancee, [&](const QString &t) { lance = t; });
    QTest::keyClick(champ.champ(), Qt::Key_Return);
    EXPECT_EQ(lance, QStringLiteral("usd"));
}

TEST(RechercheProxyModel, KeepsTheRowsThatMatchOnAnyColumnOrRole)
{
    QStandardItemModel source;
    const QList<QStringList> lignes{
        {QStringLiteral("Élise Mbuyi"), QStringLiteral("Lubumbashi")},
        {QStringLiteral("Jean Kabila"), QStringLiteral("Kinshasa")},
        {QStringLiteral("Hélène Ngoy"), QStringLiteral("Kolwezi")},
    };
    for (const QStringList &l : lignes) {
        QList<QStandardItem *> items;
        for (const QString &t : l)
            items << new QStandardItem(t);
        items.first()->setData(QStringLiteral("+243 81 000"), Qt::UserRole + 1);
        source.appendRow(items);
    }
    RechercheProxyModel proxy;
    proxy.setSourceModel(&source);
    EXPECT_EQ(proxy.rowCount(), 3);
    proxy.setRequete(QStringLiteral("ELE"));
    EXPECT_EQ(proxy.rowCount(), 1);
    EXPECT_EQ(proxy.index(0, 0).data().toString(), QStringLiteral("Hélène Ngoy"));
    proxy.setRequete(QStringLiteral("I"));
    EXPECT_EQ(proxy.rowCount(), 3);
    proxy.setRequete(QStringLiteral("kinsh"));
    EXPECT_EQ(proxy.rowCount(), 1);
    proxy.setRequete(QStringLiteral("  "));
    EXPECT_EQ(proxy.rowCount(), 3);
    proxy.setRequete(QStringLiteral("81 000"));
    EXPECT_EQ(proxy.rowCount(), 0);
    proxy.setRolesRecherche({Qt::DisplayRole, Qt::UserRole + 1});
    EXPECT_EQ(proxy.rowCount(), 3);
}

} // namespace
} // namespace kovra
