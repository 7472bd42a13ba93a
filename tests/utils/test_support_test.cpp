// Waiting for an object to be gone carries out what the application's event
// loop would, deferred deletions included: a sheet closed by a test's direct
// call goes away while the test waits for it.
#include "support/test_support.h"

#include <QObject>
#include <QPointer>
#include <gtest/gtest.h>

using namespace kovra::test;

namespace {

TEST(TestWaits, ADeletionAskedOutsideAnyEventLoopIsCarriedOutWhileWaitingForIt)
{
    QPointer<QObject> objet(new QObject);
    objet->deleteLater();
    EXPECT_TRUE(waitUntilDeleted(objet, 2000));
    EXPECT_TRUE(objet.isNull());

    QObject reste;
    EXPECT_FALSE(waitUntilDeleted(QPointer<QObject>(&reste), 20)) << "nothing deletes it";
}

} // namespace
