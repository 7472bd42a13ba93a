// Shows the campaign screens over an embedded backend holding a few
// campaigns, so that they can be looked at:
//   kovra_demo campagnes [--sombre] [--etroit] [--servi]
//                        [--vue historique|detail|detail-id|composeur|champs [--ouvert]]
// Without --servi the server functions of campaigns ("campaignDetail",
// "countConversations", "listTemplates"...) are not served, as on the
// embedded host; with it they answer as the messaging server does.
// "champs" shows the shared field box around text fields and drop-downs.
#include "platform/backend/embedded/auth/auth_server.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/embedded/embedded_backend.h"
#include "platform/backend/embedded/documents/embedded_document_server.h"
#include "platform/backend/embedded/functions_host.h"
#include "state/auth_controller.h"
#include "state/tenant_controller.h"
#include "demo_ecrans.h"
#include "demo_support.h"
#include "theme/kovra_theme.h"
#include "ui/campaigns/campaign_composer_screen.h"
#include "ui/campaigns/campaign_detail_screen.h"
#include "ui/campaigns/campaigns_history_screen.h"
#include "ui/common/contexte_session.h"
#include "ui/common/decoration_champ.h"
#include "ui/common/formulaire_centre.h"
#include "ui/common/navigateur.h"
#include "ui/common/section_formulaire.h"
#include "utils/async.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

using namespace kovra;
using namespace kovra::demo;
using namespace kovra::backend;

namespace {

Map campagne(const char *canal, const char *titre, const char *audience, const char *auteur, qint64 at,
             std::initializer_list<std::pair<const char *, int>> chiffres)
{
    Map m{{"channel", Value(canal)}, {"audience", Value(audience)}, {"byName", Value(auteur)}, {"at", Value(at)}};
    m.insert_or_assign(QString::fromLatin1(canal) == QLatin1String("email") ? QStringLiteral("subject")
                                                                             : QStringLiteral("templateName"),
                       Value(titre));
    for (const auto &[cle, n] : chiffres)
        m.insert_or_assign(QString::fromLatin1(cle), Value(n));
    return m;
}

QWidget *champs(bool ouvert)
{
    auto *page = new FormulaireCentre;
    auto *nom = new QLineEdit(QStringLiteral("Boulangerie du Centre"));
    auto *secteur = new QComboBox;
    secteur->addItems({QStringLiteral("Commerce de détail"), QStringLiteral("Hôtellerie"), QStringLiteral("Santé")});
    auto *vide = new QComboBox;
    vide->setPlaceholderText(QStringLiteral("Choisissez un modèle"));
    vide->addItems({QStringLiteral("relance_devis"), QStringLiteral("nouvelle_offre")});
    vide->setCurrentIndex(-1);
    auto *inactive = new QComboBox;
    inactive->addItem(QStringLiteral("Gombe"));
    inactive->setEnabled(false);
    auto *sansLibelle = new QComboBox;
    sansLibelle->addItems({QStringLiteral("Toutes les succursales"), QStringLiteral("Gombe"), QStringLiteral("Limete")});
    DecorationChamp aide(QStringLiteral("Secteur"));
    aide.aide = QStringLiteral("Le secteur d'activité du client, pour les statistiques.");
    page->ajouter(new SectionFormulaire(QStringLiteral("Champs"), QStringLiteral("edit_note"),
                                        {decorationChamp(nom, DecorationChamp(QStringLiteral("Nom du contact"))),
                                         decorationChamp(secteur, aide),
                                         decorationChamp(vide, DecorationChamp(QStringLiteral("Modèle approuvé"))),
                                         decorationChamp(inactive, DecorationChamp(QStringLiteral("Succursale (verrouillée)"))),
                                         decorationChamp(sansLibelle, DecorationChamp())}));
    if (ouvert)
        QTimer::singleShot(400, secteur, [secteur] { secteur->showPopup(); });
    return page;
}

int lancer(const QStringList &arguments)
{
    const Arguments args(arguments);
    const bool etroit = args.etroit();
    const bool servi = args.a(QStringLiteral("--servi"));
    const QString vue = args.valeur(QStringLiteral("--vue"), QStringLiteral("historique"));

    const Bac bac(args.sombre());

    const BackendDemo b = ouvrirBackend(bac.chemin(QStringLiteral("backend")), QStringLiteral("grace@kovra.test"),
                                        QStringLiteral("tenant_admin"), false);
    const QString uid = b.uid;
    poser(*b, QStringLiteral("users/") + uid, Map{{"tenantId", Value("t1")}, {"role", Value("tenant_admin")}});
    poser(*b, QStringLiteral("tenants/t1/users/") + uid,
          Map{{"tenantId", Value("t1")}, {"role", Value("tenant_admin")}, {"displayName", Value("Grâce Mbuyi")},
              {"email", Value("grace@kovra.test")}});
    poser(*b, QStringLiteral("tenants/t1"), Map{{"modules", Value(Map{{"whatsapp", Value(true)}, {"email", Value(true)}})}});
    int ordre = 0;
    for (const char *nom : {"Nouveau contact", "Devis envoyé", "Négociation", "Client"})
        poser(*b, QStringLiteral("tenants/t1/stages/s%1").arg(ordre), Map{{"name", Value(nom)}, {"order", Value(ordre++)}});
    for (const char *nom : {"Gombe", "Limete", "Lubumbashi"})
        poser(*b, QStringLiteral("tenants/t1/cities/") + QString::fromUtf8(nom).toLower(), Map{{"name", Value(nom)}});

    const qint64 maintenant = QDateTime::currentSecsSinceEpoch();
    poser(*b, QStringLiteral("tenants/t1/campaigns/c1"),
          campagne("whatsapp", "relance_devis", "Devis envoyé · Gombe", "Grâce Mbuyi", maintenant - 3600,
                   {{"recipients", 1284}, {"sent", 900}, {"delivered", 860}, {"read", 512}, {"reactions", 23}, {"failed", 14},
                    {"remaining", 384}}));
    poser(*b, QStringLiteral("tenants/t1/campaigns/c2"),
          campagne("email", "Nouveautés de décembre : nos terminaux de paiement et la formule annuelle à prix réduit",
                   "Tout le carnet de contacts", "Jonas Mutombo", maintenant - 86400 * 2,
                   {{"recipients", 2310}, {"sent", 2118}, {"noEmail", 180}, {"failed", 12}}));
    poser(*b, QStringLiteral("tenants/t1/campaigns/c3"),
          campagne("whatsapp", "nouvelle_offre", "", "", maintenant - 86400 * 9, {{"recipients", 40}, {"sent", 40}}));
    poser(*b, QStringLiteral("tenants/t1/campaigns/c4"),
          campagne("whatsapp", "", "Client", "Awa Kalala", maintenant - 86400 * 30,
                   {{"recipients", 8}, {"sent", 8}, {"delivered", 8}, {"read", 3}}));

    if (servi) {
        repondre(*b, QStringLiteral("campaignDetail"), [&](const QJsonObject &d) {
            const QString id = d.value("campaignId").toString();
            return QJsonObject{{"campaign", QJsonObject{{"id", id}, {"channel", "whatsapp"}, {"templateName", "relance_devis"},
                                                        {"audience", "Devis envoyé · Gombe"}, {"byName", "Grâce Mbuyi"},
                                                        {"at", maintenant - 3600}, {"recipients", 1284}, {"sent", 900},
                                                        {"delivered", 860}, {"read", 512}, {"reactions", 23}, {"failed", 14},
                                                        {"remaining", 384}}},
                               {"reasonCode", "insights"},
                               {"reason", "Les statistiques de modèles sont coupées pour ce compte."}};
        });
        repondre(*b, QStringLiteral("listTemplates"), [](const QJsonObject &) {
            return QJsonObject{{"templates", QJsonArray{QJsonObject{{"name", "relance_devis"}, {"status", "APPROVED"}, {"language", "fr"},
                                                                    {"components", QJsonArray{QJsonObject{{"type", "BODY"}, {"text", "Bonjour {{1}}, avez-vous pu regarder notre devis ?"}}}}}}}};
        });
        repondre(*b, QStringLiteral("countConversations"), [](const QJsonObject &) {
            return QJsonObject{{"total", 1284}, {"filtered", 1284}, {"lost", 37}, {"workers", 12}, {"noDate", 4}, {"net", 1235}};
        });
    }

    AuthController auth;
    ContexteSession::instance().setAuth(&auth);
    QCoro::waitFor(auth.signIn(QStringLiteral("grace@kovra.test"), QStringLiteral("motdepasse1")));
    TenantController tenant;
    tenant.load(QStringLiteral("t1"));
    ContexteSession::instance().setTenant(&tenant);

    auto *ecran = new QWidget;
    ecran->setAutoFillBackground(true);
    FenetreDemo fenetre(ecran, QSize(etroit ? 800 : 1400, 900));
    Navigateur *navigateur = fenetre.navigateur();

    QTimer::singleShot(700, &fenetre, [&] {
        if (vue == QLatin1String("detail")) {
            const QList<Campaign> c{Campaign::fromMap(
                QStringLiteral("c1"),
                {{"channel", "whatsapp"}, {"templateName", "relance_devis"}, {"audience", "Devis envoyé · Gombe"},
                 {"byName", "Grâce Mbuyi"}, {"at", maintenant - 3600}, {"recipients", 1284}, {"sent", 900}, {"delivered", 860},
                 {"read", 512}, {"reactions", 23}, {"failed", 14}, {"remaining", 384}})};
            async::fireAndForget(CampaignDetailScreen::open(ecran, QStringLiteral("c1"), c.first()), "DEMO");
        } else if (vue == QLatin1String("detail-id")) {
            async::fireAndForget(CampaignDetailScreen::open(ecran, QStringLiteral("c9")), "DEMO");
        } else if (vue == QLatin1String("composeur")) {
            navigateur->pousser(new CampaignComposerScreen);
        } else if (vue == QLatin1String("champs")) {
            navigateur->pousser(champs(args.a(QStringLiteral("--ouvert"))));
        } else {
            navigateur->pousser(new CampaignScreen(true));
        }
    });
    return QApplication::exec();
}

const EcranDemo::Inscription inscription("campagnes", "Historique, détail et composition des campagnes",
                                         "[--sombre] [--etroit] [--servi] [--vue historique|detail|detail-id|composeur|champs [--ouvert]]", &lancer);

} // namespace
