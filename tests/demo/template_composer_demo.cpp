// Shows the template composer's page over an embedded backend whose
// "createTemplate" and "editTemplate" answer as the messaging server would,
// so that it can be looked at and used:
//   kovra_demo composeur-modele [--sombre] [--etroit] [--vue nouveau|copie|edition|auth] [--apercu]
// "copie" starts from a marketing template with a picture sample, "edition"
// edits an approved one, "auth" is an authentication template; --apercu
// shows the preview tab of a narrow window.
#include "platform/backend/embedded/auth/auth_server.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/embedded/embedded_backend.h"
#include "platform/backend/embedded/functions_host.h"
#include "demo_ecrans.h"
#include "demo_support.h"
#include "theme/kovra_theme.h"
#include "ui/common/navigateur.h"
#include "ui/templates/template_composer.h"
#include "utils/async.h"

#include <QApplication>
#include <QImage>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace kovra;
using namespace kovra::demo;
using namespace kovra::backend;

namespace {

QVariantMap composant(const char *type, QVariantMap champs)
{
    champs.insert(QStringLiteral("type"), QString::fromLatin1(type));
    return champs;
}

WhatsAppTemplate modele(bool auth)
{
    if (auth)
        return WhatsAppTemplate::fromMap({{"name", "code_connexion"}, {"category", "AUTHENTICATION"}, {"language", "fr"}});
    return WhatsAppTemplate::fromMap(
        {{"id", "991"},
         {"name", "soldes_saison"},
         {"status", "APPROVED"},
         {"category", "MARKETING"},
         {"language", "fr"},
         {"components",
          QVariantList{composant("HEADER", {{"format", "IMAGE"}}),
                       composant("BODY", {{"text", "Bonjour {{1}} 👋\nLes soldes de saison commencent : -30 % sur toute "
                                                   "la gamme {{2}} jusqu'à samedi. Passez en boutique ou commandez "
                                                   "en ligne."},
                                          {"example", QVariantMap{{"body_text", QVariantList{QVariantList{"Awa", "Cuisine"}}}}}}),
                       composant("FOOTER", {{"text", "Répondez STOP pour ne plus recevoir nos offres"}}),
                       composant("BUTTONS",
                                 {{"buttons", QVariantList{QVariantMap{{"type", "URL"}, {"text", "Voir la boutique"},
                                                                       {"url", "https://boutique.exemple.com/soldes/{{1}}"}},
                                                           QVariantMap{{"type", "PHONE_NUMBER"}, {"text", "Appeler le magasin"},
                                                                       {"phone_number", "+243812345678"}},
                                                           QVariantMap{{"type", "QUICK_REPLY"}, {"text", "Stop"}}}}})}}});
}

QString photo(const QString &dossier)
{
    QImage image(800, 450, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 800, 450);
    g.setColorAt(0, QColor(0xE4, 0x32, 0x2B));
    g.setColorAt(1, QColor(0xF5, 0xA6, 0x23));
    p.fillRect(image.rect(), g);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPointSize(64);
    f.setBold(true);
    p.setFont(f);
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("-30 %"));
    p.end();
    const QString chemin = dossier + QStringLiteral("/soldes.png");
    image.save(chemin);
    return chemin;
}

int lancer(const QStringList &arguments)
{
    const Arguments args(arguments);
    const bool etroit = args.etroit();
    const QString vue = args.valeur(QStringLiteral("--vue"), QStringLiteral("copie"));

    const Bac bac(args.sombre());

    const BackendDemo b = ouvrirBackend(bac.chemin(QStringLiteral("backend")), QStringLiteral("grace@kovra.test"), "super_admin");
    const QString uid = b.uid;
    for (const char *nom : {"createTemplate", "editTemplate"})
        b->functions().registerFunction(QString::fromLatin1(nom),
                                        [](const CallContext &, const QJsonValue &) -> QCoro::Task<QJsonValue> {
                                            co_return QJsonValue(QJsonObject{{"id", "5501"}, {"status", "PENDING"}});
                                        });

    const QString image = photo(bac.racine());
    ServicesTemplateComposer services;
    services.tenantId = [] { return std::optional<QString>(QStringLiteral("t1")); };
    services.formulaire.superAdmin = vue != QLatin1String("edition");
    services.formulaire.raccourcis = []() -> QCoro::Task<QHash<QString, QString>> {
        co_return QHash<QString, QString>{{QStringLiteral("soldes_saison"), QStringLiteral("soldes")}};
    };
    services.formulaire.choisirFichier = [image](QWidget *, QString) -> QCoro::Task<std::optional<QString>> {
        const QString chemin = image;
        co_return std::optional<QString>(chemin);
    };

    std::optional<WhatsAppTemplate> existant;
    std::optional<WhatsAppTemplate> copie;
    if (vue == QLatin1String("edition"))
        existant = modele(false);
    else if (vue == QLatin1String("copie"))
        copie = modele(false);
    else if (vue == QLatin1String("auth"))
        copie = modele(true);

    FenetreDemo fenetre(new QWidget, QSize(etroit ? 800 : 1400, 900));
    fenetre.setWindowTitle(QStringLiteral("Composeur de modèles"));
    Navigateur *navigateur = fenetre.navigateur();

    auto *page = new TemplateComposerScreen(existant, copie, services);
    page->setAttribute(Qt::WA_DeleteOnClose);
    navigateur->pousser(page);
    if (vue == QLatin1String("copie"))
        async::fireAndForget(page->form()->choisirEchantillon(), QStringLiteral("DEMO"));
    if (args.a(QStringLiteral("--apercu")))
        QTimer::singleShot(300, page, [page] {
            if (auto *onglets = page->findChild<QTabBar *>(QStringLiteral("ongletsComposeur")))
                onglets->setCurrentIndex(1);
        });
    return QApplication::exec();
}

const EcranDemo::Inscription inscription("composeur-modele", "Composeur de modèle WhatsApp",
                                         "[--sombre] [--etroit] [--vue nouveau|copie|edition|auth] [--apercu]", &lancer);

} // namespace
