#include "ui/settings/catalog_import_sheet.h"

#include "services/import/catalog_import.h"
#include "ui/admin/comptes_fixture.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/rangement_fichier.h"
#include "ui/settings/encart.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <xlsxwriter.h>

using namespace kovra;
using namespace kovra::test;

namespace {

QByteArray classeur(const QList<QStringList> &lignes)
{
    QTemporaryDir dossier;
    const QByteArray chemin = dossier.filePath(QStringLiteral("c.xlsx")).toLocal8Bit();
    lxw_workbook *c = workbook_new(chemin.constData());
    lxw_worksheet *f = workbook_add_worksheet(c, nullptr);
    for (int r = 0; r < lignes.size(); ++r)
        for (int k = 0; k < lignes.at(r).size(); ++k)
            if (!lignes.at(r).at(k).isEmpty())
                worksheet_write_string(f, lxw_row_t(r), lxw_col_t(k), lignes.at(r).at(k).toUtf8().constData(), nullptr);
    workbook_close(c);
    QFile fichier(QString::fromLocal8Bit(chemin));
    fichier.open(QIODevice::ReadOnly);
    return fichier.readAll();
}

class CatalogImportSheetTest : public ComptesFixture
{
protected:
    void SetUp() override
    {
        ComptesFixture::SetUp();
        avant_ = ServicesImportCatalogue::application();
        ServicesImportCatalogue::application().choisirFichier = [this](QWidget *) -> QCoro::Task<std::optional<FichierChoisi>> {
            co_return prochain;
        };
    }

    void TearDown() override
    {
        ServicesImportCatalogue::application() = avant_;
        remplacerChoixEmplacement({});
        ComptesFixture::TearDown();
    }

    // The workspace's branches become these (the provisioned one goes).
    void succursales(const QStringList &noms)
    {
        for (const backend::Document &d : tous(QStringLiteral("cities")))
            adminDelete(d.path);
        for (int i = 0; i < noms.size(); ++i)
            serverSet(QStringLiteral("tenants/%1/cities/v%2").arg(tenantId_).arg(i + 1),
                      {{QStringLiteral("name"), backend::Value(noms.at(i))}});
    }

    void adminDelete(const backend::ResourcePath &chemin)
    {
        QList<backend::WriteOp> ops;
        ops.append(backend::WriteOp::remove(chemin));
        await(backend_->documentServer().adminCommit(ops));
    }

    CatalogImportSheet *ouvrir()
    {
        resultat.reset();
        fini = false;
        async::fireAndForget(
            [](CatalogImportSheetTest *t, QPointer<QWidget> hote, QString tenant) -> QCoro::Task<void> {
                t->resultat = co_await CatalogImportSheet::ouvrir(hote, CatalogRepository(tenant));
                t->fini = true;
            }(this, ecranHote_, tenantId_),
            QStringLiteral("TEST"));
        CatalogImportSheet *f = trouver<CatalogImportSheet>();
        EXPECT_TRUE(waitUntil([&] { return f->villesLues(); }));
        return f;
    }

    void lire(CatalogImportSheet *f, const QString &nom, const QByteArray &octets)
    {
        prochain = FichierChoisi{nom, octets};
        f->_choisir();
        ASSERT_TRUE(waitUntil([&] { return !f->busy() && (f->fileName() == nom || !f->error().isEmpty()); }));
    }

    QList<backend::Document> tous(const QString &collection)
    {
        backend::QuerySpec q;
        q.collection = backend::ResourcePath::parse(QStringLiteral("tenants/") + tenantId_ + QLatin1Char('/') + collection).take();
        return await(backend_->documentServer().adminQuery(q));
    }

    QList<backend::Document> catalogue() { return tous(QStringLiteral("catalog")); }

    static QVariantMap champs(const backend::Document &d) { return backend::mapToVariant(d.fields); }

    static QStringList masques(const backend::Document &d)
    {
        return champs(d).value(QStringLiteral("masqueDans")).toStringList();
    }

    // An item already in the catalogue, hidden in the third branch.
    void existant()
    {
        serverSet(QStringLiteral("tenants/%1/catalog/ex1").arg(tenantId_),
                  {{QStringLiteral("name"), backend::Value("Installation et paramétrage")},
                   {QStringLiteral("nature"), backend::Value("service")},
                   {QStringLiteral("active"), backend::Value(true)},
                   {QStringLiteral("pv"), backend::Value(45.0)},
                   {QStringLiteral("masqueDans"), backend::Value(backend::Array{backend::Value("v3")})}});
    }

    ServicesImportCatalogue avant_;
    std::optional<FichierChoisi> prochain;
    std::optional<bool> resultat;
    bool fini = false;
};

TEST_F(CatalogImportSheetTest, NewItemsAreHiddenInTheUncheckedBranchAndTheOthersKeepTheirs)
{
    succursales({QStringLiteral("Gombe"), QStringLiteral("Limete"), QStringLiteral("Matete")});
    existant();
    CatalogImportSheet *f = ouvrir();
    EXPECT_EQ(f->checkedBranches(), (QSet<QString>{"v1", "v2", "v3"}));
    EXPECT_EQ(f->boutonImporter()->text(), QStringLiteral("Importer"));
    EXPECT_FALSE(f->boutonImporter()->isEnabled());

    lire(f, QStringLiteral("catalogue.xlsx"), import::construireModeleCatalogue());
    ASSERT_TRUE(f->plan());
    EXPECT_EQ(f->boutonImporter()->text(), QStringLiteral("Importer 4 référence(s)"));
    EXPECT_TRUE(f->findChild<QCheckBox *>(QStringLiteral("appliquerAuxExistants")));
    f->cocher(QStringLiteral("v2"), false);
    QTest::mouseClick(f->boutonImporter(), Qt::LeftButton);

    ASSERT_TRUE(waitUntil([&] { return fini; }));
    EXPECT_EQ(resultat, std::optional<bool>(true));
    EXPECT_TRUE(ditMessage(QStringLiteral("3 ajouté(s), 1 mis à jour, 3 catégorie(s) créée(s).")));
    const QList<backend::Document> docs = catalogue();
    ASSERT_EQ(docs.size(), 4);
    for (const backend::Document &d : docs) {
        SCOPED_TRACE(d.path.toString().toStdString());
        if (d.path.lastSegment() == QLatin1String("ex1")) {
            EXPECT_EQ(masques(d), QStringList{"v3"}) << "an item in place keeps its availability";
            EXPECT_EQ(champs(d).value(QStringLiteral("pv")).toDouble(), 50);
        } else {
            EXPECT_EQ(masques(d), QStringList{"v2"});
        }
    }
    // Quantities came with the file: the opening stock is offered.
    EXPECT_TRUE(trouver<QWidget>(QStringLiteral("stockOuvertureSheet")));
}

TEST_F(CatalogImportSheetTest, ApplyingToItemsInPlaceGivesThemTheChoiceToo)
{
    succursales({QStringLiteral("Gombe"), QStringLiteral("Limete"), QStringLiteral("Matete")});
    existant();
    CatalogImportSheet *f = ouvrir();
    lire(f, QStringLiteral("catalogue.xlsx"), import::construireModeleCatalogue());
    f->setApplyToExisting(true);
    QTest::mouseClick(f->boutonImporter(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return fini; }));
    for (const backend::Document &d : catalogue())
        EXPECT_TRUE(masques(d).isEmpty()) << "every branch checked: available everywhere again";
}

TEST_F(CatalogImportSheetTest, WithEveryBranchUncheckedNothingIsWritten)
{
    succursales({QStringLiteral("Gombe"), QStringLiteral("Limete")});
    CatalogImportSheet *f = ouvrir();
    lire(f, QStringLiteral("catalogue.xlsx"), import::construireModeleCatalogue());
    f->toutCocher(false);
    ASSERT_TRUE(waitUntil([&] { return f->findChild<QLabel *>(QStringLiteral("aucuneSuccursale")) != nullptr; }));
    EXPECT_TRUE(f->boutonImporter()->isEnabled());
    QTest::mouseClick(f->boutonImporter(), Qt::LeftButton);
    pumpEvents(30);
    EXPECT_FALSE(f->busy());
    EXPECT_FALSE(fini);
    EXPECT_TRUE(catalogue().isEmpty());
}

TEST_F(CatalogImportSheetTest, AnUnreadableFileLeavesThePreviousPlanInPlace)
{
    CatalogImportSheet *f = ouvrir();
    lire(f, QStringLiteral("catalogue.xlsx"), import::construireModeleCatalogue());
    lire(f, QStringLiteral("photo.xls"), QByteArray("\xD0\xCF\x11\xE0 pas un classeur", 20));
    EXPECT_TRUE(f->error().startsWith(QStringLiteral("Fichier illisible : "))) << f->error().toStdString();
    EXPECT_EQ(f->fileName(), QStringLiteral("catalogue.xlsx"));
    ASSERT_TRUE(f->plan());
    EXPECT_EQ(f->plan()->aCreer.size(), 4);
    EXPECT_EQ(f->boutonImporter()->text(), QStringLiteral("Importer 4 référence(s)"));
    EXPECT_TRUE(catalogue().isEmpty());
}

TEST_F(CatalogImportSheetTest, SkippedRowsAreListedTenAtMostAndOneBranchAsksNothing)
{
    QList<QStringList> lignes = {{"Nom", "Prix", "Devise"}, {"Savon", "2", "USD"}};
    for (int i = 0; i < 15; ++i)
        lignes.append({QString(), QStringLiteral("1"), QStringLiteral("USD")});
    CatalogImportSheet *f = ouvrir();
    EXPECT_EQ(f->branches().size(), 1);
    lire(f, QStringLiteral("court.xlsx"), classeur(lignes));
    ASSERT_TRUE(f->plan());
    EXPECT_EQ(f->plan()->messages.size(), 15);
    EXPECT_FALSE(f->findChild<QWidget *>(QStringLiteral("choixSuccursales")));
    auto *liste = f->findChild<QLabel *>(QStringLiteral("lignesIgnorees"));
    ASSERT_TRUE(liste);
    const QStringList lues = liste->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lues.size(), 11);
    EXPECT_EQ(lues.first(), QStringLiteral("• Ligne 3 : pas de nom, ligne ignorée."));
    EXPECT_EQ(lues.last(), QStringLiteral("… et 5 autre(s)."));
    EXPECT_TRUE(f->findChild<Encart *>(QStringLiteral("bandeauQuantite"))->couleur() == Encart::kOrange);
    EXPECT_TRUE(f->findChild<Encart *>(QStringLiteral("bandeauType")));

    QTest::mouseClick(f->boutonImporter(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return fini; }));
    const QList<backend::Document> docs = catalogue();
    ASSERT_EQ(docs.size(), 1);
    EXPECT_TRUE(masques(docs.first()).isEmpty());
    EXPECT_TRUE(ditMessage(QStringLiteral("1 ajouté(s), 0 mis à jour.")));
    pumpEvents(30);
    for (QWidget *w : QApplication::allWidgets())
        EXPECT_NE(w->objectName(), QStringLiteral("stockOuvertureSheet")) << "no quantity, no opening stock";
}

// The server refuses the batch: the sheet says what was written, keeps its
// plan, and the next press writes the same items once.
TEST_F(CatalogImportSheetTest, ARefusedImportSaysWhatWasWrittenAndRunsAgainWithoutDoubles)
{
    bool refuser = true;
    const backend::RuleHook regles = reglesDocuments();
    backend_->documentServer().setRuleHook([&refuser, regles](const backend::RuleRequest &r) -> std::optional<bool> {
        if (refuser && r.newResource &&
            backend::mapToVariant(r.newResource->fields).value(QStringLiteral("name")).toString() == QStringLiteral("Refusé"))
            return false;
        return regles(r);
    });
    CatalogImportSheet *f = ouvrir();
    lire(f, QStringLiteral("court.xlsx"),
         classeur({{"Nom", "Prix", "Catégorie"}, {"Eau", "1", "Boissons"}, {"Refusé", "2", "Boissons"}}));
    QTest::mouseClick(f->boutonImporter(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !f->busy() && !f->error().isEmpty(); }));
    EXPECT_TRUE(f->error().startsWith(
        QStringLiteral("Import interrompu : 0 ajouté(s), 0 mis à jour et 1 catégorie(s) créée(s) avant l'erreur")))
        << f->error().toStdString();
    EXPECT_FALSE(fini);
    EXPECT_TRUE(catalogue().isEmpty());
    ASSERT_TRUE(f->plan());
    EXPECT_EQ(f->boutonImporter()->text(), QStringLiteral("Importer 2 référence(s)"));

    refuser = false;
    QTest::mouseClick(f->boutonImporter(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return fini; }));
    EXPECT_EQ(catalogue().size(), 2);
    EXPECT_EQ(tous(QStringLiteral("categories")).size(), 1);
}

TEST_F(CatalogImportSheetTest, TheTemplateIsSavedWhereTheUserChooses)
{
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("modele.xlsx"));
    remplacerChoixEmplacement([chemin](QWidget *, QString nom) -> QCoro::Task<std::optional<QString>> {
        EXPECT_EQ(nom, QStringLiteral("kovra_modele_catalogue.xlsx"));
        co_return chemin;
    });
    CatalogImportSheet *f = ouvrir();
    f->_modele();
    ASSERT_TRUE(waitUntil([&] { return !f->busy() && QFile::exists(chemin); }));
    EXPECT_TRUE(f->error().isEmpty());
    QFile lu(chemin);
    ASSERT_TRUE(lu.open(QIODevice::ReadOnly));
    EXPECT_EQ(import::analyserCatalogue(lu.readAll()).lignes.size(), 4);
}

TEST(CatalogImportBranchRule, TheBranchChoiceReachesNewItemsAndExistingOnesOnlyWhenAsked)
{
    CatalogItem nouveau;
    nouveau.name = QStringLiteral("Eau");
    CatalogItem enPlace;
    enPlace.id = QStringLiteral("e1");
    enPlace.masqueDans = {QStringLiteral("v9")};
    PlanImport plan;
    plan.aCreer = {nouveau};
    plan.aMettreAJour = {enPlace};
    QList<City> trois;
    for (const char *id : {"v1", "v2", "v3"}) {
        City v;
        v.cityId = QString::fromLatin1(id);
        v.name = v.cityId.toUpper();
        trois.append(v);
    }
    const struct
    {
        const char *nom;
        QList<City> branches;
        QSet<QString> cochees;
        bool existants;
        QStringList nouveaux;
        QStringList enPlace;
    } cas[] = {
        {"one branch: unchanged", {trois.first()}, {}, true, {}, {"v9"}},
        {"all checked, flag off: unchanged", trois, {"v1", "v2", "v3"}, false, {}, {"v9"}},
        {"one unchecked", trois, {"v1", "v3"}, false, {"v2"}, {"v9"}},
        {"one unchecked, flag on", trois, {"v1", "v3"}, true, {"v2"}, {"v2"}},
        {"all checked, flag on: available everywhere", trois, {"v1", "v2", "v3"}, true, {}, {}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        const PlanImport p = CatalogImportSheet::_planPourLesSuccursales(plan, c.branches, c.cochees, c.existants);
        EXPECT_EQ(p.aCreer.first().masqueDans, c.nouveaux);
        EXPECT_EQ(p.aMettreAJour.first().masqueDans, c.enPlace);
    }
}

} // namespace
