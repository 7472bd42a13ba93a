// The templates screen over the embedded backend and a fake functions host:
// the row's texts and colours, the search, which page shows for which
// state, the menus each role sees, and what each action opens, reloads or
// says (the deletion, whose function the embedded host does not serve,
// included).
#include "services/regles_documents.h"
#include "ui/common/kovra_search_field.h"
#include "ui/templates/ouverture_composeur.h"
#include "ui/templates/templates_fixture.h"
#include "ui/templates/templates_screen.h"
#include "ui/templates/templates_screen_liste.h"

#include <QCoroSignal>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

using namespace kovra;
using namespace kovra::test;

namespace {

WhatsAppTemplate gabarit(const QString &nom, const QString &statut, const QString &corps, QList<QVariantMap> autres = {})
{
    WhatsAppTemplate t;
    t.name = nom;
    t.status = statut;
    t.language = QStringLiteral("fr");
    t.components = {QVariantMap{{"type", "BODY"}, {"text", corps}}};
    t.components.append(autres);
    return t;
}

QStringList noms(const QList<WhatsAppTemplate> &l)
{
    QStringList out;
    for (const auto &t : l)
        out << t.name;
    return out;
}

TEST(TemplatesScreenRules, RowTextsAndStateColours)
{
    EXPECT_EQ(TemplatesScreen::dateCourte(QDateTime(QDate(2024, 3, 5), QTime(10, 0))), "5 mars 2024");
    EXPECT_EQ(TemplatesScreen::dateCourte(QDateTime(QDate(2025, 12, 31), QTime(23, 0))), "31 déc. 2025");
    EXPECT_EQ(TemplatesScreen::dateCourte(QDateTime(QDate(2025, 2, 1), QTime(0, 0))), "1 févr. 2025");

    const struct
    {
        const char *status;
        QColor teinte;
        const char *libelle;
    } etats[] = {
        {"APPROVED", QColor(0x2E, 0x7D, 0x32), "Approuvé"},    {"approved", QColor(0x2E, 0x7D, 0x32), "Approuvé"},
        {"PENDING", QColor(0xEF, 0x6C, 0x00), "En attente"},   {"PENDING_DELETION", QColor(0xEF, 0x6C, 0x00), "En attente"},
        {"REJECTED", QColor(0xE4, 0x32, 0x2B), "Refusé"},      {"Paused", QColor(0x8E, 0x6E, 0x00), "En pause"},
        {"DISABLED", QColor(0x9E, 0x9E, 0x9E), "Désactivé"},   {"LIMITED", QColor(0x9E, 0x9E, 0x9E), "LIMITED"},
    };
    for (const auto &e : etats) {
        EXPECT_EQ(TemplatesScreen::teinteDeLEtat(e.status), e.teinte) << e.status;
        EXPECT_EQ(TemplatesScreen::libelleEtat(e.status), QString::fromUtf8(e.libelle)) << e.status;
    }
    EXPECT_EQ(TemplatesScreen::libelleCategorie("utility"), "Utilité");
    EXPECT_EQ(TemplatesScreen::libelleCategorie("MARKETING"), "Marketing");
    EXPECT_EQ(TemplatesScreen::libelleCategorie("AUTHENTICATION"), "Authentification");
    EXPECT_EQ(TemplatesScreen::libelleCategorie("Autre_Chose"), "Autre_Chose");

    const QVariantMap deuxBoutons{{"type", "buttons"},
                                  {"buttons", QVariantList{QVariantMap{{"text", "Oui"}}, QVariantMap{{"text", "Non"}}}}};
    EXPECT_EQ(TemplatesScreen::boutonsDe(gabarit("a", "APPROVED", "x", {deuxBoutons})), 2);
    EXPECT_EQ(TemplatesScreen::boutonsDe(gabarit("a", "APPROVED", "x", {QVariantMap{{"type", "BUTTONS"}}})), 0)
        << "a BUTTONS component without its list";
    EXPECT_EQ(TemplatesScreen::boutonsDe(gabarit("a", "APPROVED", "x")), 0);

    const QHash<QString, QDateTime> creations{{"relance", QDateTime(QDate(2024, 3, 5), QTime(9, 0))}};
    EXPECT_EQ(TemplatesScreen::puces(gabarit("relance", "APPROVED", "Bonjour {{1}}", {deuxBoutons}), creations),
              (QStringList{"Utilité", "FR", "1 variable", "2 boutons", "5 mars 2024"}));
    WhatsAppTemplate trois = gabarit("autre", "PENDING", "{{1}} {{2}} {{3}}",
                                     {QVariantMap{{"type", "BUTTONS"}, {"buttons", QVariantList{QVariantMap{}}}}});
    trois.category = QStringLiteral("MARKETING");
    trois.language = QStringLiteral("en_US");
    EXPECT_EQ(TemplatesScreen::puces(trois, creations), (QStringList{"Marketing", "EN_US", "3 variables", "1 bouton"}));

    EXPECT_EQ(TemplatesScreen::corpsSurUneLigne("Bonjour\n\n\nvotre commande\r\nest prête"),
              "Bonjour votre commande est prête");
}

TEST(TemplatesScreenRules, SearchIsAPlainSubstringOfNameOrBody)
{
    const QList<WhatsAppTemplate> tout{gabarit("promo_ete", "APPROVED", "Soldes"),
                                       gabarit("relance", "APPROVED", "Notre PROMO continue"),
                                       gabarit("facture", "APPROVED", "Votre facture de l'été")};
    EXPECT_EQ(noms(TemplatesScreen::filtrer(tout, "   ")), noms(tout));
    EXPECT_EQ(noms(TemplatesScreen::filtrer(tout, " Promo ")), (QStringList{"promo_ete", "relance"}));
    EXPECT_EQ(noms(TemplatesScreen::filtrer(tout, "ete")), QStringList{"promo_ete"}) << "no accent folding";
    EXPECT_TRUE(TemplatesScreen::filtrer(tout, "zzz").isEmpty());
}

TEST(TemplatesScreenLoading, ALoadOvertakenByALaterOneIsDropped)
{
    // Each read of the account waits for its own gate; the later load is
    // answered first, then the older one.
    QObject porteAncienne;
    QObject porteRecente;
    int appels = 0;
    ServicesChargementModeles s;
    const AppUser u = AppUser::fromMap("u", QVariantMap{{"role", "tenant_admin"}, {"tenantId", "t1"}});
    s.utilisateur = [u] { return std::optional<AppUser>(u); };
    s.compteWhatsapp = [&](QString) -> QCoro::Task<std::optional<QString>> {
        QObject *porte = appels++ == 0 ? &porteAncienne : &porteRecente;
        co_await qCoro(porte, &QObject::objectNameChanged);
        co_return porte->objectName();
    };
    s.modeles = []() -> QCoro::Task<QList<WhatsAppTemplate>> { co_return QList<WhatsAppTemplate>{}; };
    s.creations = [](QString) -> QCoro::Task<QHash<QString, QDateTime>> { co_return QHash<QString, QDateTime>{}; };
    ChargementModeles chargement(s);
    async::fireAndForget(chargement.init(), "TEST");
    ASSERT_EQ(appels, 2);
    porteRecente.setObjectName(QStringLiteral("recent"));
    ASSERT_TRUE(waitUntil([&] { return !chargement.enChargement(); }));
    EXPECT_EQ(chargement.compteWhatsapp(), "recent");
    porteAncienne.setObjectName(QStringLiteral("ancien"));
    pumpEvents(20);
    EXPECT_EQ(chargement.compteWhatsapp(), "recent") << "the older answer is dropped";
    EXPECT_FALSE(chargement.enChargement());
}

class TemplatesScreenTest : public TemplatesFixture
{
protected:
    void SetUp() override
    {
        TemplatesFixture::SetUp();
        // The shared library is a root collection: its reads go through the access rules.
        backend_->documentServer().setRuleHook(reglesDocuments());
        OuvertureComposeur::installee() = [this](QWidget *, std::optional<WhatsAppTemplate> existant,
                                                 std::optional<WhatsAppTemplate> copie) -> QCoro::Task<bool> {
            composeur.append({existant ? existant->name : QString(), copie ? copie->name : QString()});
            co_return composeurRepond;
        };
    }
    void TearDown() override
    {
        OuvertureComposeur::installee() = {};
        TemplatesFixture::TearDown();
    }

    void compte(const QString &waba = QStringLiteral("1029384756"))
    {
        serverSet("tenants/t1", {{"whatsapp", backend::Value(backend::Map{{"wabaId", backend::Value(waba)}})}});
    }

    void modeles(QJsonArray liste)
    {
        fonction(TemplateRepository::kListTemplates, QJsonObject{{"templates", liste}});
    }

    static QJsonObject avecId(QJsonObject t, const QString &id)
    {
        t.insert("id", id);
        return t;
    }

    ServicesTemplatesScreen services()
    {
        ServicesTemplatesScreen s;
        s.bibliotheque = [this](QWidget *) -> QCoro::Task<bool> {
            ++bibliotheques;
            co_return feuilleRepond;
        };
        s.modelesVitaux = [this](QWidget *, QList<WhatsAppTemplate> m) -> QCoro::Task<void> {
            vitaux = noms(m);
            co_return;
        };
        s.proposer = [this](QWidget *, std::optional<ModelePartage> p, WhatsAppTemplate m) -> QCoro::Task<bool> {
            propositions.append({m.name, p.has_value()});
            co_return feuilleRepond;
        };
        s.analytique = [this](QWidget *, QString category, QString metaId, QString name) {
            analytiques.append(QStringList{category, metaId, name});
        };
        s.envoyer = [this](QWidget *, WhatsAppTemplate t, QString tenantId) { envois.append({t.name, tenantId}); };
        return s;
    }

    TemplatesScreen *ecranModeles(const QString &role = QStringLiteral("tenant_admin"), backend::Map champs = {})
    {
        if (!auth_) {
            connecter(role, std::move(champs));
            // The profile's role follows the account document after the sign-in.
            EXPECT_TRUE(waitUntil([&] { return auth_->user() && auth_->user()->role() == role; }));
        }
        return montrerEcran(services());
    }

    // The screen as `role` sees it (the session's user stays the first one).
    TemplatesScreen *ecranPour(const QString &role, QVariantMap champs = {})
    {
        if (!auth_)
            connecter();
        champs.insert("role", role);
        champs.insert("tenantId", "t1");
        ServicesTemplatesScreen s = services();
        const AppUser u = AppUser::fromMap("u-" + role, champs);
        s.chargement.utilisateur = [u] { return std::optional<AppUser>(u); };
        return montrerEcran(std::move(s));
    }

    TemplatesScreen *montrerEcran(ServicesTemplatesScreen services)
    {
        auto *s = new TemplatesScreen(true, std::move(services));
        Navigateur::de(ecran())->pousser(s);
        EXPECT_TRUE(waitUntil([s] { return !s->loading(); }));
        return s;
    }

    int lectures() const { return int(recus.value(TemplateRepository::kListTemplates).size()); }

    // The confirmation dialog now shown (a closed one may still await its deletion).
    QDialog *confirmation(QWidget *s) const
    {
        for (QDialog *d : s->window()->findChildren<QDialog *>("dialogueConfirmation"))
            if (d->isVisible())
                return d;
        return nullptr;
    }

    QList<QPair<QString, QString>> composeur;
    bool composeurRepond = false;
    bool feuilleRepond = false;
    int bibliotheques = 0;
    QStringList vitaux;
    QList<QPair<QString, bool>> propositions;
    QList<QStringList> analytiques;
    QList<QPair<QString, QString>> envois;
};

QStringList valeurs(const QList<QPair<QString, QString>> &entrees)
{
    QStringList out;
    for (const auto &e : entrees)
        out << e.first;
    return out;
}

QStringList valeurs(const QList<QPair<QString, bool>> &entrees)
{
    QStringList out;
    for (const auto &e : entrees)
        out << e.first;
    return out;
}

TEST_F(TemplatesScreenTest, WithoutWorkspaceOrAccountNeitherMenuNorNewButton)
{
    ServicesTemplatesScreen s = services();
    s.chargement.utilisateur = [] { return std::optional<AppUser>(AppUser::fromMap("u", QVariantMap{{"role", "tenant_admin"}})); };
    auto *sansEspace = new TemplatesScreen(true, s);
    Navigateur::de(ecran())->pousser(sansEspace);
    ASSERT_TRUE(waitUntil([sansEspace] { return !sansEspace->loading(); }));
    EXPECT_EQ(sansEspace->etat(), TemplatesScreen::kAucuneEntreprise);
    auto *aucune = qobject_cast<QLabel *>(sansEspace->pageCourante());
    ASSERT_NE(aucune, nullptr);
    EXPECT_EQ(aucune->text(), "Aucune entreprise.");
    EXPECT_FALSE(sansEspace->boutonOptions()->isVisible());
    EXPECT_FALSE(sansEspace->boutonNouveau()->isVisible());
    sansEspace->close();

    // An administrator without account id: the set-up view and its button.
    TemplatesScreen *admin = ecranModeles();
    EXPECT_EQ(admin->etat(), TemplatesScreen::kConfiguration);
    EXPECT_FALSE(admin->boutonOptions()->isVisible());
    EXPECT_FALSE(admin->boutonNouveau()->isVisible());
    EXPECT_NE(admin->pageCourante()->findChild<QPushButton *>("configurerWaba"), nullptr);
    EXPECT_EQ(admin->pageCourante()->findChild<QLabel *>("contactezAdministrateur"), nullptr);
    EXPECT_EQ(lectures(), 0) << "no account, no template asked";
    admin->close();
    pumpEvents(10);
}

TEST_F(TemplatesScreenTest, AnAgentWithoutAccountIsToldToAskTheAdministrator)
{
    TemplatesScreen *s = ecranModeles("agent", {{"canModelesWhatsapp", backend::Value(true)}});
    EXPECT_EQ(s->etat(), TemplatesScreen::kConfiguration);
    EXPECT_EQ(s->pageCourante()->findChild<QPushButton *>("configurerWaba"), nullptr);
    auto *l = s->pageCourante()->findChild<QLabel *>("contactezAdministrateur");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->text(), "Contactez votre administrateur.");
}

TEST_F(TemplatesScreenTest, TheListIsSearchedAndTheSearchSurvivesAReload)
{
    compte();
    const QDateTime cree(QDate(2024, 3, 5), QTime(12, 0));
    serverSet("tenants/t1/templateMeta/promo_ete", {{"creeA", backend::Value(backend::Timestamp::fromDateTime(cree))}});
    QJsonObject refuse = modele("refuse", "REJECTED", "Texte refusé");
    refuse.insert("rejected_reason", "INVALID_FORMAT");
    modeles(QJsonArray{modele("promo_ete", "APPROVED", "Soldes d'été"), modele("relance", "approved", "Notre PROMO"),
                       refuse, modele("vide_raison", "REJECTED", "x")});
    TemplatesScreen *s = ecranModeles();
    ASSERT_EQ(s->etat(), TemplatesScreen::kListe);
    EXPECT_TRUE(s->boutonOptions()->isVisible());
    EXPECT_TRUE(s->boutonNouveau()->isVisible());
    ListeTemplates *liste = s->liste();
    ASSERT_EQ(liste->modele()->rowCount(), 4);
    const DispositionTuile premiere = liste->dispositionDe(0);
    ASSERT_FALSE(premiere.puces.isEmpty());
    EXPECT_EQ(premiere.puces.last().second, "5 mars 2024");
    EXPECT_TRUE(premiere.refus.isEmpty());
    EXPECT_EQ(liste->dispositionDe(2).texteRefus, "Refusé : INVALID_FORMAT");
    EXPECT_TRUE(liste->dispositionDe(3).refus.isEmpty()) << "an empty reason shows no box";
    EXPECT_GT(liste->dispositionDe(2).hauteur, premiere.hauteur);

    s->recherche()->setTexte(QStringLiteral("Promo"));
    EXPECT_EQ(noms(liste->modele()->modeles()), (QStringList{"promo_ete", "relance"}));
    s->surOption(QStringLiteral("refresh"));
    ASSERT_TRUE(waitUntil([&] { return lectures() == 2 && !s->loading(); }));
    EXPECT_EQ(s->query(), "Promo");
    EXPECT_EQ(noms(liste->modele()->modeles()), (QStringList{"promo_ete", "relance"}));
    s->recherche()->setTexte(QStringLiteral("zzz"));
    EXPECT_EQ(s->etat(), TemplatesScreen::kListe);
    auto *aucun = s->findChild<QLabel *>("aucunResultat");
    ASSERT_NE(aucun, nullptr);
    EXPECT_TRUE(aucun->isVisible());
    EXPECT_EQ(aucun->text(), "Aucun résultat.");
}

TEST_F(TemplatesScreenTest, AnEmptyAccountAndAFailedLoad)
{
    compte();
    modeles(QJsonArray{});
    TemplatesScreen *s = ecranModeles();
    EXPECT_EQ(s->etat(), TemplatesScreen::kVide);
    EXPECT_EQ(s->findChild<QLabel *>("aucunModele")->text(), "Aucun modèle pour le moment.");

    fonction(TemplateRepository::kListTemplates, QJsonObject{{"_echec", "Jeton Meta expiré."}});
    async::fireAndForget(s->init(), "TEST");
    ASSERT_TRUE(waitUntil([s] { return s->etat() == TemplatesScreen::kErreur; }));
    auto *erreur = qobject_cast<ErrorState *>(s->pageCourante());
    ASSERT_NE(erreur, nullptr);
    EXPECT_EQ(erreur->message(), "Jeton Meta expiré.");
    EXPECT_EQ(erreur->boutonReessayer()->text(), "Réessayer");

    modeles(QJsonArray{modele("promo", "APPROVED", "x")});
    erreur->boutonReessayer()->click();
    ASSERT_TRUE(waitUntil([s] { return s->etat() == TemplatesScreen::kListe; }));
    EXPECT_EQ(s->templates().size(), 1);
}

TEST_F(TemplatesScreenTest, AFailedReadOfTheAccountIsAFailureNotAMissingAccount)
{
    serverSet("tenants/t1", {{"whatsapp", backend::Value(QStringLiteral("pas une carte"))}});
    TemplatesScreen *s = ecranModeles();
    EXPECT_EQ(s->etat(), TemplatesScreen::kErreur);
    EXPECT_EQ(qobject_cast<ErrorState *>(s->pageCourante())->message(), "Chargement impossible.");
}

TEST_F(TemplatesScreenTest, EachRoleSeesItsEntries)
{
    compte();
    QJsonObject sansId = modele("brouillon", "PENDING", "x");
    modeles(QJsonArray{avecId(modele("promo", "approved", "x"), "77"), sansId});
    serverSet("modelesPartages/promo", {{"titre", backend::Value(QStringLiteral("Promo"))}, {"ordre", backend::Value(qint64(0))}});
    const struct
    {
        const char *role;
        bool droit;
        QStringList menu;
        QStringList options;
    } cas[] = {
        {"agent", true, {"use", "stats", "edit", "copier"}, {"refresh", "predefinis"}},
        {"tenant_admin", false, {"use", "stats", "edit", "copier", "delete"}, {"refresh", "predefinis", "vitaux", "waba", "diag"}},
        {"super_admin", false,
         {"use", "stats", "edit", "copier", "partager", "delete"},
         {"refresh", "predefinis", "vitaux", "waba", "appid", "diag"}},
    };
    for (const auto &c : cas) {
        QVariantMap champs;
        if (c.droit)
            champs.insert("canModelesWhatsapp", true);
        TemplatesScreen *s = ecranPour(c.role, champs);
        ASSERT_EQ(s->templates().size(), 2) << c.role;
        EXPECT_EQ(valeurs(s->entreesMenu(s->templates().at(0))), c.menu) << c.role;
        EXPECT_EQ(valeurs(s->entreesOptions()), c.options) << c.role;
        // No Meta id: no details; not approved: no use.
        QStringList sansDetails = c.menu;
        sansDetails.removeAll("use");
        sansDetails.removeAll("stats");
        EXPECT_EQ(valeurs(s->entreesMenu(s->templates().at(1))), sansDetails) << c.role;
        if (QString::fromLatin1(c.role) == QLatin1String("super_admin")) {
            ASSERT_TRUE(waitUntil([s] { return s->partages().contains("promo"); }));
            EXPECT_EQ(s->entreesMenu(s->templates().at(0)).at(4).second, "Modèle proposé — modifier");
            EXPECT_EQ(s->entreesMenu(s->templates().at(1)).at(2).second, "Proposer aux entreprises");
        }
        // An entry the role does not have does nothing, even called directly.
        if (QString::fromLatin1(c.role) == QLatin1String("agent")) {
            s->surAction("delete", s->templates().at(0));
            s->surOption("diag");
            pumpEvents(20);
            EXPECT_EQ(dialogueErreur(), QString());
            EXPECT_EQ(confirmation(s), nullptr);
        }
        s->close();
        pumpEvents(10);
    }
}

TEST_F(TemplatesScreenTest, TheOptionsMenuShowsItsEntriesAndRefreshWaitsForTheLoad)
{
    compte();
    modeles(QJsonArray{modele("promo", "APPROVED", "x")});
    TemplatesScreen *s = ecranPour("super_admin");
    QMenu *menu = s->boutonOptions()->menu();
    Q_EMIT menu->aboutToShow();
    QStringList vues;
    for (QAction *a : menu->actions())
        vues << a->text();
    EXPECT_EQ(vues, (QStringList{"Rafraîchir les modèles", "Modèles prédéfinis", "Modèles vitaux", "Configurer le WABA ID",
                                 "App ID Meta", "Diagnostic Meta"}));
    EXPECT_NE(menu->findChild<QLabel *>("sousTitreOption"), nullptr);
    s->surOption("vitaux");
    ASSERT_TRUE(waitUntil([this] { return vitaux == QStringList{"promo"}; }));

    // While a load runs, "Rafraîchir les modèles" is disabled and ignored.
    ensuite[TemplateRepository::kListTemplates].push_back(QJsonObject{{"templates", QJsonArray{}}});
    async::fireAndForget(s->init(), "TEST");
    ASSERT_TRUE(s->loading());
    EXPECT_FALSE(s->entreesOptions().at(0).second);
    s->surOption("refresh");
    ASSERT_TRUE(waitUntil([s] { return !s->loading(); }));
    EXPECT_EQ(lectures(), 2) << "the first load and the one started by the test";
    EXPECT_EQ(s->etat(), TemplatesScreen::kVide);
}

TEST_F(TemplatesScreenTest, DetailsUseAndTheComposer)
{
    compte();
    modeles(QJsonArray{avecId(modele("promo", "APPROVED", "Bonjour {{1}}"), "77"), modele("brouillon", "PENDING", "x")});
    TemplatesScreen *s = ecranModeles();
    const WhatsAppTemplate promo = s->templates().at(0);
    const WhatsAppTemplate brouillon = s->templates().at(1);

    s->ouvrirLeDetail(brouillon);
    EXPECT_TRUE(ditMessage("Ce modèle n'a pas encore d'identifiant chez Meta : ses détails arriveront à la prochaine "
                           "synchronisation."));
    EXPECT_TRUE(analytiques.isEmpty());
    s->ouvrirLeDetail(promo);
    ASSERT_EQ(analytiques.size(), 1);
    EXPECT_EQ(analytiques.at(0), (QStringList{"UTILITY", "77", "promo"}));

    s->surAction("use", promo);
    ASSERT_EQ(envois.size(), 1);
    EXPECT_EQ(envois.at(0), (QPair<QString, QString>{"promo", "t1"}));

    // The composer returning false reloads nothing; true reloads the list.
    s->surAction("edit", promo);
    pumpEvents(20);
    EXPECT_EQ(lectures(), 1);
    composeurRepond = true;
    s->surAction("copier", promo);
    ASSERT_TRUE(waitUntil([&] { return lectures() == 2 && !s->loading(); }));
    s->boutonNouveau()->click();
    ASSERT_TRUE(waitUntil([&] { return lectures() == 3 && !s->loading(); }));
    EXPECT_EQ(composeur, (QList<QPair<QString, QString>>{{"promo", ""}, {"", "promo"}, {"", ""}}));

    // The library reloads only when a template was created from it.
    s->surOption("predefinis");
    pumpEvents(20);
    feuilleRepond = true;
    s->surOption("predefinis");
    ASSERT_TRUE(waitUntil([&] { return lectures() == 4 && !s->loading(); }));
    EXPECT_EQ(bibliotheques, 2);
}

TEST_F(TemplatesScreenTest, TheOperatorOffersATemplateAndTheLibraryIsReadAgain)
{
    compte();
    modeles(QJsonArray{modele("promo", "APPROVED", "x")});
    TemplatesScreen *s = ecranPour("super_admin");
    EXPECT_FALSE(s->partages().contains("promo"));
    feuilleRepond = true;
    serverSet("modelesPartages/promo", {{"titre", backend::Value(QStringLiteral("Promo"))}, {"ordre", backend::Value(qint64(0))}});
    s->surAction("partager", s->templates().at(0));
    ASSERT_TRUE(waitUntil([s] { return s->partages().contains("promo"); }));
    EXPECT_EQ(propositions, (QList<QPair<QString, bool>>{{"promo", false}}));
    s->surAction("partager", s->templates().at(0));
    ASSERT_TRUE(waitUntil([&] { return propositions.size() == 2; }));
    EXPECT_TRUE(propositions.at(1).second) << "the entry already offered is handed to the sheet";
    EXPECT_EQ(lectures(), 1) << "the template list is not read again";
}

TEST_F(TemplatesScreenTest, DeletingAsksThenReloadsOrShowsTheRefusal)
{
    compte();
    modeles(QJsonArray{avecId(modele("promo", "APPROVED", "x"), "77")});
    TemplatesScreen *s = ecranModeles();
    const WhatsAppTemplate promo = s->templates().at(0);

    // The function is not served by the embedded host: its refusal is shown.
    s->surAction("delete", promo);
    QDialog *d = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (d = confirmation(s)) != nullptr; }));
    EXPECT_EQ(d->findChild<QLabel *>("titreConfirmation")->text(), "Supprimer le modèle");
    EXPECT_EQ(d->findChild<QLabel *>("texteConfirmation")->text(), "Supprimer « promo » ? Action définitive côté Meta.");
    d->findChild<QPushButton *>("boutonAction")->click();
    ASSERT_TRUE(waitUntil([this] { return !dialogueErreur().isEmpty(); }));
    EXPECT_EQ(dialogueErreur(), "La fonction serveur « deleteTemplate » n'est pas disponible sur ce serveur.");
    EXPECT_EQ(lectures(), 1) << "nothing reloaded";
    fermerDialogues();

    // Cancelled: nothing sent.
    fonction("deleteTemplate", QJsonObject{});
    s->surAction("delete", promo);
    ASSERT_TRUE(waitUntil([&] { return (d = confirmation(s)) != nullptr; }));
    d->findChild<QPushButton *>("boutonAnnuler")->click();
    pumpEvents(30);
    EXPECT_TRUE(recus.value("deleteTemplate").isEmpty());

    // Confirmed: the name and the Meta id, a reload, then the message.
    modeles(QJsonArray{});
    s->surAction("delete", promo);
    ASSERT_TRUE(waitUntil([&] { return (d = confirmation(s)) != nullptr; }));
    d->findChild<QPushButton *>("boutonAction")->click();
    EXPECT_TRUE(ditMessage("Modèle supprimé."));
    ASSERT_EQ(recus.value("deleteTemplate").size(), 1);
    EXPECT_EQ(recus.value("deleteTemplate").at(0), (QVariantMap{{"name", "promo"}, {"id", "77"}}));
    EXPECT_EQ(lectures(), 2);
    EXPECT_EQ(s->etat(), TemplatesScreen::kVide);
}

} // namespace
