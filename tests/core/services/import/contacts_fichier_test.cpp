// Contact files as users send them: CSV and workbooks turned into contact
// records by the header and position rules, dates normalised, and damaged or
// foreign files refused with a French message instead of a crash.
#include "services/import/contacts_fichier.h"
#include "services/import/lecture_tableur.h"
#include "services/import/modele_contacts.h"
#include "zip_stocke.h"

#include <gtest/gtest.h>

namespace kovra::test {
namespace {

using import::ContactImporte;
using C = ContactImporte;

QList<C> depuisCsv(const QString &texte)
{
    return import::contactsDuFichier(texte.toUtf8(), QStringLiteral("CSV"));
}

QStringList telephones(const QList<C> &contacts)
{
    QStringList out;
    for (const C &c : contacts)
        out << c[C::Phone];
    return out;
}

TEST(ContactsFichier, CsvWithAHeaderIsReadByColumn)
{
    const QList<C> contacts = depuisCsv(QStringLiteral("Entreprise;Numéro WhatsApp;Nom;Fin abonnement;Montant\n"
                                                       "Kabeya SARL;+243 81-234-5678;Amani;31/1/2025;12.5\r\n"
                                                       "Mbuyi;243851112233;Grâce;2025-01-31T10:00;\r"
                                                       "Doublon;243 851 112 233;Autre;;\n"
                                                       "Court;1234567;Trop court;;\n"));
    ASSERT_EQ(contacts.size(), 2);
    EXPECT_EQ(contacts[0][C::Phone], QStringLiteral("243812345678"));
    EXPECT_EQ(contacts[0][C::Name], QStringLiteral("Amani"));
    EXPECT_EQ(contacts[0][C::Entreprise], QStringLiteral("Kabeya SARL"));
    EXPECT_EQ(contacts[0][C::FinAbonnement], QStringLiteral("2025-01-31"));
    EXPECT_EQ(contacts[0][C::MontantAbonnement], QStringLiteral("12.5"));
    EXPECT_EQ(contacts[1][C::Name], QStringLiteral("Grâce"));
    EXPECT_EQ(contacts[1][C::FinAbonnement], QStringLiteral("2025-01-31"));
    // Every key is present, empty when the file has no column for it.
    EXPECT_EQ(contacts[1].toMap().size(), 11);
    EXPECT_EQ(contacts[1].toMap().value(QStringLiteral("email")).toString(), QString());
}

TEST(ContactsFichier, WithoutHeaderRowsAreReadByPosition)
{
    const QList<C> contacts = depuisCsv(QStringLiteral("12;243812345678;Amani Kabeya;Gombe\n"
                                                       "\n"
                                                       "x1;243851112233;\"Grâce\"\n"
                                                       "sans numéro;Nom\n"));
    ASSERT_EQ(contacts.size(), 2);
    // "12" has no letter and "x1" is the first cell holding one.
    EXPECT_EQ(contacts[0][C::Name], QStringLiteral("Amani Kabeya"));
    EXPECT_EQ(contacts[1][C::Name], QStringLiteral("x1"));
    EXPECT_EQ(contacts[0][C::Entreprise], QString());
}

TEST(ContactsFichier, HeaderWordsTable)
{
    struct Cas
    {
        const char *nom;
        QStringList entete;
        C::Champ champ;
        int colonne;
    };
    const QList<Cas> cas = {
        {"e-mail before address", {u"WhatsApp"_qs, u"Adresse e-mail"_qs}, C::Email, 1},
        {"id client takes name first", {u"WhatsApp"_qs, u"Id client"_qs}, C::Name, 1},
        {"id client after a name column", {u"WhatsApp"_qs, u"Nom"_qs, u"Id client"_qs}, C::IdmClient, 2},
        {"call number before WhatsApp takes phone", {u"Téléphone d'appel"_qs, u"WhatsApp"_qs}, C::Phone, 0},
        {"montant", {u"GSM"_qs, u"Montant abonnement"_qs}, C::MontantAbonnement, 1},
        {"fin abonnement", {u"GSM"_qs, u"Date fin"_qs}, C::FinAbonnement, 1},
    };
    for (const Cas &c : cas) {
        const QHash<int, int> colonnes = import::colonnesDeLEntete(c.entete);
        EXPECT_EQ(colonnes.value(c.champ, -1), c.colonne) << c.nom;
    }
    EXPECT_TRUE(import::colonnesDeLEntete({u"Nom"_qs, u"Entreprise"_qs}).isEmpty()) << "no phone column";
    EXPECT_TRUE(import::colonnesDeLEntete({u"Numéro"_qs, u"243812345678"_qs}).isEmpty()) << "a data row";
}

TEST(ContactsFichier, HeaderIsLookedForOnTheFirstThreeRowsOnly)
{
    const QList<C> troisieme = depuisCsv(QStringLiteral("Amani;243812345678\n"
                                                        "Liste de mars\n"
                                                        "Nom;WhatsApp\n"
                                                        "Grâce;243851112233\n"));
    ASSERT_EQ(troisieme.size(), 2);
    EXPECT_EQ(troisieme[0][C::Name], QStringLiteral("Amani"));
    EXPECT_EQ(troisieme[1][C::Name], QStringLiteral("Grâce"));

    // Three data rows first: the later header-like row is no header and has no phone.
    const QList<C> tardif = depuisCsv(QStringLiteral("A;24381000001\nB;24381000002\nC;24381000003\n"
                                                     "Nom;WhatsApp\nD;24381000004\n"));
    EXPECT_EQ(telephones(tardif), (QStringList{u"24381000001"_qs, u"24381000002"_qs, u"24381000003"_qs,
                                               u"24381000004"_qs}));
}

TEST(ContactsFichier, CsvSplittingAndDecoding)
{
    // Quotes do not protect a separator: each half keeps its lone quote.
    const import::Tableau lignes = import::lireCsv(QByteArray("\"Kabeya, Amani\";243812345678\n"));
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_EQ(lignes[0], (QStringList{u"\"Kabeya"_qs, u"Amani\""_qs, u"243812345678"_qs}));

    // Malformed UTF-8 is replaced, never refused.
    const QList<C> contacts = import::contactsDuFichier(QByteArray("Nom\xff\xfe;243812345678\n"), u"csv"_qs);
    ASSERT_EQ(contacts.size(), 1);
    EXPECT_TRUE(contacts[0][C::Name].startsWith(QStringLiteral("Nom")));
}

TEST(ContactsFichier, DatesTable)
{
    const QList<std::pair<QString, QString>> cas = {
        {u"31/1/2025"_qs, u"2025-01-31"_qs},     {u"2025-01-31T10:00"_qs, u"2025-01-31"_qs},
        {u" 05/09/2026 "_qs, u"2026-09-05"_qs},  {u"trente janvier"_qs, QString()},
        {QString(), QString()},                  {u"2025/01/31"_qs, QString()},
    };
    for (const auto &[entree, attendu] : cas)
        EXPECT_EQ(import::dateNormalisee(entree), attendu) << entree.toStdString();
}

TEST(ContactsFichier, WorkbookSheetsInOrderWithSharedAndInlineStrings)
{
    const QByteArray xlsx = classeur(
        {
            // Row 1 absent, header on row 2, a gap in the columns.
            "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"C2\" t=\"s\"><v>1</v></c>"
            "<c r=\"D2\" t=\"inlineStr\"><is><t>Montant</t></is></c></row>"
            "<row r=\"3\"><c r=\"A3\"><v>243812345678</v></c><c r=\"C3\" t=\"inlineStr\"><is><t>Amani</t></is></c>"
            "<c r=\"D3\" t=\"inlineStr\"><is><t>12,5</t></is></c></row>",
            "<row r=\"1\"><c r=\"B1\" t=\"s\"><v>2</v></c><c r=\"A1\"><v>243851112233</v></c></row>",
        },
        "<si><t>Numéro WhatsApp</t></si><si><r><t>N</t></r><r><t>om</t></r><rPh><t>x</t></rPh></si>"
        "<si><t> Grâce </t></si>");
    const import::Tableau lignes = import::lireXlsx(xlsx);
    ASSERT_EQ(lignes.size(), 4);
    EXPECT_TRUE(lignes[0].isEmpty());
    EXPECT_EQ(lignes[1], (QStringList{u"Numéro WhatsApp"_qs, QString(), u"Nom"_qs, u"Montant"_qs}));
    EXPECT_EQ(lignes[3], (QStringList{u"243851112233"_qs, u"Grâce"_qs}));

    const QList<C> contacts = import::contactsDuFichier(xlsx, QStringLiteral("xlsx"));
    ASSERT_EQ(contacts.size(), 2);
    EXPECT_EQ(contacts[0][C::Name], QStringLiteral("Amani"));
    EXPECT_EQ(contacts[0][C::MontantAbonnement], QStringLiteral("12.5"));
    // The second sheet's row is read by the first sheet's header.
    EXPECT_EQ(contacts[1][C::Phone], QStringLiteral("243851112233"));
}

TEST(ContactsFichier, TemplateReadsBackAsItsOwnColumns)
{
    const QByteArray modele = import::modeleContactsXlsx();
    ASSERT_TRUE(modele.startsWith("PK"));
    const import::Tableau lignes = import::lireXlsx(modele);
    ASSERT_GE(lignes.size(), 1);
    const QHash<int, int> colonnes = import::colonnesDeLEntete(lignes.first());
    for (int k = 0; k < C::NombreDeChamps; ++k)
        EXPECT_EQ(colonnes.value(k, -1), k) << C::cles()[k].toStdString();

    const QList<C> contacts = import::contactsDuFichier(modele, QStringLiteral("xlsx"));
    ASSERT_EQ(contacts.size(), 2);
    EXPECT_TRUE(contacts[0][C::Phone].startsWith(QStringLiteral("243")));
    EXPECT_EQ(contacts[0][C::Phone].size(), 12);
    EXPECT_EQ(contacts[0][C::FinAbonnement], QStringLiteral("2026-09-30"));
    EXPECT_EQ(contacts[0][C::IdmClient].size(), 14);
    EXPECT_EQ(contacts[0][C::Stage], QStringLiteral("Contact établi"));
    EXPECT_FALSE(contacts[1][C::Name].isEmpty());
    EXPECT_TRUE(contacts[1][C::Entreprise].isEmpty());
}

TEST(ContactsFichier, DamagedOrForeignFilesAreRefusedInFrench)
{
    const QByteArray bon = classeur({"<row r=\"1\"><c r=\"A1\"><v>243812345678</v></c></row>"});
    QByteArray tronque = bon.left(bon.size() / 2);
    QByteArray crcFaux = bon;
    crcFaux[bon.indexOf("243812345678")] = '9';
    const QList<std::pair<const char *, QByteArray>> cas = {
        {"empty", QByteArray()},
        {"text", QByteArray("Nom;Téléphone\n")},
        {"pdf", QByteArray("%PDF-1.7\n...")},
        {"zip without workbook", zipStocke({{u"mimetype"_qs, "application/epub+zip"}})},
        {"truncated archive", tronque},
        {"altered bytes", crcFaux},
        {"broken sheet XML", classeur({"<row r=\"1\"><c r=\"A1\"><v>243812345678</c></row>"})},
        {"absurd column", classeur({"<row r=\"1\"><c r=\"ZZZZ1\"><v>1</v></c></row>"})},
    };
    for (const auto &[nom, octets] : cas) {
        try {
            import::contactsDuFichier(octets, QStringLiteral("xlsx"));
            ADD_FAILURE() << nom;
        } catch (const import::FichierIlisible &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("classeur"))) << nom << ": " << e.what();
        }
    }
}

TEST(ContactsFichier, AWorkbookTooBigOnceUnpackedIsRefused)
{
    const QByteArray xlsx = classeur({QByteArray("<row r=\"1\"><c r=\"A1\"><v>243812345678</v></c></row>").repeated(200)});
    import::LimitesClasseur limites;
    limites.octetsParPartie = 4096;
    EXPECT_THROW(import::lireXlsx(xlsx, {}, limites), import::FichierIlisible);
    EXPECT_EQ(import::lireXlsx(xlsx).size(), 200);
}

TEST(ContactsFichier, ProgressRisesToTheEnd)
{
    QString csv;
    for (int i = 0; i < 20000; ++i)
        csv += QStringLiteral("Client %1;2438%2\n").arg(i).arg(10000000 + i);
    QList<int> avis;
    const import::Tableau lignes = import::lireCsv(csv.toUtf8(), [&](int p) { avis.append(p); });
    EXPECT_EQ(lignes.size(), 20000);
    ASSERT_GE(avis.size(), 2);
    EXPECT_TRUE(std::is_sorted(avis.cbegin(), avis.cend()));
    EXPECT_EQ(avis.last(), 1000);
}

TEST(ContactsFichier, WorkbookProgressIsReportedWithinASheet)
{
    QByteArray lignes;
    for (int i = 1; i <= 20000; ++i)
        lignes += "<row r=\"" + QByteArray::number(i) + "\"><c r=\"A" + QByteArray::number(i) + "\"><v>2438" +
                  QByteArray::number(10000000 + i) + "</v></c></row>";
    QList<int> avis;
    const import::Tableau t = import::lireXlsx(classeur({lignes}), [&](int p) { avis.append(p); });
    EXPECT_EQ(t.size(), 20000);
    EXPECT_TRUE(std::is_sorted(avis.cbegin(), avis.cend()));
    // Steps inside the one sheet, not only before and after it.
    EXPECT_GT(std::count_if(avis.cbegin(), avis.cend(), [](int p) { return p > 150 && p < 1000; }), 5);
    EXPECT_EQ(avis.last(), 1000);
}

} // namespace
} // namespace kovra::test
