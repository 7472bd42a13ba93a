#include "ui/common/in_app_browser.h"

#include "platform/plugins/external_links.h"
#include "theme/kovra_theme.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/common/dialogue_confirmation.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/forms/fermeture.h"
#include "ui/common/forms/form_icons.h"
#include "ui/common/messager_au_premier_plan.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QColor kRouge = QColor::fromRgb(0xE4322Bu);
constexpr int kDureeMessageMs = 4000;

InAppBrowser::Consentement &consentement()
{
    static InAppBrowser::Consentement instance;
    return instance;
}

void copier(const QString &texte)
{
    if (QClipboard *presse = QGuiApplication::clipboard())
        presse->setText(texte);
}

} // namespace

InAppBrowser::InAppBrowser(const QString &address, const std::optional<QString> &html, const QString &title,
                           QWidget *parent)
    : QWidget(parent)
    , adresse_(address)
    , html_(html)
    , titre_(title)
{
    construire();
    redessiner();
    async::fireAndForget(demarrer(), QStringLiteral("WEB"));
}

InAppBrowser::~InAppBrowser()
{
    for (const QMetaObject::Connection &c : std::as_const(abonnements_))
        disconnect(c);
    abonnements_.clear();
    controleur_.reset();
}

QString InAppBrowser::titreOuHote(const QString &title, const QString &address)
{
    if (!title.isEmpty())
        return title;
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return kTitreSansAdresse;
    return url.host();
}

QString InAppBrowser::titre() const
{
    if (html_)
        return titre_.isEmpty() ? kTitreHtml : titre_;
    return titreOuHote(titre_, adresse_);
}

QString InAppBrowser::nomDeLAcces(WebPermission kind)
{
    switch (kind) {
    case WebPermission::Camera:
        return QStringLiteral("la caméra");
    case WebPermission::Microphone:
        return QStringLiteral("le micro");
    case WebPermission::CameraAndMicrophone:
        return QStringLiteral("la caméra et le micro");
    case WebPermission::Geolocation:
        return QStringLiteral("votre position");
    case WebPermission::Notifications:
        return QStringLiteral("l'envoi de notifications");
    case WebPermission::ClipboardRead:
        return QStringLiteral("la lecture du presse-papiers");
    case WebPermission::Other:
        break;
    }
    return QStringLiteral("un capteur de l'appareil");
}

QString InAppBrowser::texteAutorisation(const QUrl &origin, WebPermission kind)
{
    const QString hote = origin.isValid() ? origin.host() : origin.toString();
    QString acces = nomDeLAcces(kind);
    // "à le micro" is written "au micro".
    acces = acces.startsWith(QStringLiteral("le ")) ? QStringLiteral("au ") + acces.mid(3)
                                                    : QStringLiteral("à ") + acces;
    return QStringLiteral("« ") + (hote.isEmpty() ? QStringLiteral("Cette page") : hote) +
           QStringLiteral(" » demande l'accès ") + acces + QStringLiteral(".");
}

void InAppBrowser::setConsentement(Consentement c)
{
    consentement() = std::move(c);
}

QCoro::Task<void> InAppBrowser::demarrer()
{
    QPointer<InAppBrowser> self(this);
    try {
        controleur_ = createWebView();
        if (!controleur_)
            throw WebViewUnavailable("aucun composant d'affichage web");
        WebViewController *c = controleur_.get();
        co_await c->initialize();
        if (!self)
            co_return;
        abonnements_ << connect(c, &WebViewController::historyChanged, this, [this](bool recul, bool avance) {
            peutReculer_ = recul;
            peutAvancer_ = avance;
            redessiner();
        });
        abonnements_ << connect(c, &WebViewController::urlChanged, this,
                                [this](const QString &url) { adresseCourante_ = url; });
        abonnements_ << connect(c, &WebViewController::loadingStateChanged, this,
                                [this](WebViewController::LoadingState etat) {
                                    chargement_ = etat == WebViewController::LoadingState::Loading;
                                    redessiner();
                                });
        abonnements_ << connect(c, &WebViewController::loadFailed, this, [this](const QString &nom) {
            erreurChargement_ = nom;
            redessiner();
        });
        c->setPermissionHandler([self](WebPermissionRequest demande) -> QCoro::Task<bool> {
            if (!self)
                co_return false;
            co_return co_await self->autoriser(std::move(demande));
        });
        c->openNewWindowsInPlace();
        if (html_)
            c->loadHtml(*html_);
        else
            c->navigate(QUrl(adresse_));
        if (!self)
            co_return;
        pret_ = true;
        redessiner();
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        echecDemarrage_ = QString::fromUtf8(e.what());
        if (echecDemarrage_.isEmpty())
            echecDemarrage_ = QStringLiteral("échec du démarrage");
        log::failure(QStringLiteral("WEB"), QStringLiteral("Affichage web impossible"), echecDemarrage_);
        if (!html_)
            ExternalLinks::open(QUrl(adresse_));
        redessiner();
    }
}

QCoro::Task<bool> InAppBrowser::autoriser(WebPermissionRequest demande)
{
    const QString texte = texteAutorisation(demande.origin, demande.kind);
    if (consentement())
        co_return co_await consentement()(this, texte);

    // Asked every time: nothing of the answer is kept.
    co_return co_await confirmer(QPointer<QWidget>(this), kTitreAutorisation, texte, QStringLiteral("Autoriser"), false,
                                 QStringLiteral("Refuser"));
}

QString InAppBrowser::adresseAUtiliser() const
{
    return adresseCourante_.isEmpty() ? adresse_ : adresseCourante_;
}

void InAppBrowser::pageSuivante()
{
    if (peutAvancer_ && controleur_)
        controleur_->goForward();
}

void InAppBrowser::copierLeLien()
{
    const QString adresse = adresseAUtiliser();
    if (adresse.isEmpty())
        return;
    copier(adresse);
    MessagerAuPremierPlan::afficher(this, BarreMessage::info(kLienCopie, kDureeMessageMs));
}

void InAppBrowser::ouvrirDansLeNavigateur()
{
    const QString adresse = adresseAUtiliser();
    if (adresse.isEmpty())
        return;
    const QUrl url(adresse, QUrl::StrictMode);
    if (url.isValid() && ExternalLinks::open(url))
        return;
    copier(adresse);
    MessagerAuPremierPlan::afficher(this, BarreMessage::info(kNavigateurMuet, kDureeMessageMs));
}

bool InAppBrowser::bandeauVisible() const
{
    return corps_->currentWidget() == pageWeb_ && !bandeau_->isHidden();
}

bool InAppBrowser::ecranDePanneVisible() const
{
    return corps_->currentWidget() == panne_;
}

void InAppBrowser::construire()
{
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);

    barre_ = new KovraAppBar(titre(), this);
    barre_->setRetour(true);
    barre_->setActionRetour([this] { close(); });
    auto bouton = [this](const QString &infobulle) {
        auto *b = new QToolButton(barre_);
        b->setToolTip(infobulle);
        b->setAccessibleName(infobulle);
        b->setIconSize({24, 24});
        b->setAutoRaise(true);
        return b;
    };
    precedent_ = bouton(QStringLiteral("Page précédente"));
    recharger_ = bouton(QStringLiteral("Recharger"));
    menu_ = bouton(QStringLiteral("Plus"));
    menu_->setPopupMode(QToolButton::InstantPopup);
    menu_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    menuNavigateur_ = new QMenu(menu_);
    actionSuivante_ = menuNavigateur_->addAction(QStringLiteral("Page suivante"), this, &InAppBrowser::pageSuivante);
    menuNavigateur_->addAction(QStringLiteral("Copier le lien de la page"), this, &InAppBrowser::copierLeLien);
    menuNavigateur_->addAction(QStringLiteral("Ouvrir dans le navigateur"), this,
                               &InAppBrowser::ouvrirDansLeNavigateur);
    menu_->setMenu(menuNavigateur_);
    QList<QWidget *> actions{precedent_, recharger_};
    if (!html_)
        actions.append(menu_);
    else
        menu_->hide();
    barre_->setActions(actions);
    colonne->addWidget(barre_);
    connect(precedent_, &QToolButton::clicked, this, [this] {
        if (controleur_)
            controleur_->goBack();
    });
    connect(recharger_, &QToolButton::clicked, this, [this] {
        if (controleur_ && pret_)
            controleur_->reload();
    });

    corps_ = new QStackedWidget(this);
    colonne->addWidget(corps_, 1);

    pageWeb_ = new QWidget(corps_);
    colonneWeb_ = new QVBoxLayout(pageWeb_);
    colonneWeb_->setContentsMargins(0, 0, 0, 0);
    colonneWeb_->setSpacing(0);
    progression_ = new QProgressBar(pageWeb_);
    progression_->setRange(0, 0);
    progression_->setTextVisible(false);
    progression_->setFixedHeight(3);
    colonneWeb_->addWidget(progression_);
    bandeau_ = new QWidget(pageWeb_);
    bandeau_->setAutoFillBackground(true);
    auto *ligneBandeau = new QHBoxLayout(bandeau_);
    ligneBandeau->setContentsMargins(14, 8, 14, 8);
    ligneBandeau->setSpacing(10);
    bandeauIcone_ = new QLabel(bandeau_);
    bandeauTexte_ = new QLabel(bandeau_);
    bandeauTexte_->setWordWrap(true);
    ligneBandeau->addWidget(bandeauIcone_, 0, Qt::AlignTop);
    ligneBandeau->addWidget(bandeauTexte_, 1);
    bandeau_->hide();
    colonneWeb_->addWidget(bandeau_);
    colonneWeb_->addStretch(1);
    corps_->addWidget(pageWeb_);

    panne_ = new QWidget(corps_);
    auto *colonnePanne = new QVBoxLayout(panne_);
    colonnePanne->setContentsMargins(32, 32, 32, 32);
    colonnePanne->setSpacing(14);
    colonnePanne->addStretch();
    iconePanne_ = new QLabel(panne_);
    iconePanne_->setAlignment(Qt::AlignCenter);
    titrePanne_ = new QLabel(html_ ? QStringLiteral("Affichage impossible ici")
                                   : QStringLiteral("Ouvert dans votre navigateur"),
                             panne_);
    titrePanne_->setAlignment(Qt::AlignCenter);
    titrePanne_->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    textePanne_ = new QLabel(
        html_ ? QStringLiteral("Cet ordinateur n'a pas de composant d'affichage web en état de marche, nécessaire "
                               "pour afficher la version web de ce message ici. Le texte brut reste lisible dans "
                               "la boîte.")
              : QStringLiteral("Cet ordinateur n'a pas de composant d'affichage web en état de marche, nécessaire "
                               "pour afficher la page ici. Elle s'est ouverte dans votre navigateur, et le lien "
                               "est copié."),
        panne_);
    textePanne_->setAlignment(Qt::AlignCenter);
    textePanne_->setWordWrap(true);
    textePanne_->setMaximumWidth(520);
    colonnePanne->addWidget(iconePanne_);
    colonnePanne->addWidget(titrePanne_);
    colonnePanne->addWidget(textePanne_, 0, Qt::AlignHCenter);
    rouvrir_ = new QPushButton(QStringLiteral("Rouvrir la page"), panne_);
    rouvrir_->setProperty("kovraRole", QStringLiteral("outlined"));
    rouvrir_->setVisible(!html_);
    connect(rouvrir_, &QPushButton::clicked, this, [this] { ExternalLinks::open(QUrl(adresse_)); });
    colonnePanne->addWidget(rouvrir_, 0, Qt::AlignHCenter);
    colonnePanne->addStretch();
    corps_->addWidget(panne_);

    appliquerCouleurs();
}

void InAppBrowser::redessiner()
{
    barre_->setTitre(titre());
    precedent_->setVisible(peutReculer_);
    recharger_->setEnabled(pret_);
    actionSuivante_->setEnabled(peutAvancer_);

    if (!echecDemarrage_.isEmpty()) {
        corps_->setCurrentWidget(panne_);
        return;
    }
    corps_->setCurrentWidget(pageWeb_);
    progression_->setVisible(chargement_ || !pret_);
    if (!erreurChargement_.isEmpty()) {
        bandeauTexte_->setText(QStringLiteral("Page indisponible : ") + erreurChargement_ +
                               QStringLiteral(". Le lien est copié — vous pouvez aussi l'ouvrir dans votre "
                                              "navigateur."));
        bandeau_->show();
    }
    if (pret_ && controleur_ && controleur_->view() && controleur_->view()->parentWidget() != pageWeb_) {
        delete colonneWeb_->takeAt(colonneWeb_->count() - 1); // the stretch held the place
        colonneWeb_->addWidget(controleur_->view(), 1);
        controleur_->view()->show();
    }
}

void InAppBrowser::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        appliquerCouleurs();
}

void InAppBrowser::appliquerCouleurs()
{
    const ThemeColors &c = KovraTheme::current();
    precedent_->setIcon(formIcon(FormIcon::ChevronGauche, 24, Qt::white));
    recharger_->setIcon(formIcon(FormIcon::Recharger, 24, Qt::white));
    menu_->setIcon(formIcon(FormIcon::Plus, 24, Qt::white));
    actionSuivante_->setIcon(formIcon(FormIcon::ChevronDroite, 20, c.onSurface));
    const QList<QAction *> actions = menuNavigateur_->actions();
    actions.at(1)->setIcon(formIcon(FormIcon::Copier, 20, c.onSurface));
    actions.at(2)->setIcon(formIcon(FormIcon::OuvrirNavigateur, 20, c.onSurface));
    rouvrir_->setIcon(formIcon(FormIcon::Recharger, 18, c.primary));

    QPalette teinte = bandeau_->palette();
    QColor fond = c.surface;
    fond = QColor::fromRgbF(fond.redF() * 0.92 + kRouge.redF() * 0.08, fond.greenF() * 0.92 + kRouge.greenF() * 0.08,
                            fond.blueF() * 0.92 + kRouge.blueF() * 0.08);
    teinte.setColor(QPalette::Window, fond);
    bandeau_->setPalette(teinte);
    bandeauIcone_->setPixmap(formIconPixmap(FormIcon::WifiCoupe, 18, kRouge, devicePixelRatioF()));
    bandeauTexte_->setStyleSheet(
        QStringLiteral("color: %1; font-size: 11.5pt;").arg(KovraTheme::css(c.onSurfaceVariant)));
    iconePanne_->setPixmap(formIconPixmap(FormIcon::OuvrirNavigateur, 52, kRouge, devicePixelRatioF()));
    textePanne_->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(c.onSurfaceVariant)));
}

// ---- Opening -------------------------------------------------------------

QCoro::Task<void> InAppBrowser::open(QWidget *context, const QString &title, const QString &address)
{
    copier(address);
    co_await montrerPage(context, new InAppBrowser(address, std::nullopt, title));
}

QCoro::Task<void> InAppBrowser::openHtml(QWidget *context, const QString &html, const QString &title)
{
    co_await montrerPage(context, new InAppBrowser(QString(), html, title));
}

QCoro::Task<void> InAppBrowser::openPayment(const QString &address, const QString &title)
{
    copier(address);
    const QUrl url(address, QUrl::StrictMode);
    if (url.isValid() && ExternalLinks::open(url))
        co_return;
    log::line(QStringLiteral("WEB"), QStringLiteral("Ouverture du paiement : le navigateur n'a pas répondu"));
    const QString texte = (title.isEmpty() ? QStringLiteral("La page de paiement") : title) +
                          QStringLiteral(" n'a pas pu s'ouvrir. Son adresse est copiée : collez-la dans votre "
                                         "navigateur.");
    co_await afficherErreurRacine(texte);
}

} // namespace kovra
