#include "ui/common/in_app_browser.h"

#include "platform/plugins/external_links.h"
#include "support/test_support.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/common/navigateur.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kovra;

namespace {

// A web view whose events the test sends.
class FausseVue : public WebViewController
{
public:
    struct Journal
    {
        QStringList appels;
        FausseVue *vue = nullptr;
        bool detruite = false;
    };
    FausseVue(std::shared_ptr<Journal> journal, bool echoue)
        : journal_(std::move(journal))
        , echoue_(echoue)
    {
        journal_->vue = this;
    }
    ~FausseVue() override
    {
        journal_->detruite = true;
        journal_->vue = nullptr;
        delete widget_;
    }
    QCoro::Task<void> initialize() override
    {
        journal_->appels << QStringLiteral("initialize");
        if (echoue_)
            throw WebViewUnavailable("composant absent");
        widget_ = new QWidget();
        co_return;
    }
    QWidget *view() override { return widget_; }
    void openNewWindowsInPlace() override { journal_->appels << QStringLiteral("sameView"); }
    void navigate(const QUrl &url) override { journal_->appels << QStringLiteral("navigate ") + url.toString(); }
    void loadHtml(const QString &html) override { journal_->appels << QStringLiteral("html ") + html; }
    void goBack() override { journal_->appels << QStringLiteral("back"); }
    void goForward() override { journal_->appels << QStringLiteral("forward"); }
    void reload() override { journal_->appels << QStringLiteral("reload"); }

    QCoro::Task<bool> demander(WebPermissionRequest r) { return askPermission(std::move(r)); }

private:
    std::shared_ptr<Journal> journal_;
    bool echoue_;
    QWidget *widget_ = nullptr;
};

class Navigateur : public testing::Test
{
protected:
    void installer(bool echoue)
    {
        installWebViewFactory([this, echoue] { return std::make_unique<FausseVue>(journal, echoue); });
    }
    void SetUp() override
    {
        installer(false);
        ExternalLinks::setHandler([this](const QUrl &url) {
            ouvertures.append(url.toString());
            return systemeRepond;
        });
    }
    void TearDown() override
    {
        installWebViewFactory({});
        ExternalLinks::setHandler({});
        InAppBrowser::setConsentement({});
    }

    std::shared_ptr<FausseVue::Journal> journal = std::make_shared<FausseVue::Journal>();
    QStringList ouvertures;
    bool systemeRepond = true;
};

TEST_F(Navigateur, AWebPageStartsLoadingItsAddress)
{
    InAppBrowser page(QStringLiteral("https://exemple.cd/guide.html"), std::nullopt, QStringLiteral("Guide Kovra"));
    ASSERT_TRUE(test::waitUntil([&] { return page.pret(); }));
    EXPECT_EQ(journal->appels,
              (QStringList{QStringLiteral("initialize"), QStringLiteral("sameView"),
                           QStringLiteral("navigate https://exemple.cd/guide.html")}));
    EXPECT_EQ(page.titre(), QStringLiteral("Guide Kovra"));
    // Loading until the view says otherwise.
    EXPECT_TRUE(page.chargement());
    EXPECT_FALSE(page.barreProgression()->isHidden());
    EXPECT_TRUE(page.boutonPrecedent()->isHidden());
    EXPECT_TRUE(page.boutonRecharger()->isEnabled());
    EXPECT_FALSE(page.boutonMenu()->isHidden());

    Q_EMIT journal->vue->loadingStateChanged(WebViewController::LoadingState::NavigationCompleted);
    EXPECT_TRUE(page.barreProgression()->isHidden());
    Q_EMIT journal->vue->historyChanged(true, false);
    EXPECT_FALSE(page.boutonPrecedent()->isHidden());
    EXPECT_FALSE(page.menuNavigateur()->actions().at(0)->isEnabled());
    page.boutonPrecedent()->click();
    Q_EMIT journal->vue->historyChanged(false, true);
    EXPECT_TRUE(page.boutonPrecedent()->isHidden());
    EXPECT_TRUE(page.menuNavigateur()->actions().at(0)->isEnabled());
    page.menuNavigateur()->actions().at(0)->trigger();
    page.boutonRecharger()->click();
    EXPECT_EQ(journal->appels.mid(3), (QStringList{QStringLiteral("back"), QStringLiteral("forward"),
                                                   QStringLiteral("reload")}));

    Q_EMIT journal->vue->loadFailed(QStringLiteral("HostNameNotResolved"));
    EXPECT_TRUE(page.bandeauVisible());
    EXPECT_EQ(page.bandeauErreur()->text(),
              QStringLiteral("Page indisponible : HostNameNotResolved. Le lien est copié — vous pouvez aussi "
                             "l'ouvrir dans votre navigateur."));
    // The banner stays once shown.
    Q_EMIT journal->vue->loadingStateChanged(WebViewController::LoadingState::Loading);
    Q_EMIT journal->vue->loadingStateChanged(WebViewController::LoadingState::NavigationCompleted);
    EXPECT_TRUE(page.bandeauVisible());
}

TEST_F(Navigateur, AnHtmlPageLoadsItsTextAndHasNoMenu)
{
    InAppBrowser page(QString(), QStringLiteral("<p>Bonjour</p>"), QString());
    ASSERT_TRUE(test::waitUntil([&] { return page.pret(); }));
    EXPECT_TRUE(journal->appels.contains(QStringLiteral("html <p>Bonjour</p>")));
    EXPECT_EQ(page.titre(), InAppBrowser::kTitreHtml);
    EXPECT_TRUE(page.boutonMenu()->isHidden());
}

TEST(NavigateurTitre, TitleOrHost)
{
    EXPECT_EQ(InAppBrowser::titreOuHote(QStringLiteral("Guide"), QStringLiteral("https://a.cd/x")),
              QStringLiteral("Guide"));
    EXPECT_EQ(InAppBrowser::titreOuHote(QString(), QStringLiteral("https://www.exemple.cd/x?y=1")),
              QStringLiteral("www.exemple.cd"));
    // An address without host gives an empty title; one that cannot be read, "Page web".
    EXPECT_EQ(InAppBrowser::titreOuHote(QString(), QStringLiteral("about:blank")), QString());
    EXPECT_EQ(InAppBrowser::titreOuHote(QString(), QStringLiteral("http://exa mple.cd/%zz")),
              InAppBrowser::kTitreSansAdresse);
}

TEST_F(Navigateur, WithoutAWebViewAWebPageGoesToTheSystemBrowser)
{
    installer(true);
    InAppBrowser page(QStringLiteral("https://exemple.cd/conditions.html"), std::nullopt, QString());
    ASSERT_TRUE(test::waitUntil([&] { return page.ecranDePanneVisible(); }));
    EXPECT_EQ(page.echecDemarrage(), QStringLiteral("composant absent"));
    EXPECT_EQ(ouvertures, QStringList{QStringLiteral("https://exemple.cd/conditions.html")});
    EXPECT_EQ(page.titrePanne()->text(), QStringLiteral("Ouvert dans votre navigateur"));
    EXPECT_FALSE(page.boutonRouvrir()->isHidden());
    page.boutonRouvrir()->click();
    EXPECT_EQ(ouvertures.size(), 2);
    EXPECT_FALSE(page.boutonRecharger()->isEnabled());
}

TEST_F(Navigateur, WithoutAnyWebViewInstalledTheFallbackShows)
{
    installWebViewFactory({});
    InAppBrowser page(QString(), QStringLiteral("<p>x</p>"), QStringLiteral("Objet"));
    ASSERT_TRUE(test::waitUntil([&] { return page.ecranDePanneVisible(); }));
    EXPECT_EQ(page.titrePanne()->text(), QStringLiteral("Affichage impossible ici"));
    EXPECT_TRUE(page.boutonRouvrir()->isHidden());
    // An HTML page is never sent to the system browser.
    EXPECT_TRUE(ouvertures.isEmpty());
}

TEST_F(Navigateur, TheMenuCopiesAndOpensTheCurrentAddressAndSaysSoThroughTheMessenger)
{
    // The page inside a shown root wrapped in the application's messenger.
    QWidget racine;
    racine.resize(800, 600);
    auto *page = new InAppBrowser(QStringLiteral("https://exemple.cd/a"), std::nullopt, QString());
    auto *navigateur = new kovra::Navigateur(page);
    auto *messager = new MessagerAuPremierPlan(navigateur, &racine);
    racine.show();
    kovra::Navigateur::setRacine(navigateur);
    QStringList messages;
    QObject::connect(messager, &MessagerAuPremierPlan::fenetreOuverteChanged, messager, [&](QDialog *f) {
        if (f)
            messages.append(f->findChild<QLabel *>(QStringLiteral("texteMessage"))->text());
    });
    ASSERT_TRUE(test::waitUntil([&] { return page->pret(); }));

    // Before the view reports an address, the page's own.
    page->copierLeLien();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://exemple.cd/a"));
    ASSERT_TRUE(test::waitUntil([&] { return messages.size() == 1; }));
    EXPECT_EQ(messages.last(), InAppBrowser::kLienCopie);
    Q_EMIT journal->vue->urlChanged(QStringLiteral("https://exemple.cd/b"));
    page->copierLeLien();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://exemple.cd/b"));
    ASSERT_TRUE(test::waitUntil([&] { return messages.size() == 2; }));

    // The system browser takes it: nothing to say.
    page->ouvrirDansLeNavigateur();
    EXPECT_EQ(ouvertures, QStringList{QStringLiteral("https://exemple.cd/b")});
    test::pumpEvents(5);
    EXPECT_EQ(messages.size(), 2);

    systemeRepond = false;
    QGuiApplication::clipboard()->clear();
    page->ouvrirDansLeNavigateur();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://exemple.cd/b"));
    ASSERT_TRUE(test::waitUntil([&] { return messages.size() == 3; }));
    EXPECT_EQ(messages.last(), InAppBrowser::kNavigateurMuet);
    kovra::Navigateur::setRacine(nullptr);
}

TEST_F(Navigateur, OpeningAPagePutsItsAddressOnTheClipboard)
{
    QWidget fenetre;
    fenetre.show();
    QGuiApplication::clipboard()->clear();
    auto tache = InAppBrowser::open(&fenetre, QString(), QStringLiteral("https://exemple.cd/guide.html"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://exemple.cd/guide.html"));
    InAppBrowser *page = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = w->findChild<InAppBrowser *>(); p && w->isVisible())
                page = p;
        return page && page->pret();
    }));
    // Back closes the page and releases its web view.
    page->close();
    test::await(std::move(tache));
    ASSERT_TRUE(test::waitUntil([&] { return journal->detruite; }));
}

TEST_F(Navigateur, OpeningHtmlLeavesTheClipboardAlone)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("avant"));
    QWidget fenetre;
    fenetre.show();
    auto tache = InAppBrowser::openHtml(&fenetre, QStringLiteral("<p>x</p>"), QStringLiteral("Objet"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("avant"));
    ASSERT_TRUE(test::waitUntil([&] { return journal->vue != nullptr; }));
    fenetre.close();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = w->findChild<InAppBrowser *>())
            p->close();
    test::await(std::move(tache));
}

struct CasAcces
{
    const char *nom;
    WebPermission genre;
    const char *origine;
    const char *texte;
};

class AccesDemande : public Navigateur, public testing::WithParamInterface<CasAcces>
{
};

TEST_P(AccesDemande, AsksEveryTimeAndAnswersAsTold)
{
    const CasAcces &c = GetParam();
    QStringList questions;
    bool accord = true;
    InAppBrowser::setConsentement([&](QWidget *, const QString &texte) -> QCoro::Task<bool> {
        questions.append(texte);
        co_return accord;
    });
    InAppBrowser page(QStringLiteral("https://exemple.cd/"), std::nullopt, QString());
    ASSERT_TRUE(test::waitUntil([&] { return page.pret(); }));
    const WebPermissionRequest demande{QUrl(QString::fromUtf8(c.origine)), c.genre, false};
    EXPECT_TRUE(test::await(journal->vue->demander(demande)));
    accord = false;
    EXPECT_FALSE(test::await(journal->vue->demander(demande)));
    EXPECT_EQ(questions, QStringList(2, QString::fromUtf8(c.texte)));
}

const CasAcces kAcces[] = {
    {"camera", WebPermission::Camera, "https://meet.exemple.cd/salle", "« meet.exemple.cd » demande l'accès à la caméra."},
    {"micro", WebPermission::Microphone, "https://a.cd", "« a.cd » demande l'accès au micro."},
    {"position", WebPermission::Geolocation, "https://carte.cd", "« carte.cd » demande l'accès à votre position."},
    {"notifications", WebPermission::Notifications, "https://a.cd",
     "« a.cd » demande l'accès à l'envoi de notifications."},
    {"presse_papiers", WebPermission::ClipboardRead, "https://a.cd",
     "« a.cd » demande l'accès à la lecture du presse-papiers."},
    {"capteur", WebPermission::Other, "https://a.cd", "« a.cd » demande l'accès à un capteur de l'appareil."},
    {"sans_hote", WebPermission::Camera, "data:text/html,x", "« Cette page » demande l'accès à la caméra."},
};

INSTANTIATE_TEST_SUITE_P(Navigateur, AccesDemande, testing::ValuesIn(kAcces),
                         [](const auto &info) { return std::string(info.param.nom); });

TEST_F(Navigateur, WithoutAnInstalledAnswerTheSharedConfirmationAsks)
{
    QWidget fenetre;
    fenetre.resize(800, 600);
    auto *page = new InAppBrowser(QStringLiteral("https://exemple.cd/"), std::nullopt, QString(), &fenetre);
    fenetre.show();
    ASSERT_TRUE(test::waitUntil([&] { return page->pret(); }));
    const WebPermissionRequest demande{QUrl(QStringLiteral("https://meet.exemple.cd/salle")), WebPermission::Camera,
                                       false};
    for (const bool autoriser : {true, false}) {
        auto reponse = journal->vue->demander(demande);
        QDialog *d = nullptr;
        ASSERT_TRUE(test::waitUntil(
            [&] { return (d = fenetre.findChild<QDialog *>(QStringLiteral("dialogueConfirmation"))) != nullptr; }));
        EXPECT_EQ(d->windowTitle(), InAppBrowser::kTitreAutorisation);
        EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("texteConfirmation"))->text(),
                  QStringLiteral("« meet.exemple.cd » demande l'accès à la caméra."));
        EXPECT_EQ(d->findChild<QPushButton *>(QStringLiteral("boutonAnnuler"))->text(), QStringLiteral("Refuser"));
        d->findChild<QPushButton *>(autoriser ? "boutonAction" : "boutonAnnuler")->click();
        EXPECT_EQ(test::await(std::move(reponse)), autoriser);
        test::pumpEvents(10);
    }
}

TEST_F(Navigateur, AClosedPageReleasesItsView)
{
    auto page = std::make_unique<InAppBrowser>(QStringLiteral("https://exemple.cd/"), std::nullopt, QString());
    ASSERT_TRUE(test::waitUntil([&] { return page->pret(); }));
    page.reset();
    EXPECT_TRUE(journal->detruite);
}

} // namespace
