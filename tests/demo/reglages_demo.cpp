// Shows the account deletion page and the catalogue import sheet over an
// embedded backend seeded with a workspace, three branches and a few items:
//   kovra_demo reglages [--sombre] [--etroit] [--vue suppression|indisponible|code|confirmation|import|plan|erreurs]
// "indisponible" presses "Envoyer le code" on the embedded server, which does
// not serve the deletion; "code" and "confirmation" answer the request as a
// hosted server would, for the look of the later steps only.
#include "data/catalog_repository.h"
#include "platform/backend/embedded/auth/auth_server.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/embedded/embedded_backend.h"
#include "platform/backend/embedded/documents/embedded_document_server.h"
#include "platform/backend/embedded/functions_host.h"
#include "services/import/catalog_import.h"
#include "services/regles_documents.h"
#include "demo_ecrans.h"
#include "demo_support.h"
#include "theme/kovra_theme.h"
#include "ui/common/navigateur.h"
#include "ui/settings/catalog_import_sheet.h"
#include "ui/settings/delete_account_screen.h"
#include "utils/async.h"

#include <QApplication>
#include <QCoroTask>
#include <QFile>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <xlsxwriter.h>

using namespace kovra;
using namespace kovra::demo;
using namespace kovra::backend;

namespace {

// A workbook as firms keep them: columns in their own order, no "Type"
// column, a few rows that cannot be used.
QByteArray classeurAvecErreurs(const QString &dossier)
{
    const QByteArray chemin = (dossier + QStringLiteral("/stock.xlsx")).toLocal8Bit();
    lxw_workbook *c = workbook_new(chemin.constData());
    lxw_worksheet *f = workbook_add_worksheet(c, "Stock boutique");
    const QList<QStringList> lignes = {
        {"Désignation", "Famille", "Prix", "Devise", "Qté"},
        {"Savon de Marseille 400 g", "Hygiène", "2,50", "USD", "120"},
        {"Huile de palme 1 L", "Épicerie", "4 500", "FC", "36"},
        {"", "Épicerie", "3", "USD", "10"},
        {"Lait en poudre 400 g", "Épicerie", "6", "euros", "12"},
        {"Eau minérale 1,5 L", "Boissons", "1", "USD", "240"},
        {"Eau minérale 1,5 L", "Boissons", "1", "USD", "240"},
        {"Jus de mangue 33 cl", "boissons", "0,8", "USD", "96"},
    };
    for (int r = 0; r < lignes.size(); ++r)
        for (int k = 0; k < lignes.at(r).size(); ++k)
            if (!lignes.at(r).at(k).isEmpty())
                worksheet_write_string(f, lxw_row_t(r), lxw_col_t(k), lignes.at(r).at(k).toUtf8().constData(), nullptr);
    workbook_close(c);
    QFile fichier(QString::fromLocal8Bit(chemin));
    fichier.open(QIODevice::ReadOnly);
    return fichier.readAll();
}

int lancer(const QStringList &arguments)
{
    const Arguments args(arguments);
    const bool etroit = args.etroit();
    const QString vue = args.valeur(QStringLiteral("--vue"), QStringLiteral("suppression"));

    const Bac bac(args.sombre());

    const BackendDemo b = ouvrirBackend(bac.chemin(QStringLiteral("backend")), QStringLiteral("beatrice@kovra.test"), "tenant_admin");
    const QString uid = b.uid;
    b->documentServer().setRuleHook(reglesDocuments());
    poser(*b, QStringLiteral("tenants/t1/users/") + uid,
          Map{{"displayName", Value("Béatrice Mukendi")}, {"email", Value("beatrice@kovra.test")},
              {"role", Value("tenant_admin")}, {"tenantId", Value("t1")}});
    for (const auto &[id, nom] : {std::pair{"v1", "Gombe"}, std::pair{"v2", "Limete"}, std::pair{"v3", "Matete"}})
        poser(*b, QStringLiteral("tenants/t1/cities/") + QString::fromLatin1(id), Map{{"name", Value(nom)}});
    poser(*b, QStringLiteral("tenants/t1/catalog/a1"),
          Map{{"name", Value("Installation et paramétrage")}, {"nature", Value("service")}, {"active", Value(true)},
              {"pv", Value(45.0)}});
    if (vue == QLatin1String("code") || vue == QLatin1String("confirmation"))
        b->functions().registerFunction(QStringLiteral("requestDataDeletion"),
                                        [](const CallContext &, const QJsonValue &) -> QCoro::Task<QJsonValue> {
                                            co_return QJsonObject{{"expiresInMinutes", 15}, {"email", "b•••••••@kovra.test"}};
                                        });

    auto *hote = new QWidget;
    FenetreDemo fenetre(hote, QSize(etroit ? 800 : 1400, 900));
    Navigateur *navigateur = fenetre.navigateur();

    const QString dossierDemo = bac.racine();
    QTimer::singleShot(600, &fenetre, [&, dossierDemo] {
        if (vue == QLatin1String("import") || vue == QLatin1String("plan") || vue == QLatin1String("erreurs")) {
            const QByteArray octets = vue == QLatin1String("erreurs") ? classeurAvecErreurs(dossierDemo)
                                                                      : import::construireModeleCatalogue();
            const QString nom = vue == QLatin1String("erreurs") ? QStringLiteral("stock-boutique.xlsx")
                                                                : QStringLiteral("catalogue-atelier.xlsx");
            ServicesImportCatalogue::application().choisirFichier =
                [octets, nom](QWidget *) -> QCoro::Task<std::optional<FichierChoisi>> { co_return FichierChoisi{nom, octets}; };
            async::fireAndForget(
                [](QPointer<QWidget> h) -> QCoro::Task<void> {
                    co_await CatalogImportSheet::ouvrir(h, CatalogRepository(QStringLiteral("t1")));
                }(hote),
                QStringLiteral("DEMO"));
            if (vue != QLatin1String("import"))
                QTimer::singleShot(500, &fenetre, [] {
                    for (QWidget *w : QApplication::allWidgets())
                        if (auto *f = qobject_cast<CatalogImportSheet *>(w)) {
                            f->_choisir();
                            QTimer::singleShot(700, f, [f] { f->cocher(QStringLiteral("v3"), false); });
                        }
                });
            return;
        }
        ContexteSuppression c;
        c.email = [] { return QStringLiteral("beatrice@kovra.test"); };
        c.arreterNotifications = []() -> QCoro::Task<void> { co_return; };
        c.deconnecter = [] {};
        auto *ecran = new DeleteAccountScreen(c);
        navigateur->pousser(ecran);
        if (vue == QLatin1String("indisponible") || vue == QLatin1String("code") || vue == QLatin1String("confirmation"))
            ecran->_sendCode();
        if (vue == QLatin1String("confirmation"))
            QTimer::singleShot(600, ecran, [ecran] {
                ecran->codeField()->setText(QStringLiteral("482913"));
                ecran->_checkCodeLocally();
                ecran->wordField()->setText(QStringLiteral("suppr"));
            });
    });
    return QApplication::exec();
}

const EcranDemo::Inscription inscription("reglages", "Suppression du compte et import du catalogue",
                                         "[--sombre] [--etroit] [--vue suppression|indisponible|code|confirmation|import|plan|erreurs]", &lancer);

} // namespace
