// The customer record form: who may edit, what a save writes (locally at
// once, queued once for the server, offline too), what it carries over, and
// the sheet's outcome.
#include "data/firestore_chat_repository.h"
#include "models/house_workspace.h"
#include "services/network_service.h"
#include "sync/outbox_drain.h"
#include "ui/common/forms/champ_telephone.h"
#include "ui/conversation/fiche/fiche_fixture.h"
#include "ui/conversation/fiche/section_produits_suivis.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace kovra::test {
namespace {

class ContactFormTest : public FicheFixture
{
protected:
    void TearDown() override
    {
        house::setId(QString());
        FicheFixture::TearDown();
    }

    Conversation rose(std::function<void(Conversation &)> regler = {}) const
    {
        return conversation([&](Conversation &c) {
            c.city = QStringLiteral("Gombe");
            c.voravoda.entreprise = QStringLiteral("Pharmacie Rose");
            c.voravoda.telWhatsapp = kId;
            if (regler)
                regler(c);
        });
    }
};

TEST_F(ContactFormTest, NobodySignedInOpensNothing)
{
    bool fini = false;
    std::optional<Conversation> r = Conversation{};
    async::fireAndForget(
        [](QPointer<QWidget> ecran, ServicesFiche s, bool &fini, std::optional<Conversation> &r) -> QCoro::Task<void> {
            r = co_await ContactSheet::show(ecran, Conversation{}, s);
            fini = true;
        }(ecran_, services(std::nullopt), fini, r),
        QStringLiteral("TEST"));
    ASSERT_TRUE(fini) << "completes at once";
    EXPECT_FALSE(r.has_value());
    EXPECT_TRUE(racine_->findChildren<KovraSheet *>().isEmpty());
    EXPECT_EQ(ouvrirFiche(rose(), std::nullopt), nullptr);
}

TEST_F(ContactFormTest, WhoMayEdit)
{
    struct Case
    {
        const char *name;
        AppUser user;
        bool editable;
        bool stage;
    } cases[] = {
        {"administrator", admin(), true, true},
        {"agent (contact rights by default)", agent(), true, true},
        {"commercial", utilisateur(uid_, QStringLiteral("commercial")), false, false},
        {"commercial who may set stages", utilisateur(uid_, QStringLiteral("commercial"), {{"canSetStage", true}}), false, true},
        {"agent without the right", agent({{"canEditContact", false}}), false, true},
    };
    for (const Case &c : cases) {
        ContactForm *f = ouvrirFiche(rose(), c.user);
        ASSERT_NE(f, nullptr) << c.name;
        EXPECT_EQ(f->editable(), c.editable) << c.name;
        EXPECT_EQ(f->champEtape() != nullptr, c.stage) << c.name;
        if (!c.editable) {
            EXPECT_EQ(f->findChild<QLabel *>(QStringLiteral("lectureSeule"))->text(),
                      "🔒 Lecture seule — la modification des fiches est une tâche que l'administrateur attribue.");
            EXPECT_EQ(f->nom(), nullptr);
        }
        EXPECT_NE(f->bloc(), nullptr) << c.name;
        feuilleFiche->fermer();
        pumpEvents(20);
    }
}

TEST_F(ContactFormTest, OfflineSaveIsStoredAtOnceQueuedOnceAndSentOnce)
{
    // The server's record holds a field this version does not know.
    serverSet(QStringLiteral("tenants/t1/conversations/") + kId,
              backend::Map{{"contactName", backend::Value("Rose")},
                           {"voravoda", backend::Value(backend::Map{{"champFutur", backend::Value("gardé")},
                                                                    {"entreprise", backend::Value("Ancienne")}})}});
    NetworkService::instance().setEnLigne(false);
    link().setState(backend::NetworkLink::State::Offline);

    ContactForm *f = ouvrirFiche(rose(), admin());
    ASSERT_NE(f, nullptr);
    f->nom()->setText(QStringLiteral("  Rose Kabila "));
    f->entreprise()->setText(QStringLiteral(" Pharmacie du Fleuve "));
    f->email()->setText(QStringLiteral("rose@fleuve.cd"));
    f->membreEquipe()->interrupteur()->click();
    f->boutonEnregistrer()->click();

    ASSERT_TRUE(waitUntil([&] { return ferme; }));
    ASSERT_TRUE(resultat.has_value()) << "closed with the conversation as saved";
    EXPECT_EQ(resultat->contactName, "Rose Kabila");
    EXPECT_EQ(resultat->voravoda.entreprise, "Pharmacie du Fleuve");
    ASSERT_TRUE(waitUntil([&] { return outbox().size() == 3; }));
    // The writes do not wait for one another; the name goes before the record.
    QHash<QString, QVariantMap> rangs;
    QStringList ordre;
    for (const QVariantMap &r : outbox()) {
        rangs.insert(r.value("kind").toString(), r);
        ordre << r.value("kind").toString();
    }
    EXPECT_LT(ordre.indexOf("rename_contact"), ordre.indexOf("update_voravoda"));
    EXPECT_EQ(rangs.value("rename_contact").value("name"), "Rose Kabila");
    EXPECT_EQ(rangs.value("update_voravoda").value("voravoda").toMap().value("entreprise"), "Pharmacie du Fleuve");
    EXPECT_EQ(rangs.value("set_worker").value("worker"), true);
    const QVariantMap local = localConversation(kId);
    EXPECT_EQ(local.value("contact_name"), "Rose Kabila");
    EXPECT_TRUE(local.value("voravoda_json").toString().contains("Pharmacie du Fleuve"));
    EXPECT_TRUE(local.value("is_worker").toBool());

    // Back online: each row goes once; the server keeps what it knew.
    NetworkService::instance().setEnLigne(true);
    link().setState(backend::NetworkLink::State::Online);
    auto drain = OutboxDrain::create(*store_, kT1, remote_, {});
    await(drain->drain());
    EXPECT_TRUE(outbox().isEmpty());
    const auto doc = await(backend_->documentServer().adminGet(
        backend::ResourcePath::parse(QStringLiteral("tenants/t1/conversations/") + kId).take()));
    ASSERT_TRUE(doc.has_value());
    const QVariantMap v = backend::mapToVariant(doc->fields).value("voravoda").toMap();
    EXPECT_EQ(v.value("entreprise"), "Pharmacie du Fleuve");
    EXPECT_EQ(v.value("email"), "rose@fleuve.cd");
    EXPECT_EQ(v.value("champFutur"), "gardé");
    EXPECT_EQ(backend::mapToVariant(doc->fields).value("worker"), true);
    await(drain->drain());
    EXPECT_TRUE(outbox().isEmpty()) << "nothing queued again";
    drain->dispose();
}

TEST_F(ContactFormTest, ABlankNameStopsTheSaveWithTheRedFieldsMessage)
{
    ContactForm *f = ouvrirFiche(rose(), admin());
    f->nom()->setText(QStringLiteral("   "));
    f->boutonEnregistrer()->click();
    EXPECT_TRUE(ditMessage(QStringLiteral("Vérifiez les champs en rouge avant d'enregistrer.")));
    EXPECT_TRUE(f->erreurNom()->isVisible());
    EXPECT_EQ(f->erreurNom()->text(), "Champ requis");
    EXPECT_FALSE(ferme);
    EXPECT_TRUE(outbox().isEmpty());
}

TEST_F(ContactFormTest, WhatTheSaveCarriesOverAndDerives)
{
    Conversation c = rose([](Conversation &c) {
        c.voravoda.pays = QStringLiteral("RD Congo");
        c.voravoda.ville = QStringLiteral("Kinshasa");
        c.voravoda.latitude = -4.3;
        c.voravoda.longitude = 15.3;
        c.voravoda.montantAbonnement = 25;
        c.voravoda.zomtSyncAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4));
        c.voravoda.finAbonnement = QStringLiteral("2026-12-31");
        c.voravoda.trukelPosSince = QStringLiteral("2024-05-06");
        c.voravoda.hasTrukelPos = true;
        c.voravoda.digestOptOut = true;
    });
    ContactForm *f = ouvrirFiche(c, admin());
    f->rccm()->setText(QStringLiteral("  CD/KIN/RCCM/1 "));
    const ClientDetails d = f->nouvelleFiche();
    EXPECT_EQ(d.rccm, "CD/KIN/RCCM/1");
    EXPECT_EQ(d.pays, "RD Congo");
    EXPECT_EQ(d.ville, "Kinshasa");
    EXPECT_EQ(d.latitude, -4.3);
    EXPECT_EQ(d.montantAbonnement, 25);
    EXPECT_EQ(d.zomtSyncAt, c.voravoda.zomtSyncAt);
    // Outside the house workspace the house-only fields keep what the form opened with.
    EXPECT_EQ(f->trukelPos(), nullptr);
    EXPECT_EQ(d.finAbonnement, "2026-12-31");
    EXPECT_TRUE(d.hasTrukelPos);
    EXPECT_EQ(d.trukelPosSince, "2024-05-06");
    EXPECT_TRUE(d.digestOptOut);
}

TEST_F(ContactFormTest, TheFresherRecordOfTheOpenConversationIsTheBase)
{
    Conversation enBase = rose();
    enBase.voravoda.pays = QStringLiteral("RD Congo");
    store({[&] {
        auto r = fiche(kId, QStringLiteral("Rose"), kBase);
        r.voravodaJson = QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(enBase.voravoda.toMap())).toJson());
        return r;
    }()});
    ctl().select(kId);
    ASSERT_TRUE(waitUntil([&] { return ctl().selected() && ctl().selected()->voravoda.pays == "RD Congo"; }));
    ContactForm *f = ouvrirFiche(rose(), admin());
    EXPECT_EQ(f->nouvelleFiche().pays, "RD Congo") << "the form got an older copy without the place";
}

TEST_F(ContactFormTest, BranchWrittenOnlyWhenChangedAndNoneClearsIt)
{
    ContactForm *f = ouvrirFiche(rose(), admin());
    EXPECT_EQ(f->succursale()->currentText(), "Gombe");
    f->boutonEnregistrer()->click();
    ASSERT_TRUE(waitUntil([&] { return ferme; }));
    pumpEvents(50);
    for (const QVariantMap &r : outbox())
        EXPECT_NE(r.value("kind"), "update_city") << "unchanged branch";

    await(store_->db().customStatement(QStringLiteral("DELETE FROM outbox")));
    f = ouvrirFiche(rose(), admin());
    f->succursale()->setCurrentIndex(0);
    Q_EMIT f->succursale()->activated(0);
    EXPECT_EQ(f->succursale()->currentText(), "— Aucune —");
    f->boutonEnregistrer()->click();
    ASSERT_TRUE(waitUntil([&] {
        for (const QVariantMap &r : outbox())
            if (r.value("kind") == "update_city")
                return true;
        return false;
    }));
    for (const QVariantMap &r : outbox()) {
        if (r.value("kind") == "update_city") {
            EXPECT_TRUE(r.value("city").isNull()) << "no branch";
        }
    }
    EXPECT_TRUE(localConversation(kId).value("city").isNull());
}

TEST_F(ContactFormTest, OwnSectorAndBranchShowFirstEvenWhenTheWorkspaceDroppedThem)
{
    ContactForm *f = ouvrirFiche(rose([](Conversation &c) {
                                     c.voravoda.secteur = QStringLiteral("Boulangerie");
                                     c.city = QStringLiteral("Matadi");
                                 }),
                                 admin());
    ASSERT_TRUE(waitUntil([&] { return f->secteur()->count() == 3; }));
    EXPECT_EQ(f->optionsSecteur(), (QStringList{"Boulangerie", "Pharmacie", "Quincaillerie"}));
    EXPECT_EQ(f->secteur()->currentText(), "Boulangerie");
    EXPECT_EQ(f->optionsSuccursale(), (QStringList{"Matadi", "Gombe", "Limete"}));
    EXPECT_EQ(f->succursale()->itemText(0), "— Aucune —");
    EXPECT_EQ(f->succursale()->currentText(), "Matadi");

    ContactForm *sansSecteur = ouvrirFiche(rose(), admin());
    ASSERT_TRUE(waitUntil([&] { return sansSecteur->secteur()->count() == 2; }));
    EXPECT_EQ(sansSecteur->secteur()->currentIndex(), -1) << "nothing selected, no empty choice";
    EXPECT_EQ(sansSecteur->secteur()->count(), 2);
}

TEST_F(ContactFormTest, StageInTheFormIsWrittenOnSaveOnly)
{
    ContactForm *f = ouvrirFiche(rose([](Conversation &c) {
                                     c.stage = QStringLiteral("Devis envoyé");
                                     c.stageNote = QStringLiteral("Attend son associé");
                                 }),
                                 admin());
    EXPECT_EQ(f->observation()->text(), "ℹ️ Observation (Devis envoyé) : Attend son associé");
    f->appliquerEtape(ChoixEtape{std::nullopt, std::nullopt, false, QStringLiteral("  ")}, false);
    EXPECT_EQ(f->findChild<QLabel *>(QStringLiteral("texteEtape"))->text(), "Hors pipeline");
    EXPECT_FALSE(f->observation()->isVisible());
    pumpEvents(30);
    EXPECT_TRUE(outbox().isEmpty()) << "nothing before Enregistrer";
    f->boutonEnregistrer()->click();
    ASSERT_TRUE(waitUntil([&] { return ferme; }));
    EXPECT_FALSE(resultat->stage.has_value());
    EXPECT_FALSE(resultat->stageNote.has_value());
    ASSERT_TRUE(waitUntil([&] {
        for (const QVariantMap &r : outbox())
            if (r.value("kind") == "set_stage")
                return true;
        return false;
    }));
    EXPECT_TRUE(localConversation(kId).value("stage").isNull());
}

TEST_F(ContactFormTest, ReadOnlyStageIsWrittenAtOnceAndTold)
{
    const AppUser u = utilisateur(uid_, QStringLiteral("commercial"), {{"canSetStage", true}});
    ContactForm *f = ouvrirFiche(rose(), u);
    f->appliquerEtape(ChoixEtape{QStringLiteral("Négociation"), std::nullopt, false, QStringLiteral(" Rappel lundi ")},
                      true);
    EXPECT_TRUE(ditMessage(QStringLiteral("Étape enregistrée : Négociation ✅")));
    EXPECT_EQ(localConversation(kId).value("stage"), "Négociation");
    EXPECT_EQ(localConversation(kId).value("stage_note"), "Rappel lundi");
    EXPECT_FALSE(ferme) << "the sheet stays open";
    f->appliquerEtape(ChoixEtape{std::nullopt, std::nullopt, false, QString()}, true);
    EXPECT_TRUE(ditMessage(QStringLiteral("Contact sorti du pipeline ✅")));
    EXPECT_TRUE(localConversation(kId).value("stage").isNull());
}

TEST_F(ContactFormTest, ANewWhatsAppNumberMovesTheConversation)
{
    struct Case
    {
        const char *name;
        const char *numero;
        bool migre;
    } cases[] = {
        {"fewer than 8 digits", "2438100", false},
        {"the same number", "243810000001", false},
        {"a new number", "243899999999", true},
    };
    for (const Case &c : cases) {
        remote_->calls.clear();
        ContactForm *f = ouvrirFiche(rose(), admin());
        f->telWhatsapp()->setValeur(QString::fromLatin1(c.numero));
        f->boutonEnregistrer()->click();
        if (!ferme) {
            // A number the field refuses keeps the form open: nothing moves either.
            pumpEvents(50);
            EXPECT_FALSE(c.migre) << c.name;
            feuilleFiche->fermer();
            pumpEvents(20);
            continue;
        }
        pumpEvents(100);
        bool appele = false;
        for (const auto &call : remote_->calls)
            appele = appele || call.name == "migratePhone";
        EXPECT_EQ(appele, c.migre) << c.name;
        if (c.migre) {
            EXPECT_TRUE(ditMessage(QStringLiteral("Conversation ouverte avec le nouveau numéro 📱")));
            EXPECT_EQ(ctl().selectedId(), std::optional<QString>("243899999999"));
        }
    }
}

TEST_F(ContactFormTest, HouseWorkspaceSubscriptionAndTerminal)
{
    house::setId(QStringLiteral("t1"));
    Conversation c = rose([](Conversation &c) {
        c.voravoda.finAbonnement = QStringLiteral("2026-12-31");
        c.voravoda.hasTrukelPos = true;
        c.voravoda.trukelPosSince = QStringLiteral("2024-05-06");
    });
    ContactForm *f = ouvrirFiche(c, admin());
    ASSERT_NE(f->trukelPos(), nullptr);
    ASSERT_NE(f->autresNumeros(), nullptr) << "administrators may manage digest numbers";
    EXPECT_EQ(f->resumeDuSoir()->sousTitre()->text(), "Reçoit le récapitulatif les soirs où il travaille");
    f->resumeDuSoir()->interrupteur()->click();
    EXPECT_EQ(f->resumeDuSoir()->sousTitre()->text(), "Désabonné — ne reçoit plus rien");
    EXPECT_TRUE(f->nouvelleFiche().digestOptOut);

    // With no account number the date can be cleared and picked.
    EXPECT_TRUE(f->suitZomt()->isHidden());
    EXPECT_EQ(f->boutonFin()->toolTip(), "Effacer la date");
    f->boutonFin()->click();
    EXPECT_EQ(f->finAbonnement()->text(), "");
    f->setFinAbonnement(QDate(2027, 3, 5));
    EXPECT_EQ(f->nouvelleFiche().finAbonnement, "2027-03-05");

    // An account number locks the date: the stored one stays on save.
    f->idmClient()->setText(QStringLiteral("40213"));
    EXPECT_FALSE(f->suitZomt()->isHidden());
    f->choisirFinAbonnement();
    pumpEvents(20);
    EXPECT_EQ(f->window()->findChild<QDialog *>(QStringLiteral("choixFinAbonnement")), nullptr);
    EXPECT_EQ(f->nouvelleFiche().finAbonnement, "2026-12-31");
    EXPECT_EQ(f->nouvelleFiche().idmClient, "40213");

    // The terminal keeps its first date; off clears it; on again starts today.
    EXPECT_EQ(f->nouvelleFiche().trukelPosSince, "2024-05-06");
    f->trukelPos()->interrupteur()->click();
    EXPECT_EQ(f->nouvelleFiche().trukelPosSince, "");
    f->trukelPos()->interrupteur()->click();
    EXPECT_EQ(f->nouvelleFiche().trukelPosSince, "2024-05-06") << "the date as the form received it";

    Conversation sans = rose();
    ContactForm *g = ouvrirFiche(sans, admin());
    g->trukelPos()->interrupteur()->click();
    EXPECT_EQ(g->nouvelleFiche().trukelPosSince, "2026-06-10");
    // An agent without the right sees no digest numbers row.
    ContactForm *h = ouvrirFiche(sans, agent());
    EXPECT_EQ(h->autresNumeros(), nullptr);
}

TEST_F(ContactFormTest, OwnedProductsAreSavedWithTheRecord)
{
    produitsSuivis = {{"p1", "Terminal"}, {"p2", "Imprimante"}};
    ContactForm *f = ouvrirFiche(rose([](Conversation &c) { c.voravoda.possede = {{"p1", "2025-01-02"}}; }), admin());
    SectionProduitsSuivis *s = f->produitsSuivis();
    ASSERT_TRUE(waitUntil([&] { return s->charge(); }));
    s->basculer(ProduitSuivi{"p2", "Imprimante"}, true);
    pumpEvents(20);
    EXPECT_EQ(f->possede().value("p2"), "2026-06-10");
    EXPECT_EQ(f->possede().value("p1"), "2025-01-02");
    EXPECT_EQ(f->nouvelleFiche().possede.value("p2"), "2026-06-10");
}

TEST_F(ContactFormTest, WritesThatFailAfterClosingAreEachTold)
{
    ContactForm *f = ouvrirFiche(rose(), admin());
    f->membreEquipe()->interrupteur()->click();
    // The local store goes away under the form: every write fails.
    await(store_->close());
    f->boutonEnregistrer()->click();
    ASSERT_TRUE(waitUntil([&] { return ferme; }));
    EXPECT_TRUE(resultat.has_value()) << "the sheet closes with the conversation as saved all the same";
    QString titre;
    ASSERT_TRUE(waitUntil([&] { return !erreurOuverte(&titre).isEmpty(); }));
    QStringList titres{titre};
    fermerErreur();
    if (waitUntil([&] { return !erreurOuverte(&titre).isEmpty(); }, 3000))
        titres << titre;
    EXPECT_TRUE(titres.contains("Fiche non synchronisée") || titres.contains("Marquage équipe non synchronisé"))
        << titres.join(", ").toStdString();
    fermerErreur();
    store_.reset();
}

} // namespace
} // namespace kovra::test
