#include "services/update/version_distante.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace kovra {
namespace {

QJsonObject json(const char *texte)
{
    return QJsonDocument::fromJson(QByteArray(texte)).object();
}

const QString k64 = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

TEST(VersionDistanteTest, FieldsAreReadLenientlyWhateverTheirJsonType)
{
    const struct
    {
        const char *nom;
        const char *json;
        std::function<void(const VersionDistante &)> verifier;
    } cas[] = {
        {"empty object gives neutral values", "{}",
         [](const VersionDistante &v) {
             EXPECT_TRUE(v.version.isEmpty());
             EXPECT_EQ(v.build, 0);
             EXPECT_TRUE(v.url.isEmpty());
             EXPECT_FALSE(v.sha256);
             EXPECT_EQ(v.taille, 0);
             EXPECT_FALSE(v.obligatoire);
             EXPECT_EQ(v.canal, QStringLiteral("stable"));
             EXPECT_FALSE(v.utilisable());
         }},
        {"numbers given as texts", R"({"version": 3, "build": "41", "taille": "1048576", "build_min": " 7 "})",
         [](const VersionDistante &v) {
             EXPECT_EQ(v.version, QStringLiteral("3"));
             EXPECT_EQ(v.build, 41);
             EXPECT_EQ(v.taille, 1048576);
             EXPECT_EQ(v.buildMin, 7);
         }},
        {"unreadable numbers give 0", R"({"build": "quarante", "taille": 12.5, "build_min": true})",
         [](const VersionDistante &v) {
             EXPECT_EQ(v.build, 0);
             EXPECT_EQ(v.taille, 0);
             EXPECT_EQ(v.buildMin, 0);
         }},
        {"digest trimmed and lower-cased",
         R"({"sha256": "  0123456789ABCDEF0123456789abcdef0123456789abcdef0123456789ABCDEF "})",
         [](const VersionDistante &v) { EXPECT_EQ(v.sha256, k64); }},
        {"digest of 63 characters is none",
         R"({"sha256": "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcde"})",
         [](const VersionDistante &v) { EXPECT_FALSE(v.sha256); }},
        {"digest of 65 characters is none",
         R"({"sha256": "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef0"})",
         [](const VersionDistante &v) { EXPECT_FALSE(v.sha256); }},
        {"channel kept", R"({"canal": "beta", "date": "2026-12-01"})",
         [](const VersionDistante &v) {
             EXPECT_EQ(v.canal, QStringLiteral("beta"));
             EXPECT_EQ(v.date, QStringLiteral("2026-12-01"));
         }},
        {"usable with a build and an address", R"({"build": 1, "url": "https://site/k.exe"})",
         [](const VersionDistante &v) { EXPECT_TRUE(v.utilisable()); }},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        c.verifier(VersionDistante::fromJson(json(c.json)));
    }
}

TEST(VersionDistanteTest, ObligatoryIsTrueOnlyForTrueOneAndTheirTexts)
{
    const struct
    {
        const char *valeur;
        bool attendu;
    } cas[] = {{"true", true},   {"1", true},      {"\"1\"", true},   {"\"true\"", true}, {"\"oui\"", true},
               {"false", false}, {"0", false},     {"2", false},      {"\"yes\"", false}, {"\"OUI\"", false},
               {"null", false},  {"\"0\"", false}, {"1.5", false}};
    for (const auto &c : cas) {
        const QByteArray texte = QByteArray("{\"obligatoire\": ") + c.valeur + "}";
        EXPECT_EQ(VersionDistante::fromJson(json(texte.constData())).obligatoire, c.attendu) << c.valeur;
    }
}

TEST(VersionDistanteTest, RequiredWhenObligatoryOrBelowTheMinimumBuild)
{
    VersionDistante v;
    v.build = 50;
    EXPECT_FALSE(v.requise(40));
    v.buildMin = 41;
    EXPECT_TRUE(v.requise(40));
    EXPECT_FALSE(v.requise(41));
    v.buildMin = 0;
    v.obligatoire = true;
    EXPECT_TRUE(v.requise(99));
}

TEST(VersionDistanteTest, ReadableSizeHasOneDecimalBelowTenMegabytes)
{
    const struct
    {
        qint64 octets;
        const char *attendu;
    } cas[] = {{0, ""},
               {-5, ""},
               {1, "0.0 Mo"},
               {8808038, "8.4 Mo"},
               {1048576 * 9 + 1000000, "10.0 Mo"},
               {1048576 * 10, "10 Mo"},
               {28311552, "27 Mo"}};
    for (const auto &c : cas) {
        VersionDistante v;
        v.taille = c.octets;
        EXPECT_EQ(v.tailleLisible(), QString::fromUtf8(c.attendu)) << c.octets;
    }
}

TEST(VersionDistanteTest, VersionsCompareNumberByNumber)
{
    const struct
    {
        const char *a;
        const char *b;
        int attendu;
    } cas[] = {{"1.10", "1.9", 1}, {"1.9", "1.10", -1},  {"2.0", "2", 0},       {"2", "2.0.0", 0},
               {"", "1", -1},      {"", "", 0},         {"v2.4.1", "2.4.1", 0}, {"2.4.1-beta3", "2.4.1", 1},
               {"3", "2.99", 1},   {"1..2", "1.2", 0}, {"10", "9", 1}};
    for (const auto &c : cas)
        EXPECT_EQ(comparerVersions(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.attendu)
            << c.a << " vs " << c.b;
}

} // namespace
} // namespace kovra
