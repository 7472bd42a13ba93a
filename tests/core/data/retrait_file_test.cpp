// Withdrawing a queued piece: who may, what the person is told, and the
// withdrawal itself against the drain's claim.
#include "core/data/data_fixture.h"
#include "core/db/store_fixture.h"
#include "data/retrait_file.h"
#include "db/outbox_dao.h"
#include "db/outbox_kinds.h"

#include <QDateTime>
#include <QJsonDocument>

namespace kovra {
namespace {

using db::testing::await;

const QString kTid = QStringLiteral("t1");

db::OutboxRow ligne(const QString &id, const QString &kind, const QVariantMap &payload,
                    const QString &status = QStringLiteral("pending"), qint64 createdAt = 1000, int attempts = 0,
                    std::optional<QString> lastError = std::nullopt)
{
    db::OutboxRow r;
    r.localId = id;
    r.tenantId = kTid;
    r.kind = kind;
    r.payloadJson = QString::fromUtf8(QJsonDocument::fromVariant(payload).toJson(QJsonDocument::Compact));
    r.status = status;
    r.attempts = attempts;
    r.lastError = std::move(lastError);
    r.createdAt = createdAt;
    r.updatedAt = createdAt;
    return r;
}

QVariantMap produit(const QString &id, const QString &nom, double qte, double pv, const QString &devise = "USD")
{
    return {{"productId", id}, {"name", nom}, {"nature", "produit"}, {"qte", qte}, {"pv", pv}, {"devise", devise}};
}

QString nomCatalogue(const QString &id)
{
    return id == QLatin1String("p9") ? QStringLiteral("Huile 5 L") : id;
}

TEST(RetraitFile, WhoMayWithdrawWhat)
{
    struct Cas
    {
        const char *nom;
        bool admin, caisse, tentee;
        const char *statut;
        bool attendu;
    };
    const Cas cas[] = {
        {"admin, pending never tried", true, false, false, "pending", true},
        {"admin, pending already tried", true, true, true, "pending", false},
        {"admin, failed", true, false, true, "failed", true},
        {"admin, in flight", true, true, false, "in_flight", false},
        {"cashier, pending never tried", false, true, false, "pending", false},
        {"cashier, failed", false, true, true, "failed", true},
        {"cashier, in flight", false, true, false, "in_flight", false},
        {"nobody, failed", false, false, true, "failed", false},
        {"admin, unknown status", true, false, false, "weird", false},
    };
    for (const Cas &c : cas)
        EXPECT_EQ(peutRetirerDeLaFile(c.admin, c.caisse, c.tentee, QString::fromLatin1(c.statut)), c.attendu) << c.nom;

    EXPECT_FALSE(pieceDejaTentee(ligne("a", "register_operation", {})));
    EXPECT_TRUE(pieceDejaTentee(ligne("a", "register_operation", {}, "pending", 1, 1)));
    EXPECT_TRUE(pieceDejaTentee(ligne("a", "register_operation", {}, "pending", 1, 0, QStringLiteral("refus"))));
    EXPECT_FALSE(pieceDejaTentee(ligne("a", "register_operation", {}, "pending", 1, 0, QStringLiteral("   "))));
}

TEST(RetraitFile, DatesAndListsOfQuantities)
{
    const qint64 at = QDateTime(QDate(2025, 3, 5), QTime(9, 7)).toMSecsSinceEpoch();
    EXPECT_EQ(dateDePiece(at), QStringLiteral("05/03/2025 à 09:07"));
    EXPECT_EQ(listeDeQuantites({}), QString());
    EXPECT_EQ(listeDeQuantites({"a", "b", "c"}), QStringLiteral("a, b, c"));
    EXPECT_EQ(listeDeQuantites({"a", "b", "c", "d", "e"}), QStringLiteral("a, b, c et 2 autre(s)"));
}

TEST(RetraitFile, SaleSummary)
{
    const qint64 at = QDateTime(QDate(2025, 3, 5), QTime(9, 7)).toMSecsSinceEpoch();
    QVariantList lignes{produit("p1", "Savon", 2, 1.5), produit("p2", " Riz ", 1, 20), produit("p3", "Sel", 3, 1),
                        produit("p4", "Sucre", 1, 4), produit("p9", "", 1, 0, "CDF")};
    QVariantMap vente{{"iu", "v1"},
                      {"devise", "USD"},
                      {"paid", 30},
                      {"remisePointsUtilises", 12},
                      {"contactName", "Awa"},
                      {"client", QVariantMap{{"entreprise", " Boutique Lumière "}}},
                      {"lines", lignes}};
    const ResumeRetrait r = resumerRetrait(ligne("s1", "register_operation", vente, "pending", at), nomCatalogue);
    EXPECT_EQ(r.question, QStringLiteral("Retirer cette vente ?"));
    EXPECT_EQ(r.description, QStringLiteral("La vente de 2 × Savon, 1 × Riz, 3 × Sel et 1 autre(s) - 30 USD pour "
                                            "Boutique Lumière du 05/03/2025 à 09:07"));
    EXPECT_EQ(r.effets,
              (QStringList{"Elle ne partira pas au serveur : elle n'aura jamais eu lieu.",
                           "Le stock de cet appareil est rétabli : +2 Savon, +1 Riz, +3 Sel, +1 Sucre, +1 Huile 5 L.",
                           "La caisse de cet appareil ne compte plus ces 30 USD : l'argent reçu doit être rendu au "
                           "client, ou la vente ressaisie.",
                           "Les 12 point(s) de fidélité engagés sont rendus au client."}));
    EXPECT_EQ(r.avertissements.size(), 1);
    EXPECT_TRUE(r.possible);
    EXPECT_TRUE(r.raison.isEmpty());

    // An invoice with two instalments queued behind it, one on another piece.
    vente["kind"] = "invoice";
    vente["paid"] = 0;
    vente.remove("client");
    vente["lines"] = QVariantList{produit("p1", "Savon", 2, 1.5)};
    const db::OutboxRow facture = ligne("f1", "register_operation", vente, "pending", at);
    const QList<db::OutboxRow> suivantes{
        facture,
        ligne("v1", "register_payment", {{"operationId", "file:f1"}, {"amount", 1}}, "pending", at + 1),
        ligne("v2", "register_payment", {{"operationId", "file:f1"}, {"amount", 1}}, "pending", at + 2),
        ligne("v3", "register_payment", {{"operationId", "file:autre"}, {"amount", 1}}, "pending", at + 3)};
    const ResumeRetrait f = resumerRetrait(facture, nomCatalogue, suivantes);
    EXPECT_EQ(f.question, QStringLiteral("Retirer cette facture ?"));
    EXPECT_EQ(f.description, QStringLiteral("La facture de 2 × Savon - 3 USD pour Awa du 05/03/2025 à 09:07"));
    ASSERT_EQ(f.avertissements.size(), 2);
    EXPECT_EQ(f.avertissements.at(1), QStringLiteral("2 versement(s) sur cette pièce attendent derrière : le serveur "
                                                     "les refusera, retirez-les aussi."));
}

TEST(RetraitFile, SummaryOfEachKind)
{
    const qint64 at = QDateTime(QDate(2025, 12, 1), QTime(18, 30)).toMSecsSinceEpoch();
    const QString d = QStringLiteral("01/12/2025 à 18:30");
    QVariantMap entree{{"mu", "m1"}, {"type", "entree"}, {"cityId", "c1"}, {"lines", QVariantList{produit("p9", "", 10, 0)}}};
    QVariantMap inventaire{{"mu", "m2"}, {"type", "inventaire"}, {"cityId", "c1"}, {"motif", "Stock INITIAL"},
                           {"lines", QVariantList{produit("p9", "", 4, 0)}}};
    QVariantMap sortie{{"mu", "m3"}, {"type", "sortie"}, {"cityId", "c1"}, {"lines", QVariantList{produit("p9", "", 1, 0)}}};

    struct Cas
    {
        const char *nom;
        db::OutboxRow row;
        QString question;
        QString description;
        QStringList effets;
    };
    const Cas cas[] = {
        {"instalment", ligne("a", "register_payment", {{"payId", "x"}, {"amount", 12.5}, {"devise", "USD"}}, "pending", at),
         "Retirer ce versement ?", "Le versement de 12,5 USD sur facture, du " + d,
         {"Il ne sera pas enregistré : la facture reste due de ce montant, et la caisse de cet appareil ne le compte plus."}},
        {"stock entry", ligne("b", "register_stock_moves", entree, "pending", at), "Retirer cette entrée de stock ?",
         "L'entrée de 10 × Huile 5 L, du " + d, {"Le stock de cet appareil redescend d'autant."}},
        {"initial stock count", ligne("c", "register_stock_moves", inventaire, "pending", at), "Retirer cet inventaire ?",
         "L'inventaire (4 × Huile 5 L comptés), du " + d,
         {"Le stock de cet appareil revient au chiffre d'avant ce comptage.",
          "L'article lui-même reste au catalogue : seul son stock initial est retiré."}},
        {"failed stock exit", ligne("e", "register_stock_moves", sortie, "failed", at, 4, QStringLiteral("refus")),
         "Retirer cette sortie de stock ?", "La sortie de 1 × Huile 5 L, du " + d,
         {"Le stock de cet appareil remonte d'autant.",
          "Elle avait été refusée par le serveur : elle ne comptait déjà plus dans le stock."}},
        {"customer record",
         ligne("f", "import_contacts", {{"contacts", QVariantList{QVariantMap{{"name", "Jean"}, {"phone", "243810"}}}}},
               "pending", at),
         "Retirer cette fiche client ?", "La fiche de Jean 243810, du " + d, {"Elle ne sera pas créée au serveur."}},
        {"anonymous customer record", ligne("g", "import_contacts", {{"contacts", QVariantList{}}}, "pending", at),
         "Retirer cette fiche client ?", "La fiche client du " + d, {"Elle ne sera pas créée au serveur."}},
        {"punch", ligne("h", "presence_manuelle", {}, "pending", at), "Retirer ce pointage ?", "Le pointage du " + d,
         {"Il ne sera pas enregistré : la présence devra être saisie autrement."}},
        {"other kind", ligne("i", "ticket_creer", {}, "pending", at), "Retirer cette pièce ?", "La pièce du " + d,
         {"Elle ne sera pas envoyée au serveur."}},
    };
    for (const Cas &c : cas) {
        const ResumeRetrait r = resumerRetrait(c.row, nomCatalogue);
        EXPECT_EQ(r.question, c.question) << c.nom;
        EXPECT_EQ(r.description, c.description) << c.nom;
        EXPECT_EQ(r.effets, c.effets) << c.nom;
    }

    // A payload that does not read gives a summary without figures.
    db::OutboxRow illisible = ligne("j", "register_stock_moves", {}, "pending", at);
    illisible.payloadJson = QStringLiteral("{pas du json");
    const ResumeRetrait r = resumerRetrait(illisible, nomCatalogue);
    EXPECT_EQ(r.question, QStringLiteral("Retirer ce mouvement de stock ?"));
    EXPECT_EQ(r.description, "Le mouvement de stock du " + d);
}

TEST(RetraitFile, PiecesBehindAStockEntryAreWarnedAboutButNotBehindAnExit)
{
    QVariantMap entree{{"mu", "m1"}, {"type", "entree"}, {"cityId", "c1"}, {"lines", QVariantList{produit("p1", "Savon", 5, 0)}}};
    QVariantMap sortie = entree;
    sortie["type"] = "sortie";
    const db::OutboxRow e = ligne("e", "register_stock_moves", entree, "pending", 100);
    const db::OutboxRow s = ligne("s", "register_stock_moves", sortie, "pending", 100);
    const QList<db::OutboxRow> derriere{
        ligne("v1", "register_operation", {{"lines", QVariantList{produit("p1", "Savon", 1, 2)}}}, "pending", 101),
        ligne("v2", "register_operation", {{"lines", QVariantList{produit("p2", "Riz", 1, 2)}}}, "pending", 102),
        ligne("m2", "register_stock_moves", sortie, "pending", 103),
        ligne("avant", "register_operation", {{"lines", QVariantList{produit("p1", "Savon", 1, 2)}}}, "pending", 99)};

    const ResumeRetrait re = resumerRetrait(e, nomCatalogue, QList<db::OutboxRow>{e} + derriere);
    ASSERT_EQ(re.avertissements.size(), 1);
    EXPECT_TRUE(re.avertissements.first().startsWith(
        QStringLiteral("2 pièce(s) touchant ce(s) même(s) article(s) attendent derrière")));
    EXPECT_TRUE(resumerRetrait(s, nomCatalogue, derriere).avertissements.isEmpty());
}

class RetraitFileStore : public db::testing::StoreTest
{
protected:
    void queue(const QString &id, const QString &kind, const QVariantMap &payload)
    {
        await(store->outboxDao().enqueue(db::OutboxCompanion::insert(
            id, kTid, kind, QString::fromUtf8(QJsonDocument::fromVariant(payload).toJson()), 1000, 1000)));
    }
    int rows(const QString &id)
    {
        return scalar("SELECT COUNT(*) FROM outbox WHERE local_id = ?", {id}).toInt();
    }
    int stockLines(const QString &id)
    {
        return scalar("SELECT COUNT(*) FROM outbox_stock WHERE local_id = ?", {id}).toInt();
    }
    test::LogRecorder logs;
};

TEST_F(RetraitFileStore, AClaimedPieceIsNeverWithdrawnAndAnotherUsersPieceStays)
{
    const QVariantMap vente{{"iu", "v1"}, {"lines", QVariantList{produit("p1", "Savon", 2, 1)}}};
    queue("mine", "register_operation", vente);
    queue("theirs", "register_operation", vente);
    ASSERT_EQ(stockLines("mine"), 1);

    // The drain claims the piece: the withdrawal comes too late.
    ASSERT_TRUE(await(store->outboxDao().markInFlight(kTid, "mine")));
    EXPECT_FALSE(await(retirerPieceDeLaFile(*store, "mine", "Awa (u1)", "La vente", kTid)));
    EXPECT_EQ(rows("mine"), 1);
    EXPECT_EQ(stockLines("mine"), 1);
    EXPECT_TRUE(logs.contains("[FILE] retrait REFUSÉ (déjà partie ou en cours d'envoi) par Awa (u1) : mine"));

    // Back to the queue (the send failed): now it goes, with its stock lines,
    // and nothing of the other piece changes.
    await(store->outboxDao().recordFailure(kTid, "mine", 1, QStringLiteral("réseau"), "pending"));
    EXPECT_TRUE(await(retirerPieceDeLaFile(*store, "mine", "Awa (u1)", "La vente", kTid)));
    EXPECT_EQ(rows("mine"), 0);
    EXPECT_EQ(stockLines("mine"), 0);
    EXPECT_EQ(rows("theirs"), 1);
    EXPECT_EQ(stockLines("theirs"), 1);
    EXPECT_TRUE(logs.contains("[FILE] RETRAIT par Awa (u1) (tenant t1, pièce mine) : La vente"));

    // A piece of another workspace with the same identifier is out of reach.
    EXPECT_FALSE(await(retirerPieceDeLaFile(*store, "theirs", "Awa (u1)", "La vente", QStringLiteral("t2"))));
    EXPECT_EQ(rows("theirs"), 1);
}

} // namespace
} // namespace kovra
