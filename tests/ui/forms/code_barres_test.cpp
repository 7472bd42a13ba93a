#include "ui/common/forms/code_barres.h"

#include "platform/plugins/barcodes/barcode_decoder.h"
#include "support/test_support.h"

#include <QApplication>
#include <QSignalSpy>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kovra;

namespace {

class FauxScanner : public CameraScanner
{
public:
    struct Etat
    {
        int demarrages = 0;
        int arrets = 0;
        bool lampe = false;
    };
    explicit FauxScanner(std::shared_ptr<Etat> etat, bool lampeDispo = true)
        : etat_(std::move(etat))
        , lampeDispo_(lampeDispo)
    {
    }
    void start() override { ++etat_->demarrages; }
    void stop() override { ++etat_->arrets; }
    bool torchAvailable() const override { return lampeDispo_; }
    bool torchOn() const override { return etat_->lampe; }
    void setTorch(bool on) override
    {
        etat_->lampe = on;
        Q_EMIT torchChanged(on);
    }
    void montrer() { Q_EMIT frame(QImage(64, 48, QImage::Format_RGB32)); }
    void detecter(QList<CodeLu> codes) { Q_EMIT codesDetected(codes); }

private:
    std::shared_ptr<Etat> etat_;
    bool lampeDispo_;
};

CodeLu qr(const char *v)
{
    return {QString::fromUtf8(v), FormatCode::QrCode};
}

struct Page
{
    Page()
    {
        auto s = std::make_unique<FauxScanner>(etat);
        scanner = s.get();
        page = std::make_unique<PageLectureCode>(QStringLiteral("Viser le numéro de série"), std::move(s));
        page->show();
    }
    std::shared_ptr<FauxScanner::Etat> etat = std::make_shared<FauxScanner::Etat>();
    FauxScanner *scanner = nullptr;
    std::unique_ptr<PageLectureCode> page;
};

TEST(LectureCode, TheFirstNonBlankValueOfABatchWinsOnce)
{
    Page p;
    EXPECT_EQ(p.etat->demarrages, 1);
    QSignalSpy fin(p.page.get(), &QDialog::accepted);
    p.scanner->detecter({qr("   "), {QString(), FormatCode::Ean13}});
    EXPECT_FALSE(p.page->lu().has_value());
    EXPECT_TRUE(p.page->isVisible());

    p.scanner->detecter({qr("  SN-4821 "), {QStringLiteral("5901234123457"), FormatCode::Ean13}});
    ASSERT_TRUE(p.page->lu().has_value());
    EXPECT_EQ(*p.page->lu(), QStringLiteral("SN-4821"));
    p.scanner->detecter({qr("AUTRE")});
    EXPECT_EQ(*p.page->lu(), QStringLiteral("SN-4821"));
    EXPECT_EQ(fin.count(), 1);
    // Closing turns the camera off.
    EXPECT_GE(p.etat->arrets, 1);
}

TEST(LectureCode, TheTorchFollowsTheButton)
{
    Page p;
    EXPECT_FALSE(p.page->boutonLampe()->isEnabled());
    p.scanner->montrer();
    ASSERT_TRUE(p.page->boutonLampe()->isEnabled());
    p.page->boutonLampe()->click();
    EXPECT_TRUE(p.etat->lampe);
    EXPECT_TRUE(p.page->boutonLampe()->isChecked());
    p.page->boutonLampe()->click();
    EXPECT_FALSE(p.etat->lampe);
}

TEST(LectureCode, LeavingThePageGivesNothing)
{
    QWidget parent;
    parent.resize(500, 400);
    parent.show();
    auto etat = std::make_shared<FauxScanner::Etat>();
    auto tache = lireUnCodeBarres(&parent, QStringLiteral("Viser"), [etat] { return std::make_unique<FauxScanner>(etat); });
    PageLectureCode *page = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        page = parent.findChild<PageLectureCode *>();
        return page && page->isVisible();
    }));
    page->boutonRetour()->click();
    EXPECT_FALSE(test::await(std::move(tache)).has_value());
    EXPECT_GE(etat->arrets, 1);
}

TEST(LectureCode, TheTaskGivesTheTextRead)
{
    QWidget parent;
    parent.show();
    FauxScanner *scanner = nullptr;
    auto tache = lireUnCodeBarres(&parent, QStringLiteral("Viser"), [&scanner] {
        auto s = std::make_unique<FauxScanner>(std::make_shared<FauxScanner::Etat>());
        scanner = s.get();
        return s;
    });
    ASSERT_TRUE(test::waitUntil([&] { return scanner != nullptr && parent.findChild<PageLectureCode *>(); }));
    scanner->detecter({qr("4006381333931")});
    const std::optional<QString> lu = test::await(std::move(tache));
    ASSERT_TRUE(lu.has_value());
    EXPECT_EQ(*lu, QStringLiteral("4006381333931"));
}

// This machine has no camera: the real scanner says so.
TEST(LectureCode, WithoutACameraThePageSaysSo)
{
    PageLectureCode page(QStringLiteral("Viser"), CameraScanner::create());
    page.show();
    ASSERT_TRUE(test::waitUntil([&] { return !page.message().isEmpty(); }));
    EXPECT_EQ(page.message(), CameraScanner::kAucuneCamera);
    EXPECT_FALSE(page.boutonLampe()->isEnabled());
}

TEST(ApercuCodeBarres, BlankDrawsNothingAndKeepsItsHeight)
{
    ApercuCodeBarres a(QStringLiteral("   "), 60);
    EXPECT_EQ(a.height(), 60);
    EXPECT_FALSE(a.barres().has_value());
    EXPECT_FALSE(a.afficheErreur());
}

TEST(ApercuCodeBarres, AnUnprintableCodeShowsTheMessage)
{
    ApercuCodeBarres a(QStringLiteral("Réf. 12"), 60);
    a.show();
    EXPECT_FALSE(a.barres().has_value());
    EXPECT_TRUE(a.afficheErreur());
    EXPECT_EQ(a.height(), 60);
}

TEST(ApercuCodeBarres, WhatItDrawsReadsBack)
{
    ApercuCodeBarres a(QStringLiteral(" SN-00482137 "), 80);
    a.resize(a.sizeHint());
    a.show();
    ASSERT_TRUE(a.barres().has_value());
    QImage image(a.size() + QSize(0, 40), QImage::Format_RGB32);
    image.fill(Qt::gray);
    a.render(&image, QPoint(0, 20));
    const LectureImage lecture = lireCodes(image, {FormatCode::Code128});
    ASSERT_EQ(lecture.codes.size(), 1) << lecture.erreur.toStdString();
    EXPECT_EQ(lecture.codes.front().valeur, QStringLiteral("SN-00482137"));
}

} // namespace
