// Shows the template sending sheets over an embedded backend whose template
// functions answer as the messaging server would, so that they can be
// looked at:
//   kovra_demo envoi-modeles [--sombre] [--etroit] [--vue envoi|apercu|ecrire|campagne]
#include "db/app_database.h"
#include "db/conversation_dao.h"
#include "platform/backend/embedded/auth/auth_server.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/embedded/embedded_backend.h"
#include "platform/backend/embedded/documents/embedded_document_server.h"
#include "platform/backend/embedded/functions_host.h"
#include "state/tenant_controller.h"
#include "sync/sync_coordinator.h"
#include "demo_ecrans.h"
#include "demo_support.h"
#include "theme/kovra_theme.h"
#include "ui/common/contexte_session.h"
#include "ui/common/navigateur.h"
#include "ui/common/write_to_client_sheet.h"
#include "ui/templates/audience_preview_dialog.h"
#include "ui/templates/send_template_sheet.h"
#include "utils/async.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

using namespace kovra;
using namespace kovra::demo;
using namespace kovra::backend;

namespace {

int lancer(const QStringList &arguments)
{
    const Arguments args(arguments);
    const bool etroit = args.etroit();
    const QString vue = args.valeur(QStringLiteral("--vue"), QStringLiteral("envoi"));

    const Bac bac(args.sombre());

    const BackendDemo b = ouvrirBackend(bac.chemin(QStringLiteral("backend")), QStringLiteral("grace@kovra.test"), "tenant_admin");
    const QString uid = b.uid;
    poser(*b, QStringLiteral("tenants/t1"), Map{{"modules", Value(Map{{"whatsapp", Value(true)}, {"email", Value(true)}})}});
    int ordre = 0;
    for (const char *nom : {"Nouveau contact", "Devis envoyé", "Négociation", "Client"})
        poser(*b, QStringLiteral("tenants/t1/stages/s%1").arg(ordre), Map{{"name", Value(nom)}, {"order", Value(ordre++)}});
    for (const char *nom : {"Gombe", "Limete", "Lubumbashi"})
        poser(*b, QStringLiteral("tenants/t1/cities/") + QString::fromUtf8(nom).toLower(), Map{{"name", Value(nom)}});

    repondre(*b, QStringLiteral("listTemplates"), [](const QJsonObject &) {
        return QJsonObject{{"templates", QJsonArray{
            QJsonObject{{"name", "relance_devis"}, {"status", "APPROVED"}, {"language", "fr"},
                        {"components", QJsonArray{QJsonObject{{"type", "BODY"}, {"text", "Bonjour {{1}}, avez-vous pu regarder notre devis {{2}} ? Nous restons à votre écoute."}}}}},
            QJsonObject{{"name", "nouvelle_offre"}, {"status", "APPROVED"}, {"language", "fr"},
                        {"components", QJsonArray{QJsonObject{{"type", "BODY"}, {"text", "Bonjour, une nouvelle offre vous attend cette semaine."}}}}}}}};
    });
    repondre(*b, QStringLiteral("countConversations"), [](const QJsonObject &) {
        return QJsonObject{{"total", 1284}, {"filtered", 1284}, {"lost", 37}, {"workers", 12}, {"noDate", 4}};
    });
    repondre(*b, QStringLiteral("previewAudience"), [](const QJsonObject &d) {
        const int page = d.value("page").toInt();
        const char *noms[] = {"Boulangerie du Centre", "", "Pharmacie Espoir", "Hôtel Karibu — réception et direction générale", "", "Salon Élégance", "Quincaillerie Moderne", "", "Station Gombe", "École Les Petits Génies"};
        QJsonArray rows;
        for (int k = 0; k < 10; ++k)
            rows.append(QJsonObject{{"id", QStringLiteral("2438100%1").arg(page * 10 + k, 5, 10, QLatin1Char('0'))},
                                    {"entreprise", QString::fromUtf8(noms[k])},
                                    {"contactName", k == 4 ? "Awa Kalala" : ""},
                                    {"phone", QStringLiteral("2438100%1").arg(page * 10 + k, 5, 10, QLatin1Char('0'))},
                                    {"email", k % 3 == 0 ? "contact@exemple.cd" : ""},
                                    {"days", k == 1 ? QJsonValue() : QJsonValue(k * 7)}});
        return QJsonObject{{"rows", rows}, {"page", page}, {"pages", 129}, {"total", 1284}, {"noDate", 4}, {"capped", false}};
    });

    db::AppDatabase base(bac.chemin(QStringLiteral("kovra.sqlite")));
    SyncCoordinator::instance().useDatabase(&base);
    QList<db::ConversationsCompanion> lignes;
    const QDateTime maintenant = QDateTime::currentDateTime();
    int k = 0;
    for (const char *nom : {"Awa Kalala", "Ben Tshibanda", "Chantal Nzuzi — Alimentation Chez Maman", "Didier Mbala", "", "Esther Ilunga", "Fabrice Kasongo", "Grâce Mwamba", "Henri Lukusa", "Irène Kabeya", "Jonas Mutombo", "Kevin Banza"}) {
        const QString id = QStringLiteral("2438100000%1").arg(k, 2, 10, QLatin1Char('0'));
        auto c = db::ConversationsCompanion::insert(id, QStringLiteral("t1"), maintenant.addSecs(-600 * k++).toMSecsSinceEpoch());
        c.contactName = QString::fromUtf8(nom);
        c.phone = id;
        lignes.append(c);
    }
    QCoro::waitFor(base.conversationDao().upsertBatch(QStringLiteral("t1"), lignes));

    TenantController tenant;
    tenant.load(QStringLiteral("t1"));
    ContexteSession::instance().setTenant(&tenant);

    auto *ecran = new QWidget;
    ecran->setAutoFillBackground(true);
    FenetreDemo fenetre(ecran, QSize(etroit ? 400 : 1200, etroit ? 820 : 800));

    QTimer::singleShot(700, &fenetre, [&] {
        if (vue == QLatin1String("apercu")) {
            AudiencePreviewDialog::ouvrir(ecran, {false, QStringLiteral("whatsapp"), QStringLiteral("Gombe"), 90, 7, QStringList{"Devis envoyé"}});
        } else if (vue == QLatin1String("ecrire")) {
            async::fireAndForget(WriteToClient::show(ecran, {"Boulangerie du Centre", "243810000001", "contact@boulangerie-centre.cd", "243810000001"}), "DEMO");
        } else if (vue == QLatin1String("campagne")) {
            QList<WriteTarget> liste;
            for (int n = 0; n < 42; ++n)
                liste.append({QStringLiteral("Client %1").arg(n), QStringLiteral("2438100%1").arg(n % 37, 5, 10, QLatin1Char('0')), QStringLiteral("client%1@exemple.cd").arg(n % 30), {}});
            async::fireAndForget(WriteToClient::campaign(ecran, QStringLiteral("Ventes de novembre · succursale de Gombe"), liste), "DEMO");
        } else {
            ModeleAEnvoyerFeuille m;
            m.tenantId = QStringLiteral("t1");
            m.name = QStringLiteral("relance_devis");
            m.language = QStringLiteral("fr");
            m.variableCount = 2;
            m.bodyText = QStringLiteral("Bonjour {{1}}, avez-vous pu regarder notre devis {{2}} ?");
            m.initialStage = QStringLiteral("Devis envoyé");
            SendTemplateSheet::ouvrir(ecran, m);
        }
    });
    return QApplication::exec();
}

const EcranDemo::Inscription inscription("envoi-modeles", "Envoi d'un modèle, aperçu de l'audience, écrire à un client, campagne vers une liste",
                                         "[--sombre] [--etroit] [--vue envoi|apercu|ecrire|campagne]", &lancer);

} // namespace
