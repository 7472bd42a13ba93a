#include "ui/common/forms/pave_signature.h"

#include "support/test_support.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kovra;

namespace {

PaveSignatureDialog *dialogueOuvert()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<PaveSignatureDialog *>(w); d && d->isVisible())
            return d;
    }
    return nullptr;
}

TEST(PaveSignature, WithoutStrokesOnlyCancelWorks)
{
    PaveSignatureDialog d;
    d.show();
    EXPECT_FALSE(d.boutonEffacer()->isEnabled());
    EXPECT_FALSE(d.boutonUtiliser()->isEnabled());
    EXPECT_TRUE(d.boutonAnnuler()->isEnabled());
    EXPECT_TRUE(d.zone()->exporterPng().isEmpty());
}

TEST(PaveSignature, AClickLeavesAVisibleDotAndMakesTheSignatureUsable)
{
    PaveSignatureDialog d;
    d.show();
    QTest::mouseClick(d.zone(), Qt::LeftButton, {}, QPoint(40, 50));
    ASSERT_EQ(d.zone()->traits().size(), 1);
    EXPECT_EQ(d.zone()->traits().front().size(), 1);
    EXPECT_TRUE(d.boutonUtiliser()->isEnabled());
    EXPECT_TRUE(d.boutonEffacer()->isEnabled());

    const QImage image = QImage::fromData(d.zone()->exporterPng(), "PNG");
    ASSERT_FALSE(image.isNull());
    // Twice the area, ink where the dot is, transparent elsewhere.
    EXPECT_EQ(image.size(), d.zone()->size() * 2);
    const QColor encre = image.pixelColor(80, 100);
    EXPECT_GT(encre.alpha(), 200);
    EXPECT_EQ(encre.blue(), 0x7E);
    EXPECT_EQ(image.pixelColor(5, 5).alpha(), 0);
    EXPECT_EQ(image.pixelColor(image.width() - 5, image.height() - 5).alpha(), 0);

    d.boutonEffacer()->click();
    EXPECT_TRUE(d.zone()->traits().isEmpty());
    EXPECT_FALSE(d.boutonUtiliser()->isEnabled());
}

TEST(PaveSignature, ADragDrawsOneStrokeThroughItsPoints)
{
    PaveSignatureDialog d;
    d.show();
    QTest::mousePress(d.zone(), Qt::LeftButton, {}, QPoint(20, 20));
    for (int x = 30; x <= 120; x += 10)
        QTest::mouseMove(d.zone(), QPoint(x, 20 + x / 4));
    QTest::mouseRelease(d.zone(), Qt::LeftButton, {}, QPoint(120, 50));
    ASSERT_EQ(d.zone()->traits().size(), 1);
    EXPECT_GE(d.zone()->traits().front().size(), 5);
    const QImage image = QImage::fromData(d.zone()->exporterPng(), "PNG");
    EXPECT_GT(image.pixelColor(2 * 70, 2 * (20 + 70 / 4)).alpha(), 0);
}

TEST(PaveSignature, TheTaskGivesThePngOrNothing)
{
    QWidget parent;
    parent.show();
    {
        auto tache = dessinerUneSignature(&parent);
        PaveSignatureDialog *d = nullptr;
        ASSERT_TRUE(test::waitUntil([&] { return (d = dialogueOuvert()) != nullptr; }));
        QTest::mouseClick(d->zone(), Qt::LeftButton, {}, QPoint(30, 30));
        d->boutonUtiliser()->click();
        const std::optional<QByteArray> png = test::await(std::move(tache));
        ASSERT_TRUE(png.has_value());
        EXPECT_TRUE(png->startsWith("\x89PNG"));
    }
    {
        auto tache = dessinerUneSignature(&parent);
        PaveSignatureDialog *d = nullptr;
        ASSERT_TRUE(test::waitUntil([&] { return (d = dialogueOuvert()) != nullptr; }));
        d->boutonAnnuler()->click();
        EXPECT_FALSE(test::await(std::move(tache)).has_value());
    }
}

TEST(PaveSignature, ClosingTheParentEndsTheWait)
{
    auto parent = std::make_unique<QWidget>();
    parent->show();
    auto tache = dessinerUneSignature(parent.get());
    ASSERT_TRUE(test::waitUntil([&] { return dialogueOuvert() != nullptr; }));
    parent.reset();
    EXPECT_FALSE(test::await(std::move(tache)).has_value());
}

} // namespace
