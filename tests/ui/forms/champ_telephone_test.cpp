#include "ui/common/forms/champ_telephone.h"
#include "ui/common/forms/selecteur_pays.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

// Options are given with designated initializers: the fields left out keep
// their defaults, which is the point.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace kovra;

namespace {

struct Champ
{
    Champ() : Champ(ChampTelephone::Options{}) {}
    explicit Champ(ChampTelephone::Options options)
        : champ(std::move(options))
        , publications(&champ, &ChampTelephone::valeurChangee)
    {
    }

    void taper(const QString &texte) { QTest::keyClicks(champ.saisie(), texte); }
    void coller(const QString &texte)
    {
        QGuiApplication::clipboard()->setText(texte);
        QTest::keySequence(champ.saisie(), QKeySequence::Paste);
    }

    ChampTelephone champ;
    QSignalSpy publications;
};

struct CasSaisie
{
    const char *nom;
    const char *tape;
    bool colle;
    const char *iso;
    const char *boite;
    const char *valeur;
};

class SaisieTelephone : public testing::TestWithParam<CasSaisie>
{
};

TEST_P(SaisieTelephone, PublieLeNumeroCompose)
{
    const CasSaisie &c = GetParam();
    Champ f;
    if (c.colle)
        f.coller(QString::fromLatin1(c.tape));
    else
        f.taper(QString::fromLatin1(c.tape));
    EXPECT_EQ(f.champ.pays().iso, QString::fromLatin1(c.iso));
    EXPECT_EQ(f.champ.saisie()->text(), QString::fromLatin1(c.boite));
    EXPECT_EQ(f.champ.valeur(), QString::fromLatin1(c.valeur));
    ASSERT_FALSE(f.publications.isEmpty());
    EXPECT_EQ(f.publications.last().at(0).toString(), QString::fromLatin1(c.valeur));
}

const CasSaisie kSaisies[] = {
    // The trunk zero stays in the box and leaves the stored number.
    {"national_avec_zero", "0812345678", false, "CD", "0812345678", "243812345678"},
    {"plus_change_le_pays", "+33612345678", false, "FR", "612345678", "33612345678"},
    {"double_zero_comme_plus", "001868555123", true, "TT", "555123", "1868555123"},
    {"double_zero_tape", "0033612345678", false, "FR", "612345678", "33612345678"},
    {"numero_complet_colle_avec_plus", "+243 812 345 678", true, "CD", "812345678", "243812345678"},
    {"code_du_pays_colle_sans_plus", "243812345678", true, "CD", "812345678", "243812345678"},
    {"code_du_pays_tape_sans_plus", "243812345678", false, "CD", "812345678", "243812345678"},
};

INSTANTIATE_TEST_SUITE_P(ChampTelephone, SaisieTelephone, testing::ValuesIn(kSaisies),
                         [](const auto &info) { return std::string(info.param.nom); });

TEST(ChampTelephone, AValueFromOutsideIsSplitWithoutPublishing)
{
    Champ f;
    f.champ.setValeur(QStringLiteral("+33612345678"));
    EXPECT_EQ(f.champ.pays().iso, QStringLiteral("FR"));
    EXPECT_EQ(f.champ.saisie()->text(), QStringLiteral("612345678"));
    EXPECT_TRUE(f.publications.isEmpty());
    EXPECT_FALSE(f.champ.modifie());
}

TEST(ChampTelephone, ItsOwnPublicationDoesNotComeBack)
{
    Champ f;
    f.taper(QStringLiteral("0812345678"));
    // A caller handing the published value back leaves the box as typed.
    f.champ.setValeur(f.champ.valeur());
    EXPECT_EQ(f.champ.saisie()->text(), QStringLiteral("0812345678"));
    f.champ.setValeur(QStringLiteral("243999888777"));
    EXPECT_EQ(f.champ.saisie()->text(), QStringLiteral("999888777"));
}

TEST(ChampTelephone, PlusFormat)
{
    Champ f({.format = FormatTelephone::Plus});
    f.taper(QStringLiteral("812345678"));
    EXPECT_EQ(f.champ.valeur(), QStringLiteral("+243812345678"));
}

TEST(ChampTelephone, ChangingTheCountryPublishesOnlyWithDigits)
{
    Champ f;
    f.champ.ouvrirSelecteur();
    ASSERT_NE(f.champ.selecteurOuvert(), nullptr);
    f.champ.selecteurOuvert()->choisir(*paysParIso(QStringLiteral("FR")));
    EXPECT_EQ(f.champ.pays().iso, QStringLiteral("FR"));
    EXPECT_TRUE(f.publications.isEmpty());
    EXPECT_EQ(f.champ.saisie()->placeholderText(), ChampTelephone::kAideAutresPays);

    f.taper(QStringLiteral("612345678"));
    EXPECT_EQ(f.champ.valeur(), QStringLiteral("33612345678"));
    f.champ.ouvrirSelecteur();
    f.champ.selecteurOuvert()->choisir(*paysParIso(QStringLiteral("BE")));
    EXPECT_EQ(f.champ.valeur(), QStringLiteral("32612345678"));
    EXPECT_EQ(f.publications.last().at(0).toString(), QStringLiteral("32612345678"));
}

TEST(ChampTelephone, ADisabledFieldOpensNoPicker)
{
    Champ f;
    f.champ.setEnabled(false);
    f.champ.boutonPays()->click();
    EXPECT_EQ(f.champ.selecteurOuvert(), nullptr);
}

TEST(ChampTelephone, Validation)
{
    {
        // A stored value never touched passes the length rule.
        Champ f;
        f.champ.setValeur(QStringLiteral("2431234"));
        EXPECT_EQ(f.champ.valider(), QString());
        f.taper(QStringLiteral("5"));
        EXPECT_EQ(f.champ.valider(), QStringLiteral("Numéro trop court : 9 chiffres attendus après +243"));
        EXPECT_EQ(f.champ.erreurAffichee(), QStringLiteral("Numéro trop court : 9 chiffres attendus après +243"));
    }
    {
        Champ f({.requis = true});
        EXPECT_EQ(f.champ.valider(), ChampTelephone::kRequis);
        f.taper(QStringLiteral("812345678"));
        EXPECT_EQ(f.champ.valider(), QString());
        EXPECT_EQ(f.champ.erreurAffichee(), QString());
    }
    {
        Champ f({.validator = [](const QString &v) {
            return v.endsWith(QStringLiteral("000")) ? QStringLiteral("Numéro déjà utilisé") : QString();
        }});
        f.taper(QStringLiteral("812345000"));
        EXPECT_EQ(f.champ.valider(), QStringLiteral("Numéro déjà utilisé"));
        // The field's own rule goes first.
        f.taper(QStringLiteral("1"));
        EXPECT_EQ(f.champ.valider(), QStringLiteral("Numéro trop long : 9 chiffres attendus après +243"));
    }
}

TEST(ChampTelephone, LettersCannotBeTyped)
{
    Champ f;
    f.taper(QStringLiteral("81a2-3"));
    EXPECT_EQ(f.champ.saisie()->text(), QStringLiteral("8123"));
}

TEST(SelecteurPays, SearchesAndShowsTheCurrentCountry)
{
    SelecteurPays s(*paysParIso(QStringLiteral("CI")));
    EXPECT_EQ(s.liste()->currentIndex().data(PaysModel::IsoRole).toString(), QStringLiteral("CI"));
    QTest::keyClicks(s.recherche(), QStringLiteral("cote"));
    ASSERT_EQ(s.modele().rowCount(), 1);
    EXPECT_EQ(s.modele().pays().front().iso, QStringLiteral("CI"));
    s.recherche()->setText(QStringLiteral("+24"));
    EXPECT_GT(s.modele().rowCount(), 5);
    s.recherche()->setText(QStringLiteral("zzz"));
    EXPECT_TRUE(s.aucunResultat());
    s.recherche()->clear();
    EXPECT_FALSE(s.aucunResultat());
    EXPECT_EQ(s.modele().rowCount(), 212);

    s.recherche()->setText(QStringLiteral("gabon"));
    const QModelIndex ligne = s.modele().index(0);
    QTest::mouseClick(s.liste()->viewport(), Qt::LeftButton, {}, s.liste()->visualRect(ligne).center());
    ASSERT_TRUE(s.choix().has_value());
    EXPECT_EQ(s.choix()->iso, QStringLiteral("GA"));
    EXPECT_EQ(s.result(), QDialog::Accepted);
}

} // namespace
