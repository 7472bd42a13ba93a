// The followed products: who sees the section, what its switches hand to
// the form, and the administrator's dialog (working copy, no duplicate,
// cancel, a failed save kept open), with the setting merged into its
// document on the embedded backend.
#include "data/produits_suivis_repository.h"
#include "ui/conversation/fiche/fiche_fixture.h"
#include "ui/conversation/fiche/section_produits_suivis.h"

#include <QPushButton>
#include <QToolButton>

namespace kovra::test {
namespace {

class ProduitsSuivisUiTest : public FicheFixture
{
protected:
    ServicesProduitsSuivis sp()
    {
        ServicesProduitsSuivis s;
        s.lire = [this](QString) -> QCoro::Task<QList<ProduitSuivi>> {
            if (lectureEchoue)
                throw std::runtime_error("illisible");
            co_return QList<ProduitSuivi>(produitsSuivis);
        };
        s.enregistrer = [this](QString, QList<ProduitSuivi> l) -> QCoro::Task<void> {
            enregistres.append(l);
            if (echecEnregistrement)
                throw std::runtime_error("Le serveur a refusé l'écriture.");
            co_return;
        };
        s.choisirProduit = [this](QWidget *, OptionsPicker o) -> QCoro::Task<std::optional<ChoixProduit>> {
            options = o;
            co_return std::optional<ChoixProduit>(prochainChoix);
        };
        s.aujourdhui = [] { return QDate(2026, 6, 10); };
        return s;
    }
    SectionProduitsSuivis *section(bool admin, QMap<QString, QString> possede = {})
    {
        auto *s = new SectionProduitsSuivis(
            QStringLiteral("t1"), std::move(possede), admin, [this](QMap<QString, QString> m) { recues.append(m); },
            sp(), ecran_);
        waitUntil([&] { return s->charge(); });
        return s;
    }
    QStringList titres(SectionProduitsSuivis *s)
    {
        QStringList out;
        for (LigneInterrupteur *l : s->findChildren<LigneInterrupteur *>())
            out << l->titre()->text() + " | " + l->sousTitre()->text() + (l->actif() ? " | on" : " | off");
        return out;
    }

    bool lectureEchoue = false;
    bool echecEnregistrement = false;
    QList<QList<ProduitSuivi>> enregistres;
    QList<QMap<QString, QString>> recues;
    OptionsPicker options;
    std::optional<ChoixProduit> prochainChoix;
};

TEST_F(ProduitsSuivisUiTest, WhoSeesTheSection)
{
    SectionProduitsSuivis *agentSansProduit = section(false);
    EXPECT_TRUE(agentSansProduit->isHidden());
    SectionProduitsSuivis *adminSansProduit = section(true);
    EXPECT_FALSE(adminSansProduit->isHidden());
    EXPECT_TRUE(titres(adminSansProduit).isEmpty());
    EXPECT_EQ(adminSansProduit->boutonChoisir()->text(), "Suivre des produits chez les clients…");
    lectureEchoue = true;
    EXPECT_TRUE(section(false)->isHidden()) << "an unreadable setting shows nothing";

    lectureEchoue = false;
    produitsSuivis = {{"p1", "Terminal"}, {"p2", "Imprimante"}};
    SectionProduitsSuivis *agent = section(false, {{"p1", "2025-01-02"}, {"p3", "2020-01-01"}});
    EXPECT_EQ(titres(agent), (QStringList{"📦 Possède Terminal | Depuis le 2025-01-02 | on",
                                          "📦 Possède Imprimante | Se coche automatiquement quand on le lui facture | off"}));
    EXPECT_EQ(agent->boutonChoisir(), nullptr);
    EXPECT_EQ(section(true)->boutonChoisir()->text(), "Choisir les produits suivis…");
}

TEST_F(ProduitsSuivisUiTest, SwitchesHandTheNewMapAndWriteNothing)
{
    produitsSuivis = {{"p1", "Terminal"}, {"p2", "Imprimante"}};
    SectionProduitsSuivis *s = section(false, {{"p1", "2025-01-02"}, {"p9", "2019-01-01"}});
    const QList<LigneInterrupteur *> lignes = s->findChildren<LigneInterrupteur *>();
    lignes[1]->interrupteur()->click();
    ASSERT_EQ(recues.size(), 1);
    EXPECT_EQ(recues[0], (QMap<QString, QString>{{"p1", "2025-01-02"}, {"p2", "2026-06-10"}, {"p9", "2019-01-01"}}));
    lignes[0]->interrupteur()->click();
    EXPECT_EQ(recues[1].value("p1"), "") << "unticked: the key stays, empty";
    EXPECT_TRUE(enregistres.isEmpty());
}

TEST_F(ProduitsSuivisUiTest, DialogAddsOnceRemovesAndCancelsWithoutSaving)
{
    ChoixProduitsSuivis d(QStringLiteral("t1"), {{"p1", "Terminal"}}, sp(), ecran_);
    prochainChoix = ChoixProduit{"p2", "Imprimante"};
    await(d.ajouter());
    EXPECT_EQ(options.titre, "Produit à suivre");
    EXPECT_EQ(options.sousTitre, "La fiche de chaque client dira s'il le possède");
    EXPECT_FALSE(options.offrirTout);
    EXPECT_TRUE(options.servicesAussi);
    await(d.ajouter());
    prochainChoix = ChoixProduit{"", "Tous"};
    await(d.ajouter());
    prochainChoix.reset();
    await(d.ajouter());
    EXPECT_EQ(d.liste(), (QList<ProduitSuivi>{{"p1", "Terminal"}, {"p2", "Imprimante"}}));
    d.findChildren<QToolButton *>(QStringLiteral("nePlusSuivre")).first()->click();
    EXPECT_EQ(d.liste(), (QList<ProduitSuivi>{{"p2", "Imprimante"}}));
    d.retirer("p2");
    EXPECT_NE(d.findChild<QLabel *>(QStringLiteral("aucunProduit")), nullptr);
    d.reject();
    EXPECT_FALSE(d.resultat().has_value());
    EXPECT_TRUE(enregistres.isEmpty());
}

TEST_F(ProduitsSuivisUiTest, AFailedSaveKeepsTheDialogAndItsList)
{
    echecEnregistrement = true;
    auto *d = new ChoixProduitsSuivis(QStringLiteral("t1"), {{"p1", "Terminal"}}, sp(), racine_.get());
    d->show();
    async::fireAndForget(d->enregistrer(), QStringLiteral("TEST"));
    QString titre;
    ASSERT_TRUE(waitUntil([&] { return !erreurOuverte(&titre).isEmpty(); }));
    EXPECT_EQ(titre, "Produits suivis non enregistrés");
    EXPECT_EQ(erreurOuverte(), "Le serveur a refusé l'écriture.");
    fermerErreur();
    ASSERT_TRUE(waitUntil([&] { return !d->enregistrement(); }));
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->boutonEnregistrer()->isEnabled());
    EXPECT_EQ(d->liste().size(), 1);

    echecEnregistrement = false;
    await(d->enregistrer());
    EXPECT_EQ(d->resultat(), std::optional<QList<ProduitSuivi>>(QList<ProduitSuivi>{{"p1", "Terminal"}}));
    EXPECT_EQ(d->result(), QDialog::Accepted);
    delete d;
}

TEST_F(ProduitsSuivisUiTest, TheSettingIsMergedAndReadBack)
{
    serverSet(QStringLiteral("tenants/t1/automations/produitsSuivis"),
              backend::Map{{"autre", backend::Value("gardé")}});
    ProduitsSuivisRepository depot(QStringLiteral("t1"));
    await(depot.enregistrer({{"p2", "Imprimante"}, {"p1", "Terminal"}}));
    EXPECT_EQ(await(depot.lire()), (QList<ProduitSuivi>{{"p2", "Imprimante"}, {"p1", "Terminal"}}));
    await(depot.enregistrer({}));
    EXPECT_TRUE(await(depot.lire()).isEmpty()) << "removing every product writes an empty list";
    const auto doc = await(backend_->documentServer().adminGet(
        backend::ResourcePath::parse(QStringLiteral("tenants/t1/automations/produitsSuivis")).take()));
    ASSERT_TRUE(doc.has_value());
    const QVariantMap m = backend::mapToVariant(doc->fields);
    EXPECT_EQ(m.value("autre"), "gardé");
    EXPECT_EQ(m.value("produits").toList().size(), 0);
}

} // namespace
} // namespace kovra::test
