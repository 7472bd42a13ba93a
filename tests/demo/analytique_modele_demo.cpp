// Shows the template analytics screen with figures given here (no server),
// and the operator's offer sheet, so that they can be looked at:
//   kovra_analytique_modele_demo [--sombre] [--etroit] [--bas] [--vue contenu|vide|erreur|proposer]
// "contenu": a month of sends with their cost; "vide": nothing sent and no
// series from Meta (the switch offered); "erreur": statistics switched off;
// "--bas" scrolls the page to its end (the chart).
#include "theme/kovra_theme.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/common/navigateur.h"
#include "ui/templates/proposer_modele_sheet.h"
#include "ui/templates/template_analytics_screen.h"
#include "data/template_repository.h"
#include "utils/app_folders.h"
#include "utils/async.h"
#include "utils/preferences.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

using namespace kovra;

namespace {

TemplateAnalytics mois(const QDate &fin)
{
    TemplateAnalytics a;
    for (int i = 0; i < 31; ++i) {
        TemplateDailyPoint p;
        p.start = fin.addDays(i - 30).startOfDay();
        p.sent = 300 + (i * 97) % 420;
        p.delivered = p.sent - (i % 5) * 7;
        p.read = p.delivered * 2 / 3 + (i % 4) * 5;
        p.clicked = (i % 6) * 3;
        a.sent += p.sent;
        a.delivered += p.delivered;
        a.read += p.read;
        a.clicked += p.clicked;
        a.daily.append(p);
    }
    TemplateCost c;
    c.category = QStringLiteral("MARKETING");
    c.currency = QStringLiteral("USD");
    c.unit = 0.0247;
    c.estimated = c.unit * a.sent;
    c.categoryCost = 1834.5;
    c.categoryConversations = 74210;
    a.cost = c;
    a.series = 4;
    a.points = 124;
    return a;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool sombre = args.contains(QStringLiteral("--sombre"));
    const bool etroit = args.contains(QStringLiteral("--etroit"));
    const qsizetype i = args.indexOf(QStringLiteral("--vue"));
    const QString vue = i >= 0 && i + 1 < args.size() ? args.at(i + 1) : QStringLiteral("contenu");

    QTemporaryDir dossier;
    AppFolders::setRootForTests(dossier.path());
    Preferences::useFile(dossier.filePath(QStringLiteral("preferences.ini")));
    KovraTheme::apply(sombre ? KovraTheme::dark(KovraTheme::kDefaultBrand) : KovraTheme::light(KovraTheme::kDefaultBrand));

    auto *fenetre = new QWidget;
    auto *ecran = new QWidget;
    ecran->setAutoFillBackground(true);
    auto *navigateur = new Navigateur(ecran);
    auto *messager = new MessagerAuPremierPlan(navigateur, fenetre);
    auto *cadre = new QVBoxLayout(fenetre);
    cadre->setContentsMargins(0, 0, 0, 0);
    cadre->addWidget(messager);
    Navigateur::setRacine(navigateur);
    fenetre->resize(etroit ? 800 : 1400, 900);
    fenetre->show();

    if (vue == QLatin1String("proposer")) {
        WhatsAppTemplate t;
        t.name = QStringLiteral("rappel_echeance");
        t.category = QStringLiteral("UTILITY");
        t.language = QStringLiteral("fr");
        ModelePartage p;
        p.id = t.name;
        p.titre = QStringLiteral("Rappel avant échéance");
        p.usage = QStringLiteral("Aux abonnés dont l'échéance tombe dans la semaine.");
        p.famille = QStringLiteral("abonnement");
        p.ordre = 3;
        ServicesProposerModele s;
        s.proposer = [](WhatsAppTemplate, QString, QString, QString, int) -> QCoro::Task<void> { co_return; };
        s.retirer = [](QString) -> QCoro::Task<void> { co_return; };
        async::fireAndForget(
            [](QWidget *contexte, ModelePartage partage, WhatsAppTemplate modele,
               ServicesProposerModele services) -> QCoro::Task<void> {
                QCoro::Task<bool> ouverture = ProposerModeleSheet::show(contexte, partage, modele, services);
                co_await std::move(ouverture);
            }(navigateur, p, t, s),
            QStringLiteral("DEMO"));
        return app.exec();
    }

    const QDate aujourdhui = QDate::currentDate();
    ServicesTemplateAnalytics s;
    s.mayEnable = true;
    s.analytics = [vue, aujourdhui](QString, QDateTime, QDateTime, QString) -> QCoro::Task<TemplateAnalytics> {
        if (vue == QLatin1String("erreur"))
            throw TemplateException(QStringLiteral("Template insights are not enabled for this WhatsApp Business Account."));
        if (vue == QLatin1String("vide")) {
            TemplateAnalytics a;
            a.activation = QStringLiteral("Statistiques demandées le 2 mars : les premiers chiffres arrivent sous 24 h.");
            co_return a;
        }
        co_return mois(aujourdhui);
    };
    s.enableInsights = []() -> QCoro::Task<void> { co_return; };
    auto *page = new TemplateAnalyticsScreen(QStringLiteral("MARKETING"), QStringLiteral("1234567890"),
                                             QStringLiteral("promo_rentree_scolaire"), s);
    navigateur->pousser(page);
    if (args.contains(QStringLiteral("--bas")))
        QTimer::singleShot(800, page, [page] {
            if (auto *defile = page->findChild<QScrollArea *>())
                defile->verticalScrollBar()->setValue(defile->verticalScrollBar()->maximum());
        });
    return app.exec();
}
