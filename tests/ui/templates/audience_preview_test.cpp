// The audience preview pages through the server's recipients ten at a
// time: titles, age texts, the paging buttons, the notes on records without
// a date and on a capped read, and a failed page shown in place of the rows
// with the paging left as it was.
#include "ui/templates/audience_preview_dialog.h"
#include "ui/templates/templates_fixture.h"

#include <QPushButton>

using namespace kovra;
using namespace kovra::test;

namespace {

TEST(AudiencePreviewRules, AgesAndDetails)
{
    EXPECT_EQ(AudiencePreviewDialog::age(std::nullopt), "date d'arrivée inconnue");
    EXPECT_EQ(AudiencePreviewDialog::age(0), "arrivé aujourd'hui");
    EXPECT_EQ(AudiencePreviewDialog::age(12), "arrivé il y a 12 j");
    EXPECT_EQ(AudiencePreviewDialog::details(AudienceRow{"x", "", "", "243810000001", "", 0}),
              "+243810000001 · arrivé aujourd'hui");
    EXPECT_EQ(AudiencePreviewDialog::details(AudienceRow{"x", "", "", "", "", std::nullopt}), "date d'arrivée inconnue");
    EXPECT_EQ(AudiencePreviewDialog::details(AudienceRow{"x", "", "", "243", "a@k.cd", 3}), "+243 · a@k.cd · arrivé il y a 3 j");
}

class AudiencePreviewTest : public TemplatesFixture
{
protected:
    AudiencePreviewDialog *ouvrir(AudienceDemandee a = {true, "whatsapp", {}, {}, {}, {}})
    {
        auto *d = AudiencePreviewDialog::ouvrir(ecran(), std::move(a));
        EXPECT_TRUE(waitUntil([d] { return !d->chargement(); }));
        return d;
    }
    static QJsonObject page(int n, int pages, int total)
    {
        QJsonArray rows;
        for (int i = 0; i < 10; ++i)
            rows.append(QJsonObject{{"id", QString::number(n * 10 + i)}, {"contactName", "Client"}, {"days", i}});
        return QJsonObject{{"rows", rows}, {"page", n}, {"pages", pages}, {"total", total}};
    }
};

TEST_F(AudiencePreviewTest, PagingFollowsTheServersPages)
{
    fonction(TemplateRepository::kPreviewAudience,
             [](const QVariantMap &d) { return page(d.value("page").toInt(), 3, 23); });
    AudiencePreviewDialog *d = ouvrir({false, "email", QStringLiteral("Gombe"), 30, 2, QStringList{"Devis"}});
    const QVariantMap recu = recus.value(TemplateRepository::kPreviewAudience).first();
    EXPECT_EQ(recu.value("page").toInt(), 0);
    EXPECT_EQ(recu.value("city"), "Gombe");
    EXPECT_EQ(recu.value("stages").toStringList(), QStringList{"Devis"});
    EXPECT_FALSE(recu.contains("all"));
    EXPECT_EQ(d->titre(), "23 destinataire(s)");
    EXPECT_EQ(d->textePage(), "Page 1 sur 3");
    EXPECT_EQ(d->vue(), "liste");
    EXPECT_EQ(d->modele().rowCount(), 10);
    EXPECT_FALSE(d->precedent()->isEnabled());
    EXPECT_TRUE(d->suivant()->isEnabled());
    EXPECT_FALSE(d->sansDate()->isVisible());
    EXPECT_FALSE(d->plafond()->isVisible());

    d->suivant()->click();
    EXPECT_FALSE(d->suivant()->isEnabled()) << "one load at a time";
    EXPECT_EQ(d->titre(), "23 destinataire(s)") << "the last total while loading";
    ASSERT_TRUE(waitUntil([d] { return !d->chargement(); }));
    d->suivant()->click();
    ASSERT_TRUE(waitUntil([d] { return !d->chargement() && d->textePage() == "Page 3 sur 3"; }));
    EXPECT_FALSE(d->suivant()->isEnabled());
    EXPECT_TRUE(d->precedent()->isEnabled());
    EXPECT_EQ(recus.value(TemplateRepository::kPreviewAudience).last().value("page").toInt(), 2);
}

TEST_F(AudiencePreviewTest, AnAnswerWithoutPagesIsOnePage)
{
    fonction(TemplateRepository::kPreviewAudience,
             QJsonObject{{"rows", QJsonArray{QJsonObject{{"id", "1"}, {"phone", "243810000001"}}}}, {"total", 1},
                         {"capped", true}});
    AudiencePreviewDialog *d = ouvrir();
    EXPECT_EQ(recus.value(TemplateRepository::kPreviewAudience).first().value("all"), true);
    EXPECT_EQ(d->textePage(), "Page 1 sur 1");
    EXPECT_FALSE(d->precedent()->isEnabled());
    EXPECT_FALSE(d->suivant()->isEnabled());
    EXPECT_TRUE(d->plafond()->isVisible());
}

TEST_F(AudiencePreviewTest, RecordsWithoutADateAreToldAndNobodyLeft)
{
    fonction(TemplateRepository::kPreviewAudience, QJsonObject{{"noDate", 14}, {"total", 0}});
    AudiencePreviewDialog *d = ouvrir({true, "whatsapp", {}, std::nullopt, 7, {}});
    EXPECT_EQ(d->vue(), "vide");
    EXPECT_EQ(d->titre(), "0 destinataire(s)");
    EXPECT_TRUE(d->sansDate()->isVisible());
    EXPECT_EQ(d->sansDate()->text(), "14 fiche(s) sans date d'arrivée : exclues.");
}

TEST_F(AudiencePreviewTest, AFailedPageShowsItsMessageAndKeepsThePaging)
{
    fonction(TemplateRepository::kPreviewAudience,
             [](const QVariantMap &d) { return page(d.value("page").toInt(), 3, 23); });
    AudiencePreviewDialog *d = ouvrir();
    ensuite[TemplateRepository::kPreviewAudience].push_back(QJsonObject{{"_echec", "Serveur occupé."}});
    d->suivant()->click();
    ASSERT_TRUE(waitUntil([d] { return !d->chargement(); }));
    EXPECT_EQ(d->vue(), "erreur");
    EXPECT_EQ(d->erreur()->text(), "Serveur occupé.");
    EXPECT_EQ(d->textePage(), "Page 1 sur 3");
    EXPECT_TRUE(d->suivant()->isEnabled());
    // The same move again.
    d->suivant()->click();
    ASSERT_TRUE(waitUntil([d] { return !d->chargement(); }));
    EXPECT_EQ(d->vue(), "liste");
    EXPECT_EQ(d->textePage(), "Page 2 sur 3");
}

TEST_F(AudiencePreviewTest, TheEmbeddedServerDoesNotOfferThePreview)
{
    AudiencePreviewDialog *d = ouvrir();
    EXPECT_EQ(d->vue(), "erreur");
    EXPECT_EQ(d->erreur()->text(), "La fonction serveur « previewAudience » n'est pas disponible sur ce serveur.");
    EXPECT_EQ(d->titre(), "0 destinataire(s)");
}

} // namespace
