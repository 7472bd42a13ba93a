#include "utils/nombre_fr.h"

#include <gtest/gtest.h>

using namespace kovra;

namespace {

TEST(NombreDeFr, ReadsWhatFrenchUsersType)
{
    EXPECT_EQ(nombreDeFr(QStringLiteral("12,5")), 12.5);
    EXPECT_EQ(nombreDeFr(QStringLiteral("1 250,75")), 1250.75);
    EXPECT_EQ(nombreDeFr(QString::fromUtf8("1\u202F250\u00A0000")), 1250000.0);
    EXPECT_EQ(nombreDeFr(QString::fromUtf8("3\u20094\u20075")), 345.0);
    EXPECT_EQ(nombreDeFr(QStringLiteral("-4.5")), -4.5);
    EXPECT_EQ(nombreDeFr(QStringLiteral("0.")), 0.0);
}

TEST(NombreDeFr, GivesNothingForWhatIsNotANumber)
{
    for (const char *t : {"", "   ", "abc", "1,2,3", "12 kg", "inf", "nan"})
        EXPECT_FALSE(nombreDeFr(QString::fromUtf8(t)).has_value()) << t;
}

} // namespace
