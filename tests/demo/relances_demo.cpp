// Shows the reminders screen and the follow-up sheets over an embedded
// backend seeded with a few reminders, stages and due follow-ups, so that
// they can be looked at:
//   kovra_demo relances [--sombre] [--etroit]
//                       [--vue relances|envoyes|echecs|formulaire|cloture|etape|file|tout|contacts]
#include "db/app_database.h"
#include "db/conversation_dao.h"
#include "ui/common/kovra_sheet.h"
#include "platform/backend/embedded/auth/auth_server.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/embedded/embedded_backend.h"
#include "platform/backend/embedded/documents/embedded_document_server.h"
#include "platform/backend/embedded/functions_host.h"
#include "services/reminder_functions.h"
#include "sync/sync_coordinator.h"
#include "demo_ecrans.h"
#include "demo_support.h"
#include "theme/kovra_theme.h"
#include "ui/common/navigateur.h"
#include "ui/inbox/follow_up_screen.h"
#include "ui/inbox/relance_all_sheet.h"
#include "ui/inbox/stage_picker.h"
#include "ui/reminders/reminder_sheets.h"
#include "ui/reminders/reminders_screen.h"

#include <QApplication>
#include <QPushButton>
#include <QTabBar>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>
#include <QVBoxLayout>
#include <QCoroTask>

using namespace kovra;
using namespace kovra::demo;
using namespace kovra::backend;

namespace {

Value le(const QDateTime &t)
{
    return Value(Timestamp::fromDateTime(t));
}

int lancer(const QStringList &arguments)
{
    const Arguments args(arguments);
    const bool etroit = args.etroit();
    const QString vue = args.valeur(QStringLiteral("--vue"), QStringLiteral("relances"));

    const Bac bac(args.sombre());

    const BackendDemo b = ouvrirBackend(bac.chemin(QStringLiteral("backend")), QStringLiteral("grace@kovra.test"), "tenant_admin");
    const QString uid = b.uid;
    registerReminderFunctions(*b);
    b->functions().registerFunction(QStringLiteral("listTemplates"), [](const CallContext &, const QJsonValue &) -> QCoro::Task<QJsonValue> {
        QJsonArray modeles{
            QJsonObject{{"name", "relance_devis"}, {"status", "APPROVED"}, {"language", "fr"},
                        {"components", QJsonArray{QJsonObject{{"type", "BODY"}, {"text", "Bonjour {{1}}, avez-vous pu regarder notre devis {{2}} ? Nous restons à votre écoute."}}}}},
            QJsonObject{{"name", "nouvelle_offre"}, {"status", "APPROVED"}, {"language", "fr"},
                        {"components", QJsonArray{QJsonObject{{"type", "BODY"}, {"text", "Bonjour, une nouvelle offre vous attend cette semaine."}}}}}};
        co_return QJsonObject{{"templates", modeles}};
    });

    poser(*b, QStringLiteral("tenants/t1/users/") + uid, Map{{"displayName", Value("Grâce Mbuyi")}, {"role", Value("tenant_admin")}});
    const QDateTime maintenant = QDateTime::currentDateTime();
    const QString conv = QStringLiteral("243810000001");
    poser(*b, QStringLiteral("tenants/t1/conversations/") + conv, Map{{"contactName", Value("Boulangerie du Centre")}, {"contactNameLower", Value("boulangerie du centre")}, {"phone", Value(conv)}});
    struct R { const char *id; const char *nom; const char *statut; const char *canal; qint64 minutes; const char *note; Map extra; };
    const QList<R> relances{
        {"r1", "Boulangerie du Centre", "pending", "manual", -10, "Rappeler pour le devis des deux terminaux", {}},
        {"r2", "Pharmacie Espoir", "pending", "whatsapp", 90, "", Map{{"templateName", Value("relance_devis")}}},
        {"r3", "Hôtel Karibu — réception et direction générale du groupe", "pending", "email", 60 * 24 * 45, "Envoyer le catalogue mis à jour avec les prix de gros", {}},
        {"r4", "Quincaillerie Moderne", "done", "whatsapp", -60 * 24, "", Map{{"auto", Value(true)}, {"sentAt", le(maintenant.addDays(-1))}}},
        {"r5", "Salon Élégance", "done", "manual", -60 * 30, "Proposer la formule annuelle", Map{{"closedByName", Value("Grâce Mbuyi")}, {"closedAt", le(maintenant.addSecs(-3600))}, {"outcome", Value("Intéressée, rappel lundi")}}},
        {"r6", "Station Total Gombe", "failed", "whatsapp", -60 * 5, "", {}},
        {"r7", "École Les Petits Génies", "canceled", "manual", -60 * 48, "", Map{{"canceledByName", Value("Grâce Mbuyi")}, {"canceledAt", le(maintenant.addDays(-1))}, {"outcome", Value("commande passée")}}},
        {"r8", "+243 81 000 0002", "skipped", "manual", -60 * 72, "Passer au dépôt", Map{{"closedByName", Value("Jonas")}, {"outcome", Value("Pas décroché")}}},
    };
    for (const R &r : relances) {
        Map m = r.extra;
        m.insert_or_assign(QStringLiteral("conversationId"), Value(conv));
        m.insert_or_assign(QStringLiteral("contactName"), Value(r.nom));
        m.insert_or_assign(QStringLiteral("status"), Value(r.statut));
        m.insert_or_assign(QStringLiteral("channel"), Value(r.canal));
        m.insert_or_assign(QStringLiteral("note"), Value(r.note));
        m.insert_or_assign(QStringLiteral("dueAt"), le(maintenant.addSecs(r.minutes * 60)));
        poser(*b, QStringLiteral("tenants/t1/reminders/") + r.id, m);
    }
    int ordre = 0;
    for (const auto &[nom, gagne, perdu, description] : std::initializer_list<std::tuple<const char *, bool, bool, const char *>>{
             {"Nouveau contact", false, false, "Premier message reçu"},
             {"Devis envoyé", false, false, "Le client a reçu une proposition chiffrée"},
             {"Négociation", false, false, ""},
             {"Gagné", true, false, " "},
             {"Perdu", false, true, "Le client a renoncé"}})
        poser(*b, QStringLiteral("tenants/t1/stages/s%1").arg(ordre), Map{{"name", Value(nom)}, {"order", Value(ordre++)}, {"isWon", Value(gagne)}, {"isLost", Value(perdu)}, {"description", Value(description)}});

    db::AppDatabase base(bac.chemin(QStringLiteral("kovra.sqlite")));
    SyncCoordinator::instance().useDatabase(&base);
    QList<db::ConversationsCompanion> lignes;
    const QList<std::tuple<const char *, const char *, int, int, bool>> dus{
        {"243810000011", "Awa Kalala", 0, 0, false}, {"243810000012", "Ben Tshibanda", -1, 1, false},
        {"243810000013", "Chantal Nzuzi — Alimentation Chez Maman", -2, 2, true}, {"243810000014", "Didier Mbala", 0, 3, false}};
    for (const auto &[id, nom, jours, stage, bloque] : dus) {
        auto c = db::ConversationsCompanion::insert(QString::fromLatin1(id), QStringLiteral("t1"), maintenant.toMSecsSinceEpoch());
        c.contactName = QString::fromUtf8(nom);
        c.phone = QString::fromLatin1(id);
        c.lastMessagePreview = QStringLiteral("D'accord, je regarde le devis et je vous reviens demain matin sans faute.");
        c.followUpActive = true;
        c.followUpDueAt = std::optional<qint64>(maintenant.addDays(jours).addSecs(-3600).toMSecsSinceEpoch());
        c.followUpStage = qint64(stage);
        c.followUpBlocked = bloque;
        lignes.append(c);
    }
    QCoro::waitFor(base.conversationDao().upsertBatch(QStringLiteral("t1"), lignes));

    ServicesRelances services;
    services.user = AppUser::fromMap(uid, QVariantMap{{"role", "tenant_admin"}, {"tenantId", "t1"}, {"displayName", "Grâce Mbuyi"}});
    services.tenantId = QStringLiteral("t1");
    services.tenant = Tenant::fromMap(QStringLiteral("t1"), {{"modules", QVariantMap{{"whatsapp", true}, {"email", true}}}});
    services.tenantDonne = true;

    auto *ecran = vue == QLatin1String("file") || vue == QLatin1String("tout") ? static_cast<QWidget *>(new FollowUpScreen({}, QStringLiteral("t1")))
                                                                                : new RemindersScreen(services, false);
    FenetreDemo fenetre(ecran, QSize(etroit ? 400 : 1200, etroit ? 820 : 800));

    QTimer::singleShot(900, &fenetre, [&] {
        Conversation c;
        c.id = conv;
        c.contactName = QStringLiteral("Boulangerie du Centre");
        c.voravoda.email = QStringLiteral("contact@boulangerie-centre.cd");
        if (vue == QLatin1String("formulaire")) {
            KovraSheet::ouvrir(ecran, [c, services](KovraSheet &) {
                auto *f = new ReminderForm(c, services);
                f->choisirCanal(ReminderChannel::whatsapp);
                QTimer::singleShot(600, f, [f] { f->choisirModele(0); });
                return f;
            }, [] { SheetOptions o; o.closeButton = false; o.isScrollControlled = true; return o; }());
        } else if (vue == QLatin1String("cloture")) {
            Reminder r;
            r.id = QStringLiteral("r1");
            r.contactName = QStringLiteral("Boulangerie du Centre");
            r.note = QStringLiteral("Rappeler pour le devis des deux terminaux");
            r.dueAt = QDateTime::currentDateTime();
            FeuilleCloture::ouvrir(ecran, r, std::make_shared<ReminderRepository>(QStringLiteral("t1")), [] { return QDateTime::currentDateTime(); });
        } else if (vue == QLatin1String("etape")) {
            StagePicker::show(ecran, QStringLiteral("Boulangerie du Centre"), QStringLiteral("Devis envoyé"), [](ChoixEtape) {}, QStringLiteral("t1"));
        } else if (vue == QLatin1String("tout")) {
            RelanceAllSheet::ouvrir(ecran, 4);
        } else if (vue == QLatin1String("echecs") || vue == QLatin1String("envoyes")) {
            if (auto *s = qobject_cast<RemindersScreen *>(ecran))
                s->onglets()->setCurrentIndex(vue == QLatin1String("echecs") ? 2 : 1);
        } else if (vue == QLatin1String("contacts")) {
            if (auto *s = qobject_cast<RemindersScreen *>(ecran))
                s->boutonProgrammer()->click();
        }
    });
    return QApplication::exec();
}

const EcranDemo::Inscription inscription("relances", "Relances et feuilles de suivi",
                                         "[--sombre] [--etroit] [--vue relances|envoyes|echecs|formulaire|cloture|etape|file|tout|contacts]", &lancer);

} // namespace
