// The record block: one load of the server's figures per block, amounts
// only when the answer allows them, the lenient readings of a malformed
// answer, and the record part drawn from the conversation.
#include "ui/conversation/fiche/fiche_fixture.h"
#include "ui/conversation/fiche/lectures_fiche.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>

namespace kovra::test {
namespace {

class ContactDetailsBlockTest : public FicheFixture
{
protected:
    ContactDetailsBlock *bloc(const Conversation &c, const std::optional<AppUser> &u)
    {
        auto *b = new ContactDetailsBlock(c, services(u), ecran_);
        b->resize(600, 800);
        return b;
    }
    ContactDetailsBlock *charge(const QVariantMap &reponse, const Conversation &c = {})
    {
        reponses.insert(QStringLiteral("ficheClientComplete"), reponse);
        Conversation conv = c.id.isEmpty() ? conversation() : c;
        ContactDetailsBlock *b = bloc(conv, admin());
        b->setDeplie(true);
        waitUntil([&] { return b->reponse().has_value(); });
        return b;
    }
    static bool a(ContactDetailsBlock *b, const QString &ligne) { return b->lignesAffichees().contains(ligne); }
    static bool commence(ContactDetailsBlock *b, const QString &debut)
    {
        for (const QString &l : b->lignesAffichees())
            if (l.startsWith(debut))
                return true;
        return false;
    }
    static LigneFiche *ligne(ContactDetailsBlock *b, const QString &libelle)
    {
        for (LigneFiche *l : b->corps()->findChildren<LigneFiche *>())
            if (l->libelle() == libelle)
                return l;
        return nullptr;
    }
    int nAppels(const QString &nom) const
    {
        int n = 0;
        for (const Appel &a : appels)
            n += a.nom == nom;
        return n;
    }
};

TEST_F(ContactDetailsBlockTest, LoadsOnceAndAgainOnlyAfterAFailure)
{
    echecServeur = QStringLiteral("La fonction serveur « ficheClientComplete » n'est pas disponible sur ce serveur.");
    ContactDetailsBlock *b = bloc(conversation(), admin());
    EXPECT_EQ(nAppels("ficheClientComplete"), 0) << "nothing before the first unfolding";
    b->setDeplie(true);
    ASSERT_TRUE(waitUntil([&] { return b->erreur().has_value(); }));
    EXPECT_EQ(appels.first().donnees, (QVariantMap{{"conversationId", kId}}));
    auto *texte = b->corps()->findChild<QLabel *>(QStringLiteral("erreurChargement"));
    ASSERT_NE(texte, nullptr);
    EXPECT_EQ(texte->text(), *echecServeur);
    EXPECT_TRUE(a(b, "IDENTITÉ")) << "the record part stands";

    echecServeur.reset();
    reponses.insert(QStringLiteral("ficheClientComplete"), QVariantMap{{"fiches", 2}});
    b->corps()->findChild<QPushButton *>(QStringLiteral("reessayer"))->click();
    ASSERT_TRUE(waitUntil([&] { return b->reponse().has_value(); }));
    EXPECT_EQ(nAppels("ficheClientComplete"), 2);
    b->setDeplie(false);
    b->setDeplie(true);
    pumpEvents(30);
    EXPECT_EQ(nAppels("ficheClientComplete"), 2) << "an answer held is not asked again";
}

TEST_F(ContactDetailsBlockTest, AmountsOnlyWhenTheAnswerAllowsThem)
{
    const QVariantMap ops{{"chiffre", QVariantMap{{"USD", 1500.5}, {"CDF", 20000}}}, {"reste", QVariantMap{}}};
    ContactDetailsBlock *sans = charge({{"operations", ops}});
    EXPECT_FALSE(commence(sans, "Chiffre d'affaires"));
    EXPECT_FALSE(commence(sans, "Reste à payer"));
    ContactDetailsBlock *faux = charge({{"operations", ops}, {"montants", "true"}});
    EXPECT_FALSE(commence(faux, "Chiffre d'affaires")) << "only the boolean true";
    ContactDetailsBlock *avec = charge({{"operations", ops}, {"montants", true}});
    EXPECT_TRUE(a(avec, "Chiffre d'affaires : " + fiche::nombre(20000) + " CDF · " + fiche::nombre(1500.5) + " USD"));
    EXPECT_TRUE(a(avec, "Reste à payer : Rien"));
    EXPECT_FALSE(ligne(avec, "Reste à payer")->etiquetteValeur()->styleSheet().contains("color"));
    QVariantMap du = ops;
    du.insert("reste", QVariantMap{{"USD", 320}});
    du.insert("facturesOuvertes", 2);
    ContactDetailsBlock *reste = charge({{"operations", du}, {"montants", true}});
    EXPECT_TRUE(a(reste, "Reste à payer : 320 USD (2 facture(s))"));
    EXPECT_TRUE(ligne(reste, "Reste à payer")->etiquetteValeur()->styleSheet().contains("#d32f2f"));
}

TEST_F(ContactDetailsBlockTest, AMalformedAnswerNeverFailsTheDisplay)
{
    ContactDetailsBlock *b = charge({{"operations", "x"}, {"fiches", "2"}, {"entreprise", 3}, {"historique", "x"},
                                     {"produits", QVariantMap{}}, {"contrats", 4}, {"tickets", QVariantList{}},
                                     {"services", "x"}, {"paiementMobile", QVariantList{}}});
    EXPECT_TRUE(a(b, "Opérations : 0 (ventes 0 · factures 0 · pro formas 0)"));
    EXPECT_FALSE(commence(b, "Numéros de l'entreprise"));
    EXPECT_TRUE(a(b, "ACTIONS CONSIGNÉES (0)"));
    EXPECT_TRUE(a(b, "MATÉRIEL ACQUIS (0)"));
    EXPECT_TRUE(a(b, "Matériel : Aucun"));
    EXPECT_TRUE(a(b, "Contrat : Aucun"));
    EXPECT_TRUE(a(b, "Tickets : 0 (ouverts 0)"));
    EXPECT_FALSE(a(b, "SERVICES"));
    EXPECT_FALSE(commence(b, "Paiement mobile"));
}

TEST_F(ContactDetailsBlockTest, CompanyRecordsCountFromTwo)
{
    EXPECT_FALSE(commence(charge({{"fiches", 1}}), "Numéros de l'entreprise"));
    EXPECT_TRUE(a(charge({{"fiches", 2}}), "Numéros de l'entreprise : 2"));
}

TEST_F(ContactDetailsBlockTest, LoggedActionsFiveThenUpToForty)
{
    QVariantList six;
    for (int i = 0; i < 6; ++i)
        six << QVariantMap{{"le", qint64(1'750'000'000'000) + i}, {"par", "Awa"}, {"texte", QStringLiteral("Action %1").arg(i)}};
    ContactDetailsBlock *b = charge({{"historique", six}});
    const auto actions = [&] {
        int n = 0;
        for (const QString &l : b->lignesAffichees())
            n += l.contains(": Action ");
        return n;
    };
    EXPECT_TRUE(a(b, "ACTIONS CONSIGNÉES (6)"));
    EXPECT_EQ(actions(), 5);
    auto *tout = b->corps()->findChild<QPushButton *>(QStringLiteral("toutAfficher"));
    ASSERT_NE(tout, nullptr);
    EXPECT_EQ(tout->text(), "Tout afficher (6)");
    tout->click();
    EXPECT_EQ(actions(), 6);
    EXPECT_EQ(b->corps()->findChild<QPushButton *>(QStringLiteral("toutAfficher")), nullptr);

    QVariantList beaucoup;
    for (int i = 0; i < 45; ++i)
        beaucoup << QVariantMap{{"texte", QStringLiteral("Action %1").arg(i)}, {"le", 0}};
    b = charge({{"historique", beaucoup}});
    EXPECT_TRUE(a(b, "ACTIONS CONSIGNÉES (45)"));
    b->toutAfficher();
    EXPECT_EQ(actions(), 40);
    EXPECT_TRUE(a(b, "Action 0") == false && a(b, " : Action 0")) << "an entry without time nor author has an empty label";
}

TEST_F(ContactDetailsBlockTest, EquipmentWarrantyAndContractForms)
{
    const qint64 jour = 24LL * 3600 * 1000;
    const qint64 now = maintenant.toMSecsSinceEpoch();
    const QVariantList produits{
        QVariantMap{{"produit", "Terminal"}, {"qte", 2}, {"garantieFin", now - jour}, {"series", QVariantList{"S1", "S2"}}},
        QVariantMap{{"produit", "Imprimante"}, {"qte", 1.5}, {"unite", "kg"}, {"garantieFin", now + jour},
                    {"contrat", QVariant()}},
        QVariantMap{{"produit", "Câble"}, {"garantieFin", 0},
                    {"contrat", QVariantMap{{"numero", "CT-1"}, {"etat", "envoye"}, {"canal", "WhatsApp"}}}},
        QStringLiteral("pas un produit"),
    };
    ContactDetailsBlock *b = charge({{"produits", produits}});
    EXPECT_TRUE(a(b, "MATÉRIEL ACQUIS (4)"));
    const QList<QFrame *> boites = b->corps()->findChildren<QFrame *>(QStringLiteral("boiteProduit"));
    ASSERT_EQ(boites.size(), 4);
    const auto lignesDe = [](QFrame *f) {
        QStringList out;
        for (LigneFiche *l : f->findChildren<LigneFiche *>())
            out << l->libelle() + " : " + l->valeur();
        return out;
    };
    EXPECT_EQ(boites[0]->findChild<QLabel *>(QStringLiteral("titreProduit"))->text(), "Terminal ×2");
    EXPECT_EQ(boites[1]->findChild<QLabel *>(QStringLiteral("titreProduit"))->text(),
              "Imprimante ×" + fiche::nombre(1.5) + " kg");
    EXPECT_EQ(boites[0]->findChildren<QPushButton *>(QStringLiteral("puceSerie")).size(), 2);
    EXPECT_TRUE(lignesDe(boites[1]).contains("N° de série : Non relevé"));
    // Yesterday's warranty end is red, tomorrow's green, none without an end.
    const auto garantie = [](QFrame *f) {
        for (LigneFiche *l : f->findChildren<LigneFiche *>())
            if (l->libelle() == "Garantie")
                return l->etiquetteValeur()->styleSheet();
        return QString();
    };
    EXPECT_TRUE(garantie(boites[0]).contains("#d32f2f"));
    EXPECT_TRUE(garantie(boites[1]).contains("#388e3c"));
    for (const QString &l : lignesDe(boites[2]))
        EXPECT_FALSE(l.startsWith("Garantie"));
    // No key: no contract line; a key without value: none, in red; a map: its label.
    for (const QString &l : lignesDe(boites[0]))
        EXPECT_FALSE(l.startsWith("Contrat"));
    EXPECT_TRUE(lignesDe(boites[1]).contains("Contrat : Aucun contrat"));
    EXPECT_TRUE(lignesDe(boites[2]).contains("Contrat : CT-1 · Envoyé (WhatsApp) · non signé"));
}

TEST_F(ContactDetailsBlockTest, ContractLabelsAndTicketStates)
{
    const qint64 le = QDateTime(QDate(2026, 3, 4), QTime(10, 0)).toMSecsSinceEpoch();
    const QString jour = fiche::jour(QDateTime::fromMSecsSinceEpoch(le));
    EXPECT_EQ(fiche::libelleContrat({{"etat", "signe"}, {"signeLe", le}}), "Signé le " + jour);
    EXPECT_EQ(fiche::libelleContrat({{"etat", "signe"}}), "Signé le -");
    EXPECT_EQ(fiche::libelleContrat({{"etat", "envoye"}, {"envoyeLe", le}}), "Envoyé le " + jour + " · non signé");
    EXPECT_EQ(fiche::libelleContrat({{"etat", " brouillon "}, {"creeLe", le}}), "Généré le " + jour + " · non envoyé");
    EXPECT_EQ(fiche::libelleContrat({}), "Généré le - · non envoyé");
    EXPECT_EQ(fiche::couleurContrat("signe"), fiche::kVert);
    EXPECT_EQ(fiche::couleurContrat("envoye"), fiche::kOrange);
    EXPECT_EQ(fiche::statutTicket("attente_client"), "En attente client");
    EXPECT_EQ(fiche::statutTicket("a_confirmer"), "À confirmer");
    EXPECT_EQ(fiche::statutTicket("autre_chose"), "autre_chose");
}

TEST_F(ContactDetailsBlockTest, ElapsedTimeBoundaries)
{
    const QDateTime now = maintenant;
    struct Case
    {
        qint64 secondes;
        const char *expected;
    } cases[] = {
        {59, "à l'instant"},           {-3600, "à l'instant"},        {60, "il y a 1 min"},
        {90 * 60, "il y a 1 h"},       {23 * 3600 + 3599, "il y a 23 h"}, {30 * 86400, "il y a 30 j"},
        {31 * 86400, "il y a 1 mois"}, {350 * 86400, "il y a 11 mois"}, {351 * 86400, "il y a 1 an(s)"},
        {547 * 86400, "il y a 1 an(s)"}, {548 * 86400, "il y a 2 an(s)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fiche::ago(now.addSecs(-c.secondes), now), QString::fromUtf8(c.expected)) << c.secondes;
}

TEST_F(ContactDetailsBlockTest, RecordPartFromTheConversation)
{
    permission = QVariantMap{{"statut", "permanente"}};
    delaiLectureMs = 150;
    produitsSuivis = {{"p1", "Terminal"}, {"p2", "Imprimante"}};
    Conversation c = conversation([](Conversation &c) {
        c.status = QStringLiteral("archived");
        c.worker = true;
        c.invalidPhone = true;
        c.rawPhone = QStringLiteral("08-10");
        c.voravoda.possede = {{"p1", "2025-01-02"}, {"p2", "  "}};
        c.voravoda.ville = QStringLiteral("Kinshasa");
        c.voravoda.latitude = -4.32;
        c.voravoda.longitude = 15.31;
        c.voravoda.idmClient = QStringLiteral("40213");
    });
    ContactDetailsBlock *b = bloc(c, admin());
    b->setDeplie(true);
    // The permission line is the one for no map as soon as the read has started.
    EXPECT_TRUE(a(b, "Peut-on l'appeler ? : Non : autorisation jamais demandée"));
    ASSERT_TRUE(waitUntil([&] { return a(b, "Peut-on l'appeler ? : Oui, autorisé pour toujours"); }));
    ASSERT_TRUE(waitUntil([&] { return a(b, "PRODUITS POSSÉDÉS"); }));
    EXPECT_TRUE(a(b, "Terminal : Oui, depuis le 2025-01-02"));
    EXPECT_TRUE(a(b, "Imprimante : Non"));
    EXPECT_TRUE(a(b, "Membre de l'équipe : Oui"));
    EXPECT_TRUE(a(b, "Numéro invalide : lu « 08-10 »"));
    EXPECT_TRUE(a(b, "LOCALISATION DÉCLARÉE (ZOMT)"));
    EXPECT_TRUE(a(b, "Coordonnées : -4.32, 15.31"));
    EXPECT_FALSE(commence(b, "Statut")) << "an unknown status hides the row";
    EXPECT_TRUE(a(b, "Idm client : 40213"));
    EXPECT_TRUE(ligne(b, "Idm client")->copiable());
    EXPECT_TRUE(ligne(b, "WhatsApp")->copiable());
    EXPECT_TRUE(a(b, "Actualisée depuis ZOMT : jamais"));
    EXPECT_EQ(b->sousTitre()->text(), "Jamais actualisée depuis ZOMT");

    produitsSuivis.clear();
    ContactDetailsBlock *ouvert = bloc(conversation([](Conversation &c) { c.status = QStringLiteral("pending"); }), admin());
    ouvert->setDeplie(true);
    EXPECT_TRUE(a(ouvert, "Statut : En attente"));
    EXPECT_FALSE(a(ouvert, "PRODUITS POSSÉDÉS"));
}

TEST_F(ContactDetailsBlockTest, ALoggedActionShowsFirstWithoutAskingTheServerAgain)
{
    QVariantList une{QVariantMap{{"le", 1}, {"texte", "Ancienne"}}};
    ContactDetailsBlock *b = charge({{"historique", une}});
    b->corps()->findChild<QPushButton *>(QStringLiteral("consignerAction"))->click();
    KovraSheet *s = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (KovraSheet *k : racine_->findChildren<KovraSheet *>())
            if (!k->ferme() && k->findChild<QWidget *>(QStringLiteral("feuilleActionClient")))
                s = k;
        return s != nullptr;
    }));
    s->findChild<QPushButton *>(QStringLiteral("boutonEnregistrer"))->click();
    ASSERT_TRUE(waitUntil([&] { return a(b, "ACTIONS CONSIGNÉES (2)"); }));
    const QStringList lignes = b->lignesAffichees();
    const auto indice = [&](const QString &fin) {
        for (qsizetype i = 0; i < lignes.size(); ++i)
            if (lignes.at(i).endsWith(fin))
                return i;
        return qsizetype(-1);
    };
    const qsizetype premiere = indice(" : ☎️ Appel");
    ASSERT_GE(premiere, 0) << lignes.join(" | ").toStdString();
    EXPECT_LT(premiere, indice(" : Ancienne"));
    EXPECT_EQ(lignes.at(premiere), fiche::moment(maintenant) + "\nAwa : ☎️ Appel") << "time and author of the new entry";
    EXPECT_EQ(nAppels("ficheClientComplete"), 1);
}

TEST_F(ContactDetailsBlockTest, ACopyTellsWhatWasCopied)
{
    ContactDetailsBlock *b = bloc(conversation(), admin());
    b->setDeplie(true);
    LigneFiche *l = ligne(b, "WhatsApp");
    ASSERT_NE(l, nullptr);
    l->copier();
    EXPECT_TRUE(ditMessage(QStringLiteral("WhatsApp copié")));
    EXPECT_EQ(QApplication::clipboard()->text(), kId);
}

} // namespace
} // namespace kovra::test
