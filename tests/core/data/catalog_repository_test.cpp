// The catalogue repository against the embedded backend: the process-wide
// copy of the active catalogue and its freshness, saving and deleting, the
// bulk writes in batches of 400, the online-products and advertised-product
// documents, and the invoice settings' copy of the company name.
#include "core/data/data_fixture.h"
#include "data/catalog_repository.h"
#include "support/horloge_manuelle.h"

namespace kovra::test {
namespace {

using backend::Source;

class CatalogRepositoryTest : public EmbeddedDataTest
{
protected:
    void SetUp() override
    {
        EmbeddedDataTest::SetUp();
        CatalogRepository::oublierTout();
        CatalogRepository::utiliserHorloge(&horloge_);
    }
    void TearDown() override
    {
        CatalogRepository::utiliserHorloge(nullptr);
        CatalogRepository::oublierTout();
        EmbeddedDataTest::TearDown();
    }

    static CatalogItem article(const QString &nom, bool actif = true)
    {
        CatalogItem it;
        it.name = nom;
        it.active = actif;
        it.pv = 10;
        return it;
    }
    void serverArticle(const QString &id, const QString &nom, bool actif = true)
    {
        serverSet(QStringLiteral("tenants/t1/catalog/") + id, backend::mapFromVariant(article(nom, actif).toMap()));
    }
    QVariantMap serveur(const QString &chemin)
    {
        const backend::DocumentSnapshot s = await(db().doc(chemin).get(Source::Server));
        return s.exists() ? backend::mapToVariant(s.data()) : QVariantMap();
    }
    QStringList noms(const QList<CatalogItem> &items)
    {
        QStringList out;
        for (const CatalogItem &it : items)
            out << it.name;
        return out;
    }

    HorlogeManuelle horloge_;
    CatalogRepository repo_{QStringLiteral("t1")};
};

TEST_F(CatalogRepositoryTest, AnEmptyCatalogueKeepsNoCopyAndActiveItemsAreKept)
{
    EXPECT_TRUE(await(repo_.fetchActive()).isEmpty());
    EXPECT_FALSE(CatalogRepository::aUneCopie(u"t1"_qs));

    serverArticle(u"b"_qs, u"Savon"_qs);
    serverArticle(u"a"_qs, u"Huile"_qs);
    serverArticle(u"c"_qs, u"Ancien"_qs, false);
    const auto lus = await(repo_.fetchActiveServeur());
    ASSERT_TRUE(lus.has_value());
    EXPECT_EQ(noms(*lus), (QStringList{u"Huile"_qs, u"Savon"_qs}));
    EXPECT_TRUE(CatalogRepository::aUneCopie(u"t1"_qs));

    // A fresh copy is served without any read, even once the server changed.
    serverArticle(u"d"_qs, u"Zinc"_qs);
    const int avant = CatalogueChangements::instance().valeur();
    EXPECT_EQ(noms(await(repo_.fetchActive())), (QStringList{u"Huile"_qs, u"Savon"_qs}));
    EXPECT_EQ(CatalogueChangements::instance().valeur(), avant);
    EXPECT_FALSE(await(repo_.fetchActiveServeur(true)).has_value()) << "fresh: no server read";
}

TEST_F(CatalogRepositoryTest, AStaleCopyIsServedAtOnceAndRefreshedBehind)
{
    serverArticle(u"a"_qs, u"Huile"_qs);
    ASSERT_TRUE(await(repo_.fetchActiveServeur()).has_value());
    serverArticle(u"b"_qs, u"Savon"_qs);
    horloge_.avancer(20 * 60 * 1000);

    const int avant = CatalogueChangements::instance().valeur();
    EXPECT_EQ(noms(await(repo_.fetchActive())), QStringList{u"Huile"_qs}) << "the old copy, at once";
    ASSERT_TRUE(waitUntil([&] { return CatalogueChangements::instance().valeur() == avant + 1; }));
    EXPECT_EQ(noms(await(repo_.fetchActive())), (QStringList{u"Huile"_qs, u"Savon"_qs}));
    // The refresh recorded its read: no second one within 15 minutes.
    EXPECT_FALSE(await(repo_.fetchActiveServeur(true)).has_value());
}

TEST_F(CatalogRepositoryTest, OfflineTheServerReadGivesNothingAndTouchesNoReadTime)
{
    serverArticle(u"a"_qs, u"Huile"_qs);
    NetworkService::instance().setEnLigne(false);
    EXPECT_FALSE(await(repo_.fetchActiveServeur()).has_value());
    EXPECT_FALSE(CatalogRepository::aUneCopie(u"t1"_qs));
    NetworkService::instance().setEnLigne(true);
    // Not recorded as read: an "if stale" read still goes to the server.
    EXPECT_TRUE(await(repo_.fetchActiveServeur(true)).has_value());
}

TEST_F(CatalogRepositoryTest, SaveCreatesOrMergesAndSignals)
{
    const int avant = CatalogueChangements::instance().valeur();
    const QString id = await(repo_.save(article(u"  Huile  "_qs)));
    EXPECT_FALSE(id.isEmpty());
    QVariantMap cree = serveur(u"tenants/t1/catalog/"_qs + id);
    EXPECT_EQ(cree.value("name").toString(), QStringLiteral("Huile"));
    EXPECT_TRUE(cree.contains("createdAt"));
    EXPECT_EQ(CatalogueChangements::instance().valeur(), avant + 1);

    CatalogItem existant = CatalogItem::fromMap(id, cree);
    existant.pv = 12;
    EXPECT_EQ(await(repo_.save(existant)), id);
    EXPECT_EQ(serveur(u"tenants/t1/catalog/"_qs + id).value("pv").toDouble(), 12);
    EXPECT_TRUE(serveur(u"tenants/t1/catalog/"_qs + id).contains("createdAt")) << "merged, not replaced";

    await(repo_.supprimer(id));
    EXPECT_TRUE(serveur(u"tenants/t1/catalog/"_qs + id).isEmpty());
}

TEST_F(CatalogRepositoryTest, ImportWritesInBatchesOf400)
{
    PlanImport plan;
    for (int i = 0; i < 401; ++i)
        plan.aCreer.append(article(QStringLiteral("Article %1").arg(i, 3, 10, QLatin1Char('0'))));
    Categorie categorie;
    categorie.id = u"cat1"_qs;
    categorie.name = u" Boissons "_qs;
    plan.categoriesACreer.append(categorie);
    const ResultatImportCatalogue r = await(repo_.appliquerImport(plan));
    EXPECT_EQ(r.crees, 401);
    EXPECT_EQ(r.majs, 0);
    EXPECT_EQ(await(db().collection(u"tenants/t1/catalog"_qs).get(Source::Server)).size(), 401);
    EXPECT_EQ(serveur(u"tenants/t1/categories/cat1"_qs).value("name").toString(), QStringLiteral("Boissons"));
}

// A batch refused part-way: the message says what the earlier batches wrote,
// and the same plan run again (its new items identified once) makes no doubles.
TEST_F(CatalogRepositoryTest, AnImportStoppedPartWayIsReportedAndRunsAgainWithoutDoubles)
{
    PlanImport plan;
    for (int i = 0; i < 401; ++i)
        plan.aCreer.append(article(QStringLiteral("Article %1").arg(i, 3, 10, QLatin1Char('0'))));
    plan.aCreer.last().name = u"Refusé"_qs;
    CatalogItem enPlace = article(u"Huile"_qs);
    enPlace.id = u"h1"_qs;
    serverSet(u"tenants/t1/catalog/h1"_qs, backend::mapFromVariant(enPlace.toMap()));
    enPlace.pv = 14;
    plan.aMettreAJour.append(enPlace);
    bool refuser = true;
    backend_->documentServer().setRuleHook([&refuser](const backend::RuleRequest &r) -> std::optional<bool> {
        if (refuser && r.newResource &&
            backend::mapToVariant(r.newResource->fields).value(u"name"_qs).toString() == u"Refusé"_qs)
            return false;
        return std::nullopt;
    });

    plan = repo_.identifierCreations(plan);
    QList<int> avancement;
    std::optional<ImportInterrompu> echec;
    try {
        await(repo_.appliquerImport(plan, [&](int ecrits) { avancement.append(ecrits); }));
    } catch (const ImportInterrompu &e) {
        echec = e;
    }
    ASSERT_TRUE(echec);
    EXPECT_EQ(echec->ecrit().crees, 400);
    EXPECT_EQ(echec->ecrit().majs, 0);
    EXPECT_TRUE(echec->message().startsWith(u"Import interrompu : 400 ajouté(s), 0 mis à jour et 0 catégorie(s) créée(s)"_qs))
        << echec->message().toStdString();
    EXPECT_EQ(avancement, QList<int>{400});
    EXPECT_EQ(await(db().collection(u"tenants/t1/catalog"_qs).get(Source::Server)).size(), 401);
    EXPECT_EQ(serveur(u"tenants/t1/catalog/h1"_qs).value("pv").toDouble(), 10) << "the update came after the failure";

    refuser = false;
    const ResultatImportCatalogue r = await(repo_.appliquerImport(plan));
    EXPECT_EQ(r.crees, 401);
    EXPECT_EQ(r.majs, 1);
    EXPECT_EQ(await(db().collection(u"tenants/t1/catalog"_qs).get(Source::Server)).size(), 402);
    EXPECT_EQ(serveur(u"tenants/t1/catalog/h1"_qs).value("pv").toDouble(), 14);
    EXPECT_EQ(serveur(u"tenants/t1/catalog/"_qs + plan.aCreer.first().id).value("name").toString(), u"Article 000"_qs);
}

TEST_F(CatalogRepositoryTest, MarginForABranchLeavesTheOtherPricesAlone)
{
    CatalogItem huile = article(u"Huile"_qs);
    huile.id = u"a"_qs;
    huile.pvByCity = {{u"b2"_qs, 11}};
    serverSet(u"tenants/t1/catalog/a"_qs, backend::mapFromVariant(huile.toMap()));
    CatalogItem savon = article(u"Savon"_qs);
    savon.id = u"s"_qs;
    serverSet(u"tenants/t1/catalog/s"_qs, backend::mapFromVariant(savon.toMap()));

    PlanMarge plan;
    plan.lignes = {{huile, 10, 13}, {savon, 10, 10.009}};
    EXPECT_EQ(await(repo_.appliquerMarge(plan, u"b1"_qs)), 1);
    const QVariantMap a = serveur(u"tenants/t1/catalog/a"_qs);
    EXPECT_EQ(a.value("pv").toDouble(), 10);
    EXPECT_EQ(a.value("pvByCity").toMap(), (QVariantMap{{"b1", 13.0}, {"b2", 11.0}}));

    EXPECT_EQ(await(repo_.appliquerMarge(plan, QString())), 1);
    EXPECT_EQ(serveur(u"tenants/t1/catalog/a"_qs).value("pv").toDouble(), 13);
    EXPECT_EQ(serveur(u"tenants/t1/catalog/s"_qs).value("pv").toDouble(), 10);
}

TEST_F(CatalogRepositoryTest, ClosingTheCatalogueToABranchIsIdempotent)
{
    serverArticle(u"a"_qs, u"Huile"_qs);
    serverArticle(u"b"_qs, u"Savon"_qs);
    EXPECT_EQ(await(repo_.fermerCatalogueA(QString())), 0);
    EXPECT_EQ(await(repo_.fermerCatalogueA(u"b1"_qs)), 2);
    EXPECT_EQ(await(repo_.fermerCatalogueA(u"b1"_qs)), 2);
    EXPECT_EQ(serveur(u"tenants/t1/catalog/a"_qs).value("masqueDans").toList(), QVariantList{u"b1"_qs});

    await(repo_.majDisponibilite({u"a"_qs}, {u"b2"_qs, u"b3"_qs}));
    EXPECT_EQ(serveur(u"tenants/t1/catalog/a"_qs).value("masqueDans").toStringList(),
              (QStringList{u"b2"_qs, u"b3"_qs}));
}

TEST_F(CatalogRepositoryTest, OnlineProductsAndAdvertisedProduct)
{
    serverSet(u"tenants/t1/automations/onlineProducts"_qs,
              backend::mapFromVariant({{"items", QVariantList{u"bruit"_qs, QVariantMap{{"id", "x"}}}}}));
    CatalogItem huile = article(u" Huile "_qs);
    huile.id = u"a"_qs;
    await(repo_.toggleOnlineProduct(huile, true));
    await(repo_.toggleOnlineProduct(huile, true));
    QVariantList items = serveur(u"tenants/t1/automations/onlineProducts"_qs).value("items").toList();
    ASSERT_EQ(items.size(), 2) << "non-map elements dropped, one entry for the item";
    EXPECT_EQ(items[1].toMap().value("produit").toString(), QStringLiteral("Huile"));

    QStringList ids;
    Subscription suivi = repo_.watchOnlineProductIds([&ids](QStringList l) { ids = l; });
    ASSERT_TRUE(waitUntil([&] { return ids == QStringList{u"x"_qs, u"a"_qs}; }));
    await(repo_.toggleOnlineProduct(huile, false));
    ASSERT_TRUE(waitUntil([&] { return ids == QStringList{u"x"_qs}; }));

    EXPECT_FALSE(await(repo_.fetchAdProduct()).isSet());
    await(repo_.setAdProduct(huile));
    AdProduct p = await(repo_.fetchAdProduct());
    EXPECT_EQ(p.productName, QStringLiteral("Huile"));
    EXPECT_TRUE(p.since.has_value());
    await(repo_.setAdProduct(std::nullopt));
    const QVariantMap vide = serveur(u"tenants/t1/automations/adProduct"_qs);
    EXPECT_EQ(vide.value("productId").toString(), QString());
    EXPECT_EQ(vide.value("productName").toString(), QString());
}

TEST_F(CatalogRepositoryTest, InvoiceSettingsCopyTheCompanyNameOnlyWhenGiven)
{
    serverSet(u"tenants/t1"_qs, backend::mapFromVariant({{"displayName", "Ancien"}}));
    InvoiceSettings s;
    s.companyName = u"  "_qs;
    s.autres.insert(u"piedDePage"_qs, u"Merci de votre confiance"_qs);
    await(repo_.saveInvoice(s));
    EXPECT_EQ(serveur(u"tenants/t1"_qs).value("displayName").toString(), QStringLiteral("Ancien"));
    const InvoiceSettings relu = await(repo_.fetchInvoice());
    EXPECT_EQ(relu.autres.value(u"piedDePage"_qs).toString(), QStringLiteral("Merci de votre confiance"));

    s.companyName = u" Kabeya SARL "_qs;
    await(repo_.saveInvoice(s));
    EXPECT_EQ(serveur(u"tenants/t1"_qs).value("displayName").toString(), QStringLiteral("Kabeya SARL"));
}

TEST_F(CatalogRepositoryTest, ADamagedItemFailsTheWatchedList)
{
    serverSet(u"tenants/t1/catalog/x"_qs, backend::mapFromVariant({{"name", "Huile"}, {"pv", "dix"}}));
    std::optional<QString> erreur;
    bool liste = false;
    Subscription s = repo_.watch([&](QList<CatalogItem>) { liste = true; },
                                 [&](const backend::BackendError &e) { erreur = e.code; });
    ASSERT_TRUE(waitUntil([&] { return erreur.has_value(); }));
    EXPECT_FALSE(liste);
}

} // namespace
} // namespace kovra::test
