// The product picker's filtering, messages and choices, and the article
// thumbnail's choice between the photo waiting on the device, the network
// picture and the no-picture view.
#include "services/envois_en_attente.h"
#include "services/network_service.h"
#include "support/test_support.h"
#include "ui/catalogue/image_article.h"
#include "ui/catalogue/product_picker_sheet.h"
#include "ui/common/kovra_search_field.h"
#include "ui/common/kovra_sheet.h"
#include "utils/preferences.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kovra::test {
namespace {

CatalogItem article(const QString &id, const QString &nom, const QString &nature = QStringLiteral("produit"),
                    bool actif = true, const QString &codeBarres = {})
{
    CatalogItem it;
    it.id = id;
    it.name = nom;
    it.nature = nature;
    it.active = actif;
    it.barcode = codeBarres;
    return it;
}

QList<CatalogItem> catalogue()
{
    return {article(u"a"_qs, u"Huile de palme"_qs, u"produit"_qs, true, u" 6001234 "_qs),
            article(u"b"_qs, u"Installation"_qs, u"service"_qs),
            article(u"c"_qs, u"Savon ancien"_qs, u"produit"_qs, false)};
}

QStringList lignes(const ProductPickerSheet &p, int role = Qt::DisplayRole)
{
    QStringList out;
    for (int r = 0; r < p.modele()->rowCount(); ++r)
        out << p.liste()->model()->index(r, 0).data(role).toString();
    return out;
}

TEST(ProductPicker, WaitsForTheListThenFiltersServicesAndQuery)
{
    OptionsPicker options;
    options.servicesAussi = false;
    ProductPickerSheet picker(options);
    EXPECT_TRUE(picker.enChargement());
    picker.afficherArticles(catalogue());
    EXPECT_EQ(lignes(picker), (QStringList{u"Huile de palme"_qs, u"Savon ancien"_qs}));
    // The inactive item is listed, with its state in the kind line.
    EXPECT_EQ(lignes(picker, ProductPickerSheet::LigneRole), (QStringList{u"Produit · 6001234"_qs, u"Produit · désactivé"_qs}));

    picker.recherche()->setTexte(u"  INSTALL "_qs);
    EXPECT_EQ(picker.requete(), u"install"_qs);
    EXPECT_EQ(picker.modele()->rowCount(), 0) << "services stay hidden even when the query matches them";
    EXPECT_FALSE(picker.messageVide()->isHidden());
    EXPECT_EQ(picker.messageVide()->text(), u"Aucune référence ne correspond à « install »."_qs);

    picker.recherche()->setTexte(u"6001"_qs);
    EXPECT_EQ(lignes(picker), QStringList{u"Huile de palme"_qs});
    EXPECT_TRUE(picker.messageVide()->isHidden());

    picker.afficherArticles({});
    picker.recherche()->effacer();
    EXPECT_EQ(picker.messageVide()->text(), u"Aucun produit au catalogue."_qs);
}

TEST(ProductPicker, AllProductsRowAndChoices)
{
    OptionsPicker options;
    options.offrirTout = true;
    ProductPickerSheet picker(options);
    picker.afficherArticles(catalogue());
    ASSERT_EQ(picker.modele()->rowCount(), 4);
    EXPECT_EQ(lignes(picker).first(), u"Tous les produits"_qs);
    EXPECT_TRUE(picker.modele()->index(0, 0).data(ProductPickerSheet::CourantRole).toBool()) << "selected without a current item";

    QList<ChoixProduit> choix;
    QObject::connect(&picker, &ProductPickerSheet::choisi, [&](const ChoixProduit &c) { choix.append(c); });
    Q_EMIT picker.liste()->clicked(picker.modele()->index(0, 0));
    Q_EMIT picker.liste()->clicked(picker.modele()->index(3, 0));
    EXPECT_EQ(choix, (QList<ChoixProduit>{{QString(), QString()}, {u"c"_qs, u"Savon ancien"_qs}}))
        << "an inactive item can be chosen";

    OptionsPicker avecCourant = options;
    avecCourant.courant = ChoixProduit{u"b"_qs, u"Installation"_qs};
    ProductPickerSheet autre(avecCourant);
    autre.afficherArticles(catalogue());
    EXPECT_FALSE(autre.modele()->index(0, 0).data(ProductPickerSheet::CourantRole).toBool());
    EXPECT_TRUE(autre.modele()->index(2, 0).data(ProductPickerSheet::CourantRole).toBool());
}

TEST(ProductPicker, ChoosingInTheSheetClosesItWithTheItem)
{
    QWidget fenetre;
    fenetre.resize(900, 700);
    fenetre.show();
    OptionsPicker options;
    options.titre = u"Produit suivi"_qs;
    auto tache = ProductPickerSheet::choisir(&fenetre, options);
    ProductPickerSheet *picker = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (picker = fenetre.findChild<ProductPickerSheet *>()) != nullptr; }));
    picker->afficherArticles(catalogue());
    Q_EMIT picker->liste()->clicked(picker->modele()->index(1, 0));
    const std::optional<ChoixProduit> choix = await(std::move(tache));
    ASSERT_TRUE(choix.has_value());
    EXPECT_EQ(*choix, (ChoixProduit{u"b"_qs, u"Installation"_qs}));
}

TEST(ImageArticle, ThePhotoWaitingOnTheDeviceComesFirst)
{
    QTemporaryDir dossier;
    Preferences::useFile(dossier.filePath(u"preferences.ini"_qs));
    const bool enLigne = NetworkService::instance().enLigne();
    NetworkService::instance().setEnLigne(false); // the photo stays waiting
    const QString chemin = dossier.filePath(u"photo.png"_qs);
    QImage photo(120, 80, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    ASSERT_TRUE(photo.save(chemin));
    // The queue as the item form leaves it, then the service asked to recount.
    const auto attendre = [](const QJsonArray &liste) {
        Preferences::instance().setString(PhotosEnAttente::cle(u"t-photos"_qs),
                                          QString::fromUtf8(QJsonDocument(liste).toJson()));
        PhotosEnAttente::instance().demarrer(u"t-photos"_qs);
    };

    auto *sans = new QLabel(u"—"_qs);
    ImageArticle vignette(u"https://exemple.invalid/photo.jpg"_qs, u"article-1"_qs, 40, 8, sans);
    attendre(QJsonArray{QJsonObject{{"productId", "article-1"}, {"fichier", chemin}}});
    EXPECT_EQ(vignette.source(), ImageArticle::Source::Locale);
    EXPECT_FALSE(vignette.afficheSansImage());
    EXPECT_EQ(PhotosEnAttente::instance().enAttente(), 1);

    attendre(QJsonArray{});
    EXPECT_EQ(PhotosEnAttente::instance().enAttente(), 0);
    EXPECT_TRUE(vignette.afficheSansImage()) << "the network picture loads; meanwhile the no-picture view";

    // No identifier: the pending map is never looked at.
    attendre(QJsonArray{QJsonObject{{"productId", "x"}, {"fichier", chemin}}});
    ImageArticle sansId(QString(), QString(), 40, 8, new QLabel);
    EXPECT_EQ(sansId.source(), ImageArticle::Source::Aucune);
    attendre(QJsonArray{});
    NetworkService::instance().setEnLigne(enLigne);
    Preferences::useFile(QString());
}

} // namespace
} // namespace kovra::test
