#include "services/import/catalog_import.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <xlsxwriter.h>

using namespace kovra;
using namespace kovra::import;

namespace {

// A workbook of one sheet (or more) holding these rows, every cell a text.
QByteArray classeur(const QList<std::pair<QString, Tableau>> &feuilles)
{
    QTemporaryDir dossier;
    const QByteArray chemin = dossier.filePath(QStringLiteral("t.xlsx")).toLocal8Bit();
    lxw_workbook *c = workbook_new(chemin.constData());
    for (const auto &[nom, lignes] : feuilles) {
        lxw_worksheet *f = workbook_add_worksheet(c, nom.toUtf8().constData());
        for (int r = 0; r < lignes.size(); ++r)
            for (int k = 0; k < lignes.at(r).size(); ++k)
                if (!lignes.at(r).at(k).isEmpty())
                    worksheet_write_string(f, lxw_row_t(r), lxw_col_t(k), lignes.at(r).at(k).toUtf8().constData(), nullptr);
    }
    workbook_close(c);
    QFile fichier(QString::fromLocal8Bit(chemin));
    fichier.open(QIODevice::ReadOnly);
    return fichier.readAll();
}

TEST(CatalogImportReading, AmountsAreReadAsPeopleWriteThem)
{
    const struct
    {
        const char *texte;
        std::optional<double> attendu;
    } cas[] = {
        {"1 500 FC", 1500}, {"$349.90", 349.9},  {"1.234,56", 1234.56}, {"1,234.56", 1234.56}, {"12,5", 12.5},
        {"16 %", 16},       {"- 15", -15},       {"1.500", 1500},       {"1,500", 1500},       {"1.5", 1.5},
        {"0,125", 125},     {"1234.500", 1234.5}, {"1 234,50 FC", 1234.5}, {"abc", std::nullopt}, {".", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.texte);
        const std::optional<double> lu = lireMontant(QString::fromUtf8(c.texte));
        ASSERT_EQ(lu.has_value(), c.attendu.has_value());
        if (lu) {
            EXPECT_DOUBLE_EQ(*lu, *c.attendu);
        }
    }
}

TEST(CatalogImportReading, DatesAreReadInTheFormsOfASpreadsheet)
{
    const struct
    {
        const char *texte;
        std::optional<QDate> attendu;
    } cas[] = {
        {"31/12/2027", QDate(2027, 12, 31)}, {"12/2027", QDate(2027, 12, 31)}, {"2027-12", QDate(2027, 12, 31)},
        {"2/2027", QDate(2027, 2, 28)},      {"2199", QDate(2199, 12, 31)},    {"2200", QDate(1906, 1, 8)},
        {"46387", QDate(2026, 12, 31)},      {"2027-12-31", QDate(2027, 12, 31)},
        {"2027-12-31T00:00:00", QDate(2027, 12, 31)}, {"5/13/27", QDate(2027, 5, 13)},
        {"999", std::nullopt},               {"73001", std::nullopt},          {"31/02/2027", std::nullopt},
        {"13/2027", std::nullopt},           {"demain", std::nullopt},         {"1/2/3/4", std::nullopt},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.texte);
        EXPECT_EQ(lireDateExcel(QString::fromUtf8(c.texte)), c.attendu);
    }
}

TEST(CatalogImportReading, TheHeaderIsFoundByItsNames)
{
    const struct
    {
        const char *nom;
        QStringList entete;
        QSet<QString> colonnes; // empty: no header
    } cas[] = {
        {"name and price", {"Désignation", "Prix"}, {"name", "pv"}},
        {"two keys without a price", {"Désignation", "Stock"}, {}},
        {"three keys", {"Nom", "Stock", "Actif"}, {"name", "qte", "active"}},
        {"minimum before stock, barcode before code",
         {"Nom", "Stock minimum", "Stock", "Code-barres", "Code", "Prix d'achat", "Prix de vente"},
         {"name", "seuilAlerte", "qte", "barcode", "idProduit", "pa", "pv"}},
        {"a second price column names nothing", {"Nom", "Prix", "Prix"}, {"name", "pv"}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        const AnalyseCatalogue a = comprendreCatalogue({c.entete, {"Savon", "2"}});
        EXPECT_EQ(a.colonnes, c.colonnes);
        if (c.colonnes.isEmpty()) {
            EXPECT_EQ(a.messages, QStringList{kSansEnTete});
        }
    }
    // Twenty rows of titles: a header on row 21 is not looked for.
    Tableau tard(20, QStringList{QStringLiteral("Inventaire 2026")});
    tard.append(QStringList{"Nom", "Prix"});
    tard.append(QStringList{"Savon", "2"});
    EXPECT_EQ(comprendreCatalogue(tard).messages, QStringList{kSansEnTete});
}

TEST(CatalogImportReading, EveryRowThatCannotBeUsedIsNamedAndTheOthersGoOn)
{
    const AnalyseCatalogue a = comprendreCatalogue({
        {"Type", "Nom", "Devise", "Prix", "Stock"},
        {"Produit", "Savon", "USD", "2", "10"},
        {"", "", "", "", ""},
        {"Produit", "", "USD", "3", ""},
        {"Matériel lourd", "Grue", "USD", "9", ""},
        {"Bidule", "Truc", "USD", "9", ""},
        {"Service", "Pose", "euros", "9", ""},
        {"Prestation", "Installation", "FC", "50", "7"},
    });
    EXPECT_EQ(a.messages, (QStringList{
                              QStringLiteral("Ligne 4 : pas de nom, ligne ignorée."),
                              QStringLiteral("Ligne 6 (Truc) : type « Bidule » inconnu. Écrivez « Produit » ou « Service »."),
                              QStringLiteral("Ligne 7 (Pose) : devise « euros » inconnue. Écrivez USD ou CDF."),
                          }));
    ASSERT_EQ(a.lignes.size(), 3);
    EXPECT_EQ(a.lignes.at(0).numero, 2);
    EXPECT_EQ(a.lignes.at(0).article.qte, 10);
    EXPECT_EQ(a.lignes.at(1).article.nature, QStringLiteral("produit")) << "« Matériel » is a product word";
    const CatalogItem &pose = a.lignes.at(2).article;
    EXPECT_EQ(pose.nature, QStringLiteral("service"));
    EXPECT_EQ(pose.devise, QStringLiteral("CDF"));
    EXPECT_EQ(pose.qte, 0) << "a service has no stock";
    EXPECT_FALSE(a.colonneTypeAbsente());

    EXPECT_EQ(comprendreCatalogue({{"Nom", "Prix"}}).messages, QStringList{kAucuneLigne});
}

TEST(CatalogImportReading, TheTemplateReadsBackWithoutAMessage)
{
    const AnalyseCatalogue a = analyserCatalogue(construireModeleCatalogue());
    EXPECT_EQ(a.colonnes.size(), 13);
    EXPECT_TRUE(a.messages.isEmpty()) << a.messages.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(a.lignes.size(), 4);
    EXPECT_DOUBLE_EQ(a.lignes.at(0).article.pv, 349.9);
    EXPECT_FALSE(a.lignes.at(0).article.tvaPercent.has_value());
    EXPECT_EQ(a.lignes.at(1).article.dateExpiration, QDateTime(QDate(2027, 12, 31), QTime(0, 0)));
    EXPECT_EQ(a.lignes.at(1).article.tvaPercent, 16);
    EXPECT_EQ(a.lignes.at(3).article.tvaPercent, 0);
    EXPECT_TRUE(a.lignes.at(3).categorie.isEmpty());
    EXPECT_EQ(a.lignes.at(2).article.nature, QStringLiteral("service"));

    const PlanImport plan = planifierImport(a, {}, {});
    EXPECT_EQ(plan.aCreer.size(), 4);
    QStringList noms;
    for (const Categorie &c : plan.categoriesACreer)
        noms.append(c.name);
    EXPECT_EQ(noms, (QStringList{"Terminaux", "Consommables", "Prestations"}));
}

TEST(CatalogImportReading, TheHelpSheetIsSkippedAndRowsCountAcrossSheets)
{
    const QByteArray octets = classeur({{QStringLiteral("Mode d'emploi"), {{"Nom", "Prix"}, {"Ignoré", "1"}}},
                                        {QStringLiteral("Boissons"), {{"Nom", "Prix"}, {"Eau", "1"}}},
                                        {QStringLiteral("Suite"), {{"Jus", "2"}, {"", "3"}}}});
    const AnalyseCatalogue a = analyserCatalogue(octets);
    ASSERT_EQ(a.lignes.size(), 2);
    EXPECT_EQ(a.lignes.at(1).article.name, QStringLiteral("Jus"));
    EXPECT_EQ(a.lignes.at(1).numero, 3);
    EXPECT_EQ(a.messages, QStringList{QStringLiteral("Ligne 4 : pas de nom, ligne ignorée.")});
    EXPECT_TRUE(a.colonneTypeAbsente());

    EXPECT_THROW(analyserCatalogue(QByteArray("Nom;Prix\nEau;1\n")), FichierIlisible);
}

TEST(CatalogImportPlanning, RowsMatchExistingItemsAndKeepWhatTheFileDoesNotSay)
{
    CatalogItem savon;
    savon.id = QStringLiteral("s1");
    savon.name = QStringLiteral("Savon de Marseille");
    savon.barcode = QStringLiteral("111");
    savon.pv = 4;
    savon.pa = 3;
    savon.qte = 9;
    savon.devise = QStringLiteral("CDF");
    savon.masqueDans = {QStringLiteral("v2")};
    savon.photoUrl = QStringLiteral("https://photos/savon.jpg");
    CatalogItem huile;
    huile.id = QStringLiteral("h1");
    huile.name = QStringLiteral("Huile");
    huile.idProduit = QStringLiteral("HU-1");
    const QList<Categorie> categories = {{QStringLiteral("c3"), QStringLiteral("Boissons"), false, 3},
                                         {QStringLiteral("c7"), QStringLiteral("Épicerie"), true, 7}};

    const AnalyseCatalogue a = comprendreCatalogue({
        {"Nom", "Code-barres", "Référence", "Prix", "Stock", "Catégorie"},
        {"SAVON DE MARSEILLE", "", "", "0", "0", "epicerie"},
        {"Huile", "222", "HU-1", "6", "", "BOISSONS"},
        {"Eau", "", "", "1", "40", "Nouvelles boissons"},
        {"Jus", "", "", "2", "", "nouvelles BOISSONS"},
        {"Eau", "", "", "1", "40", ""},
        {"Thé", "", "", "1", "", "123456789012"},
    });
    const PlanImport plan = planifierImport(a, categories, {savon, huile});
    ASSERT_EQ(plan.aMettreAJour.size(), 2);
    const CatalogItem &s = plan.aMettreAJour.at(0);
    EXPECT_EQ(s.id, QStringLiteral("s1"));
    EXPECT_EQ(s.name, QStringLiteral("SAVON DE MARSEILLE"));
    EXPECT_EQ(s.pv, 4) << "a price of 0 keeps the stored one";
    EXPECT_EQ(s.qte, 9) << "a quantity of 0 keeps the stored one";
    EXPECT_EQ(s.devise, QStringLiteral("CDF")) << "no currency column";
    EXPECT_EQ(s.masqueDans, QStringList{QStringLiteral("v2")});
    EXPECT_EQ(s.photoUrl, QStringLiteral("https://photos/savon.jpg"));
    EXPECT_EQ(s.idCategorie, QStringLiteral("c7"));
    const CatalogItem &h = plan.aMettreAJour.at(1);
    EXPECT_EQ(h.id, QStringLiteral("h1")) << "matched by its reference";
    EXPECT_EQ(h.barcode, QStringLiteral("222"));
    EXPECT_EQ(h.idCategorie, QStringLiteral("c3")) << "a retired category is reused";
    EXPECT_EQ(h.categoryName, QStringLiteral("Boissons"));

    ASSERT_EQ(plan.aCreer.size(), 3);
    const CatalogItem &eau = plan.aCreer.at(0);
    EXPECT_EQ(eau.barcode.size(), 12);
    EXPECT_EQ(eau.idProduit.size(), 12);
    EXPECT_NE(eau.barcode, eau.idProduit);
    EXPECT_EQ(plan.aCreer.at(1).idCategorie, eau.idCategorie) << "one new category for names that fold the same";
    ASSERT_EQ(plan.categoriesACreer.size(), 2);
    EXPECT_EQ(plan.categoriesACreer.at(0).name, QStringLiteral("Nouvelles boissons"));
    EXPECT_EQ(plan.categoriesACreer.at(0).order, 8);
    EXPECT_EQ(plan.categoriesACreer.at(1).id, QStringLiteral("123456789012"));
    EXPECT_EQ(plan.categoriesACreer.at(1).name, QStringLiteral("Catégorie 123456789012"));
    EXPECT_EQ(plan.categoriesACreer.at(1).order, 9);
    EXPECT_EQ(plan.messages, QStringList{QStringLiteral("Ligne 6 (Eau) : déjà présente ligne 4 du fichier, ignorée.")});
    EXPECT_FALSE(plan.vide());
    EXPECT_FALSE(plan.colonneQuantiteAbsente());
    EXPECT_TRUE(plan.colonneTypeAbsente);
}

} // namespace
