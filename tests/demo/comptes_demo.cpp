// Shows the users screen, the account forms and the tab bar chooser over an
// embedded backend seeded with a few accounts, so that they can be looked at:
//   kovra_demo comptes [--sombre] [--etroit] [--vue liste|coupes|supprimes|creation|edition|onglets|menu]
#include "models/app_user.h"
#include "platform/backend/embedded/auth/auth_server.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/embedded/embedded_backend.h"
#include "platform/backend/embedded/documents/embedded_document_server.h"
#include "services/account_functions.h"
#include "services/regles_documents.h"
#include "demo_ecrans.h"
#include "demo_support.h"
#include "theme/kovra_theme.h"
#include "ui/admin/formulaires_compte.h"
#include "ui/admin/tab_layout_sheet.h"
#include "ui/admin/users_screen.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/navigateur.h"
#include "utils/async.h"

#include <QApplication>
#include <QCoroTask>
#include <QListView>
#include <QPushButton>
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
    const QString vue = args.valeur(QStringLiteral("--vue"), QStringLiteral("liste"));

    const Bac bac(args.sombre());

    const BackendDemo b = ouvrirBackend(bac.chemin(QStringLiteral("backend")), QStringLiteral("beatrice@kovra.test"), "tenant_admin");
    const QString uid = b.uid;
    b->documentServer().setRuleHook(reglesDocuments());
    registerAccountFunctions(*b);

    poser(*b, QStringLiteral("tenants/t1/users/") + uid,
          Map{{"displayName", Value("Béatrice Mukendi")}, {"email", Value("beatrice@kovra.test")},
              {"role", Value("tenant_admin")}, {"civility", Value("mme")}, {"inboxMineFirst", Value(true)}});
    struct Compte { const char *id; const char *nom; const char *email; const char *role; bool actif; const char *civ; };
    const Compte comptes[] = {
        {"c1", "Grâce Mbuyi", "grace@kovra.test", "agent", true, "mme"},
        {"c2", "Jean-Pierre Kabeya Tshilombo, responsable des ventes de la succursale de Limete", "jp@kovra.test", "commercial", true, "m"},
        {"c3", "Albert Ilunga", "albert@kovra.test", "technicien", true, "m"},
        {"c4", "Poste d'entrée", "", "presence", true, ""},
        {"c5", "Chantal Nzuzi", "chantal@kovra.test", "comptable", false, "mme"},
        {"c6", "Didier Mbala", "didier@kovra.test", "conseiller", true, ""},
    };
    for (const Compte &c : comptes)
        poser(*b, QStringLiteral("tenants/t1/users/") + QString::fromLatin1(c.id),
              Map{{"displayName", Value(c.nom)}, {"email", Value(c.email)}, {"role", Value(c.role)},
                  {"actif", Value(c.actif)}, {"civility", Value(c.civ)}, {"tabs", Value(Array{Value("chat"), Value("clients")})},
                  {"canRegisterSale", Value(true)}, {"isCashier", Value(true)}});
    poser(*b, QStringLiteral("tenants/t1/comptesSupprimes/d1"),
          Map{{"displayName", Value("Paul Kasongo")}, {"email", Value("paul@kovra.test")}, {"role", Value("agent")},
              {"parNom", Value("Béatrice Mukendi")}, {"supprimeLe", Value(Timestamp::fromDateTime(QDateTime::currentDateTime().addDays(-3)))}});
    poser(*b, QStringLiteral("tenants/t1/comptesSupprimes/d2"), Map{{"email", Value("stagiaire@kovra.test")}});
    for (const auto &[id, nom] : {std::pair{"v1", "Gombe"}, std::pair{"v2", "Limete"}})
        poser(*b, QStringLiteral("tenants/t1/cities/") + QString::fromLatin1(id), Map{{"name", Value(nom)}});

    const AppUser admin = AppUser::fromMap(uid, QVariantMap{{"role", "tenant_admin"}, {"tenantId", "t1"},
                                                            {"displayName", "Béatrice Mukendi"}, {"email", "beatrice@kovra.test"}});
    ContexteComptes contexte = ContexteComptes::session();
    contexte.utilisateur = [admin]() -> std::optional<AppUser> { return admin; };
    contexte.peutEnvoyerWhatsapp = [] { return true; };

    auto *ecran = new UsersScreen(contexte);
    FenetreDemo fenetre(ecran, QSize(etroit ? 400 : 1200, etroit ? 820 : 800));

    QTimer::singleShot(900, &fenetre, [&] {
        if (vue == QLatin1String("coupes"))
            ecran->choisirTuile(kTuileCoupes);
        else if (vue == QLatin1String("supprimes"))
            ecran->choisirTuile(kTuileSupprimes);
        else if (vue == QLatin1String("creation"))
            ecran->creer();
        else if (vue == QLatin1String("edition"))
            ecran->modifier(2);
        else if (vue == QLatin1String("menu"))
            ecran->ouvrirMenu(2, ecran->listeComptes()->mapToGlobal(QPoint(ecran->width() - 220, 200)));
        else if (vue == QLatin1String("onglets"))
            KovraSheet::ouvrir(ecran, [admin](KovraSheet &) {
                return new TabLayoutSheet({"chat", "clients", "vente"}, admin, {}, QStringLiteral("Écrans de ce compte"), {}, true);
            }, [] { SheetOptions o; o.isScrollControlled = true; return o; }());
    });
    return QApplication::exec();
}

const EcranDemo::Inscription inscription("comptes", "Comptes de l'équipe, formulaires et choix des onglets",
                                         "[--sombre] [--etroit] [--vue liste|coupes|supprimes|creation|edition|onglets|menu]", &lancer);

} // namespace
