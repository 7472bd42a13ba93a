// The device settings loaded at start-up from the preferences.
#include "app/device_settings.h"
#include "utils/preferences.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kovra;

namespace {

class DeviceSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        prefs_ = std::make_unique<Preferences>(dir_.filePath(QStringLiteral("p.ini")));
        LargeurTicket::setActuelle(LargeurTicket::kParDefaut);
    }
    QTemporaryDir dir_;
    std::unique_ptr<Preferences> prefs_;
};

TEST_F(DeviceSettingsTest, PdfTitleInkIsSlateOnlyForAStoredTrue)
{
    EncrePdf::charger(*prefs_);
    EXPECT_EQ(EncrePdf::titres(), EncrePdf::kRouge);
    prefs_->setBool(EncrePdf::kCle, true);
    EncrePdf::charger(*prefs_);
    EXPECT_EQ(EncrePdf::titres(), EncrePdf::kArdoise);
    for (const QString &autre : {QStringLiteral("oui"), QStringLiteral("1"), QStringLiteral("false")}) {
        prefs_->setString(EncrePdf::kCle, autre);
        EncrePdf::charger(*prefs_);
        EXPECT_EQ(EncrePdf::titres(), EncrePdf::kRouge) << autre.toStdString();
    }
}

TEST_F(DeviceSettingsTest, ReceiptWidthFromItsPreferenceElseFromThePrinterName)
{
    const struct
    {
        QString largeur;  // "" : absent
        QString imprimante;
        int attendu;
    } cas[] = {
        {QStringLiteral("58"), QStringLiteral("TrukelPrinter R-80mm"), 58},
        {{}, QStringLiteral("TrukelPrinter R-58mm"), 58},
        {{}, QStringLiteral("Autre imprimante"), LargeurTicket::kParDefaut},
        {QStringLiteral("large"), {}, LargeurTicket::kParDefaut},
    };
    for (const auto &c : cas) {
        LargeurTicket::setActuelle(LargeurTicket::kParDefaut);
        prefs_->remove(LargeurTicket::kCle);
        prefs_->remove(ImprimantesChoisies::kCleRecu);
        if (!c.largeur.isEmpty())
            prefs_->setString(LargeurTicket::kCle, c.largeur);
        if (!c.imprimante.isEmpty())
            prefs_->setString(ImprimantesChoisies::kCleRecu, c.imprimante);
        EXPECT_EQ(LargeurTicket::charger(*prefs_), c.attendu) << c.largeur.toStdString() << c.imprimante.toStdString();
        EXPECT_EQ(LargeurTicket::actuelle(), c.attendu);
    }
}

TEST_F(DeviceSettingsTest, ChosenPrintersAreReadEmptyWhenAbsent)
{
    prefs_->setString(ImprimantesChoisies::kCleRecu, QStringLiteral("Caisse"));
    prefs_->setString(ImprimantesChoisies::kCleDocument, QStringLiteral("Bureau"));
    ImprimantesChoisies::charger(*prefs_);
    EXPECT_EQ(ImprimantesChoisies::actuels().recu, QStringLiteral("Caisse"));
    EXPECT_EQ(ImprimantesChoisies::actuels().etiquette, QString());
    EXPECT_EQ(ImprimantesChoisies::actuels().document, QStringLiteral("Bureau"));
}

} // namespace
