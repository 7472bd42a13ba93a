// Shows the users screen, the account forms and the tab bar chooser over an
// embedded backend seeded with a few accounts, so that they can be looked at:
//   kovra_comptes_demo [--sombre] [--etroit] [--vue liste|coupes|supprimes|creation|edition|onglets|menu]
#include "models/app_user.h"
#include "platform/backend/auth_server.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/embedded_backend.h"
#include "platform/backend/embedded_document_server.h"
#include "services/account_functions.h"
#include "services/regles_documents.h"
#include "theme/kovra_theme.h"
#include "ui/admin/formulaires_compte.h"
#include "ui/admin/tab_layout_sheet.h"
#include "ui/admin/users_screen.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/common/navigateur.h"
#include "utils/app_folders.h"
#include "utils/async.h"
#include "utils/preferences.h"

#include <QApplication>
#include <QCoroTask>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

using namespace kovra;
using namespace kovra::backend;

namespace {

void poser(EmbeddedBackend &b, const QString &chemin, Map champs)
{
    QList<WriteOp> ops;
    ops.append(WriteOp::set(ResourcePath::parse(chemin).take(), std::move(champs)));
    QCoro::waitFor(b.documentServer().adminCommit(ops));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool sombre = args.contains(QStringLiteral("--sombre"));
    const bool etroit = args.contains(QStringLiteral("--etroit"));
    const qsizetype i = args.indexOf(QStringLiteral("--vue"));
    const QString vue = i >= 0 && i + 1 < args.size() ? args.at(i + 1) : QStringLiteral("liste");

    QTemporaryDir dossier;
    AppFolders::setRootForTests(dossier.path());
    Preferences::useFile(dossier.filePath(QStringLiteral("preferences.ini")));
    KovraTheme::apply(sombre ? KovraTheme::dark(KovraTheme::kDefaultBrand) : KovraTheme::light(KovraTheme::kDefaultBrand));

    EmbeddedBackend::Options options;
    options.folder = dossier.filePath(QStringLiteral("backend"));
    std::unique_ptr<EmbeddedBackend> b = QCoro::waitFor(EmbeddedBackend::open(options));
    const QString uid = *b->authServer().createUser(QStringLiteral("beatrice@kovra.test"), QStringLiteral("motdepasse1"));
    b->authServer().setCustomClaims(uid, QVariantMap{{"tenantId", "t1"}, {"role", "tenant_admin"}});
    QCoro::waitFor(b->auth().signInWithEmailAndPassword(QStringLiteral("beatrice@kovra.test"), QStringLiteral("motdepasse1")));
    BackendServices::install(b->services());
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

    QWidget fenetre;
    auto *ecran = new UsersScreen(contexte);
    auto *navigateur = new Navigateur(ecran);
    auto *messager = new MessagerAuPremierPlan(navigateur, &fenetre);
    auto *cadre = new QVBoxLayout(&fenetre);
    cadre->setContentsMargins(0, 0, 0, 0);
    cadre->addWidget(messager);
    Navigateur::setRacine(navigateur);
    fenetre.resize(etroit ? 400 : 1200, etroit ? 820 : 800);
    fenetre.show();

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
    return app.exec();
}
