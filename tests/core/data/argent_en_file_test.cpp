// The queued money and stock view: parsing outbox rows into items, the cash
// entries they produce, the journal, stock and loyalty figures merged with
// the queue, and the live list over a real local store.
#include "data/argent_en_file.h"

#include "db/outbox_dao.h"
#include "models/payment_mode.h"
#include "core/db/store_fixture.h"

#include <gtest/gtest.h>
#include <ostream>

namespace kovra {

template <typename V>
void PrintTo(const OrderedMap<QString, V> &m, std::ostream *os)
{
    *os << '{';
    bool first = true;
    for (const auto &[k, v] : m) {
        *os << (first ? "" : ", ") << k.toStdString() << ": ";
        ::testing::internal::UniversalPrint(v, os);
        first = false;
    }
    *os << '}';
}

} // namespace kovra

using namespace kovra;

namespace {

constexpr qint64 kT0 = 1773480000000; // 2026-03-14, a whole minute

ArgentEnFile lire(const QString &kind, const QString &payload, const QString &localId = "L1",
                  const QString &statut = "pending", qint64 createdAt = kT0)
{
    auto item = lireArgentEnFile(createdAt, kind, localId, payload, statut);
    if (!item) {
        ADD_FAILURE() << "not parsed: " << payload.toStdString();
        return *lireArgentEnFile(createdAt, kind, localId, "{}", statut);
    }
    return *item;
}

ArgentEnFile vente(const QString &payload, const QString &localId = "L1", const QString &statut = "pending",
                   qint64 createdAt = kT0)
{
    return lire("register_operation", payload, localId, statut, createdAt);
}

ArgentEnFile mouvement(const QString &payload, const QString &localId = "M1", const QString &statut = "pending",
                       qint64 createdAt = kT0)
{
    return lire("register_stock_moves", payload, localId, statut, createdAt);
}

QStringList idsOf(const QList<CashEntry> &entries)
{
    QStringList out;
    for (const CashEntry &e : entries)
        out << e.id();
    return out;
}

// ---- Parsing -------------------------------------------------------------

TEST(LireArgentEnFile, ARowThatIsNotAJsonObjectGivesNoItem)
{
    for (const char *payload : {"", "pas du json", "[1,2]", "\"texte\"", "12", "{\"paid\": 3"})
        EXPECT_FALSE(lireArgentEnFile(kT0, "register_operation", "L1", payload).has_value()) << payload;
    EXPECT_TRUE(lireArgentEnFile(kT0, "register_operation", "L1", "{}").has_value());
}

TEST(LireArgentEnFile, FieldsCommonToEveryKind)
{
    const ArgentEnFile item = vente(R"({"paymentMode": 3, "aValider": true})", "L9", "in_flight");
    EXPECT_EQ(item.localId(), "L9");
    EXPECT_EQ(item.kind(), "register_operation");
    EXPECT_EQ(item.statut(), "in_flight");
    EXPECT_EQ(item.date(), QDateTime::fromMSecsSinceEpoch(kT0));
    EXPECT_EQ(item.date().timeSpec(), Qt::LocalTime);
    EXPECT_EQ(item.mode(), 3);
    EXPECT_EQ(item.modeLabel(), "M-Pesa");
    EXPECT_TRUE(item.aValider());

    const auto byDefault = lireArgentEnFile(kT0, "register_operation", "L1", "{}");
    ASSERT_TRUE(byDefault);
    EXPECT_EQ(byDefault->statut(), "pending");
    EXPECT_EQ(byDefault->mode(), 1);
    EXPECT_EQ(byDefault->modeLabel(), "Cash");
    EXPECT_FALSE(byDefault->aValider());

    // Only the boolean true marks a piece awaiting validation.
    EXPECT_FALSE(mouvement(R"({"aValider": "true"})").aValider());
    EXPECT_FALSE(mouvement(R"({"aValider": 1})").aValider());
}

class LireAvecModesDeLEspace : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PaymentMode::setAll({PaymentMode::cash(), PaymentMode(7, "Wave"), PaymentMode(2, "Visa")});
    }
    void TearDown() override { PaymentMode::setAll(PaymentMode::builtIns()); }
};

TEST_F(LireAvecModesDeLEspace, TheModeLabelComesFromTheWorkspaceList)
{
    EXPECT_EQ(vente(R"({"paymentMode": 7})").modeLabel(), "Wave");
    EXPECT_EQ(vente(R"({"paymentMode": 2})").modeLabel(), "Visa");
    // Built-in 3 is not in this workspace's list.
    EXPECT_EQ(vente(R"({"paymentMode": 3})").modeLabel(), "Cash");
    EXPECT_EQ(vente(R"({"paymentMode": 3})").mode(), 3);
}

TEST(LireArgentEnFile, PayloadNumbersAndTexts)
{
    const struct
    {
        const char *paid;
        double montant;
    } cases[] = {
        {"12.5", 12.5}, {"\"12.5\"", 12.5}, {"\" 8 \"", 8}, {"\"douze\"", 0}, {"true", 0},
        {"null", 0},    {"[3]", 0},         {"\"1e3\"", 1000}, {"\"inf\"", 0}, {"\"nan\"", 0},
    };
    for (const auto &c : cases) {
        const QString payload = QStringLiteral(R"({"devise":"USD","paid":%1})").arg(QString::fromUtf8(c.paid));
        EXPECT_DOUBLE_EQ(vente(payload).montant(), c.montant) << c.paid;
    }
    // A number under a text key reads as its text form.
    const ArgentEnFile item = vente(R"({"iu": 42, "devise": "USD", "conversationId": null})");
    EXPECT_EQ(item.id(), "42");
    EXPECT_TRUE(item.conversationId().isEmpty());
}

TEST(LireArgentEnFile, SaleLoyaltyPointsAreRoundedHalfAwayFromZero)
{
    const struct
    {
        const char *points;
        int expected;
    } cases[] = {{"2.5", 3}, {"2.4", 2}, {"\"3.5\"", 4}, {"-2.5", -3}, {"7", 7}};
    for (const auto &c : cases) {
        const QString payload = QStringLiteral(R"({"remisePointsUtilises":%1,"remisePointsValeur":"4.5"})")
                                    .arg(QString::fromUtf8(c.points));
        const ArgentEnFile item = vente(payload);
        EXPECT_EQ(item.remisePointsUtilises(), c.expected) << c.points;
        EXPECT_DOUBLE_EQ(item.remisePointsValeur(), 4.5);
    }
}

TEST(LireArgentEnFile, SalePaidWithAReceiptInAnotherCurrency)
{
    const ArgentEnFile item = vente(R"({"iu":"iu-1","devise":"USD","paid":100,
        "payments":[{"amount":100,"devise":"USD","recu":{"montant":250000,"devise":"CDF"}}]})",
                                    "L1");
    EXPECT_EQ(item.id(), "iu-1");
    EXPECT_EQ(item.devise(), "USD");
    EXPECT_EQ(item.montant(), 0);
    EXPECT_EQ(item.autresDevises(), (MontantsParCle{{"CDF", 250000}}));
    EXPECT_FALSE(item.ecriture().has_value());
    const QList<CashEntry> entries = item.ecritures();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].id(), "file:L1:CDF");
    EXPECT_EQ(entries[0].amountIn(), 250000);
    EXPECT_EQ(entries[0].deviseIn(), "CDF");
}

TEST(LireArgentEnFile, SalePaymentsInOtherCurrencies)
{
    const struct
    {
        const char *label;
        const char *payments;
        double montant;
        MontantsParCle autres;
    } cases[] = {
        {"sans reçu", R"([{"amount":20,"devise":"CDF"}])", 50, {{"CDF", 20}}},
        {"devise de la vente", R"([{"amount":50,"devise":"USD"}])", 50, {}},
        {"devise vide", R"([{"amount":20,"devise":""},{"amount":5}])", 50, {}},
        {"ordre de rencontre",
         R"([{"amount":3,"devise":"ZAR"},{"amount":20,"devise":"CDF"},{"amount":2,"devise":"ZAR"}])",
         50, {{"ZAR", 5}, {"CDF", 20}}},
        {"reçu d'un paiement en autre devise",
         R"([{"amount":20,"devise":"EUR","recu":{"montant":60000,"devise":"CDF"}}])",
         50, {{"CDF", 60000}}},
        {"reçu sans devise", R"([{"amount":20,"devise":"USD","recu":{"montant":60000}}])", 30, {}},
        {"reçu nul", R"([{"amount":20,"devise":"EUR","recu":{"montant":0,"devise":"CDF"}}])", 50, {{"EUR", 20}}},
        {"reçu non objet", R"([{"amount":20,"devise":"EUR","recu":"60000 CDF"}])", 50, {{"EUR", 20}}},
        {"reçus au-delà du payé", R"([{"amount":40,"devise":"USD","recu":{"montant":1,"devise":"CDF"}},
                                      {"amount":40,"devise":"USD","recu":{"montant":2,"devise":"EUR"}}])",
         0, {{"CDF", 1}, {"EUR", 2}}},
        {"éléments non objets", R"([12, "x", null, {"amount":1,"devise":"CDF"}])", 50, {{"CDF", 1}}},
        {"pas une liste", R"({"amount":20,"devise":"CDF"})", 50, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const ArgentEnFile item =
            vente(QStringLiteral(R"({"devise":"USD","paid":50,"payments":%1})").arg(QString::fromUtf8(c.payments)));
        EXPECT_DOUBLE_EQ(item.montant(), c.montant);
        EXPECT_EQ(item.autresDevises(), c.autres);
    }
}

TEST(LireArgentEnFile, CashEntriesOfASale)
{
    const ArgentEnFile item = vente(R"({"devise":"USD","paid":50,"paymentMode":4,
        "payments":[{"amount":20,"devise":"CDF"},{"amount":0,"devise":"EUR"}],
        "lines":[{"name":" Pain ","productId":"p1","nature":"produit","qte":1}]})",
                                    "L7", "pending", kT0);
    const QList<CashEntry> entries = item.ecritures();
    ASSERT_EQ(idsOf(entries), QStringList({"file:L7", "file:L7:CDF"}));

    CashEntryFields main;
    main.id = "file:L7";
    main.kind = CashKind::vente;
    main.label = "Pain";
    main.amountIn = 50;
    main.deviseIn = "USD";
    main.mode = 4;
    main.modeLabel = "Orange Money";
    main.at = QDateTime::fromMSecsSinceEpoch(kT0);
    main.enFile = true;
    main.localId = "L7";
    EXPECT_EQ(entries[0].fields(), main);
    ASSERT_TRUE(item.ecriture().has_value());
    EXPECT_EQ(*item.ecriture(), entries[0]);

    CashEntryFields other = main;
    other.id = "file:L7:CDF";
    other.amountIn = 20;
    other.deviseIn = "CDF";
    EXPECT_EQ(entries[1].fields(), other);
}

TEST(LireArgentEnFile, SaleLabelAndStock)
{
    const ArgentEnFile trois = vente(R"({"devise":"USD","paid":9,"lines":[
        {"name":"  Savon ","productId":"p1","nature":"produit","qte":2},
        {"name":"Pose","productId":"s1","nature":"service","qte":1},
        {"name":"Savon bleu","productId":"p1","nature":"produit","qte":"1.5"}]})");
    EXPECT_EQ(trois.libelle(), "Savon +2");
    EXPECT_EQ(trois.typeStock(), "sortie");
    EXPECT_EQ(trois.quantites(), (MontantsParCle{{"p1", 3.5}}));
    EXPECT_EQ(trois.noms(), (OrderedMap<QString, QString>{{"p1", "Savon bleu"}}));
    EXPECT_EQ(trois.ecriture()->label(), "Savon +2");

    const ArgentEnFile sansLignes = vente(R"({"devise":"USD","paid":9})");
    EXPECT_TRUE(sansLignes.libelle().isEmpty());
    EXPECT_TRUE(sansLignes.typeStock().isEmpty());
    EXPECT_EQ(sansLignes.ecriture()->label(), "Vente");

    const ArgentEnFile premiereNonObjet =
        vente(R"({"lines":["x",{"name":"B","productId":"p2","nature":"produit","qte":1}]})");
    EXPECT_EQ(premiereNonObjet.libelle(), "+1");
    EXPECT_EQ(premiereNonObjet.quantites(), (MontantsParCle{{"p2", 1}}));
    EXPECT_TRUE(vente(R"({"lines":[]})").libelle().isEmpty());
}

TEST(LireArgentEnFile, OnlyDeliveredSalesMoveStock)
{
    const struct
    {
        const char *label;
        const char *fields;
        bool moves;
    } cases[] = {
        {"livraison absente", R"("kind":"sale")", true},
        {"livrée", R"("kind":"invoice","delivered":true)", true},
        {"non livrée", R"("kind":"sale","delivered":false)", false},
        {"démonstration", R"("kind":"demo","delivered":true)", false},
        {"livraison en texte", R"("kind":"sale","delivered":"false")", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const ArgentEnFile item =
            vente(QStringLiteral(R"({%1,"lines":[{"name":"A","productId":"p1","nature":"produit","qte":2}]})")
                      .arg(QString::fromUtf8(c.fields)));
        EXPECT_EQ(item.typeStock(), c.moves ? "sortie" : "");
        EXPECT_EQ(item.quantites().isEmpty(), !c.moves);
        EXPECT_EQ(item.noms().isEmpty(), !c.moves);
        EXPECT_EQ(item.libelle(), "A");
        const MontantsParCle stock = stockAvecLaFile({{"p1", 10}}, {item}, "kin");
        EXPECT_EQ(stock.value("p1"), c.moves ? 8 : 10);
    }
}

TEST(LireArgentEnFile, InstalmentOnAnInvoice)
{
    const ArgentEnFile recu = lire("register_payment", R"({"payId":"pay-1","amount":10,"devise":"USD",
        "recu":{"montant":27000,"devise":"CDF"},"conversationId":"c1"})",
                                   "P1");
    EXPECT_EQ(recu.id(), "pay-1");
    EXPECT_EQ(recu.montant(), 27000);
    EXPECT_EQ(recu.devise(), "CDF");
    EXPECT_EQ(recu.libelle(), "Versement sur facture");
    EXPECT_TRUE(recu.conversationId().isEmpty());
    EXPECT_TRUE(recu.typeStock().isEmpty());
    const QList<CashEntry> entries = recu.ecritures();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].id(), "file:P1");
    EXPECT_EQ(entries[0].amountIn(), 27000);
    EXPECT_EQ(entries[0].deviseIn(), "CDF");
    EXPECT_EQ(entries[0].label(), "Versement sur facture");

    for (const char *sansEffet : {R"({"montant":0,"devise":"CDF"})", R"({"montant":27000,"devise":""})",
                                  R"({"montant":27000})", R"("27000 CDF")"}) {
        const ArgentEnFile item =
            lire("register_payment", QStringLiteral(R"({"amount":10,"devise":"USD","recu":%1})").arg(sansEffet));
        EXPECT_EQ(item.montant(), 10) << sansEffet;
        EXPECT_EQ(item.devise(), "USD") << sansEffet;
    }
}

TEST(LireArgentEnFile, DebtSettlement)
{
    const ArgentEnFile item = lire("settle_debt", R"({"settleId":"s-1","amount":"35","devise":"USD",
        "conversationId":"c1","paymentMode":5})",
                                   "D1");
    EXPECT_EQ(item.id(), "s-1");
    EXPECT_EQ(item.montant(), 35);
    EXPECT_EQ(item.conversationId(), "c1");
    EXPECT_EQ(item.libelle(), "Règlement de dette");
    ASSERT_EQ(item.ecritures().size(), 1);
    EXPECT_EQ(item.ecritures()[0].modeLabel(), "Airtel Money");
    EXPECT_FALSE(lire("settle_debt", R"({"amount":-5,"devise":"USD"})").ecriture().has_value());
}

TEST(LireArgentEnFile, StockMove)
{
    const ArgentEnFile item = mouvement(R"({"mu":"mu-1","type":"entree","cityId":"kin","motif":"  achat ",
        "invoiceNumber":" F-12 ","aValider":true,"paid":40,"devise":"USD","lines":[
        {"productId":"p1","qte":5,"exp":1790000000000},
        {"productId":"p2","qte":"2","exp":"1790000000000"},
        {"productId":"p1","qte":1,"exp":0},
        {"productId":"","qte":9},
        "x",
        {"productId":"p3","qte":1,"exp":-3}]})");
    EXPECT_EQ(item.id(), "mu-1");
    EXPECT_EQ(item.typeStock(), "entree");
    EXPECT_EQ(item.cityId(), "kin");
    EXPECT_EQ(item.motif(), "achat");
    EXPECT_EQ(item.invoiceNumber(), "F-12");
    EXPECT_TRUE(item.aValider());
    EXPECT_EQ(item.quantites(), (MontantsParCle{{"p1", 6}, {"p2", 2}, {"p3", 1}}));
    EXPECT_EQ(item.peremptions(), (OrderedMap<QString, qint64>{{"p1", 1790000000000}}));
    EXPECT_EQ(item.libelle(), "Entrée de stock");
    EXPECT_EQ(item.montant(), 0);
    EXPECT_TRUE(item.devise().isEmpty());
    EXPECT_TRUE(item.noms().isEmpty());
    EXPECT_FALSE(item.ecriture().has_value());
    EXPECT_TRUE(item.ecritures().isEmpty());

    const struct
    {
        const char *type;
        const char *libelle;
    } labels[] = {{"entree", "Entrée de stock"},
                  {"sortie", "Sortie de stock"},
                  {"inventaire", "Inventaire"},
                  {"transfert", "Mouvement de stock"},
                  {"", "Mouvement de stock"}};
    for (const auto &l : labels)
        EXPECT_EQ(mouvement(QStringLiteral(R"({"type":"%1"})").arg(l.type)).libelle(), QString::fromUtf8(l.libelle))
            << l.type;

    // Another kind is read by the same rules.
    const ArgentEnFile autre = lire("pointer_presence", R"({"mu":"m","type":"sortie","amount":4})");
    EXPECT_EQ(autre.id(), "m");
    EXPECT_EQ(autre.libelle(), "Sortie de stock");
    EXPECT_EQ(autre.montant(), 0);
}

// ---- Journal -------------------------------------------------------------

CashEntry serveur(const QString &id, qint64 at, const QString &operationIu = {}, const QString &payId = {})
{
    CashEntryFields f;
    f.id = id;
    f.kind = CashKind::vente;
    f.amountIn = 1;
    f.deviseIn = "USD";
    f.at = QDateTime::fromMSecsSinceEpoch(at);
    f.operationIu = operationIu;
    f.payId = payId;
    return CashEntry(f);
}

TEST(JournalAvecLaFile, AddsWhatTheServerDoesNotHoldSortedByTime)
{
    const QList<CashEntry> server{serveur("s1", kT0 + 5000, "iu-known"), serveur("s2", kT0 + 1000, {}, "pay-known"),
                                  serveur("s3", kT0 + 3000)};
    const QList<ArgentEnFile> file{
        vente(R"({"iu":"iu-known","devise":"USD","paid":5})", "A", "pending", kT0 + 2000),
        lire("register_payment", R"({"payId":"pay-known","amount":5,"devise":"USD"})", "B", "pending", kT0 + 2000),
        vente(R"({"iu":"iu-new","devise":"USD","paid":5,"payments":[{"amount":7,"devise":"CDF"}]})", "C",
              "in_flight", kT0 + 4000),
        vente(R"({"iu":"iu-refused","devise":"USD","paid":5})", "D", "failed", kT0 + 500),
        // Without its own identifier the piece cannot be matched: it counts.
        vente(R"({"devise":"USD","paid":5})", "E", "pending", kT0),
        mouvement(R"({"mu":"mu-1","type":"entree","cityId":"kin","lines":[{"productId":"p","qte":1}]})", "F"),
    };
    const QList<CashEntry> journal = journalAvecLaFile(server, file);
    EXPECT_EQ(idsOf(journal), QStringList({"file:E", "s2", "s3", "file:C", "file:C:CDF", "s1"}));
    EXPECT_TRUE(journal[0].enFile());
    EXPECT_FALSE(journal[1].enFile());

    // A server entry with no identifiers does not hide unidentified pieces.
    EXPECT_EQ(idsOf(journalAvecLaFile({serveur("s", kT0 + 9000)}, {file[4]})), QStringList({"file:E", "s"}));
    EXPECT_EQ(idsOf(journalAvecLaFile(server, {})), QStringList({"s2", "s3", "s1"}));
}

TEST(JournalAvecLaFile, EntriesOfTheSameMomentKeepServerFirstThenQueueOrder)
{
    const QList<CashEntry> server{serveur("s1", kT0), serveur("s2", kT0)};
    const QList<ArgentEnFile> file{vente(R"({"devise":"USD","paid":1})", "A"),
                                   vente(R"({"devise":"USD","paid":1})", "B")};
    EXPECT_EQ(idsOf(journalAvecLaFile(server, file)), QStringList({"s1", "s2", "file:A", "file:B"}));
}

// ---- Stock ---------------------------------------------------------------

QString ligne(const char *productId, double qte)
{
    return QStringLiteral(R"({"productId":"%1","qte":%2,"name":"N","nature":"produit"})")
        .arg(QString::fromUtf8(productId))
        .arg(qte);
}

ArgentEnFile mouvementDe(const char *type, const char *city, const QString &lines, const QString &localId = "M",
                         const QString &statut = "pending", const char *mu = "")
{
    return mouvement(QStringLiteral(R"({"mu":"%1","type":"%2","cityId":"%3","lines":[%4]})")
                         .arg(QString::fromUtf8(mu), QString::fromUtf8(type), QString::fromUtf8(city), lines),
                     localId, statut);
}

ArgentEnFile venteDe(const QString &lines, const QString &localId = "V", const QString &statut = "pending",
                     const char *iu = "", const char *extra = "")
{
    return vente(QStringLiteral(R"({"iu":"%1","devise":"USD","paid":1,"lines":[%2]%3})")
                     .arg(QString::fromUtf8(iu), lines, QString::fromUtf8(extra)),
                 localId, statut);
}

TEST(StockAvecLaFile, QueuedPiecesApplyInQueueOrder)
{
    const QList<ArgentEnFile> file{mouvementDe("inventaire", "kin", ligne("p1", 7)),
                                   mouvementDe("sortie", "kin", ligne("p1", 2))};
    for (double avant : {0.0, 3.0, 40.0})
        EXPECT_EQ(stockAvecLaFile({{"p1", avant}}, file, "kin"), (MontantsParCle{{"p1", 5}})) << avant;

    const QList<ArgentEnFile> melange{
        mouvementDe("entree", "kin", ligne("p2", 4) + "," + ligne("p1", 1)),
        venteDe(ligne("p3", 2)),
        mouvementDe("transfert", "kin", ligne("p4", 9)),
    };
    // Present products keep their place; new ones follow in the order met.
    EXPECT_EQ(stockAvecLaFile({{"p1", 10}, {"p0", 1}}, melange, "kin"),
              (MontantsParCle{{"p1", 11}, {"p0", 1}, {"p2", 4}, {"p3", -2}, {"p4", 0}}));
}

TEST(StockAvecLaFile, PiecesThatDoNotCount)
{
    const MontantsParCle base{{"p1", 10}};
    const struct
    {
        const char *label;
        ArgentEnFile item;
        QString branche;
        QSet<QString> dejaAuServeur;
        double attendu;
    } cases[] = {
        {"refusée", mouvementDe("sortie", "kin", ligne("p1", 3), "M", "failed"), "kin", {}, 10},
        {"en cours d'envoi", mouvementDe("sortie", "kin", ligne("p1", 3), "M", "in_flight"), "kin", {}, 7},
        {"à valider",
         mouvement(R"({"type":"entree","cityId":"kin","aValider":true,"lines":[{"productId":"p1","qte":3}]})"), "kin",
         {}, 10},
        {"déjà au serveur", mouvementDe("sortie", "kin", ligne("p1", 3), "M", "pending", "mu-1"), "kin",
         {"mu-1"}, 10},
        {"autre clé au serveur", mouvementDe("sortie", "kin", ligne("p1", 3), "M", "pending", "mu-1"), "kin",
         {"mu-2"}, 7},
        {"vente déjà au serveur", venteDe(ligne("p1", 3), "V", "pending", "iu-1"), "kin", {"iu-1"}, 10},
        {"mouvement sans branche", mouvementDe("sortie", "", ligne("p1", 3)), "kin", {}, 10},
        {"mouvement sans branche, toutes branches", mouvementDe("sortie", "", ligne("p1", 3)), "", {}, 10},
        {"autre branche", mouvementDe("sortie", "lub", ligne("p1", 3)), "kin", {}, 10},
        {"toutes branches", mouvementDe("sortie", "lub", ligne("p1", 3)), "", {}, 7},
        {"vente, branche quelconque", venteDe(ligne("p1", 3)), "lub", {}, 7},
        {"démonstration", venteDe(ligne("p1", 3), "V", "pending", "", R"(,"kind":"demo")"), "kin", {}, 10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(stockAvecLaFile(base, {c.item}, c.branche, c.dejaAuServeur).value("p1"), c.attendu);
    }
}

TEST(StockAvecLaFile, AValiderSaleStillProducesCashEntries)
{
    const ArgentEnFile item = venteDe(ligne("p1", 3), "V", "pending", "", R"(,"aValider":true)");
    EXPECT_TRUE(item.aValider());
    EXPECT_EQ(stockAvecLaFile({{"p1", 10}}, {item}, "kin").value("p1"), 10);
    EXPECT_EQ(idsOf(item.ecritures()), QStringList({"file:V"}));
    EXPECT_EQ(idsOf(journalAvecLaFile({}, {item})), QStringList({"file:V"}));
}

TEST(NiveauxAvecLaFile, BranchesLevelsAndQueuedPieces)
{
    const QList<NiveauStock> niveaux{{"kin", "p1", 4}, {"lub", "p1", 1}, {"kin", "p1", 6}, {"kin", "p2", 2}};
    const QList<ArgentEnFile> file{
        mouvementDe("entree", "goma", ligne("p9", 5)),
        mouvementDe("sortie", "kin", ligne("p2", 1)),
        venteDe(ligne("p1", 3)),
        mouvementDe("entree", "", ligne("p1", 100)),
        mouvementDe("entree", "goma", ligne("p9", 1)),
        mouvementDe("sortie", "lub", ligne("p1", 1), "M", "failed"),
    };
    const auto result = niveauxAvecLaFile(niveaux, file, "bukavu");
    EXPECT_EQ(result.keys(), QStringList({"kin", "lub", "goma", "bukavu"}));
    EXPECT_EQ(result.value("kin"), (MontantsParCle{{"p1", 10}, {"p2", 1}}));
    EXPECT_EQ(result.value("lub"), (MontantsParCle{{"p1", 1}}));
    EXPECT_EQ(result.value("goma"), (MontantsParCle{{"p9", 6}}));
    EXPECT_EQ(result.value("bukavu"), (MontantsParCle{{"p1", -3}}));

    // The sales branch among the levels' branches takes the sales there.
    const auto surKin = niveauxAvecLaFile(niveaux, file, "kin");
    EXPECT_EQ(surKin.keys(), QStringList({"kin", "lub", "goma"}));
    EXPECT_EQ(surKin.value("kin"), (MontantsParCle{{"p1", 7}, {"p2", 1}}));
}

TEST(NiveauxAvecLaFile, WithoutASalesBranchSalesChangeNoBranch)
{
    const QList<ArgentEnFile> file{venteDe(ligne("p1", 3))};
    const auto result = niveauxAvecLaFile({{"kin", "p1", 10}}, file, "");
    EXPECT_EQ(result.keys(), QStringList({"kin"}));
    EXPECT_EQ(result.value("kin"), (MontantsParCle{{"p1", 10}}));

    // Only a level recorded without a branch takes them.
    const auto sansBranche = niveauxAvecLaFile({{"kin", "p1", 10}, {"", "p1", 5}}, file, "");
    EXPECT_EQ(sansBranche.value("kin"), (MontantsParCle{{"p1", 10}}));
    EXPECT_EQ(sansBranche.value(""), (MontantsParCle{{"p1", 2}}));

    EXPECT_TRUE(niveauxAvecLaFile({}, file, "").isEmpty());
}

// ---- Loyalty -------------------------------------------------------------

ArgentEnFile venteFidele(const char *client, const char *devise, double paid, int points, double valeur,
                         const QString &statut = "pending", const QString &kind = "register_operation")
{
    return lire(kind,
                QStringLiteral(R"({"conversationId":"%1","devise":"%2","paid":%3,"amount":%3,)"
                               R"("remisePointsUtilises":%4,"remisePointsValeur":%5})")
                    .arg(QString::fromUtf8(client), QString::fromUtf8(devise))
                    .arg(paid)
                    .arg(points)
                    .arg(valeur),
                "F", statut);
}

TEST(FideliteEnFile, PointsSpentByQueuedSales)
{
    const QList<ArgentEnFile> file{
        venteFidele("c1", "USD", 10, 10, 1),
        venteFidele("c1", "USD", 10, 5, 0.5),
        venteFidele("c1", "USD", 10, 40, 4, "failed"),
        venteFidele("c2", "USD", 10, 7, 0.7),
        venteFidele("c1", "USD", 10, -3, 0),
        venteFidele("c1", "USD", 10, 9, 0, "pending", "settle_debt"),
    };
    EXPECT_EQ(pointsEngagesEnFile(file, "c1"), 15);
    EXPECT_EQ(pointsEngagesEnFile(file, "c2"), 7);
    EXPECT_EQ(pointsEngagesEnFile(file, ""), 0);

    EXPECT_EQ(soldeAvecLaFile(10, file, "c1"), 0);
    EXPECT_EQ(soldeAvecLaFile(15, file, "c1"), 0);
    EXPECT_EQ(soldeAvecLaFile(20, file, "c1"), 5);
    EXPECT_EQ(soldeAvecLaFile(-4, {}, "c1"), 0);
    EXPECT_EQ(soldeAvecLaFile(12, file, ""), 12);
}

TEST(FideliteEnFile, PointsToEarnFromQueuedSales)
{
    EXPECT_EQ(pointsAGagnerEnFile({venteFidele("c1", "usd", 25, 0, 0)}, "c1", "USD", true, 10), 2);

    const QList<ArgentEnFile> file{
        venteFidele("c1", "USD", 25, 6, 6),
        venteFidele("c1", "USD", 39, 0, 0),
        venteFidele("c1", "CDF", 5000, 0, 0),
        venteFidele("c1", "USD", 100, 0, 0, "failed"),
        venteFidele("c2", "USD", 100, 0, 0),
        venteFidele("c1", "USD", 3, 5, 5),
        venteFidele("c1", "USD", 100, 0, 0, "pending", "settle_debt"),
    };
    // 25 -> 2, 39 -> 3, 3 -> 0.
    EXPECT_EQ(pointsAGagnerEnFile(file, "c1", "USD", true, 10), 5);
    // Without points on the discounted part: 19 -> 1, 39 -> 3, -2 -> nothing.
    EXPECT_EQ(pointsAGagnerEnFile(file, "c1", "USD", false, 10), 4);
    EXPECT_EQ(pointsAGagnerEnFile(file, "", "USD", true, 10), 0);
    EXPECT_EQ(pointsAGagnerEnFile(file, "c1", "USD", true, 0), 0);
    EXPECT_EQ(pointsAGagnerEnFile(file, "c1", "USD", true, -5), 0);
}

// ---- Live list over the local store --------------------------------------

using kovra::db::testing::StoreTest;
using kovra::db::testing::WatchProbe;

class ArgentEnFileStoreTest : public StoreTest
{
protected:
    void enqueue(const QString &tenant, const QString &localId, const QString &kind, const QString &payload,
                 qint64 createdAt)
    {
        kovra::db::testing::await(store->outboxDao().enqueue(
            db::OutboxCompanion::insert(localId, tenant, kind, payload, createdAt, createdAt)));
    }
    static QStringList localIds(const QList<ArgentEnFile> &items)
    {
        QStringList out;
        for (const ArgentEnFile &i : items)
            out << i.localId() + "/" + i.statut();
        return out;
    }
};

TEST_F(ArgentEnFileStoreTest, ListsTheWorkspaceMoneyAndStockPiecesOldestFirst)
{
    enqueue("t1", "vente", "register_operation", R"({"iu":"a","devise":"USD","paid":5})", kT0 + 300);
    enqueue("t1", "versement", "register_payment", R"({"payId":"b","amount":2,"devise":"USD"})", kT0 + 100);
    enqueue("t1", "dette", "settle_debt", R"({"settleId":"c","amount":1,"devise":"USD"})", kT0 + 200);
    enqueue("t1", "stock", "register_stock_moves", R"({"mu":"d","type":"entree","cityId":"kin"})", kT0 + 400);
    enqueue("t1", "ticket", "ticket_creer", R"({"tu":"e"})", kT0 + 50);
    enqueue("t1", "pointage", "pointer_presence", R"({"code":"x"})", kT0 + 60);
    enqueue("t1", "illisible", "register_operation", "pas du json", kT0 + 70);
    enqueue("t2", "ailleurs", "register_operation", R"({"iu":"f","devise":"USD","paid":5})", kT0 + 10);
    auto chat = db::OutboxCompanion::insert("texte", "t1", "send_text", R"({"text":"x"})", kT0, kT0);
    chat.conversationId = QStringLiteral("conv");
    kovra::db::testing::await(store->outboxDao().enqueue(chat));

    WatchProbe<QList<ArgentEnFile>> t1;
    t1.subscription = argentEnFile(*store, QStringLiteral("t1"), t1.onValue(), t1.onError());
    ASSERT_TRUE(t1.waitFor(1));
    EXPECT_EQ(localIds(t1.last()),
              QStringList({"versement/pending", "dette/pending", "vente/pending", "stock/pending"}));
    EXPECT_EQ(t1.last()[0].montant(), 2);

    WatchProbe<QList<ArgentEnFile>> tous;
    tous.subscription = argentEnFile(*store, std::nullopt, tous.onValue(), tous.onError());
    ASSERT_TRUE(tous.waitFor(1));
    EXPECT_EQ(localIds(tous.last()),
              QStringList({"ailleurs/pending", "versement/pending", "dette/pending", "vente/pending",
                           "stock/pending"}));
    EXPECT_TRUE(t1.errors.isEmpty());
    EXPECT_TRUE(tous.errors.isEmpty());
}

TEST_F(ArgentEnFileStoreTest, EmitsAgainWhenTheOutboxChanges)
{
    enqueue("t1", "v1", "register_operation", R"({"iu":"a","devise":"USD","paid":5})", kT0);

    WatchProbe<QList<ArgentEnFile>> probe;
    probe.subscription = argentEnFile(*store, QStringLiteral("t1"), probe.onValue(), probe.onError());
    ASSERT_TRUE(probe.waitFor(1));
    EXPECT_EQ(localIds(probe.last()), QStringList({"v1/pending"}));
    const auto shows = [&](const QStringList &expected) {
        return kovra::test::waitUntil([&] { return localIds(probe.last()) == expected; });
    };

    enqueue("t1", "v0", "register_operation", R"({"iu":"b","devise":"USD","paid":3})", kT0 - 1000);
    ASSERT_TRUE(shows(QStringList({"v0/pending", "v1/pending"})));

    ASSERT_TRUE(kovra::test::await(store->outboxDao().markInFlight("t1", "v1")));
    ASSERT_TRUE(shows(QStringList({"v0/pending", "v1/in_flight"})));

    kovra::test::await(store->outboxDao().recordFailure("t1", "v1", 1, QStringLiteral("refusée"), "failed"));
    ASSERT_TRUE(shows(QStringList({"v0/pending", "v1/failed"})));
    // A refused piece is listed but no longer counts in the journal.
    EXPECT_EQ(idsOf(journalAvecLaFile({}, probe.last())), QStringList({"file:v0"}));

    kovra::test::await(store->outboxDao().deleteOne("t1", "v0"));
    ASSERT_TRUE(shows(QStringList({"v1/failed"})));

    // Once cancelled, nothing more arrives.
    const qsizetype seen = probe.values.size();
    probe.subscription.cancel();
    enqueue("t1", "v2", "register_operation", R"({"iu":"c","devise":"USD","paid":1})", kT0 + 5);
    kovra::test::pumpEvents(50);
    EXPECT_EQ(probe.values.size(), seen);
    EXPECT_TRUE(probe.errors.isEmpty());
}

} // namespace
