// The template statistics: the chart's scale, grid and date labels, what
// the analytics screen loads for its period and how it reports failures,
// and what the templates screen and its billing block load.
#include "data/template_repository.h"
#include "support/test_support.h"
#include "ui/templates/chargement_analytique.h"
#include "ui/templates/chargement_modeles.h"
#include "ui/templates/graphique_analytique.h"

#include <QCoroSignal>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace kovra;
using namespace kovra::test;

namespace {

TemplateDailyPoint point(int jour, int envoyes, int delivres, int lus, int clics = 0)
{
    TemplateDailyPoint p;
    p.start = QDate(2026, 3, jour).startOfDay();
    p.sent = envoyes;
    p.delivered = delivres;
    p.read = lus;
    p.clicked = clics;
    return p;
}

TEST(GraphiqueAnalytique, ScaleTop)
{
    const struct
    {
        int m;
        int sommet;
    } cas[] = {{1, 5}, {5, 5}, {6, 10}, {10, 10}, {11, 20}, {23, 25}, {26, 50}, {51, 100},
               {101, 200}, {250, 250}, {251, 500}, {999, 1000}, {1001, 2000}, {2400, 2500}};
    for (const auto &c : cas) {
        SCOPED_TRACE(c.m);
        EXPECT_EQ(analytique::sommetEchelle(c.m), c.sommet);
    }
    EXPECT_EQ(analytique::graduations(5), (QList<int>{0, 3, 5}));
    EXPECT_EQ(analytique::graduations(25), (QList<int>{0, 13, 25}));
    EXPECT_EQ(analytique::graduations(100), (QList<int>{0, 50, 100}));
}

TEST(GraphiqueAnalytique, DateLabels)
{
    EXPECT_EQ(analytique::indicesDates(0), QList<int>{});
    EXPECT_EQ(analytique::indicesDates(1), QList<int>{0});
    EXPECT_EQ(analytique::indicesDates(2), (QList<int>{0, 1}));
    EXPECT_EQ(analytique::indicesDates(3), (QList<int>{0, 1, 2}));
    EXPECT_EQ(analytique::indicesDates(31), (QList<int>{0, 15, 30}));
    EXPECT_EQ(analytique::libelleDate(QDate(2026, 3, 5).startOfDay()), QStringLiteral("5/03"));
    EXPECT_EQ(analytique::libelleDate(QDate(2026, 11, 21).startOfDay()), QStringLiteral("21/11"));
}

TEST(GraphiqueAnalytique, ChartsSentDeliveredAndReadNeverClicks)
{
    GraphiqueJournalier vide;
    EXPECT_TRUE(vide.findChild<QLabel *>(QStringLiteral("aucunPoint")));

    GraphiqueJournalier zeros({point(1, 0, 0, 0), point(2, 0, 0, 0)});
    EXPECT_EQ(zeros.sommet(), 5);
    EXPECT_EQ(zeros.libellesGraduations(), (QStringList{"0", "3", "5"}));
    EXPECT_EQ(zeros.libellesDates(), (QStringList{"1/03", "2/03"}));

    GraphiqueJournalier g({point(1, 40, 30, 20, 900), point(2, 6, 5, 4), point(3, 12, 11, 3)});
    EXPECT_EQ(g.sommet(), 50);
    EXPECT_EQ(g.serie(0), (QList<QPointF>{{0, 40}, {1, 6}, {2, 12}}));
    EXPECT_EQ(g.serie(2), (QList<QPointF>{{0, 20}, {1, 4}, {2, 3}}));
    EXPECT_EQ(g.couleurSerie(0), QColor(0x60, 0x7D, 0x8B));
    EXPECT_EQ(g.couleurSerie(1), QColor(0x2E, 0x7D, 0x32));
    EXPECT_EQ(g.couleurSerie(2), QColor(0xE4, 0x32, 0x2B));
    EXPECT_FALSE(g.findChild<QLabel *>(QStringLiteral("aucunPoint")));

    GraphiqueJournalier un({point(9, 3, 2, 1)});
    EXPECT_EQ(un.libellesDates(), QStringList{"9/03"});
}

struct Appel
{
    QString categorie;
    QDateTime fin, debut;
    QString id;
};

TEST(ChargementAnalytiqueTest, FirstPeriodIsThirtyDaysUpToTodayAndFailuresAreWorded)
{
    QList<Appel> appels;
    int mode = 0;
    ServicesAnalytique s;
    s.aujourdhui = [] { return QDate(2026, 3, 31); };
    s.peutGerer = true;
    s.analytics = [&](QString c, QDateTime f, QDateTime d, QString id) -> QCoro::Task<TemplateAnalytics> {
        appels.append({c, f, d, id});
        if (mode == 1)
            throw TemplateException(QStringLiteral("Vous êtes hors ligne."));
        if (mode == 2)
            throw std::runtime_error("RecordTypeError");
        TemplateAnalytics a;
        a.sent = 12;
        co_return a;
    };
    ChargementAnalytique c(QStringLiteral("991"), QString(), s);
    EXPECT_TRUE(c.enChargement());
    EXPECT_TRUE(c.peutGerer());
    EXPECT_EQ(c.fin(), QDate(2026, 3, 31).startOfDay());
    EXPECT_EQ(c.debut(), QDate(2026, 3, 31).startOfDay().addSecs(-30LL * 24 * 3600));
    await(c.charger());
    ASSERT_EQ(appels.size(), 1);
    EXPECT_EQ(appels[0].id, QStringLiteral("991"));
    EXPECT_EQ(appels[0].fin, QDateTime(QDate(2026, 3, 31), QTime(23, 59)));
    EXPECT_FALSE(c.enChargement());
    ASSERT_TRUE(c.resultat());
    EXPECT_EQ(c.resultat()->sent, 12);

    mode = 1;
    await(c.charger());
    EXPECT_EQ(c.erreur(), QStringLiteral("Vous êtes hors ligne."));
    EXPECT_TRUE(c.resultat()); // kept, not shown while there is an error
    mode = 2;
    await(c.choisirPeriode(QDate(2026, 2, 1), QDate(2026, 2, 10)));
    EXPECT_EQ(c.erreur(), QStringLiteral("Chargement impossible."));
    EXPECT_EQ(appels.last().debut, QDate(2026, 2, 1).startOfDay());
    EXPECT_EQ(appels.last().fin, QDateTime(QDate(2026, 2, 10), QTime(23, 59)));
}

TEST(ChargementAnalytiqueTest, AnOvertakenAnswerIsDropped)
{
    QPushButton porte;
    int appels = 0;
    ServicesAnalytique s;
    s.peutGerer = false;
    s.analytics = [&](QString, QDateTime, QDateTime, QString) -> QCoro::Task<TemplateAnalytics> {
        const int n = ++appels;
        if (n == 1)
            co_await qCoro(&porte, &QPushButton::clicked);
        TemplateAnalytics a;
        a.sent = n;
        co_return a;
    };
    ChargementAnalytique c(QStringLiteral("1"), QStringLiteral("MARKETING"), s);
    auto premier = c.charger();
    await(c.choisirPeriode(QDate(2026, 1, 1), QDate(2026, 1, 31)));
    EXPECT_EQ(c.resultat()->sent, 2);
    porte.click();
    await(std::move(premier));
    EXPECT_EQ(c.resultat()->sent, 2);
    EXPECT_FALSE(c.enChargement());
}

AppUser utilisateur(const QString &role, const QString &tenant = QStringLiteral("t1"))
{
    return AppUser(QStringLiteral("u1"), QStringLiteral("Awa"), QStringLiteral("awa@exemple.com"), tenant, role);
}

struct Lectures
{
    int comptes = 0, listes = 0, creations = 0, partages = 0;
};

ServicesChargementModeles servicesModeles(Lectures &l, std::optional<AppUser> u, std::optional<QString> compte,
                                          bool creationsEchouent = false)
{
    ServicesChargementModeles s;
    s.utilisateur = [u] { return u; };
    s.compteWhatsapp = [&l, compte](QString) -> QCoro::Task<std::optional<QString>> {
        ++l.comptes;
        const std::optional<QString> copie = compte; // g++ 12 moves a captured value named in co_return
        co_return copie;
    };
    s.modeles = [&l]() -> QCoro::Task<QList<WhatsAppTemplate>> {
        ++l.listes;
        co_return QList<WhatsAppTemplate>{WhatsAppTemplate::fromMap({{"name", "bienvenue"}})};
    };
    s.creations = [&l, creationsEchouent](QString) -> QCoro::Task<QHash<QString, QDateTime>> {
        ++l.creations;
        if (creationsEchouent)
            throw std::runtime_error("cache vide");
        co_return QHash<QString, QDateTime>{{"bienvenue", QDateTime(QDate(2026, 1, 2), QTime(9, 0))}};
    };
    s.partages = [&l]() -> QCoro::Task<QList<ModelePartage>> {
        ++l.partages;
        ModelePartage p;
        p.id = QStringLiteral("bienvenue");
        co_return QList<ModelePartage>{p};
    };
    return s;
}

TEST(ChargementModelesTest, WhatIsReadForWhom)
{
    {
        Lectures l;
        ChargementModeles c(servicesModeles(l, std::nullopt, QStringLiteral("waba")));
        ASSERT_TRUE(waitUntil([&] { return !c.enChargement(); }));
        EXPECT_EQ(l.comptes + l.listes + l.creations + l.partages, 0);
    }
    {
        Lectures l;
        ChargementModeles c(servicesModeles(l, utilisateur("tenant_admin"), std::nullopt));
        ASSERT_TRUE(waitUntil([&] { return !c.enChargement(); }));
        EXPECT_EQ(l.comptes, 1);
        EXPECT_EQ(l.listes + l.creations + l.partages, 0);
        EXPECT_FALSE(c.erreur());
        EXPECT_TRUE(c.administrateur());
        EXPECT_TRUE(c.peutGerer());
    }
    {
        Lectures l;
        ChargementModeles c(servicesModeles(l, utilisateur("commercial"), QStringLiteral("waba"), true));
        ASSERT_TRUE(waitUntil([&] { return !c.enChargement(); }));
        EXPECT_EQ(c.modeles().size(), 1);
        EXPECT_TRUE(c.creations().isEmpty());
        EXPECT_FALSE(c.erreur());
        EXPECT_FALSE(c.peutGerer());
        EXPECT_EQ(l.partages, 0);
    }
    {
        Lectures l;
        ChargementModeles c(servicesModeles(l, utilisateur("super_admin"), QStringLiteral("waba")));
        ASSERT_TRUE(waitUntil([&] { return !c.enChargement() && !c.partages().isEmpty(); }));
        EXPECT_TRUE(c.superAdmin());
        EXPECT_EQ(c.compteWhatsapp(), QStringLiteral("waba"));
        EXPECT_EQ(c.creations().value("bienvenue"), QDateTime(QDate(2026, 1, 2), QTime(9, 0)));
        EXPECT_TRUE(c.partages().contains("bienvenue"));
    }
}

TEST(ChargementModelesTest, FailuresAreWorded)
{
    Lectures l;
    ServicesChargementModeles s = servicesModeles(l, utilisateur("tenant_admin"), QStringLiteral("waba"));
    s.modeles = []() -> QCoro::Task<QList<WhatsAppTemplate>> {
        throw TemplateException(QStringLiteral("Compte WhatsApp suspendu."));
        co_return QList<WhatsAppTemplate>{};
    };
    ChargementModeles c(s);
    ASSERT_TRUE(waitUntil([&] { return !c.enChargement(); }));
    EXPECT_EQ(c.erreur(), QStringLiteral("Compte WhatsApp suspendu."));
    EXPECT_EQ(c.compteWhatsapp(), QStringLiteral("waba"));

    s.compteWhatsapp = [](QString) -> QCoro::Task<std::optional<QString>> {
        throw std::runtime_error("cache illisible");
        co_return std::nullopt;
    };
    ChargementModeles d(s);
    ASSERT_TRUE(waitUntil([&] { return !d.enChargement(); }));
    EXPECT_EQ(d.erreur(), QStringLiteral("Chargement impossible."));

    ChargementFacturation f([]() -> QCoro::Task<QVariantMap> {
        throw std::runtime_error("x");
        co_return QVariantMap{};
    });
    ASSERT_TRUE(waitUntil([&] { return !f.enChargement(); }));
    EXPECT_EQ(f.erreur(), QStringLiteral("Facturation indisponible."));
    ChargementFacturation g([]() -> QCoro::Task<QVariantMap> {
        throw TemplateException(QStringLiteral("unavailable"));
        co_return QVariantMap{};
    });
    ASSERT_TRUE(waitUntil([&] { return !g.enChargement(); }));
    EXPECT_EQ(g.erreur(), QStringLiteral("unavailable"));
    ChargementFacturation h([]() -> QCoro::Task<QVariantMap> { co_return QVariantMap{{"currency", "USD"}}; });
    ASSERT_TRUE(waitUntil([&] { return !h.enChargement(); }));
    EXPECT_EQ(h.reponse()->value("currency").toString(), QStringLiteral("USD"));
    EXPECT_FALSE(h.erreur());
}

} // namespace
