// Shows the update banner and the update settings section alone, against a
// loopback stand-in of the update site, so that they can be looked at:
//   kovra_demo mise-a-jour [--sombre] [--etroit] [--phase proposition|telechargement|verification|info]
#include "platform/backend/embedded/http_server.h"
#include "services/update/app_update_service.h"
#include "state/theme_controller.h"
#include "demo_ecrans.h"
#include "demo_support.h"
#include "theme/kovra_theme.h"
#include "ui/update/bandeau_maj.h"
#include "ui/update/dialogues_maj.h"
#include "ui/update/mise_a_jour_section.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace kovra;
using namespace kovra::demo;

namespace {

int lancer(const QStringList &arguments)
{
    const Arguments args(arguments);
    const bool etroit = args.etroit();
    const QString phase = args.valeur(QStringLiteral("--phase"), QStringLiteral("proposition"));

    const Bac bac(args.sombre());

    const QJsonObject version{{"version", "2.5.0"},
                              {"build", 41},
                              {"url", "http://127.0.0.1:9/Kovra_Setup_41.exe"},
                              {"taille", 29360128},
                              {"date", "2026-12-10"},
                              {"notes", "Caisse plus rapide, rapports de stock corrigés et nouvelles étiquettes de "
                                        "rayon. Les reçus s'impriment aussi sur les imprimantes réseau."}};
    backend::HttpServer site;
    if (!site.listen(0).ok())
        return 1;
    site.route("GET", AppUpdateService::kCheminApi, [version](const backend::HttpRequest &r, backend::HttpResponder &rep) {
        if (r.queryItem(QStringLiteral("action")) == QLatin1String("historique")) {
            QJsonObject beta = version;
            beta[QStringLiteral("version")] = QStringLiteral("2.6.0");
            beta[QStringLiteral("build")] = 42;
            beta[QStringLiteral("canal")] = QStringLiteral("beta");
            QJsonObject installee{{"version", "2.4.0"}, {"build", 40}, {"date", "2026-11-02"}};
            rep.respond(backend::HttpResponse::json(200, QJsonObject{{"versions", QJsonArray{beta, version, installee}}}));
            return;
        }
        rep.respond(backend::HttpResponse::json(200, QJsonObject{{"status", "ok"}, {"version", version}}));
    });

    AppUpdateService &maj = AppUpdateService::instance();
    maj.setConfig({site.baseUrl(), QString()});
    maj.setLecteurPaquet([] { return InfosPaquetMaj{QStringLiteral("2.4.0"), QStringLiteral("40"), {}}; });

    QWidget fenetre;
    fenetre.setWindowTitle(QStringLiteral("Mise à jour de l'application"));
    fenetre.resize(etroit ? 380 : 1100, 760);
    auto *colonne = new QVBoxLayout(&fenetre);
    colonne->setContentsMargins(0, 0, 0, 0);
    auto *barre = new QLabel(QStringLiteral("  Mise à jour de l'application"), &fenetre);
    barre->setFixedHeight(56);
    barre->setProperty("kovraRole", "topBarTitle");
    auto *fondBarre = new QFrame(&fenetre);
    fondBarre->setProperty("kovraRole", "topBar");
    auto *ligneBarre = new QVBoxLayout(fondBarre);
    ligneBarre->setContentsMargins(8, 0, 8, 0);
    ligneBarre->addWidget(barre);
    colonne->addWidget(fondBarre);
    auto *defilement = new QScrollArea(&fenetre);
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget(defilement);
    auto *contenu = new QVBoxLayout(page);
    contenu->setContentsMargins(etroit ? 12 : 32, 24, etroit ? 12 : 32, 24);
    auto *section = new MiseAJourSection(maj, page);
    section->setMaximumWidth(720);
    contenu->addWidget(section);
    contenu->addStretch(1);
    defilement->setWidget(page);
    colonne->addWidget(defilement, 1);
    installerInterfaceMaj(&fenetre, maj);
    fenetre.show();

    section->verifier();
    const VersionDistante distante = VersionDistante::fromJson(version);
    QTimer::singleShot(300, &fenetre, [&maj, &fenetre, distante, phase] {
        if (phase == QLatin1String("info")) {
            maj.infoBandeau(QStringLiteral("Votre application est déjà à jour (version 2.4.0)."), 600000);
            return;
        }
        if (phase == QLatin1String("proposition")) {
            maj.proposer(distante, false);
            return;
        }
        // A download is not run here: a card of its own shows that phase
        // where the banner stands.
        MajBandeau b;
        b.phase = phase == QLatin1String("verification") ? MajPhase::verification : MajPhase::telechargement;
        b.version = distante;
        b.texte = b.phase == MajPhase::verification ? AppUpdateService::kTexteVerification
                                                    : QStringLiteral("42 % · 11.8 Mo / 28.0 Mo");
        if (b.phase == MajPhase::telechargement)
            b.progression = 0.42;
        auto *carte = new CarteMaj(&fenetre);
        carte->afficher(b);
        const int largeur = std::min(CarteMaj::kLargeurMax, fenetre.width() - 16);
        carte->setFixedWidth(largeur);
        carte->setGeometry(BandeauMaj::placement(fenetre.size(), carte->heightForWidth(largeur), std::nullopt));
        carte->show();
        carte->raise();
    });
    return QApplication::exec();
}

const EcranDemo::Inscription inscription("mise-a-jour", "Bandeau et réglages de mise à jour",
                                         "[--sombre] [--etroit] [--phase proposition|telechargement|verification|info]", &lancer);

} // namespace
