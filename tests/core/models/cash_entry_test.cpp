// Cash entries: kinds, reading a stored entry, the map a writer stores, and
// the pay shares an entry carries.
#include "models/cash_entry.h"
#include "models/map_fields.h"
#include "models/repartition_paie.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace kovra;

namespace {

TEST(CashKindTest, StoredNamesReadBackAndAnythingElseIsAnExpense)
{
    const QStringList names{"vente", "entree", "depense", "change", "banque", "fournisseur", "emprunt", "annulation"};
    for (const QString &name : names)
        EXPECT_EQ(cashKindName(parseCashKind(name)), name);
    for (const char *other : {"", "VENTE", " vente", "retrait", "expense"})
        EXPECT_EQ(parseCashKind(QString::fromUtf8(other)), CashKind::depense) << other;
    EXPECT_EQ(cashKindLabel(CashKind::vente), "Vente");
    EXPECT_EQ(cashKindLabel(CashKind::depense), "Dépense");
}

TEST(CashEntryTest, AnEmptyDocumentReadsAsACashExpenseDatedNow)
{
    const QDateTime before = QDateTime::currentDateTime();
    const CashEntry e = CashEntry::fromMap("doc1", {});
    const QDateTime after = QDateTime::currentDateTime();

    CashEntryFields expected;
    expected.id = "doc1";
    expected.kind = CashKind::depense;
    expected.mode = 1;
    expected.modeLabel = "Cash";
    expected.at = e.at();
    EXPECT_EQ(e.fields(), expected);
    EXPECT_GE(e.at(), before);
    EXPECT_LE(e.at(), after);
    EXPECT_EQ(e.at().timeSpec(), Qt::LocalTime);
}

TEST(CashEntryTest, FromMapReadsEveryStoredKey)
{
    const QDateTime at = QDateTime(QDate(2026, 3, 14), QTime(9, 30), QTimeZone::utc());
    const QVariantMap stored{
        {"kind", "vente"},
        {"city", "Gombe"},
        {"label", " Vente comptoir "},
        {"category", "Ventes"},
        {"beneficiary", "Client"},
        {"motif", "m"},
        {"pieceNumber", "R-12"},
        {"approvedByName", "Awa"},
        {"amountIn", qlonglong(50)},
        {"deviseIn", "USD"},
        {"amountOut", 2.5},
        {"deviseOut", "CDF"},
        {"rate", 2800},
        {"mode", 2.0},
        {"modeLabel", "Carte bancaire"},
        {"byUid", "u1"},
        {"byName", "Awa"},
        {"operationId", "op1"},
        {"paieUid", "u2"},
        {"paieNature", "fixe"},
        {"tva", 8},
        {"paieRepartition", QVariantList{QVariantMap{{"uid", "u3"}, {"montant", 10}, {"devise", "CDF"}}}},
        {"operationIu", "iu1"},
        {"payId", "pay1"},
        {"at", at},
        {"serverAt", at},
        {"annule", true},
        {"reversalOf", "doc0"},
        {"compteId", "c1"},
    };
    const CashEntry e = CashEntry::fromMap("doc1", stored);

    CashEntryFields expected;
    expected.id = "doc1";
    expected.kind = CashKind::vente;
    expected.city = "Gombe";
    expected.label = " Vente comptoir ";
    expected.category = "Ventes";
    expected.beneficiary = "Client";
    expected.motif = "m";
    expected.pieceNumber = "R-12";
    expected.approvedByName = "Awa";
    expected.amountIn = 50;
    expected.deviseIn = "USD";
    expected.amountOut = 2.5;
    expected.deviseOut = "CDF";
    expected.rate = 2800;
    expected.mode = 2;
    expected.modeLabel = "Carte bancaire";
    expected.byUid = "u1";
    expected.byName = "Awa";
    expected.operationId = "op1";
    expected.paieUid = "u2";
    expected.paieNature = "fixe";
    expected.tva = 8;
    expected.paieRepartition = {RepartitionPaie{"u3", "", "", 10, "CDF"}};
    expected.operationIu = "iu1";
    expected.payId = "pay1";
    expected.at = at;
    expected.annule = true;
    expected.reversalOf = "doc0";
    EXPECT_EQ(e.fields(), expected);
    EXPECT_EQ(e.at().timeSpec(), Qt::LocalTime);
    EXPECT_FALSE(e.enFile());
    EXPECT_TRUE(e.localId().isEmpty());
}

TEST(CashEntryTest, LenientAndStrictKeys)
{
    // Flags and the reversed entry tolerate any stored kind.
    EXPECT_FALSE(CashEntry::fromMap("d", {{"annule", "true"}}).annule());
    EXPECT_TRUE(CashEntry::fromMap("d", {{"reversalOf", 12}}).reversalOf().isEmpty());
    EXPECT_EQ(CashEntry::fromMap("d", {{"kind", 3}}).kind(), CashKind::depense);
    EXPECT_EQ(CashEntry::fromMap("d", {{"mode", 3.7}}).mode(), 3);

    // A money figure or a text of the wrong kind is a broken document.
    for (const auto &[key, value] : std::initializer_list<std::pair<const char *, QVariant>>{
             {"amountIn", "50"}, {"mode", "2"}, {"label", 7}, {"deviseIn", 1}, {"at", "2026-03-14"}}) {
        EXPECT_THROW(CashEntry::fromMap("d", {{key, value}}), RecordTypeError) << key;
    }
}

TEST(CashEntryTest, ToMapWritesWhatAWriterStores)
{
    CashEntryFields f;
    f.kind = CashKind::entree;
    f.city = "  Gombe ";
    f.label = " Loyer ";
    f.amountIn = 100;
    f.deviseIn = " USD ";
    f.mode = 3;
    f.modeLabel = " M-Pesa ";
    f.paieUid = "  ";
    f.operationIu = "iu";
    f.payId = "p";
    f.approvedByName = "Awa";
    f.annule = true;
    f.at = QDateTime::currentDateTime();
    const QVariantMap map = CashEntry(f).toMap();

    EXPECT_EQ(map.value("kind").toString(), "entree");
    EXPECT_EQ(map.value("city").toString(), "Gombe");
    EXPECT_EQ(map.value("label").toString(), "Loyer");
    EXPECT_EQ(map.value("deviseIn").toString(), "USD");
    EXPECT_EQ(map.value("amountIn").toDouble(), 100);
    EXPECT_EQ(map.value("amountOut").toDouble(), 0);
    EXPECT_TRUE(map.contains("rate"));
    EXPECT_EQ(map.value("mode").toInt(), 3);
    EXPECT_EQ(map.value("modeLabel").toString(), " M-Pesa ");
    for (const char *absent : {"tva", "paieUid", "paieNature", "operationIu", "payId", "approvedByName", "at",
                               "annule", "reversalOf", "paieRepartition"})
        EXPECT_FALSE(map.contains(absent)) << absent;

    f.tva = 16;
    f.paieUid = " u1 ";
    f.paieNature = "fixe";
    const QVariantMap withPay = CashEntry(f).toMap();
    EXPECT_EQ(withPay.value("tva").toDouble(), 16);
    EXPECT_EQ(withPay.value("paieUid").toString(), "u1");
    EXPECT_EQ(withPay.value("paieNature").toString(), "fixe");

    const CashEntry back = CashEntry::fromMap("x", withPay);
    EXPECT_EQ(back.kind(), CashKind::entree);
    EXPECT_EQ(back.amountIn(), 100);
    EXPECT_EQ(back.mode(), 3);
    EXPECT_EQ(back.tva(), 16);
}

TEST(RepartitionPaieTest, SharesKeepTheirOrderAndDropEmptyOnes)
{
    EXPECT_TRUE(RepartitionPaie::depuis(QVariantMap{{"uid", "u1"}, {"montant", 5}}).isEmpty());
    EXPECT_TRUE(RepartitionPaie::depuis(QVariant()).isEmpty());

    const QVariantList stored{
        QVariantMap{{"uid", " u1 "}, {"nom", " Awa "}, {"nature", "commission"}, {"montant", 12.5}},
        QVariantMap{{"uid", "  "}, {"montant", 10}},
        "pas une part",
        QVariantMap{{"uid", "u2"}, {"montant", 0}},
        QVariantMap{{"uid", "u3"}, {"montant", -4}},
        QVariantMap{{"uid", "u4"}, {"montant", qlonglong(30)}, {"devise", " cdf "}, {"nature", " fixe "}},
        QVariantMap{{"uid", "u5"}},
    };
    const QList<RepartitionPaie> expected{
        {"u1", "Awa", "commission", 12.5, "USD"},
        {"u4", "", "fixe", 30, "cdf"},
    };
    EXPECT_EQ(RepartitionPaie::depuis(stored), expected);

    EXPECT_THROW(RepartitionPaie::depuis(QVariantList{QVariantMap{{"uid", "u1"}, {"montant", "12"}}}),
                 RecordTypeError);
}

} // namespace
