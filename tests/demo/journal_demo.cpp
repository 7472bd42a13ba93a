// Shows the activity journal and the contact reports over an embedded backend,
// so that they can be looked at. The embedded server keeps no journal: this
// program answers "journalLire" and "superListTenants" itself with a few
// made-up entries and workspaces.
//   kovra_demo journal [--sombre] [--etroit] [--ecran journal|operateur|detail|entreprise|erreur|signalements|tous|vide]
#include "models/app_user.h"
#include "platform/backend/embedded/auth/auth_server.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/embedded/embedded_backend.h"
#include "platform/backend/embedded/documents/embedded_document_server.h"
#include "platform/backend/embedded/functions_host.h"
#include "services/regles_documents.h"
#include "demo_ecrans.h"
#include "demo_support.h"
#include "theme/kovra_theme.h"
#include "ui/admin/journal_screen.h"
#include "ui/admin/reports_screen.h"
#include "ui/common/navigateur.h"

#include <QApplication>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace kovra;
using namespace kovra::demo;
using namespace kovra::backend;

namespace {

QJsonObject entree(const QDateTime &at, const char *action, const char *libelle, const char *nom, const char *cible,
                   const char *resultat = "ok", bool plateforme = false, const char *erreur = "")
{
    return QJsonObject{{"id", QString(QString::fromLatin1(action) + QString::number(at.toMSecsSinceEpoch()))},
                       {"at", QJsonValue(at.toMSecsSinceEpoch())},
                       {"action", action},
                       {"libelle", QString::fromUtf8(libelle)},
                       {"nom", QString::fromUtf8(nom)},
                       {"email", QString(QString::fromUtf8(nom).section(' ', 0, 0).toLower() + QStringLiteral("@atelier.cd"))},
                       {"role", "tenant_admin"},
                       {"plateforme", plateforme},
                       {"cible", QString::fromUtf8(cible)},
                       {"resultat", resultat},
                       {"erreur", QString::fromUtf8(erreur)},
                       {"details", QJsonObject{{"appareil", "Poste caisse 2"}, {"succursale", "Gombe"}}}};
}

QJsonArray journal(bool deuxiemePage)
{
    const QDate j = QDate::currentDate();
    auto t = [&](int jours, int h, int m) { return QDateTime(j.addDays(-jours), QTime(h, m)); };
    if (deuxiemePage)
        return {entree(t(2, 17, 40), "caisse.cloture", "Clôture de caisse", "Chantal Nzuzi", "Caisse USD · Gombe"),
                entree(t(2, 9, 5), "stock.mouvement", "Mouvement de stock", "Albert Ilunga", "Écran 24 pouces × 3")};
    return {entree(t(0, 16, 12), "compte.motDePasse", "Mot de passe réinitialisé", "Béatrice Mukendi", "Grâce Mbuyi"),
            entree(t(0, 15, 48), "vente.supprimer", "Suppression d'une vente", "Jean-Pierre Kabeya Tshilombo",
                   "Facture F-2026-0412 · 1 250,00 USD", "refus", false, "Droit « Supprimer une vente » manquant"),
            entree(t(0, 14, 2), "vente.creer", "Vente enregistrée", "Grâce Mbuyi", "Facture F-2026-0413"),
            entree(t(0, 11, 30), "campagne.envoyer", "Envoi d'une campagne", "Didier Mbala", "Promo fin d'année · 320 contacts",
                   "echec", false, "Modèle refusé par Meta"),
            entree(t(0, 10, 2), "reglages.succursale", "Succursale modifiée", "Équipe OVREL", "Limete", "ok", true),
            entree(t(1, 18, 20), "depense.valider", "Dépense validée", "Béatrice Mukendi", "Carburant · 45,00 USD"),
            entree(t(1, 8, 1), "compte.acces", "Accès coupé", "Béatrice Mukendi", "Paul Kasongo")};
}

int lancer(const QStringList &arguments)
{
    const Arguments args(arguments);
    const bool etroit = args.etroit();
    const QString ecran = args.valeur(QStringLiteral("--ecran"), QStringLiteral("journal"));

    const Bac bac(args.sombre());

    const BackendDemo b = ouvrirBackend(bac.chemin(QStringLiteral("backend")), QStringLiteral("beatrice@kovra.test"), "tenant_admin");
    const QString uid = b.uid;
    b->documentServer().setRuleHook(reglesDocuments());
    poser(*b, QStringLiteral("tenants/t1/users/") + uid,
          Map{{"displayName", Value("Béatrice Mukendi")}, {"role", Value("tenant_admin")}});

    const bool erreur = ecran == QLatin1String("erreur");
    const bool vide = ecran == QLatin1String("vide");
    if (!erreur)
        b->functions().registerFunction(
            QStringLiteral("journalLire"), [vide](const CallContext &, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
                const bool suite = data.toObject().value("avant").toDouble() > 0;
                co_return QJsonObject{{"lignes", vide ? QJsonArray() : journal(suite)},
                                      {"suite", suite || vide ? 0 : qint64(1765000000000)},
                                      {"parcourues", 9}};
            });
    b->functions().registerFunction(
        QStringLiteral("superListTenants"), [](const CallContext &, const QJsonValue &) -> QCoro::Task<QJsonValue> {
            co_return QJsonObject{{"tenants", QJsonArray{QJsonObject{{"id", "atelier-kin"}, {"name", "Atelier Kin"}},
                                                         QJsonObject{{"id", "boulangerie-matete"},
                                                                     {"displayName", "Boulangerie de Matete"}},
                                                         QJsonObject{{"id", "pharmacie-ngaliema-0042"}}}}};
        });

    struct Rapport
    {
        const char *id, *nom, *motif, *note, *par, *statut;
        int heures;
    };
    const Rapport rapports[] = {
        {"r1", "Rose Mukendi", "Harcèlement ou insultes", "Insultes répétées après le refus d'une remise, trois messages vocaux.",
         "Awa Lunda", "open", 1},
        {"r2", "", "Arnaque ou tentative de fraude", "", "", "open", 5},
        {"r3", "Patrick Nsimba", "Publicité non sollicitée (spam)", "Liens vers un site de paris", "Grâce Mbuyi", "done", 30},
        {"r4", "Client sans nom enregistré depuis la campagne de Noël de la succursale de Limete",
         "Contenu choquant ou violent", "", "Jean-Pierre Kabeya", "open", 50},
    };
    for (const Rapport &r : rapports) {
        Map m{{"conversationId", Value(QStringLiteral("243 81 555 01") + QString::fromLatin1(r.id))},
              {"contactName", Value(QString::fromUtf8(r.nom))},
              {"motif", Value(QString::fromUtf8(r.motif))},
              {"note", Value(QString::fromUtf8(r.note))},
              {"reporterName", Value(QString::fromUtf8(r.par))},
              {"reporterUid", Value("u-x")},
              {"status", Value(r.statut)},
              {"createdAt", Value(Timestamp::fromDateTime(QDateTime::currentDateTime().addSecs(-3600 * r.heures)))}};
        if (QByteArray(r.statut) == "done")
            m["handledBy"] = Value("Béatrice Mukendi");
        poser(*b, QStringLiteral("tenants/t1/reports/") + QString::fromLatin1(r.id), m);
    }

    const bool operateur = ecran == QLatin1String("operateur") || ecran == QLatin1String("entreprise");
    ServicesJournal services = ServicesJournal::session();
    services.utilisateur = [uid, operateur]() -> std::optional<AppUser> {
        return AppUser::fromMap(uid, QVariantMap{{"role", operateur ? "super_admin" : "tenant_admin"},
                                                 {"tenantId", "t1"},
                                                 {"displayName", "Béatrice Mukendi"}});
    };

    QWidget *contenu = nullptr;
    JournalScreen *journalEcran = nullptr;
    ReportsScreen *rapportsEcran = nullptr;
    if (ecran == QLatin1String("signalements") || ecran == QLatin1String("tous"))
        contenu = rapportsEcran = new ReportsScreen(QStringLiteral("t1"));
    else
        contenu = journalEcran = new JournalScreen(services);
    FenetreDemo fenetre(contenu, QSize(etroit ? 800 : 1400, 900));

    QTimer::singleShot(1200, &fenetre, [&] {
        if (ecran == QLatin1String("tous") && rapportsEcran)
            rapportsEcran->boutonFiltre()->click();
        if (!journalEcran)
            return;
        if (ecran == QLatin1String("detail") && !journalEcran->lignes().isEmpty())
            journalEcran->detail(journalEcran->lignes().at(1));
        else if (ecran == QLatin1String("entreprise"))
            journalEcran->boutonAutreEntreprise()->click();
    });
    return QApplication::exec();
}

const EcranDemo::Inscription inscription("journal", "Journal d'activité et signalements de contacts",
                                         "[--sombre] [--etroit] [--ecran journal|operateur|detail|entreprise|erreur|signalements|tous|vide]", &lancer);

} // namespace
