// The daily digest settings: reading the stored settings with their bounds
// and defaults, saving them as digits merged into the workspace document,
// and the server's account of a preview.
#include "handoffs_fixture.h"
#include "ui/common/forms/champ_telephone.h"
#include "ui/common/kovra_sheet.h"
#include "ui/handoffs/handoff_digest_sheet.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>

namespace kovra::test {

namespace {

using S = LigneCompteRendu::Style;

TEST(HandoffDigestRules, StoredSettingsAreReadWithinTheirBounds)
{
    const ReglagesResume d = ReglagesResume::lire({});
    EXPECT_FALSE(d.enabled);
    EXPECT_EQ(d.hour, 18);
    EXPECT_EQ(d.minute, 0);
    EXPECT_EQ(d.lang, QStringLiteral("fr"));
    const ReglagesResume r = ReglagesResume::lire(
        {{"enabled", "true"}, {"hour", 25}, {"minute", 7.9}, {"template", "kovra_resume"}, {"numbers", QVariantMap{{"v1", 243}}}});
    EXPECT_FALSE(r.enabled) << "only the value true";
    EXPECT_EQ(r.hour, 23);
    EXPECT_EQ(r.minute, 7);
    EXPECT_EQ(r.modele, QStringLiteral("kovra_resume"));
    EXPECT_EQ(ReglagesResume::lire({{"hour", -4}}).hour, 0);
}

TEST(HandoffDigestRules, SavedSettingsHoldDigitsOnly)
{
    ReglagesResume r;
    r.enabled = true;
    r.modele = QStringLiteral("  kovra_resume_equipe ");
    r.lang = QStringLiteral("  ");
    r.defaultNumber = QStringLiteral("+243 (0) 810-000-009");
    const QVariantMap ecrit =
        champsResume(r, {{"v1", "+243 810 000 001"}, {"v2", "  +  "}, {"v3", ""}});
    const QVariantMap d = ecrit.value("aiConfig").toMap().value("handoffDigest").toMap();
    EXPECT_EQ(d.value("enabled"), QVariant(true));
    EXPECT_EQ(d.value("hour"), QVariant(18));
    EXPECT_EQ(d.value("template"), QVariant("kovra_resume_equipe"));
    EXPECT_EQ(d.value("lang"), QVariant("fr"));
    EXPECT_EQ(d.value("defaultNumber"), QVariant("2430810000009"));
    EXPECT_EQ(d.value("numbers").toMap(), (QVariantMap{{"v1", "243810000001"}}));
    EXPECT_FALSE(d.contains("lastResult")) << "the server's own";
}

TEST(HandoffDigestRules, TheServersAccountLineByLine)
{
    struct Cas
    {
        const char *nom;
        QVariantMap reponse;
        QList<LigneCompteRendu> attendu;
    };
    const Cas cas[] = {
        {"nothing to send", {}, {{"Rien à signaler pour l'instant.", S::Raison}}},
        {"the server's reason", {{"villes", QVariantList()}, {"raison", "Aucun client en attente."}},
         {{"Aucun client en attente.", S::Raison}}},
        {"a success with its text",
         {{"villes", QVariantList{QVariantMap{{"ville", "Goma"}, {"lignes", 2}, {"numero", "243810000001"}, {"ok", true},
                                              {"apercu", "1. Rose — papier"}}}}},
         {{"Goma · 2 ligne(s) → +243810000001", S::Ville}, {"1. Rose — papier", S::Apercu}}},
        {"fallback without a reason, failure without a reason",
         {{"villes", QVariantList{QVariantMap{{"source", "repli"}}}}},
         {{"— · 0 ligne(s)", S::Ville},
          {"Numéro de repli — aucun numéro pour cette succursale", S::Repli},
          {"Échec : —", S::Echec}}},
        {"fallback with its reason",
         {{"villes", QVariantList{QVariantMap{{"ville", "Kolwezi"}, {"lignes", 1}, {"source", "repli"},
                                              {"raisonRepli", "numéro invalide"}, {"ok", false}, {"raison", "hors fenêtre"}}}}},
         {{"Kolwezi · 1 ligne(s)", S::Ville}, {"Numéro de repli — numéro invalide", S::Repli}, {"Échec : hors fenêtre", S::Echec}}},
    };
    for (const Cas &c : cas)
        EXPECT_EQ(compteRendu(c.reponse), c.attendu) << c.nom;
}

class HandoffDigestSheetTest : public HandoffsTest
{
protected:
    HandoffDigestSheet *ouvrir()
    {
        async::fireAndForget(HandoffDigestSheet::ouvrir(premiere_, AiHandoffRepository(tenantId_)), QStringLiteral("TEST"));
        HandoffDigestSheet *f = nullptr;
        waitUntil([&] {
            f = racine_->findChild<HandoffDigestSheet *>();
            return f && !f->chargement();
        });
        return f;
    }
    void ville(const QString &id, const QString &nom) { ecrire("/cities/" + id, {{"name", nom}}); }
    QVariantMap resumeStocke()
    {
        const auto doc = serverGet(QStringLiteral("tenants/") + tenantId_);
        return backend::mapToVariant(doc->fields).value("aiConfig").toMap().value("handoffDigest").toMap();
    }
};

TEST_F(HandoffDigestSheetTest, LoadsTheStoredSettingsAndSavesThemMerged)
{
    ville("v1", "Goma");
    ville("v2", "Lubumbashi");
    serverUpdate(QStringLiteral("tenants/") + tenantId_,
                 {{"aiConfig.handoffDigest",
                   backend::Value(backend::mapFromVariant({{"hour", 25}, {"minute", 7}, {"lastResult", "Envoyé à 18 h"},
                                                           {"numbers", QVariantMap{{"v2", "243990000002"}}},
                                                           {"defaultNumber", "243990000000"}}))},
                  {"aiConfig.autre", backend::Value("gardé")}});
    HandoffDigestSheet *f = ouvrir();
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->erreur().isEmpty());
    EXPECT_FALSE(f->interrupteur()->isChecked());
    EXPECT_EQ(f->sousTitreHeure()->text(), QStringLiteral("23 h 07 — heure de Lubumbashi"));
    EXPECT_EQ(f->champLangue()->text(), QStringLiteral("fr"));
    EXPECT_EQ(f->dernierEnvoi()->text(), QStringLiteral("Dernier envoi : Envoyé à 18 h"));
    // The provisioned workspace's own branch comes with the two.
    ASSERT_EQ(f->numeros().size(), 3);
    ChampTelephone *goma = nullptr;
    ChampTelephone *lubumbashi = nullptr;
    for (ChampTelephone *c : f->numeros())
        (c->property("ville").toString() == "v1" ? goma : c->property("ville").toString() == "v2" ? lubumbashi : c) = c;
    ASSERT_TRUE(goma && lubumbashi);
    EXPECT_EQ(goma->valeur(), QString());
    EXPECT_EQ(lubumbashi->valeur(), QStringLiteral("243990000002"));
    EXPECT_EQ(f->repli()->valeur(), QStringLiteral("243990000000"));

    f->interrupteur()->setChecked(true);
    f->setHeure(7, 30);
    goma->setValeur(QStringLiteral("+243 810 000 001"));
    lubumbashi->setValeur(QString()); // emptied: its earlier number stays
    f->champLangue()->clear();
    Q_EMIT f->champLangue()->textEdited(QString());
    f->boutonEnregistrer()->click();
    EXPECT_TRUE(ditMessage(QStringLiteral("Résumé du jour enregistré.")));
    EXPECT_TRUE(waitUntil([&] { return !racine_->findChild<HandoffDigestSheet *>(); })) << "closed";

    QVariantMap d;
    ASSERT_TRUE(waitUntil([&] {
        d = resumeStocke();
        return d.value("enabled").toBool();
    }));
    EXPECT_EQ(d.value("hour").toInt(), 7);
    EXPECT_EQ(d.value("minute").toInt(), 30);
    EXPECT_EQ(d.value("lang"), QVariant("fr"));
    EXPECT_EQ(d.value("numbers").toMap(), (QVariantMap{{"v1", "243810000001"}, {"v2", "243990000002"}}));
    EXPECT_EQ(d.value("lastResult"), QVariant("Envoyé à 18 h")) << "the server's result is left alone";
    const auto doc = serverGet(QStringLiteral("tenants/") + tenantId_);
    EXPECT_EQ(backend::mapToVariant(doc->fields).value("aiConfig").toMap().value("autre"), QVariant("gardé"));
}

TEST_F(HandoffDigestSheetTest, WithoutSettingsTheDefaultsShowAndTheHourIsPicked)
{
    HandoffDigestSheet *f = ouvrir();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->sousTitreHeure()->text(), QStringLiteral("18 h 00 — heure de Lubumbashi"));
    f->choisirHeure();
    QDialog *choix = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("choixHeureResume") && w->isVisible())
                choix = qobject_cast<QDialog *>(w);
        return choix != nullptr;
    }));
    auto *champ = choix->findChild<QTimeEdit *>(QStringLiteral("champHeure"));
    EXPECT_EQ(champ->time(), QTime(18, 0)) << "opens on the current time";
    champ->setTime(QTime(6, 5));
    choix->findChild<QPushButton *>(QStringLiteral("boutonValiderHeure"))->click();
    EXPECT_EQ(f->sousTitreHeure()->text(), QStringLiteral("06 h 05 — heure de Lubumbashi"));
    EXPECT_EQ(f->reglages().hour, 6);
    EXPECT_FALSE(f->interrupteur()->isChecked());
    for (ChampTelephone *c : f->numeros())
        EXPECT_TRUE(c->valeur().isEmpty());
    EXPECT_FALSE(f->dernierEnvoi()->isVisibleTo(f));
}

TEST_F(HandoffDigestSheetTest, APreviewShowsTheServersAccountAndARefusalItsMessage)
{
    HandoffDigestSheet *f = ouvrir();
    ASSERT_TRUE(f);
    f->boutonApercu()->click();
    EXPECT_TRUE(waitUntil([&] { return !erreurOuverte().isEmpty(); }));
    EXPECT_EQ(erreurOuverte(), QStringLiteral("La fonction serveur « previewHandoffDigest » n'est pas disponible sur ce serveur."));
    EXPECT_TRUE(waitUntil([&] { return !f->occupe(); }));
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QDialog *>(w))
            d->reject();

    QList<QJsonObject> recus;
    backend_->functions().registerFunction(
        QStringLiteral("previewHandoffDigest"),
        [&recus](const backend::CallContext &, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
            recus.append(data.toObject());
            co_return QJsonValue(QJsonObject{
                {"villes", QJsonArray{QJsonObject{{"ville", "Goma"}, {"lignes", 1}, {"numero", "243810000001"}, {"ok", true}}}}});
        });
    f->boutonEnvoyer()->click();
    QDialog *compte = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("compteRenduResume") && w->isVisible())
                compte = qobject_cast<QDialog *>(w);
        return compte != nullptr;
    }));
    EXPECT_EQ(recus, QList<QJsonObject>({QJsonObject{{"send", true}}}));
    EXPECT_EQ(compte->windowTitle(), QStringLiteral("Résumé envoyé"));
    EXPECT_TRUE(f->occupe()) << "busy until the account is closed";
    EXPECT_FALSE(f->boutonEnregistrer()->isEnabled());
    compte->findChild<QPushButton *>(QStringLiteral("boutonFermer"))->click();
    EXPECT_TRUE(waitUntil([&] { return !f->occupe(); }));
}

} // namespace

} // namespace kovra::test
