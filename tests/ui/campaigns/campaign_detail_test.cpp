// The campaign detail against a "campaignDetail" that answers as the server
// does: the header, figures and rates of each channel, the template
// statistics with their chart, the switch for the statistics, and the
// failed contacts copied for a call back; opening with the id alone.
#include "campaigns_fixture.h"
#include "ui/campaigns/campaign_detail_screen.h"
#include "ui/common/indicateur_progression.h"
#include "ui/templates/graphique_analytique.h"

#include <QAction>
#include <QClipboard>
#include <QMenu>
#include <QPushButton>

namespace kovra::test {

namespace {

using namespace analytique;

TEST(GraphiqueJournalier, ScaleGridAndDates)
{
    const std::pair<int, int> echelles[] = {{0, 5}, {1, 5}, {5, 5}, {6, 10}, {7, 10}, {10, 10}, {11, 20},
                                                  {23, 25}, {26, 50}, {51, 100}, {100, 100}, {101, 200}, {2400, 2500}};
    for (const auto &[m, attendu] : echelles)
        EXPECT_EQ(sommetEchelle(m), attendu) << m;
    EXPECT_EQ(graduations(5), (QList<int>{0, 3, 5}));
    EXPECT_EQ(graduations(25), (QList<int>{0, 13, 25}));
    EXPECT_EQ(indicesDates(1), QList<int>{0});
    EXPECT_EQ(indicesDates(2), (QList<int>{0, 1}));
    EXPECT_EQ(indicesDates(3), (QList<int>{0, 1, 2}));
    EXPECT_EQ(indicesDates(8), (QList<int>{0, 4, 7}));
    EXPECT_EQ(CampaignDetailScreen::colonnesPour(559), 2);
    EXPECT_EQ(CampaignDetailScreen::colonnesPour(560), 3);
}

class DetailTest : public CampagnesTest
{
protected:
    static QJsonObject diffusion()
    {
        QJsonArray echecs;
        for (int i = 0; i < 3; ++i)
            echecs.append(QJsonObject{{"convId", QStringLiteral("24381000000%1").arg(i)},
                                      {"name", i == 0 ? QString() : QStringLiteral("Client %1").arg(i)},
                                      {"error", i == 2 ? QString() : QStringLiteral("Numéro hors WhatsApp")}});
        QJsonObject emojis;
        const char *liste[] = {"👍", "❤️", "😂", "😮", "😢", "🙏", "🔥", "🎉", "👏", "😍", "🤔", "👌", "💯"};
        for (int i = 0; i < 13; ++i)
            emojis.insert(QString::fromUtf8(liste[i]), 20 - i);
        return QJsonObject{{"channel", "whatsapp"}, {"templateName", "relance_demo"}, {"audience", "Démo programmée"},
                           {"city", "Lubumbashi"}, {"byName", "Awa"}, {"at", 1741183620}, {"recipients", 800},
                           {"sent", 790}, {"delivered", 760}, {"read", 456}, {"failed", 10}, {"reactions", 38},
                           {"remaining", 0}, {"reactionEmojis", emojis}, {"failedContacts", echecs}};
    }

    CampaignDetailScreen *ouvrir(const QString &id, std::optional<Campaign> initial = std::nullopt)
    {
        return pousser(new CampaignDetailScreen(id, initial));
    }
    static QStringList cartes(const QWidget *e)
    {
        QStringList out;
        for (const QWidget *w : e->findChildren<QWidget *>(QStringLiteral("carteChiffre")))
            if (w->parentWidget() && w->parentWidget()->objectName() == QLatin1String("chiffres"))
                out.append(w->property("libelle").toString() + QStringLiteral("=")
                           + w->findChild<QLabel *>(QStringLiteral("valeurChiffre"))->text());
        return out;
    }
    static QStringList taux(const QWidget *e)
    {
        QStringList out;
        for (const QWidget *w : e->findChildren<QWidget *>(QStringLiteral("rangeeTaux"))) {
            QString t = w->property("libelle").toString() + QStringLiteral(" ")
                        + w->findChild<QLabel *>(QStringLiteral("valeurTaux"))->text();
            if (auto *d = w->findChild<QLabel *>(QStringLiteral("detailTaux")))
                t += QStringLiteral(" | ") + d->text();
            out.append(t);
        }
        return out;
    }
    static QStringList textes(const QWidget *e, const QString &nom)
    {
        QStringList out;
        for (const QLabel *l : e->findChildren<QLabel *>(nom))
            out.append(l->text());
        return out;
    }
};

TEST_F(DetailTest, AWhatsappCampaignTellsItsFiguresRatesAndFailures)
{
    fonction(QStringLiteral("campaignDetail"), [](const QJsonObject &d, int) -> QJsonValue {
        QJsonObject c = diffusion();
        c.insert("id", d.value("campaignId"));
        return QJsonObject{{"campaign", c},
                           {"metaAvailable", true},
                           {"meta", QJsonObject{{"sent", 812}, {"clicked", 17},
                                                {"series", QJsonArray{QJsonObject{{"start", 1741132800}, {"sent", 23}},
                                                                      QJsonObject{{"start", 1741219200}, {"delivered", 4}}}}}}};
    });
    CampaignDetailScreen *e = ouvrir(QStringLiteral("c1"));
    ASSERT_TRUE(waitUntil([&] { return !e->chargement() && e->campagne().has_value(); }));
    const QStringList entete = textes(e, QStringLiteral("ligneEntete"));
    EXPECT_EQ(entete.mid(0, 3), (QStringList{"Modèle : relance_demo", "Audience : Démo programmée", "Succursale : Lubumbashi"}));
    EXPECT_EQ(entete.last(), QStringLiteral("Lancée par Awa"));
    EXPECT_EQ(cartes(e), (QStringList{"Ciblés=800", "Envoyés=790", "Délivrés=760", "Lus=456", "Réactions=38", "Échecs=10"}));
    EXPECT_EQ(taux(e), (QStringList{"Taux de délivrance 96.2 % | 760 délivrés sur 790 envoyés",
                                    "Taux de lecture 60.0 % | 456 lus sur 760 délivrés",
                                    "Taux de réaction 5.0 % | 38 réactions sur 760 délivrés",
                                    "Taux d'échec 1.3 % | 10 échecs sur 800 tentatives"}));
    const QStringList emojis = textes(e, QStringLiteral("puceEmoji"));
    ASSERT_EQ(emojis.size(), 12) << "the 12 most frequent";
    EXPECT_EQ(emojis.first(), QStringLiteral("👍 20"));
    EXPECT_FALSE(emojis.contains(QStringLiteral("💯 8")));
    EXPECT_FALSE(e->findChild<QWidget *>(QStringLiteral("progressionCampagne"))) << "nothing remains";

    auto *graphique = e->findChild<GraphiqueJournalier *>();
    ASSERT_TRUE(graphique);
    EXPECT_EQ(graphique->sommet(), 25);
    EXPECT_EQ(graphique->libellesGraduations(), (QStringList{"0", "13", "25"}));
    EXPECT_EQ(graphique->libellesDates().size(), 2) << "two points: both ends";

    EXPECT_EQ(textes(e, QStringLiteral("nomEchec")), (QStringList{"243810000000", "Client 1", "Client 2"}));
    EXPECT_EQ(textes(e, QStringLiteral("erreurEchec")).size(), 2);
    EXPECT_EQ(textes(e, QStringLiteral("echecsSupplementaires")),
              QStringList{"7 échec(s) supplémentaire(s) comptés au-delà du plafond de détail."});
    auto lignes = e->findChildren<QPushButton *>(QStringLiteral("ligneEchec"));
    ASSERT_EQ(lignes.size(), 3);
    QTest::mouseClick(lignes[1], Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("243810000001"));
    EXPECT_TRUE(ditMessage(QStringLiteral("Numéro copié : 243810000001")));
}

TEST_F(DetailTest, AKnownRecordShowsAtOnceAndAFailedLoadKeepsIt)
{
    Campaign connue = Campaign::fromMap("c2", {{"channel", "email"}, {"subject", "Promo de mars"}, {"recipients", 40},
                                               {"sent", 30}, {"failed", 2}, {"noEmail", 8}, {"remaining", 2}});
    // Read before any event is processed: the host's refusal may come back within the first pause.
    auto *e = new CampaignDetailScreen(QStringLiteral("c2"), connue);
    EXPECT_EQ(textes(e, QStringLiteral("titreCampagne")), QStringList{"Promo de mars"});
    EXPECT_TRUE(e->findChild<QWidget *>(QStringLiteral("metriquesEnAttente")));
    pousser(e);
    // The embedded host does not serve the detail: its message, with "Réessayer", in place of the statistics.
    ASSERT_TRUE(waitUntil([&] { return !e->chargement(); }));
    EXPECT_TRUE(e->erreur().contains(QStringLiteral("campaignDetail")));
    EXPECT_EQ(textes(e, QStringLiteral("titreCampagne")), QStringList{"Promo de mars"}) << "kept";
    EXPECT_EQ(cartes(e), (QStringList{"Ciblés=40", "Envoyés=30", "Échecs=2", "Sans e-mail=8"}));
    EXPECT_EQ(taux(e), QStringList{"Taux d'échec 6.3 %"});
    EXPECT_TRUE(textes(e, QStringLiteral("puceEmoji")).isEmpty());
    EXPECT_EQ(textes(e, QStringLiteral("restants")), QStringList{"2 restants"});
    EXPECT_TRUE(textes(e, QStringLiteral("texteAvis")).contains(QStringLiteral("2 échecs comptés, mais sans le détail : ces "
                                                                               "échecs sont antérieurs à cette version, qui "
                                                                               "seule enregistre le nom des contacts non "
                                                                               "joints.")));

    fonction(QStringLiteral("campaignDetail"), [](const QJsonObject &, int) -> QJsonValue {
        return QJsonObject{{"campaign", QJsonObject{{"id", "c2"}, {"channel", "email"}, {"subject", "Promo de mars"},
                                                    {"recipients", 40}, {"sent", 40}, {"failed", 0}}},
                           {"reason", "Le canal e-mail n'a pas de métriques Meta."}};
    });
    auto *reessayer = e->findChild<QPushButton *>(QStringLiteral("reessayer"));
    ASSERT_TRUE(reessayer);
    QTest::mouseClick(reessayer, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return e->campagne() && e->campagne()->sent == 40; }));
    EXPECT_TRUE(textes(e, QStringLiteral("texteAvis")).contains(QStringLiteral("Le canal e-mail n'a pas de métriques Meta.")));
    EXPECT_EQ(textes(e, QStringLiteral("aucunEchec")), QStringList{"Aucun échec — tout est parti."});
}

TEST_F(DetailTest, OnlyAnAdministratorSwitchesTheStatisticsOn)
{
    fonction(QStringLiteral("campaignDetail"), [](const QJsonObject &, int n) -> QJsonValue {
        QJsonObject c = diffusion();
        c.insert("id", "c3");
        if (n == 0)
            return QJsonObject{{"campaign", c}, {"reasonCode", "insights"}};
        return QJsonObject{{"campaign", c}, {"metaAvailable", true}, {"meta", QJsonObject{{"sent", 5}, {"series", QJsonArray{}}}}};
    });
    fonction(QStringLiteral("enableTemplateInsights"), [](const QJsonObject &, int) -> QJsonValue { return QJsonObject{}; });
    CampaignDetailScreen *e = ouvrir(QStringLiteral("c3"));
    ASSERT_TRUE(waitUntil([&] { return e->detail().has_value(); }));
    EXPECT_TRUE(e->administrateur());
    EXPECT_TRUE(textes(e, QStringLiteral("texteAvis")).contains(QStringLiteral("Métriques Meta indisponibles pour cette campagne.")));
    EXPECT_EQ(textes(e, QStringLiteral("piedAvis")).size(), 1);
    auto *activer = e->findChild<QPushButton *>(QStringLiteral("activerStatistiques"));
    ASSERT_TRUE(activer);
    QTest::mouseClick(activer, Qt::LeftButton);
    EXPECT_TRUE(ditMessage(QStringLiteral("Statistiques activées ✅ Les données vont apparaître.")));
    ASSERT_TRUE(waitUntil([&] { return e->detail() && e->detail()->meta.has_value(); }));
    EXPECT_EQ(appels["enableTemplateInsights"].size(), 1);
    EXPECT_TRUE(textes(e, QStringLiteral("texteAvis")).contains(
        QStringLiteral("Meta n'a encore aucun point sur la fenêtre de cette campagne. Les statistiques de modèles accusent "
                       "souvent quelques heures de retard.")));

    // An agent reads the same footer without the button.
    const QString agent = membre(QStringLiteral("agent@atelier.cd"), QStringLiteral("agent"));
    connecter(QStringLiteral("agent@atelier.cd"), agent);
    appels.clear();
    CampaignDetailScreen *f = ouvrir(QStringLiteral("c3"));
    ASSERT_TRUE(waitUntil([&] { return f->detail().has_value(); }));
    EXPECT_FALSE(f->administrateur());
    EXPECT_EQ(textes(f, QStringLiteral("piedAvis")).size(), 1);
    EXPECT_FALSE(f->findChild<QPushButton *>(QStringLiteral("activerStatistiques")));
}

TEST_F(DetailTest, OpenedWithTheIdAloneItWaitsThenShowsTheErrorWithRetry)
{
    bool ferme = false;
    async::fireAndForget(
        [](QPointer<QWidget> contexte, bool *fin) -> QCoro::Task<void> {
            co_await CampaignDetailScreen::open(contexte, QStringLiteral("c4"));
            *fin = true;
        }(premiere_, &ferme),
        QStringLiteral("TEST"));
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<CampaignDetailScreen *>(navigateur_->pageCourante()); }));
    auto *e = qobject_cast<CampaignDetailScreen *>(navigateur_->pageCourante());
    EXPECT_FALSE(e->campagne().has_value());
    EXPECT_TRUE(e->chargement());
    EXPECT_TRUE(e->contenu()->findChild<IndicateurProgression *>()) << "a spinner while nothing can be shown";
    EXPECT_FALSE(e->contenu()->findChild<QPushButton *>(QStringLiteral("reessayer")));
    QAction *actualiser = e->menu()->findChild<QAction *>(QStringLiteral("actualiserChiffres"));
    ASSERT_TRUE(actualiser);
    Q_EMIT e->menu()->aboutToShow();
    EXPECT_FALSE(actualiser->isEnabled()) << "no second load while one runs";

    // The embedded host does not serve "campaignDetail": its message, with "Réessayer".
    ASSERT_TRUE(waitUntil([&] { return !e->chargement(); }));
    EXPECT_EQ(textes(e, QStringLiteral("texteAvis")),
              QStringList{"La fonction serveur « campaignDetail » n'est pas disponible sur ce serveur."});
    auto *reessayer = e->contenu()->findChild<QPushButton *>(QStringLiteral("reessayer"));
    ASSERT_TRUE(reessayer);
    Q_EMIT e->menu()->aboutToShow();
    EXPECT_TRUE(actualiser->isEnabled());

    fonction(QStringLiteral("campaignDetail"), [](const QJsonObject &d, int) -> QJsonValue {
        QJsonObject c = diffusion();
        c.insert("id", d.value("campaignId"));
        return QJsonObject{{"campaign", c}};
    });
    QTest::mouseClick(reessayer, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return e->campagne().has_value(); }));
    EXPECT_EQ(e->campagne()->id, QStringLiteral("c4"));
    EXPECT_EQ(appels["campaignDetail"].first().value("campaignId").toString(), QStringLiteral("c4"));
    EXPECT_FALSE(ferme) << "open() ends when the page is closed";
    navigateur_->demanderRetour();
    EXPECT_TRUE(waitUntil([&] {
        // The application's event loop deletes a closed page; here it is done by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return ferme;
    }));
}

} // namespace

} // namespace kovra::test
