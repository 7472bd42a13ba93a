// Shows the template analytics screen with figures given here (no server),
// and the operator's offer sheet, so that they can be looked at:
//   kovra_demo analytique-modele [--sombre] [--etroit] [--bas] [--vue contenu|vide|erreur|proposer]
// "contenu": a month of sends with their cost; "vide": nothing sent and no
// series from Meta (the switch offered); "erreur": statistics switched off;
// "--bas" scrolls the page to its end (the chart).
#include "demo_ecrans.h"
#include "demo_support.h"
#include "theme/kovra_theme.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/navigateur.h"
#include "ui/templates/proposer_modele_sheet.h"
#include "ui/templates/template_analytics_screen.h"
#include "data/template_repository.h"
#include "utils/async.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

using namespace kovra;
using namespace kovra::demo;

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

int lancer(const QStringList &arguments)
{
    const Arguments args(arguments);
    const bool etroit = args.etroit();
    const QString vue = args.valeur(QStringLiteral("--vue"), QStringLiteral("contenu"));

    const Bac bac(args.sombre());

    auto *ecran = new QWidget;
    ecran->setAutoFillBackground(true);
    FenetreDemo fenetre(ecran, QSize(etroit ? 800 : 1400, 900));
    Navigateur *navigateur = fenetre.navigateur();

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
        return QApplication::exec();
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
    if (args.a(QStringLiteral("--bas")))
        QTimer::singleShot(800, page, [page] {
            if (auto *defile = page->findChild<QScrollArea *>())
                defile->verticalScrollBar()->setValue(defile->verticalScrollBar()->maximum());
        });
    return QApplication::exec();
}

const EcranDemo::Inscription inscription("analytique-modele", "Statistiques d'un modèle et proposition à la bibliothèque",
                                         "[--sombre] [--etroit] [--bas] [--vue contenu|vide|erreur|proposer]", &lancer);

} // namespace
