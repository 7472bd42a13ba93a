// The error net: the toolkit's errors and the exceptions that escape an
// event handler are logged with their tags, and the process goes on.
#include "app/error_net.h"
#include "core/data/data_fixture.h"

#include <stdexcept>

using namespace kovra;
using namespace kovra::test;

namespace {

TEST(ErrorNet, AnExceptionThatEscapesIsLoggedWithItsStackAndHandled)
{
    LogRecorder logs;
    std::exception_ptr erreur;
    try {
        throw std::runtime_error("lecture impossible");
    } catch (...) {
        erreur = std::current_exception();
    }
    EXPECT_TRUE(signalerErreurNonRattrapee(erreur));
    const QStringList lignes = logs.withPrefix(QStringLiteral("[ERREUR NON RATTRAPÉE] lecture impossible\n"));
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_EQ(texteDeLErreur(erreur), QStringLiteral("lecture impossible"));
}

TEST(ErrorNet, TheToolkitsErrorsAreLoggedOnceOurOwnLinesAreNot)
{
    poserLeFiletDErreurs();
    poserLeFiletDErreurs();
    LogRecorder logs;
    qCritical("moteur graphique indisponible");
    log::line(QStringLiteral("TEST"), QStringLiteral("ligne ordinaire"));
    EXPECT_EQ(logs.withPrefix(QStringLiteral("[ERREUR INTERFACE]")),
              QStringList{QStringLiteral("[ERREUR INTERFACE] moteur graphique indisponible")});
}

} // namespace
