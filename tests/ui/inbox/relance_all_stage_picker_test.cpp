// The bulk follow-up sheet against stand-in template functions on the
// embedded host, and the stage picker over the workspace's stages.
#include "platform/backend/embedded/functions_host.h"
#include "ui/inbox/relance_all_sheet.h"
#include "ui/inbox/stage_picker.h"
#include "ui/reminders/relances_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace kovra;
using namespace kovra::test;
using backend::Map;
using backend::Value;

namespace {

QJsonObject composant(const char *type, const char *texte)
{
    return QJsonObject{{"type", type}, {"text", texte}};
}

class RelanceAllSheetTest : public RelancesFixture
{
protected:
    void SetUp() override
    {
        RelancesFixture::SetUp();
        backend_->functions().registerFunction(
            QStringLiteral("listTemplates"), [](const backend::CallContext &, const QJsonValue &) -> QCoro::Task<QJsonValue> {
                QJsonArray modeles{
                    QJsonObject{{"name", "en_revue"}, {"status", "PENDING"}, {"language", "fr"},
                                {"components", QJsonArray{composant("BODY", "x")}}},
                    QJsonObject{{"name", "simple"}, {"status", "approved"}, {"language", "fr"},
                                {"components", QJsonArray{composant("BODY", "Bonjour, on se reparle ?")}}},
                    QJsonObject{{"name", "relance"}, {"status", "APPROVED"}, {"language", "fr"},
                                {"components", QJsonArray{composant("HEADER", "Pour {{1}}"),
                                                          composant("BODY", "Bonjour {{1}}, {{2}} et {{1}}"),
                                                          composant("FOOTER", "Kovra")}}}};
                co_return QJsonObject{{"templates", modeles}};
            });
        backend_->functions().registerFunction(
            QStringLiteral("broadcastTemplate"),
            [this](const backend::CallContext &, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
                recu = data.toObject();
                co_return reponse;
            });
    }

    RelanceAllSheet *ouvrir(int n)
    {
        RelanceAllSheet::ouvrir(ecran(), n);
        RelanceAllSheet *f = trouver<RelanceAllSheet>();
        waitUntil([&] { return f && f->vue() == QLatin1String("liste"); });
        return f;
    }

    QJsonObject recu;
    QJsonObject reponse{{"queued", 300}, {"remaining", 45}};
};

TEST_F(RelanceAllSheetTest, OnlyApprovedTemplatesAreOfferedAndTheirVariablesGoOnceForAll)
{
    RelanceAllSheet *f = ouvrir(8);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->liste()->count(), 2);
    EXPECT_TRUE(f->liste()->item(1)->text().startsWith("relance\n"));
    f->choisir(1);
    EXPECT_EQ(f->vue(), "configuration");
    ASSERT_EQ(f->champs().size(), 2);
    f->champs()[0]->setText(QStringLiteral(" Awa "));
    f->champs()[1]->setText(QStringLiteral("votre devis"));
    EXPECT_EQ(f->boutonEnvoyer()->text(), "Relancer 8 contact(s)");
    bool envoyee = false;
    QObject::connect(f, &RelanceAllSheet::envoyee, [&] { envoyee = true; });
    f->boutonEnvoyer()->click();
    EXPECT_EQ(f->boutonEnvoyer()->text(), "Envoi…");
    ASSERT_TRUE(waitUntil([&] { return envoyee; }));
    EXPECT_EQ(recu.value("templateName").toString(), "relance");
    EXPECT_EQ(recu.value("params").toArray(), (QJsonArray{"Awa", "votre devis"}));
    EXPECT_TRUE(recu.value("followUpDue").toBool());
    EXPECT_EQ(recu.value("renderedBody").toString(), "Bonjour Awa, votre devis et Awa");
    EXPECT_EQ(recu.value("header").toString(), "Pour Awa");
    EXPECT_EQ(recu.value("footer").toString(), "Kovra");
    EXPECT_FALSE(recu.contains("buttons"));
    EXPECT_EQ(recu.value("createdByName").toString(), "");
    EXPECT_EQ(recu.value("batchSize").toInt(), 300);
    EXPECT_TRUE(ditMessage(QStringLiteral("Relance envoyée à 300 contact(s) 📣 — 45 restant(s), relancez pour continuer.")));
}

TEST_F(RelanceAllSheetTest, NothingSentSaysWhyAndATemplateWithoutVariablesSendsNoParams)
{
    reponse = QJsonObject{{"queued", 0}};
    RelanceAllSheet *f = ouvrir(2);
    ASSERT_NE(f, nullptr);
    f->choisir(1);
    f->revenir();
    EXPECT_EQ(f->vue(), "liste");
    EXPECT_FALSE(f->modele().has_value());
    f->choisir(0);
    EXPECT_TRUE(f->champs().isEmpty());
    EXPECT_EQ(f->findChild<QLabel *>(QStringLiteral("titreVariables")), nullptr);
    await(f->envoyer());
    EXPECT_FALSE(recu.contains("params"));
    EXPECT_TRUE(ditMessage(RelanceAllSheet::kAucunEnvoi));
}

TEST_F(RelanceAllSheetTest, ARefusedSendKeepsTheSheetAndItsValues)
{
    backend_->functions().registerFunction(
        QStringLiteral("broadcastTemplate"), [](const backend::CallContext &, const QJsonValue &) -> QCoro::Task<QJsonValue> {
            throw backend::FunctionError(QStringLiteral("failed-precondition"), QStringLiteral("Quota du jour atteint."));
            co_return QJsonValue();
        });
    RelanceAllSheet *f = ouvrir(3);
    ASSERT_NE(f, nullptr);
    f->choisir(1);
    f->champs()[0]->setText(QStringLiteral("Awa"));
    f->boutonEnvoyer()->click();
    QDialog *erreur = trouver<QDialog>(QStringLiteral("dialogueErreur"));
    ASSERT_NE(erreur, nullptr);
    EXPECT_TRUE(f->boutonEnvoyer()->isEnabled());
    EXPECT_EQ(f->champs()[0]->text(), "Awa");
    EXPECT_EQ(f->vue(), "configuration");
}

TEST_F(RelanceAllSheetTest, AFailedListingShowsNoTemplate)
{
    backend_->functions().unregisterFunction(QStringLiteral("listTemplates"));
    RelanceAllSheet *f = ouvrir(3);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->texteVide()->isVisible());
    EXPECT_EQ(f->texteVide()->text(), "Aucun modèle approuvé disponible.");
}

class StagePickerTest : public RelancesFixture
{
protected:
    void SetUp() override
    {
        RelancesFixture::SetUp();
        etape("s1", "Contact établi", 0, false, false, "Premier échange fait");
        etape("s2", "Gagné", 2, true, false, "   ");
        etape("s3", "Perdu", 3, false, true, "");
        etape("s4", "Devis envoyé", 1, false, false, "");
    }
    void etape(const char *id, const char *nom, int ordre, bool gagne, bool perdu, const char *description)
    {
        serverSet(QStringLiteral("tenants/t1/stages/") + id,
                  Map{{"name", Value(nom)}, {"order", Value(ordre)}, {"isWon", Value(gagne)}, {"isLost", Value(perdu)},
                      {"description", Value(description)}});
    }
    StagePicker *ouvrir(std::optional<QString> courante, std::optional<QString> note = std::nullopt)
    {
        StagePicker::show(
            ecran(), QStringLiteral("Awa"), courante, [this](ChoixEtape c) { choix.append(c); }, QStringLiteral("t1"), note);
        StagePicker *p = trouver<StagePicker>();
        waitUntil([&] { return p && !p->enChargement(); });
        return p;
    }
    static bool coche(StagePicker *p, int row) { return p->liste()->item(row)->data(Qt::UserRole + 4).toBool(); }

    QList<ChoixEtape> choix;
};

TEST_F(StagePickerTest, StagesInOrderWithTheCurrentOneChecked)
{
    StagePicker *p = ouvrir(std::nullopt);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->liste()->count(), 5);
    EXPECT_EQ(p->liste()->item(0)->text(), "Hors pipeline");
    EXPECT_EQ(p->liste()->item(1)->text(), "Contact établi");
    EXPECT_EQ(p->liste()->item(2)->text(), "Devis envoyé");
    EXPECT_TRUE(coche(p, 0));
    // A won stage with a blank description shows the sentence alone.
    EXPECT_EQ(p->liste()->item(3)->data(Qt::UserRole + 1).toString(), StagePicker::kPhraseGagnee);
    SaleStage gagne{QString(), QStringLiteral("G"), 0, true, false, QStringLiteral("Signé")};
    EXPECT_EQ(StagePicker::sousTitre(gagne), QStringLiteral("Signé\n") + StagePicker::kPhraseGagnee);
    KovraSheet::fermerDepuis(p);
    pumpEvents(20);

    StagePicker *q = ouvrir(QStringLiteral("Devis envoyé"), QStringLiteral("Attend le devis"));
    ASSERT_NE(q, nullptr);
    EXPECT_FALSE(coche(q, 0));
    EXPECT_TRUE(coche(q, 2));
    EXPECT_EQ(q->observation()->text(), "Attend le devis");
}

TEST_F(StagePickerTest, ALostStageAsksAReasonAndDismissingItChangesNothing)
{
    StagePicker *p = ouvrir(std::nullopt);
    ASSERT_NE(p, nullptr);
    p->observation()->setText(QStringLiteral("  trop cher pour lui  "));
    p->choisirLigne(4);
    QWidget *dialogue = trouver<QDialog>(QStringLiteral("raisonsPerte"));
    ASSERT_NE(dialogue, nullptr);
    QStringList options;
    for (QPushButton *b : dialogue->findChildren<QPushButton *>())
        options.append(b->text());
    EXPECT_EQ(options, StageRepository::raisonsParDefaut() + QStringList{"Sans motif précis"});
    static_cast<QDialog *>(dialogue)->reject();
    pumpEvents(20);
    EXPECT_TRUE(choix.isEmpty());
    EXPECT_TRUE(p->isVisible());

    p->choisirLigne(4);
    dialogue = trouver<QDialog>(QStringLiteral("raisonsPerte"));
    ASSERT_NE(dialogue, nullptr);
    dialogue->findChildren<QPushButton *>().at(1)->click();
    ASSERT_EQ(choix.size(), 1);
    EXPECT_EQ(choix[0].stage, "Perdu");
    EXPECT_EQ(choix[0].lostReason, "Parti chez un concurrent");
    EXPECT_FALSE(choix[0].won);
    EXPECT_EQ(choix[0].note, "trop cher pour lui");
}

TEST_F(StagePickerTest, WonAndOutOfThePipelineReachTheCallback)
{
    StagePicker *p = ouvrir(QStringLiteral("Contact établi"));
    ASSERT_NE(p, nullptr);
    p->choisirLigne(3);
    ASSERT_EQ(choix.size(), 1);
    EXPECT_EQ(choix[0].stage, "Gagné");
    EXPECT_TRUE(choix[0].won);
    EXPECT_EQ(choix[0].note, "");
    p = ouvrir(QStringLiteral("Gagné"));
    p->choisirLigne(0);
    ASSERT_EQ(choix.size(), 2);
    EXPECT_FALSE(choix[1].stage.has_value());
    EXPECT_FALSE(choix[1].won);
}

TEST_F(StagePickerTest, ConfiguredReasonsReplaceTheDefaults)
{
    serverSet(QStringLiteral("tenants/t1/automations/pipeline"),
              Map{{"lostReasons", Value(backend::Array{Value("Trop loin"), Value("")})}});
    StagePicker *p = ouvrir(std::nullopt);
    ASSERT_NE(p, nullptr);
    pumpEvents(100);
    p->choisirLigne(4);
    QWidget *dialogue = trouver<QDialog>(QStringLiteral("raisonsPerte"));
    ASSERT_NE(dialogue, nullptr);
    QStringList options;
    for (QPushButton *b : dialogue->findChildren<QPushButton *>())
        options.append(b->text());
    EXPECT_EQ(options, (QStringList{"Trop loin", "Sans motif précis"}));
}

} // namespace
