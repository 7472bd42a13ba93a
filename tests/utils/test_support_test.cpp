// The tests' own waits carry out what the application's event loop would,
// deferred deletions included: a sheet closed by a test's direct call goes
// away while the test waits for it to be gone.
#include "support/test_support.h"

#include <QObject>
#include <QPointer>
#include <gtest/gtest.h>

using namespace kovra::test;

namespace {

TEST(TestWaits, ADeletionAskedOutsideAnyEventLoopIsCarriedOutWhileWaiting)
{
    const struct
    {
        const char *nom;
        std::function<void(QPointer<QObject> &)> attendre;
    } cas[] = {
        {"waitUntil", [](QPointer<QObject> &o) { EXPECT_TRUE(waitUntil([&] { return o.isNull(); }, 2000)); }},
        {"pumpEvents", [](QPointer<QObject> &o) { pumpEvents(20); }},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        QPointer<QObject> objet(new QObject);
        objet->deleteLater();
        c.attendre(objet);
        EXPECT_TRUE(objet.isNull());
    }
}

} // namespace
