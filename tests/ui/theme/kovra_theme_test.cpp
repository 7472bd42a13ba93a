#include "theme/kovra_theme.h"

#include "services/marque_app.h"
#include "state/theme_controller.h"
#include "support/test_support.h"
#include "theme/kovra_logo.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace kovra;

namespace {

const QColor kRed = QColor::fromRgb(0xE4, 0x32, 0x2B);
const QColor kBlue = QColor::fromRgb(0x1E, 0x6F, 0xD9);

// Puts the application's look back as other tests expect it.
class ThemeApplied : public ::testing::Test
{
protected:
    void SetUp() override { font_ = QApplication::font(); }
    void TearDown() override
    {
        KovraTheme::apply(KovraTheme::light(KovraTheme::kDefaultBrand));
        qApp->setStyleSheet(QString());
        QApplication::setPalette(QPalette());
        QApplication::setFont(font_);
    }

    QFont font_;
};

TEST(KovraThemeForms, FixedColoursOfEachForm)
{
    const struct
    {
        bool dark;
        quint32 background, divider, inputFill, surface;
    } forms[] = {
        {false, 0xFFF0F2F5u, 0xFFE9EDEFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {true, 0xFF0B141Au, 0xFF222D34u, 0xFF202C33u, 0xFF111B21u},
    };
    for (const QColor &brand : {kRed, kBlue}) {
        for (const auto &f : forms) {
            const ThemeColors c = f.dark ? KovraTheme::dark(brand) : KovraTheme::light(brand);
            EXPECT_EQ(c.dark, f.dark);
            EXPECT_EQ(c.background.rgba(), f.background);
            EXPECT_EQ(c.divider.rgba(), f.divider);
            EXPECT_EQ(c.inputFill.rgba(), f.inputFill);
            EXPECT_EQ(c.surface.rgba(), f.surface);
            EXPECT_EQ(c.primary, brand);
            EXPECT_EQ(c.onPrimary, QColor(Qt::white));
            // Progress indicators keep the red of the product whatever the brand.
            EXPECT_EQ(c.progress, kRed);
            EXPECT_EQ(c.topBar.rgba(), f.dark ? 0xFF111B21u : brand.rgba());
            // Text must stand out from its surface in both forms.
            EXPECT_GT(std::abs(c.onSurface.lightness() - c.surface.lightness()), 150);
        }
    }
}

TEST(KovraThemeForms, GeneratedTonesFollowTheBrandHue)
{
    for (const QColor &brand : {kRed, kBlue}) {
        for (const ThemeColors &c : {KovraTheme::light(brand), KovraTheme::dark(brand)}) {
            EXPECT_NEAR(c.primaryContainer.hslHue(), brand.hslHue(), 2);
            EXPECT_NE(c.primaryContainer, brand);
        }
    }
    // A grey brand has no hue: the tones stay grey and nothing breaks.
    const ThemeColors grey = KovraTheme::light(QColor(128, 128, 128));
    EXPECT_TRUE(grey.primaryContainer.isValid());
    EXPECT_TRUE(grey.onSurface.isValid());
}

TEST(KovraThemeForms, ModesChooseTheirForm)
{
    EXPECT_FALSE(KovraTheme::forMode(ThemeMode::Light, kBlue).dark);
    EXPECT_TRUE(KovraTheme::forMode(ThemeMode::Dark, kBlue).dark);
    EXPECT_EQ(KovraTheme::forMode(ThemeMode::System, kBlue).dark, ThemeController::isDark(ThemeMode::System));
    EXPECT_EQ(KovraTheme::forMode(ThemeMode::Dark, kBlue).primary, kBlue);
}

TEST(KovraThemePalette, RolesCarryTheFormColours)
{
    for (const ThemeColors &c : {KovraTheme::light(kBlue), KovraTheme::dark(kBlue)}) {
        const QPalette p = KovraTheme::palette(c);
        EXPECT_EQ(p.color(QPalette::Window), c.background);
        EXPECT_EQ(p.color(QPalette::Base), c.inputFill);
        EXPECT_EQ(p.color(QPalette::AlternateBase), c.surface);
        EXPECT_EQ(p.color(QPalette::WindowText), c.onSurface);
        EXPECT_EQ(p.color(QPalette::Highlight), kBlue);
        EXPECT_EQ(p.color(QPalette::HighlightedText), QColor(Qt::white));
        EXPECT_EQ(p.color(QPalette::Midlight), c.divider);
        EXPECT_LT(p.color(QPalette::Disabled, QPalette::Text).alpha(), 255);
    }
}

TEST(KovraThemeStyleSheet, WorkspaceColourLeadsEverythingButProgress)
{
    const QString sheet = KovraTheme::styleSheet(KovraTheme::light(kBlue));
    const QString blue = kBlue.name();
    EXPECT_TRUE(sheet.contains(QStringLiteral("QPushButton[kovraRole=\"raised\"] { background-color: ") + blue));
    EXPECT_TRUE(sheet.contains(QStringLiteral("QFrame[kovraRole=\"topBar\"] { background-color: ") + blue));
    EXPECT_TRUE(sheet.contains(QStringLiteral("QProgressBar::chunk { background-color: #e4322b")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("border-radius: 12px")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("min-height: 50px")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("lineedit-password-character: 8226")));

    // In the dark form the top bar is the dark surface, not the brand.
    const QString dark = KovraTheme::styleSheet(KovraTheme::dark(kBlue));
    EXPECT_TRUE(dark.contains(QStringLiteral("QFrame[kovraRole=\"topBar\"] { background-color: #111b21")));
    EXPECT_TRUE(dark.contains(QStringLiteral("QProgressBar::chunk { background-color: #e4322b")));
}

TEST(KovraThemeCss, OpaqueAndTranslucentColours)
{
    EXPECT_EQ(KovraTheme::css(QColor(0x12, 0x34, 0x56)), QStringLiteral("#123456"));
    EXPECT_EQ(KovraTheme::css(QColor(1, 2, 3, 128)), QStringLiteral("rgba(1, 2, 3, 128)"));
}

TEST_F(ThemeApplied, ApplyingSetsTheWholeApplication)
{
    const ThemeColors dark = KovraTheme::dark(kBlue);
    KovraTheme::apply(dark);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), dark.background);
    EXPECT_EQ(qApp->styleSheet(), KovraTheme::styleSheet(dark));
    EXPECT_EQ(KovraTheme::current().primary, kBlue);
    EXPECT_TRUE(KovraTheme::current().dark);
    EXPECT_EQ(QApplication::font().families().value(0), QStringLiteral("Roboto"));

    // A raised button takes the shared look: 50 points high at least, brand fill.
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    auto *button = new QPushButton(QStringLiteral("Valider"), &host);
    button->setProperty("kovraRole", QStringLiteral("raised"));
    layout->addWidget(button);
    host.resize(300, 120);
    host.show();
    ASSERT_TRUE(kovra::test::waitUntil([&] { return button->isVisible(); }));
    EXPECT_GE(button->height(), 50);
    const QImage shot = button->grab().toImage();
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, 4).rgb(), kBlue.rgb());
}

TEST(KovraLogoDrawing, SquareWithBrandBubbleAndWhiteLetter)
{
    KovraLogo logo(64);
    EXPECT_EQ(logo.size(), QSize(64, 64));
    EXPECT_EQ(logo.sizeHint(), QSize(64, 64));
    EXPECT_EQ(logo.taille(), 64);

    const QImage image = KovraLogo::pixmap(100).toImage();
    ASSERT_EQ(image.size(), QSize(100, 100));
    // Corners stay transparent, the body is the brand colour, the letter white.
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);
    EXPECT_EQ(image.pixelColor(98, 98).alpha(), 0);
    EXPECT_EQ(image.pixelColor(80, 40).rgb(), kRed.rgb());
    EXPECT_EQ(image.pixelColor(36, 42).rgb(), QColor(Qt::white).rgb());
}

// Counts the paintings of a logo on screen.
class CountingLogo : public KovraLogo
{
public:
    using KovraLogo::KovraLogo;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        KovraLogo::paintEvent(event);
    }
};

TEST(KovraLogoDrawing, FollowsTheBrandColourAndRedrawsWhenItChanges)
{
    CountingLogo logo(100);
    logo.show();
    ASSERT_TRUE(kovra::test::waitUntil([&] { return logo.paints > 0; }));
    EXPECT_EQ(logo.grab().toImage().pixelColor(80, 40).rgb(), kRed.rgb());
    kovra::test::pumpEvents(50);
    const int before = logo.paints;

    MarqueApp::instance().setCouleur(kBlue);
    EXPECT_TRUE(kovra::test::waitUntil([&] { return logo.paints > before; }));
    EXPECT_EQ(KovraLogo::couleur(), kBlue);
    EXPECT_EQ(KovraLogo::pixmap(100).toImage().pixelColor(80, 40).rgb(), kBlue.rgb());
    EXPECT_EQ(logo.grab().toImage().pixelColor(80, 40).rgb(), kBlue.rgb());

    MarqueApp::instance().setCouleur(std::nullopt);
    EXPECT_EQ(logo.grab().toImage().pixelColor(80, 40).rgb(), kRed.rgb());
}

TEST(KovraLogoDrawing, HighDensityPixmapKeepsItsLogicalSize)
{
    const QPixmap pixmap = KovraLogo::pixmap(32, 2.0);
    EXPECT_EQ(pixmap.size(), QSize(64, 64));
    EXPECT_EQ(pixmap.deviceIndependentSize(), QSizeF(32, 32));
}

} // namespace
