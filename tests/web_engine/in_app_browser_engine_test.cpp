// The in-app browser on the real web engine, with pages served on loopback.
#include "ui/common/in_app_browser.h"

#include "platform/backend/embedded/http_server.h"
#include "support/test_support.h"

#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTcpServer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kovra;
using kovra::backend::HttpRequest;
using kovra::backend::HttpResponder;
using kovra::backend::HttpResponse;

namespace {

constexpr int kAttenteMs = 30000;

HttpResponse html(const QString &corps)
{
    HttpResponse r;
    r.status = 200;
    r.setHeader("Content-Type", "text/html; charset=utf-8");
    r.body = (QStringLiteral("<!doctype html><html><head><meta charset=utf-8><title>t</title></head><body>") + corps +
              QStringLiteral("</body></html>"))
                 .toUtf8();
    return r;
}

class SiteDeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(serveur.listen(0).ok());
        serveur.route("GET", QStringLiteral("/un"), [](const HttpRequest &, HttpResponder &r) {
            r.respond(html(QStringLiteral("<h1>Page un</h1><a href=\"/deux\">suite</a>")));
        });
        serveur.route("GET", QStringLiteral("/deux"), [](const HttpRequest &, HttpResponder &r) {
            r.respond(html(QStringLiteral("<h1>Page deux</h1>")));
        });
        serveur.route("GET", QStringLiteral("/notifications"), [](const HttpRequest &, HttpResponder &r) {
            r.respond(html(QStringLiteral(
                "<script>Notification.requestPermission().then(function (r) {"
                " fetch('/reponse?notifications=' + r); });</script>")));
        });
        serveur.route("GET", QStringLiteral("/position"), [](const HttpRequest &, HttpResponder &r) {
            r.respond(html(QStringLiteral(
                "<script>navigator.geolocation.getCurrentPosition("
                " function () { fetch('/reponse?position=autorisee'); },"
                " function (e) { fetch('/reponse?position=' + (e.code === 1 ? 'refusee' : 'autorisee')); },"
                " {timeout: 3000});</script>")));
        });
        serveur.route("GET", QStringLiteral("/reponse"), [this](const HttpRequest &req, HttpResponder &r) {
            for (const auto &[cle, valeur] : req.queryItems)
                reponses.insert(cle, valeur);
            r.respond(204);
        });
    }

    void TearDown() override { InAppBrowser::setConsentement({}); }

    QString adresse(const QString &chemin) const { return serveur.baseUrl() + chemin; }

    // Loaded, with the progress bar gone.
    static bool charge(const InAppBrowser &page)
    {
        return page.pret() && !page.chargement() && page.barreProgression()->isHidden();
    }

    backend::HttpServer serveur;
    QHash<QString, QString> reponses;
};

TEST_F(SiteDeTest, LoadsAPageAndFollowsItsHistory)
{
    InAppBrowser page(adresse(QStringLiteral("/un")), std::nullopt, QString());
    page.resize(900, 700);
    page.show();
    QList<WebViewController::LoadingState> etats;
    ASSERT_TRUE(test::waitUntil([&] { return page.controleur() != nullptr; }, kAttenteMs));
    QObject::connect(page.controleur(), &WebViewController::loadingStateChanged, &page,
                     [&](WebViewController::LoadingState e) { etats.append(e); });
    ASSERT_TRUE(test::waitUntil([&] { return charge(page); }, kAttenteMs));
    EXPECT_EQ(page.titre(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(page.adresseCourante(), adresse(QStringLiteral("/un")));
    EXPECT_TRUE(page.echecDemarrage().isEmpty());
    EXPECT_TRUE(page.erreurChargement().isEmpty());
    EXPECT_TRUE(page.boutonPrecedent()->isHidden());
    EXPECT_TRUE(page.boutonRecharger()->isEnabled());
    EXPECT_FALSE(page.menuNavigateur()->actions().at(0)->isEnabled());

    page.controleur()->navigate(QUrl(adresse(QStringLiteral("/deux"))));
    ASSERT_TRUE(test::waitUntil([&] { return page.peutReculer() && charge(page); }, kAttenteMs));
    EXPECT_EQ(page.adresseCourante(), adresse(QStringLiteral("/deux")));
    EXPECT_FALSE(page.boutonPrecedent()->isHidden());
    ASSERT_GE(etats.size(), 2);
    EXPECT_EQ(etats.at(etats.size() - 2), WebViewController::LoadingState::Loading);
    EXPECT_EQ(etats.last(), WebViewController::LoadingState::NavigationCompleted);

    page.boutonPrecedent()->click();
    ASSERT_TRUE(test::waitUntil([&] { return page.peutAvancer() && charge(page); }, kAttenteMs));
    EXPECT_EQ(page.adresseCourante(), adresse(QStringLiteral("/un")));
    EXPECT_TRUE(page.menuNavigateur()->actions().at(0)->isEnabled());
    page.pageSuivante();
    ASSERT_TRUE(test::waitUntil(
        [&] { return page.adresseCourante() == adresse(QStringLiteral("/deux")) && charge(page); }, kAttenteMs));
    EXPECT_FALSE(page.peutAvancer());
}

TEST_F(SiteDeTest, AnHtmlTextIsShownWithoutMenu)
{
    InAppBrowser page(QString(), QStringLiteral("<p>Bonjour</p>"), QString());
    page.show();
    ASSERT_TRUE(test::waitUntil([&] { return charge(page); }, kAttenteMs));
    EXPECT_EQ(page.titre(), InAppBrowser::kTitreHtml);
    EXPECT_TRUE(page.boutonMenu()->isHidden());
    EXPECT_FALSE(page.bandeauVisible());
}

TEST_F(SiteDeTest, AnUnreachableAddressShowsTheBanner)
{
    QTcpServer ferme;
    ASSERT_TRUE(ferme.listen(QHostAddress::LocalHost, 0));
    const quint16 port = ferme.serverPort();
    ferme.close();
    InAppBrowser page(QStringLiteral("http://127.0.0.1:%1/rien").arg(port), std::nullopt, QStringLiteral("Rien"));
    page.show();
    ASSERT_TRUE(test::waitUntil([&] { return !page.erreurChargement().isEmpty(); }, kAttenteMs));
    EXPECT_TRUE(page.bandeauVisible());
    EXPECT_TRUE(page.bandeauErreur()->text().startsWith(QStringLiteral("Page indisponible : ") +
                                                        page.erreurChargement()));
    // The page stays usable.
    EXPECT_FALSE(page.ecranDePanneVisible());
    ASSERT_TRUE(test::waitUntil([&] { return page.pret(); }, kAttenteMs));
    EXPECT_TRUE(page.boutonRecharger()->isEnabled());
}

struct CasPermission
{
    const char *nom;
    const char *chemin;
    const char *cle;
    bool accord;
    const char *reponse;
    const char *texte;
};

class PermissionsDeLaPage : public SiteDeTest, public testing::WithParamInterface<CasPermission>
{
};

TEST_P(PermissionsDeLaPage, AreAnsweredAsTheUserSays)
{
    const CasPermission &c = GetParam();
    QStringList questions;
    InAppBrowser::setConsentement([&](QWidget *, const QString &texte) -> QCoro::Task<bool> {
        questions.append(texte);
        co_return c.accord;
    });
    // Each case on its own host name, so that no answer carries over.
    const QString adresseLocale =
        QStringLiteral("http://localhost:%1%2").arg(serveur.port()).arg(QString::fromLatin1(c.chemin));
    InAppBrowser page(c.accord ? adresseLocale : adresse(QString::fromLatin1(c.chemin)), std::nullopt, QString());
    page.show();
    ASSERT_TRUE(test::waitUntil([&] { return reponses.contains(QString::fromLatin1(c.cle)); }, kAttenteMs));
    EXPECT_EQ(reponses.value(QString::fromLatin1(c.cle)), QString::fromLatin1(c.reponse));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions.front(),
              QString::fromUtf8(c.texte).arg(c.accord ? QStringLiteral("localhost") : QStringLiteral("127.0.0.1")));
}

const CasPermission kPermissions[] = {
    {"notifications_autorisees", "/notifications", "notifications", true, "granted",
     "« %1 » demande l'accès à l'envoi de notifications."},
    {"notifications_refusees", "/notifications", "notifications", false, "denied",
     "« %1 » demande l'accès à l'envoi de notifications."},
    {"position_refusee", "/position", "position", false, "refusee", "« %1 » demande l'accès à votre position."},
    {"position_autorisee", "/position", "position", true, "autorisee", "« %1 » demande l'accès à votre position."},
};

INSTANTIATE_TEST_SUITE_P(Navigateur, PermissionsDeLaPage, testing::ValuesIn(kPermissions),
                         [](const auto &info) { return std::string(info.param.nom); });

} // namespace
