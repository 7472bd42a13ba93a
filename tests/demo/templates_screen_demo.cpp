// Shows the templates screen and the WhatsApp account's set-up and diagnosis
// over an embedded backend whose functions host answers as Meta's template
// functions would (a fake: the real host does not serve them), so that they
// can be looked at:
//   kovra_demo ecran-modeles [--sombre] [--etroit] [--agent]
//       [--vue liste|recherche|options|actions|configuration|erreur|vide|waba|appid|diagnostic|suppression]
#include "models/app_user.h"
#include "platform/backend/embedded/auth/auth_server.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/embedded/embedded_backend.h"
#include "platform/backend/embedded/documents/embedded_document_server.h"
#include "platform/backend/embedded/functions_host.h"
#include "demo_ecrans.h"
#include "demo_support.h"
#include "theme/kovra_theme.h"
#include "ui/common/kovra_search_field.h"
#include "ui/common/navigateur.h"
#include "ui/templates/templates_screen.h"
#include "ui/templates/templates_screen_liste.h"
#include "utils/async.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace kovra;
using namespace kovra::demo;
using namespace kovra::backend;

namespace {

void repondre(EmbeddedBackend &b, const QString &nom, QJsonObject reponse)
{
    demo::repondre(b, nom, [reponse](const QJsonObject &) { return reponse; });
}

QJsonObject modele(const QString &nom, const QString &statut, const QString &categorie, const QString &corps,
                   QJsonArray autres = {}, const QString &id = {})
{
    QJsonArray composants{QJsonObject{{"type", "BODY"}, {"text", corps}}};
    for (const QJsonValue &c : autres)
        composants.append(c);
    QJsonObject t{{"name", nom}, {"language", "fr"}, {"status", statut}, {"category", categorie}, {"components", composants}};
    if (!id.isEmpty())
        t.insert("id", id);
    return t;
}

int lancer(const QStringList &arguments)
{
    const Arguments args(arguments);
    const bool etroit = args.etroit();
    const bool agent = args.a(QStringLiteral("--agent"));
    const QString vue = args.valeur(QStringLiteral("--vue"), QStringLiteral("liste"));

    const Bac bac(args.sombre());

    const QString role = agent ? QStringLiteral("agent") : QStringLiteral("super_admin");
    const BackendDemo b = ouvrirBackend(bac.chemin(QStringLiteral("backend")), QStringLiteral("beatrice@kovra.test"), role);
    const QString uid = b.uid;

    if (vue != QLatin1String("configuration"))
        poser(*b, QStringLiteral("tenants/t1"),
              Map{{"name", Value("Ets Awa")}, {"whatsapp", Value(Map{{"wabaId", Value("1029384756")}})}});
    const QDateTime mars(QDate(2024, 3, 5), QTime(10, 0));
    poser(*b, QStringLiteral("tenants/t1/templateMeta/relance_facture"), Map{{"creeA", Value(Timestamp::fromDateTime(mars))}});
    poser(*b, QStringLiteral("tenants/t1/templateMeta/promo_ete"),
          Map{{"creeA", Value(Timestamp::fromDateTime(mars.addDays(90)))}});
    poser(*b, QStringLiteral("modelesPartages/relance_facture"), Map{{"titre", Value("Relance de facture")}, {"ordre", Value(1)}});

    const QJsonObject deuxBoutons{{"type", "BUTTONS"},
                                  {"buttons", QJsonArray{QJsonObject{{"type", "QUICK_REPLY"}, {"text", "Payer"}},
                                                         QJsonObject{{"type", "QUICK_REPLY"}, {"text", "Plus tard"}}}}};
    QJsonObject refuse = modele("promo_flash_noel", "REJECTED", "MARKETING",
                                "🎄 -50 % sur tout le magasin ce week-end seulement ! Cliquez vite.");
    refuse.insert("rejected_reason", "Le contenu promotionnel ne respecte pas la politique commerciale (INVALID_FORMAT).");
    const QJsonArray liste{
        modele("relance_facture", "APPROVED", "UTILITY",
               "Bonjour {{1}},\n\nvotre facture {{2}} de {{3}} arrive à échéance le {{4}}. Merci de régler au plus vite "
               "pour éviter toute interruption de service.",
               {deuxBoutons}, "1187"),
        modele("promo_ete", "approved", "MARKETING", "☀️ Soldes d'été : {{1}} sur la gamme {{2}} jusqu'à dimanche.", {}, "1188"),
        modele("code_connexion", "PENDING", "AUTHENTICATION", "Votre code est {{1}}."),
        refuse,
        modele("rappel_rendez_vous_technicien_intervention_domicile", "PAUSED", "UTILITY",
               "Votre technicien passera demain entre {{1}} et {{2}}.", {}, "1190"),
        modele("ancien_accueil", "LIMITED", "UTILITY", "Bienvenue chez nous !", {}, "1191"),
    };
    repondre(*b, QStringLiteral("listTemplates"), QJsonObject{{"templates", vue == QLatin1String("vide") ? QJsonArray{} : liste}});
    if (vue == QLatin1String("erreur"))
        b->functions().registerFunction(QStringLiteral("listTemplates"),
                                        [](const CallContext &, const QJsonValue &) -> QCoro::Task<QJsonValue> {
                                            throw FunctionError(QStringLiteral("unavailable"),
                                                                QStringLiteral("Jeton Meta expiré : reconnectez le compte."));
                                            co_return QJsonValue();
                                        });
    repondre(*b, QStringLiteral("wabaInfo"),
             QJsonObject{{"wabaId", "1029384756"},
                         {"name", "Ets Awa"},
                         {"account_review_status", "APPROVED"},
                         {"voravoda_verification_status", "verified"},
                         {"message_template_namespace", "a1b2c3d4_e5f6_7890"},
                         {"phone", QJsonObject{{"verified_name", "Ets Awa"},
                                               {"quality_rating", "GREEN"},
                                               {"messaging_limit_tier", "TIER_1K"},
                                               {"display_phone_number", "+243 81 000 0001"}}},
                         {"calling", QJsonObject{{"status", "NOT_SET"}}}});
    repondre(*b, QStringLiteral("billingSummary"),
             QJsonObject{{"currency", "USD"},
                         {"totals", QJsonObject{{"cost", 48.6}, {"conversations", 812}, {"avgPerConversation", 0.0598}}},
                         {"byCategory", QJsonArray{QJsonObject{{"category", "MARKETING"}, {"conversations", 420}, {"cost", 39.9}},
                                                   QJsonObject{{"category", "UTILITY"}, {"conversations", 212}, {"cost", 8.7}},
                                                   QJsonObject{{"category", "SERVICE"}, {"conversations", 180}, {"cost", 0}}}},
                         {"credit", QJsonObject{{"legalEntityName", "Ets Awa SARL"}, {"balance", 151.4}, {"maxBalance", 200}}}});
    repondre(*b, QStringLiteral("getMetaAppId"), QJsonObject{{"appId", "1234567890123456"}});

    ServicesTemplatesScreen services;
    const AppUser u = AppUser::fromMap(uid, QVariantMap{{"role", role}, {"tenantId", "t1"}, {"canModelesWhatsapp", true},
                                                        {"displayName", "Béatrice Mukendi"}});
    services.chargement.utilisateur = [u] { return std::optional<AppUser>(u); };

    auto *ecran = new TemplatesScreen(false, services);
    FenetreDemo fenetre(ecran, QSize(etroit ? 800 : 1400, 900));

    QTimer::singleShot(1200, &fenetre, [&] {
        if (vue == QLatin1String("recherche"))
            ecran->recherche()->setTexte(QStringLiteral("promo"));
        else if (vue == QLatin1String("options"))
            ecran->boutonOptions()->showMenu();
        else if (vue == QLatin1String("actions") && !ecran->templates().isEmpty())
            ecran->menu(ecran->templates().first(),
                        ecran->liste()->viewport()->mapToGlobal(ecran->liste()->dispositionDe(0).actions.bottomLeft()));
        else if (vue == QLatin1String("waba"))
            async::fireAndForget(ecran->configureWaba(), QStringLiteral("DEMO"));
        else if (vue == QLatin1String("appid"))
            async::fireAndForget(ecran->configureAppId(), QStringLiteral("DEMO"));
        else if (vue == QLatin1String("diagnostic"))
            async::fireAndForget(ecran->diagnose(), QStringLiteral("DEMO"));
        else if (vue == QLatin1String("suppression") && !ecran->templates().isEmpty())
            async::fireAndForget(ecran->confirmDelete(ecran->templates().first()), QStringLiteral("DEMO"));
    });
    return QApplication::exec();
}

const EcranDemo::Inscription inscription("ecran-modeles", "Écran des modèles et compte WhatsApp",
                                         "[--sombre] [--etroit] [--agent] [--vue liste|recherche|options|actions|configuration|erreur|vide|waba|appid|diagnostic|suppression]", &lancer);

} // namespace
