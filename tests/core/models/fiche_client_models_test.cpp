// The records behind the customer record screens: followed products and
// what a customer owns, a purchase of the purchase history and its totals,
// and the call permission's sentence.
#include "models/achat.h"
#include "models/client_details.h"
#include "models/permission_appel.h"
#include "models/produits_suivis.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace kovra;

namespace {

// ------------------------------------------------------------ Followed products

TEST(ProduitsSuivisTest, SkipsItemsWithoutAnIdentifierAndTakesNumbersInTextForm)
{
    const QVariantMap data{
        {"produits", QVariantList{
                         QVariantMap{{"id", "p1"}, {"nom", "Terminal"}},
                         QVariantMap{{"id", ""}, {"nom", "Sans id"}},
                         QStringLiteral("texte"),
                         QVariantMap{{"nom", "Pas d'id"}},
                         QVariantMap{{"id", 42}},
                         QVariantMap{{"id", "p3"}, {"nom", QVariant()}},
                     }},
        {"autre", "gardé"}};
    const QList<ProduitSuivi> l = produitsSuivisDe(data);
    ASSERT_EQ(l.size(), 3);
    EXPECT_EQ(l[0], (ProduitSuivi{"p1", "Terminal"}));
    EXPECT_EQ(l[1], (ProduitSuivi{"42", ""}));
    EXPECT_EQ(l[2], (ProduitSuivi{"p3", ""}));
}

TEST(ProduitsSuivisTest, NoDocumentOrNoListIsEmptyAndAnotherKindFails)
{
    EXPECT_TRUE(produitsSuivisDe(std::nullopt).isEmpty());
    EXPECT_TRUE(produitsSuivisDe(QVariantMap{}).isEmpty());
    EXPECT_THROW(produitsSuivisDe(QVariantMap{{"produits", "p1"}}), ProduitsSuivisIllisibles);
    EXPECT_THROW(produitsSuivisDe(QVariantMap{{"produits", QVariantMap{{"id", "p1"}}}}), ProduitsSuivisIllisibles);
}

TEST(ProduitsSuivisTest, OwnedProductsOfAnyStoredValue)
{
    EXPECT_TRUE(possedeDe(QStringLiteral("p1")).isEmpty());
    EXPECT_TRUE(possedeDe(QVariantList{QVariantMap{{"p1", "x"}}}).isEmpty());
    const QMap<QString, QString> m = possedeDe(QVariantMap{{"p1", "2025-01-02"}, {"p2", 20250102}, {"p3", QVariant()},
                                                           {"p4", "  "}});
    EXPECT_EQ(m.value("p1"), "2025-01-02");
    EXPECT_EQ(m.value("p2"), "20250102");
    EXPECT_EQ(m.value("p3"), "");
    EXPECT_TRUE(m.contains("p3"));
    EXPECT_EQ(m.value("p4"), "  ") << "nothing is trimmed";
    // The customer record reads "possede" the same way.
    EXPECT_EQ(ClientDetails::fromMap(QVariantMap{{"possede", QVariantMap{{"p2", 7}}}}).possede.value("p2"), "7");
    EXPECT_TRUE(ClientDetails::fromMap(QVariantMap{{"possede", "p2"}}).possede.isEmpty());
}

TEST(ProduitsSuivisTest, SwitchKeepsAnEarlierDateAndGivesTodayOtherwise)
{
    const QString today = QStringLiteral("2026-12-17");
    const QMap<QString, QString> owned{{"p1", " 2024-03-01 "}, {"p2", ""}, {"p3", "   "}};
    struct Case
    {
        const char *name;
        const char *id;
        bool on;
        const char *expected;
    } cases[] = {
        {"owned since earlier, kept", "p1", true, "2024-03-01"},
        {"empty value, today", "p2", true, "2026-12-17"},
        {"blank value, today", "p3", true, "2026-12-17"},
        {"absent, today", "p9", true, "2026-12-17"},
        {"off clears", "p1", false, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(possedeApresBascule(owned, c.id, c.on, today), QString::fromUtf8(c.expected)) << c.name;
    // Off then on again the same day gives today's date, not the earlier one.
    QMap<QString, QString> apres = owned;
    apres.insert("p1", possedeApresBascule(apres, "p1", false, today));
    EXPECT_EQ(possedeApresBascule(apres, "p1", true, today), today);
}

// ------------------------------------------------------------------ Purchases

QVariantMap achat(qint64 le, QVariantMap extra = {})
{
    QVariantMap m{{"id", "a1"}, {"numero", "FAC-1"}, {"le", le}, {"nature", "Facture"}, {"agent", "Jonas"},
                  {"ville", "Gombe"}, {"contact", "Awa"}, {"telephone", "243810000001"},
                  {"provenance", QVariantMap{{"publicite", true}, {"libelle", "Publicité « Rentrée »"}}},
                  {"totaux", QVariantMap{{"USD", 10.5}}},
                  {"lignes", QVariantList{QVariantMap{{"nom", "Rouleau papier"}}, "pas une ligne"}}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        m.insert(it.key(), it.value());
    return m;
}

TEST(AchatTest, ReadsAPurchase)
{
    const Achat a = Achat::fromMap(achat(1'750'000'000'000));
    EXPECT_EQ(a.numero, "FAC-1");
    EXPECT_EQ(a.le.toMSecsSinceEpoch(), 1'750'000'000'000);
    EXPECT_TRUE(a.publicite);
    EXPECT_EQ(a.libelleProvenance, "Publicité « Rentrée »");
    EXPECT_EQ(a.totaux.value("USD"), 10.5);
    EXPECT_EQ(a.lignes.size(), 1) << "items that are not maps are skipped";
    EXPECT_FALSE(Achat::fromMap(achat(0, {{"provenance", QVariantMap{{"publicite", "true"}}}})).publicite);
    EXPECT_EQ(Achat::fromMap(QVariantMap{}).le.toMSecsSinceEpoch(), 0) << "a missing date is the epoch";
    EXPECT_EQ(Achat::fromMap(achat(0, {{"totaux", QVariantMap{{"CDF", QVariant()}}}})).totaux.value("CDF", -1), 0);
}

TEST(AchatTest, AMalformedAnswerFailsTheLoad)
{
    struct Case
    {
        const char *name;
        QVariantMap answer;
    } cases[] = {
        {"achats not a list", {{"achats", "x"}}},
        {"cles not a map", {{"achats", QVariantList{}}, {"cles", 3}}},
        {"fiches not a number", {{"cles", QVariantMap{{"fiches", "3"}}}}},
        {"date not a number", {{"achats", QVariantList{achat(0, {{"le", "2025-01-01"}})}}}},
        {"amount not a number", {{"achats", QVariantList{achat(0, {{"totaux", QVariantMap{{"USD", "10"}}}})}}}},
        {"amount due not a number", {{"achats", QVariantList{achat(0, {{"reste", QVariantMap{{"USD", "x"}}}})}}}},
        {"provenance not a map", {{"achats", QVariantList{achat(0, {{"provenance", "pub"}})}}}},
        {"lines not a list", {{"achats", QVariantList{achat(0, {{"lignes", "x"}})}}}},
    };
    for (const Case &c : cases)
        EXPECT_THROW(HistoriqueAchats::fromAnswer(c.answer), AchatsIllisibles) << c.name;
}

TEST(AchatTest, AmountsShownUnlessExactlyFalseAndRecordsCounted)
{
    EXPECT_TRUE(HistoriqueAchats::fromAnswer({}).montants);
    EXPECT_TRUE(HistoriqueAchats::fromAnswer({{"montants", 0}}).montants);
    EXPECT_FALSE(HistoriqueAchats::fromAnswer({{"montants", false}}).montants);
    EXPECT_EQ(HistoriqueAchats::fromAnswer({}).fiches, 1);
    EXPECT_EQ(HistoriqueAchats::fromAnswer({{"cles", QVariantMap{{"fiches", 3.0}}}}).fiches, 3);
    const HistoriqueAchats h = HistoriqueAchats::fromAnswer({{"achats", QVariantList{achat(1), 5, achat(2)}}});
    EXPECT_EQ(h.achats.size(), 2);
}

TEST(AchatTest, SearchIsTrimmedAndCaseBlindOverNumberPeopleProvenanceAndLines)
{
    const Achat a = Achat::fromMap(achat(1));
    for (const char *q : {"", "  fac-1 ", "JONAS", "gombe", "rentrée", "awa", "  ROULEAU "})
        EXPECT_TRUE(a.correspond(QString::fromUtf8(q))) << q;
    for (const char *q : {"limete", "243810000001", "facture"})
        EXPECT_FALSE(a.correspond(QString::fromUtf8(q))) << q;
}

TEST(AchatTest, TotalPerCurrencyRoundedAndNeverAdded)
{
    QList<Achat> achats;
    for (const QVariantMap &t : {QVariantMap{{"USD", 0.105}}, QVariantMap{{"CDF", 1000}, {"USD", 0.1}},
                                 QVariantMap{{"USD", 1.0}}})
        achats << Achat::fromMap(achat(1, {{"totaux", t}}));
    const MontantsParDevise total = totalDesAchats(achats);
    EXPECT_EQ(total.keys(), (QList<QString>{"USD", "CDF"})) << "in the order currencies first occur";
    EXPECT_DOUBLE_EQ(total.value("USD"), 1.21);
    EXPECT_DOUBLE_EQ(total.value("CDF"), 1000);
    const QLocale fr(QLocale::French, QLocale::France);
    EXPECT_EQ(montantsEnClair(total), fr.toString(1.21, 'f', 2) + " USD + " + fr.toString(1000.0, 'f', 2) + " CDF");
    EXPECT_TRUE(montantsEnClair(total).contains("1,21 USD"));
    EXPECT_EQ(montantsEnClair({}), "0");
    EXPECT_TRUE(totalDesAchats({}).isEmpty());
}

TEST(AchatTest, PeriodKeepsTheLastDayToMidnightAndDropsTheNextDay)
{
    const QDate du(2026, 9, 1);
    const QDate au(2026, 9, 30);
    const auto a = [](const QDateTime &t) { return Achat::fromMap(achat(t.toMSecsSinceEpoch())); };
    const QList<Achat> achats{a(QDateTime(QDate(2026, 8, 31), QTime(23, 59, 59))), a(du.startOfDay()),
                              a(QDateTime(au, QTime(23, 59))), a(QDate(2026, 10, 1).startOfDay())};
    const QList<Achat> gardes = achatsDansLaPeriode(achats, du, au);
    ASSERT_EQ(gardes.size(), 2);
    EXPECT_EQ(gardes[0].le, du.startOfDay());
    EXPECT_EQ(gardes[1].le, QDateTime(au, QTime(23, 59)));
}

TEST(AchatTest, QuantityWithoutDecimalsWhenWhole)
{
    EXPECT_EQ(quantiteEnClair(2), "2");
    EXPECT_EQ(quantiteEnClair(0.5), "0.5");
    EXPECT_EQ(quantiteEnClair(1.25), "1.25");
    EXPECT_EQ(quantiteEnClair(0), "0");
}

// ------------------------------------------------------------ Call permission

TEST(PermissionAppelTest, SentenceOfEachState)
{
    const qint64 now = QDateTime(QDate(2026, 6, 10), QTime(12, 0)).toMSecsSinceEpoch();
    const qint64 le = QDateTime(QDate(2026, 6, 2), QTime(9, 0)).toMSecsSinceEpoch();
    const qint64 fin = QDateTime(QDate(2026, 6, 15), QTime(9, 0)).toMSecsSinceEpoch();
    const QString jourLe = QLocale(QLocale::French, QLocale::France).toString(QDate(2026, 6, 2), "d MMM yyyy");
    const QString jourFin = QLocale(QLocale::French, QLocale::France).toString(QDate(2026, 6, 15), "d MMM yyyy");
    struct Case
    {
        const char *name;
        std::optional<QVariantMap> permission;
        qint64 now;
        QString expected;
    } cases[] = {
        {"no map", std::nullopt, now, "Non : autorisation jamais demandée"},
        {"unknown status", QVariantMap{{"statut", "autre"}}, now, "Non : autorisation jamais demandée"},
        {"for ever", QVariantMap{{"statut", "permanente"}}, now, "Oui, autorisé pour toujours"},
        {"until", QVariantMap{{"statut", "temporaire"}, {"expire", fin}}, now, "Oui, autorisé jusqu'au " + jourFin},
        {"expired", QVariantMap{{"statut", "temporaire"}, {"expire", fin}}, fin, "Non : l'autorisation a expiré le " + jourFin},
        {"refused with date", QVariantMap{{"statut", "refusee"}, {"le", le}}, now, "Non : le client a refusé (" + jourLe + ")"},
        {"refused", QVariantMap{{"statut", "refusee"}}, now, "Non : le client a refusé"},
        {"asked with date", QVariantMap{{"statut", "demandee"}, {"le", le}}, now,
         "Non : demande envoyée le " + jourLe + ", sans réponse"},
        {"asked", QVariantMap{{"statut", "demandee"}, {"le", 0}}, now, "Non : demande envoyée, sans réponse"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(libellePermissionAppel(c.permission, c.now), c.expected) << c.name;
}

} // namespace
