// The send-all, queued-piece and blocked-piece sheets driven through their
// widgets, on the embedded backend with the drain stopped (nothing leaves
// the device), offline, and online.
#include "ui/outbox/outbox_fixture.h"

#include "data/retrait_file.h"
#include "state/theme_controller.h"
#include "theme/kovra_theme.h"
#include "ui/outbox/bouton_tout_envoyer.h"
#include "ui/outbox/piece_bloquee_sheet.h"
#include "ui/outbox/piece_en_file_sheet.h"
#include "ui/outbox/retrait_confirme.h"
#include "ui/outbox/tout_envoyer_sheet.h"

#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace kovra::test {
namespace {

using outbox_ui::genresAffiches;
using outbox_ui::motifEnClair;
using outbox_ui::naturePiece;

TEST(OutboxUi, KindsReasonsAndOrder)
{
    EXPECT_EQ(naturePiece("ticket_creer").libelle, QStringLiteral("Mises à jour de fiches"));
    EXPECT_EQ(naturePiece("presence_manuelle").libelle, QStringLiteral("Pointages"));
    EXPECT_EQ(naturePiece("preparer_appareil").libelle, QStringLiteral("Préparations d’appareils"));
    EXPECT_EQ(naturePiece("quelque_chose").libelle, QStringLiteral("Mises à jour de fiches"));

    // Sales first whatever the order of arrival; weights 6 after the others.
    const QMap<QString, int> comptes{{"ticket_creer", 1}, {"pointer_presence", 2}, {"register_operation", 1},
                                     {"presence_manuelle", 1}, {"import_contacts", 0}};
    EXPECT_EQ(genresAffiches(comptes),
              (QStringList{"register_operation", "pointer_presence", "presence_manuelle", "ticket_creer"}));

    struct Cas
    {
        const char *nom;
        std::optional<QString> stocke;
        QString attendu;
    };
    const QString long220(220, QLatin1Char('x'));
    const Cas cas[] = {
        {"none", std::nullopt, "Motif non enregistré."},
        {"blank", QStringLiteral("   "), "Motif non enregistré."},
        {"tag and exception", QStringLiteral("[functions/failed-precondition] Exception:  Stock insuffisant"),
         "Stock insuffisant"},
        {"exactly 220", long220, long220},
        {"221 is cut", long220 + "y", long220 + QStringLiteral("…")},
    };
    for (const Cas &c : cas)
        EXPECT_EQ(motifEnClair(c.stocke), c.attendu) << c.nom;
}

TEST(OutboxUi, BlockedPieceReading)
{
    struct Cas
    {
        const char *nom;
        QVariantMap charge;
        QString erreur;
        QString client;
        bool enCause;
    };
    const Cas cas[] = {
        {"sale paid 0", {{"kind", "sale"}, {"paid", 0}}, "refus", "Vente de comptoir", true},
        {"invoice paid 0", {{"kind", "invoice"}, {"paid", 0}, {"client", QVariantMap{{"phone", " 243 "}}}}, "refus", "243",
         false},
        {"invoice whose amount is rejected", {{"kind", "invoice"}, {"paid", 5}, {"client", QVariantMap{{"nom", "Awa"}}}},
         "Le MONTANT ENCAISSÉ dépasse", "Awa", true},
        {"paid sale", {{"paid", 5}, {"client", QVariantMap{{"name", "Jo"}, {"telAppel", "1"}}}}, "refus", "Jo", false},
    };
    for (const Cas &c : cas) {
        db::OutboxRow r;
        r.payloadJson = QString::fromUtf8(QJsonDocument::fromVariant(c.charge).toJson());
        r.lastError = c.erreur;
        const LecturePieceBloquee l = LecturePieceBloquee::de(r);
        EXPECT_EQ(l.nomClient, c.client) << c.nom;
        EXPECT_EQ(l.montantEnCause, c.enCause) << c.nom;
    }
    db::OutboxRow illisible;
    illisible.payloadJson = QStringLiteral("[1,2");
    const LecturePieceBloquee l = LecturePieceBloquee::de(illisible);
    EXPECT_EQ(l.nomClient, QStringLiteral("Vente de comptoir"));
    EXPECT_EQ(l.devise, QStringLiteral("USD"));
    EXPECT_TRUE(l.montantEnCause);
}

TEST_F(OutboxSheetTest, SendAllSheetOfflineThenOnline)
{
    connecter(kAdminEmail, adminUid_);
    montrer();
    // Refused and stuck pieces, then pieces waiting: 3 instalments and 2
    // stock moves, recorded offline.
    enfiler("refusee", "register_payment", paiement("r"), 0, "failed", 1, "[functions/not-found] Exception: Facture introuvable");
    for (const char *id : {"v1", "v2", "v3"})
        enfiler(id, "register_payment", paiement(id));
    enfiler("m1", "register_stock_moves", entreeDeStock("m1"));
    enfiler("m2", "register_stock_moves", entreeDeStock("m2"), 0, "pending", 4, "délai dépassé");

    auto *bouton = new BoutonToutEnvoyer(contexte());
    ASSERT_TRUE(waitUntil([&] { return bouton->statuts().attente == 5; }));
    EXPECT_EQ(bouton->toolTip(), QStringLiteral("6 élément(s), dont 1 refusée(s)"));

    KovraSheet *sheet = ToutEnvoyerSheet::ouvrirSheet(contexte());
    ASSERT_NE(sheet, nullptr);
    auto *vue = qobject_cast<ToutEnvoyerSheet *>(sheet->contenu());
    ASSERT_NE(vue, nullptr);
    ASSERT_TRUE(waitUntil([&] { return vue->total() == 5 && vue->modele()->rowCount() == 5; }));
    EXPECT_EQ(vue->titre(), QStringLiteral("5 élément(s) sur cet appareil"));
    const QStringList textes = vue->textes();
    EXPECT_TRUE(textes.contains("1 pièce(s) refusée(s) par le serveur")) << textes.join("|").toStdString();
    EXPECT_TRUE(textes.contains("Facture introuvable"));
    EXPECT_TRUE(textes.contains("1 pièce(s) n'arrivent pas à partir"));
    EXPECT_TRUE(textes.contains("Rien n'est perdu."));
    // One row per kind, instalments before stock moves.
    const qsizetype versements = textes.indexOf("Versements sur facture");
    const qsizetype mouvements = textes.indexOf("Mouvements de stock");
    ASSERT_GE(versements, 0) << textes.join("|").toStdString();
    EXPECT_GT(mouvements, versements);
    EXPECT_EQ(vue->boutonListe()->text(), QStringLiteral("Voir les pièces une à une (5)"));
    EXPECT_FALSE(vue->liste()->isVisible());
    vue->boutonListe()->click();
    EXPECT_TRUE(vue->liste()->isVisible());
    capturer(QStringLiteral("tout-envoyer"));
    // Newest first; a waiting piece reads as its summary.
    EXPECT_EQ(vue->modele()->data(vue->modele()->index(0), PiecesEnAttenteModel::LocalIdRole).toString(), "m2");
    EXPECT_TRUE(vue->modele()->data(vue->modele()->index(0), Qt::DisplayRole).toString().startsWith("L'entrée de 4 × "));

    // Offline, the drain runs and nothing arrives.
    repondre("registerPayment");
    repondre("stockRegisterMoves");
    backend_->link().setState(backend::NetworkLink::State::Offline);
    demarrerLaFile(adminUid_);
    ASSERT_NE(vue->boutonToutEnvoyer(), nullptr);
    vue->boutonToutEnvoyer()->click();
    EXPECT_TRUE(vue->envoiEnCours());
    EXPECT_EQ(vue->departEnvoi(), 5);
    ASSERT_NE(vue->barre(), nullptr);
    EXPECT_TRUE(vue->textes().contains("0 sur 5 envoyé(s)…"));
    capturer(QStringLiteral("tout-envoyer-envoi"));
    // Every waiting piece has been tried: none arrived.
    ASSERT_TRUE(waitUntil([&] {
        for (const char *id : {"v1", "v2", "v3", "m1"})
            if (ligne(id).value("attempts").toInt() < 1)
                return false;
        return true;
    }, 10000));
    EXPECT_EQ(vue->total(), 5);
    EXPECT_TRUE(appels_.isEmpty());

    // The network returns: everything leaves, once each, and the sheet goes
    // back to idle by itself.
    backend_->link().setState(backend::NetworkLink::State::Online);
    SyncCoordinator::instance().pokeOutbox();
    ASSERT_TRUE(waitUntil([&] { return vue->total() == 0 && !vue->envoiEnCours(); }, 20000));
    EXPECT_EQ(appels_.value("registerPayment"), 3);
    EXPECT_EQ(appels_.value("stockRegisterMoves"), 2);
    EXPECT_EQ(vue->titre(), QStringLiteral("Rien d'autre n'attend l'envoi"));
    EXPECT_TRUE(vue->textes().contains(
        "Plus rien n'attend le réseau. Il reste seulement les pièces refusées ci-dessus, à traiter."));
    EXPECT_EQ(vue->boutonToutEnvoyer(), nullptr);
    EXPECT_FALSE(vue->liste()->isVisible());

    // "Réessayer" puts the refused piece back; it leaves too.
    ASSERT_NE(vue->boutonReessayerRefusees(), nullptr);
    vue->boutonReessayerRefusees()->click();
    ASSERT_TRUE(waitUntil([&] { return ligne("refusee").isEmpty(); }, 20000));
    ASSERT_TRUE(waitUntil([&] { return vue->titre() == QStringLiteral("Tout est envoyé"); }));
    EXPECT_TRUE(vue->textes().contains("Rien n'attend le réseau. Vos ventes, votre stock, vos fiches clients et vos "
                                       "messages sont tous arrivés."));
    ASSERT_TRUE(waitUntil([&] { return !bouton->isVisibleTo(contexte()); }));
}

TEST_F(OutboxSheetTest, QueuedPieceSheetWhatEachUserMayDo)
{
    const QString caissier =
        membre("caisse@atelier.cd", "commercial", {{"cashCities", backend::Value(backend::Array{backend::Value("c1")})}});
    const QString vendeur = membre("vente@atelier.cd", "commercial");
    enfiler("neuve", "register_payment", paiement("a"));
    enfiler("tentee", "register_payment", paiement("b"), 0, "pending", 2, "réseau");
    enfiler("refusee", "register_stock_moves", entreeDeStock("c"), 0, "failed", 1, "Article inconnu");
    enfiler("envol", "register_payment", paiement("d"), 0, "in_flight");

    struct Attendu
    {
        const char *piece;
        bool retrait;
        QString texte; // shown in place of the button, or besides it
    };
    const QString seulAdmin = QStringLiteral("Seul un administrateur peut retirer une pièce qui attend l'envoi.");
    const QString enCours = QStringLiteral("Elle est EN COURS D'ENVOI : elle est peut-être déjà au serveur. Attendez la "
                                           "fin de l'envoi ; une fois arrivée, elle s'annule depuis le journal, avec "
                                           "sa contre-partie.");
    const struct
    {
        QString email;
        QString uid;
        QList<Attendu> cas;
    } utilisateurs[] = {
        {kAdminEmail, adminUid_,
         {{"neuve", true, "En attente d'envoi"},
          {"tentee", false, seulAdmin},
          {"refusee", true, "Refusée par le serveur"},
          {"envol", false, enCours}}},
        {"caisse@atelier.cd", caissier,
         {{"neuve", false, seulAdmin}, {"refusee", true, "Dernier motif : Article inconnu"}, {"envol", false, enCours}}},
        {"vente@atelier.cd", vendeur, {{"refusee", false, seulAdmin}}},
    };
    for (const auto &u : utilisateurs) {
        connecter(u.email, u.uid);
        montrer();
        for (const Attendu &a : u.cas) {
            KovraSheet *sheet = PieceEnFileSheet::ouvrirSheet(contexte(), a.piece);
            ASSERT_NE(sheet, nullptr);
            auto *vue = qobject_cast<PieceEnFileSheet *>(sheet->contenu());
            ASSERT_TRUE(waitUntil([&] { return vue->recue(); }));
            EXPECT_EQ(vue->boutonRetirer() != nullptr, a.retrait) << u.email.toStdString() << " " << a.piece;
            EXPECT_TRUE(vue->textes().contains(a.texte)) << u.email.toStdString() << " " << a.piece;
            EXPECT_EQ(vue->boutonBloquee() != nullptr, QString(a.piece) == "refusee");
            sheet->fermer();
            pumpEvents(10);
        }
    }
    // The tried piece counts its tries.
    KovraSheet *sheet = PieceEnFileSheet::ouvrirSheet(contexte(), "tentee");
    auto *vue = qobject_cast<PieceEnFileSheet *>(sheet->contenu());
    ASSERT_TRUE(waitUntil([&] { return vue->recue(); }));
    EXPECT_TRUE(vue->textes().contains("2 essai(s)"));
}

TEST_F(OutboxSheetTest, WithdrawingFromTheSheetLeavesOtherPiecesAlone)
{
    connecter(kAdminEmail, adminUid_);
    montrer();
    enfiler("entree", "register_stock_moves", entreeDeStock("m1", "p1"));
    enfiler("autre", "register_stock_moves", entreeDeStock("m2", "p1"));
    ASSERT_EQ(lignesDeStock("entree"), 1);

    KovraSheet *sheet = PieceEnFileSheet::ouvrirSheet(contexte(), "entree");
    auto *vue = qobject_cast<PieceEnFileSheet *>(sheet->contenu());
    ASSERT_TRUE(waitUntil([&] { return vue->boutonRetirer() != nullptr; }));
    QPointer<KovraSheet> garde(sheet);

    capturer(QStringLiteral("piece-en-file"));
    // "Garder" keeps it.
    vue->boutonRetirer()->click();
    ASSERT_TRUE(waitUntil([] { return ouvert<QDialog>("confirmationRetrait") != nullptr; }));
    if (!qEnvironmentVariable("KOVRA_CAPTURES").isEmpty())
        ouvert<QDialog>("confirmationRetrait")->grab().save(qEnvironmentVariable("KOVRA_CAPTURES") + "/confirmation.png");
    QDialog *confirmation = ouvert<QDialog>("confirmationRetrait");
    EXPECT_TRUE(bouton(confirmation, "Retirer définitivement"));
    EXPECT_FALSE(vue->boutonRetirer()->isEnabled());
    bouton(confirmation, "Garder")->click();
    ASSERT_TRUE(waitUntil([&] { return vue->boutonRetirer() && vue->boutonRetirer()->isEnabled(); }));
    EXPECT_FALSE(ligne("entree").isEmpty());

    // Confirmed: gone with its stock lines; the other piece stays.
    vue->boutonRetirer()->click();
    ASSERT_TRUE(waitUntil([] { return ouvert<QDialog>("confirmationRetrait") != nullptr; }));
    bouton(ouvert<QDialog>("confirmationRetrait"), "Retirer définitivement")->click();
    ASSERT_TRUE(waitUntil([&] { return garde.isNull() || garde->ferme(); }));
    EXPECT_TRUE(ligne("entree").isEmpty());
    EXPECT_EQ(lignesDeStock("entree"), 0);
    EXPECT_FALSE(ligne("autre").isEmpty());
    EXPECT_EQ(lignesDeStock("autre"), 1);
    ASSERT_TRUE(waitUntil([&] { return messageVu("Retirée : elle ne partira pas."); }));

    // By identifier: a piece that has left is said so, with no dialog.
    bool resultat = true;
    bool fini = false;
    auto lancer = [&]() -> QCoro::Task<void> {
        resultat = co_await retirerParIdentifiant(contexte(), "entree");
        fini = true;
    };
    auto t = lancer();
    ASSERT_TRUE(waitUntil([&] { return fini; }));
    EXPECT_FALSE(resultat);
    ASSERT_TRUE(waitUntil([&] { return messageVu("Cette pièce n'est plus sur l'appareil"); }));
}

TEST_F(OutboxSheetTest, APieceBeingSentCannotBeWithdrawn)
{
    connecter(kAdminEmail, adminUid_);
    montrer();
    enfiler("v", "register_payment", paiement("v"));
    KovraSheet *sheet = PieceEnFileSheet::ouvrirSheet(contexte(), "v");
    auto *vue = qobject_cast<PieceEnFileSheet *>(sheet->contenu());
    ASSERT_TRUE(waitUntil([&] { return vue->boutonRetirer() != nullptr; }));
    const db::OutboxRow avant = row("v");
    const ResumeRetrait resume = resumerRetrait(avant, {});

    // The network returns and the drain takes the piece; the server holds
    // the call. The sheet follows: no withdrawal any more.
    repondre("registerPayment", /*tenir=*/true);
    demarrerLaFile(adminUid_);
    ASSERT_TRUE(waitUntil([&] { return appels_.value("registerPayment") == 1; }, 10000));
    ASSERT_TRUE(waitUntil([&] { return vue->boutonRetirer() == nullptr; }));
    EXPECT_TRUE(vue->textes().contains("En cours d'envoi"));

    // A confirmation given just before the claim comes too late.
    bool resultat = true;
    bool fini = false;
    auto lancer = [&]() -> QCoro::Task<void> {
        resultat = co_await retirerAvecConfirmation(contexte(), avant, resume);
        fini = true;
    };
    auto t = lancer();
    ASSERT_TRUE(waitUntil([] { return ouvert<QDialog>("confirmationRetrait") != nullptr; }));
    bouton(ouvert<QDialog>("confirmationRetrait"), "Retirer définitivement")->click();
    ASSERT_TRUE(waitUntil([&] { return fini; }));
    EXPECT_FALSE(resultat);
    EXPECT_EQ(ligne("v").value("status").toString(), "in_flight");
    ASSERT_TRUE(waitUntil([&] { return messageVu("Trop tard : elle est partie"); }));

    // The server answers: the piece arrived once, and the sheet says so.
    libere_ = true;
    ASSERT_TRUE(waitUntil([&] { return vue->recue() && !vue->piece(); }, 20000));
    EXPECT_TRUE(vue->textes().contains("Pièce partie"));
    EXPECT_EQ(appels_.value("registerPayment"), 1);
}

TEST_F(OutboxSheetTest, BlockedPieceRetriesAndCorrectsTheAmount)
{
    connecter(kAdminEmail, adminUid_);
    montrer();
    QVariantList lignes;
    for (int i = 0; i < 15; ++i)
        lignes.append(QVariantMap{{"productId", QStringLiteral("p%1").arg(i)}, {"name", QStringLiteral("Article %1").arg(i)},
                                  {"nature", "produit"}, {"qte", 1}, {"pv", 2.5}});
    enfiler("vente", "register_operation",
            {{"iu", "iu-1"}, {"devise", "USD"}, {"paid", 0}, {"due", 0}, {"lines", lignes}}, 0, "failed", 4, {});
    enfiler("refus", "register_operation", {{"iu", "iu-2"}, {"devise", "USD"}, {"paid", 5}}, 0, "failed", 2,
            "Facture soldée");

    // Sent again unchanged.
    KovraSheet *s1 = PieceBloqueeSheet::ouvrirSheet(contexte(), row("refus"));
    auto *b1 = qobject_cast<PieceBloqueeSheet *>(s1->contenu());
    EXPECT_EQ(b1->boutonCorriger(), nullptr); // paid: the amount is not in question
    QPointer<KovraSheet> g1(s1);
    b1->boutonReessayer()->click();
    ASSERT_TRUE(waitUntil([&] { return g1.isNull() || g1->ferme(); }));
    EXPECT_EQ(ligne("refus").value("status").toString(), "pending");
    EXPECT_EQ(ligne("refus").value("attempts").toInt(), 0);

    // The sale whose amount cashed is 0.
    KovraSheet *s2 = PieceBloqueeSheet::ouvrirSheet(contexte(), row("vente"));
    auto *b2 = qobject_cast<PieceBloqueeSheet *>(s2->contenu());
    const QStringList textes = b2->textes();
    EXPECT_TRUE(textes.contains("Aucun motif enregistré."));
    EXPECT_TRUE(textes.contains("4 tentative(s)"));
    EXPECT_TRUE(textes.contains("Vente de comptoir"));
    EXPECT_TRUE(textes.contains("37,5 USD"));
    EXPECT_TRUE(textes.contains("… et 3 autre(s)."));
    EXPECT_TRUE(textes.contains("Article 11  ×1  ·  2,5 USD"));
    EXPECT_FALSE(textes.contains("Article 12  ×1  ·  2,5 USD"));
    ASSERT_NE(b2->boutonCorriger(), nullptr);
    ASSERT_NE(b2->boutonRetirer(), nullptr);
    capturer(QStringLiteral("piece-bloquee"));
    if (!qEnvironmentVariable("KOVRA_CAPTURES").isEmpty()) {
        // Dark and narrow: a new sheet over the same piece.
        KovraTheme::apply(KovraTheme::forMode(ThemeMode::Dark, KovraTheme::kDefaultBrand));
        racine_->resize(420, 760);
        KovraSheet *sombre = PieceBloqueeSheet::ouvrirSheet(contexte(), row("vente"));
        capturer(QStringLiteral("piece-bloquee-sombre-etroit"));
        sombre->fermer();
        KovraSheet *tout = ToutEnvoyerSheet::ouvrirSheet(contexte());
        capturer(QStringLiteral("tout-envoyer-sombre-etroit"));
        tout->fermer();
        KovraTheme::apply(KovraTheme::forMode(ThemeMode::Light, KovraTheme::kDefaultBrand));
        racine_->resize(900, 760);
        pumpEvents(30);
    }

    // An amount that does not read is refused in the sheet.
    b2->boutonCorriger()->click();
    ASSERT_TRUE(waitUntil([] { return ouvert<QDialog>("saisieMontantEncaisse") != nullptr; }));
    auto *champ = ouvert<QDialog>("saisieMontantEncaisse")->findChild<QLineEdit *>("champMontant");
    EXPECT_EQ(champ->text(), QStringLiteral("37,5")); // the articles' total is proposed
    champ->setText("abc");
    bouton(ouvert<QDialog>("saisieMontantEncaisse"), "Corriger et renvoyer")->click();
    ASSERT_TRUE(waitUntil([&] { return !b2->erreur().isEmpty(); }));
    EXPECT_EQ(b2->erreur(), QStringLiteral("Le montant doit être supérieur à zéro : c'est précisément ce que le serveur "
                                           "refuse."));
    EXPECT_EQ(ligne("vente").value("status").toString(), "failed");

    QPointer<KovraSheet> g2(s2);
    b2->boutonCorriger()->click();
    ASSERT_TRUE(waitUntil([] { return ouvert<QDialog>("saisieMontantEncaisse") != nullptr; }));
    ouvert<QDialog>("saisieMontantEncaisse")->findChild<QLineEdit *>("champMontant")->setText("30,5");
    bouton(ouvert<QDialog>("saisieMontantEncaisse"), "Corriger et renvoyer")->click();
    ASSERT_TRUE(waitUntil([&] { return g2.isNull() || g2->ferme(); }));
    const QVariantMap apres = ligne("vente");
    EXPECT_EQ(apres.value("status").toString(), "pending");
    EXPECT_EQ(apres.value("attempts").toInt(), 0);
    EXPECT_DOUBLE_EQ(QJsonDocument::fromJson(apres.value("payload_json").toString().toUtf8())["paid"].toDouble(), 30.5);
    ASSERT_TRUE(waitUntil([&] { return messageVu("Montant corrigé : 30,5 USD. La pièce repart."); }));
}

} // namespace
} // namespace kovra::test
