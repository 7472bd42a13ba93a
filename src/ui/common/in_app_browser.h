#pragma once
// Web pages inside the application's own window: a full page with the
// shared app bar (back in the page's history, reload, a menu to go forward,
// copy the link or open it in the system browser) over the embedded web view
// (WebViewController). It shows either a web address or an HTML text held by
// the application (the web version of an e-mail, a converted document).
// Without a working web view, a fallback screen says so and a web address is
// opened in the system browser instead. Permission requests of a page
// (camera, microphone, position...) are asked to the user every time.
//
//   co_await InAppBrowser::open(this, "Guide Kovra", "https://exemple.cd/guide.html");
//   co_await InAppBrowser::openHtml(this, courriel.html, "Version web");
//   co_await InAppBrowser::openPayment(lienDePaiement); // always the system browser
#include "platform/plugins/web_view.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace kovra {

class KovraAppBar;

class InAppBrowser : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kTitreHtml = QStringLiteral("Version web");
    static inline const QString kTitreAutorisation = QStringLiteral("Autorisation demandée");
    static inline const QString kTitreSansAdresse = QStringLiteral("Page web");
    static inline const QString kLienCopie = QStringLiteral("Lien de la page copié.");
    static inline const QString kNavigateurMuet =
        QStringLiteral("Le navigateur n'a pas répondu. Le lien de la page est copié.");

    // A web page (html empty) or an HTML page (address empty).
    InAppBrowser(const QString &address, const std::optional<QString> &html, const QString &title,
                 QWidget *parent = nullptr);
    ~InAppBrowser() override;

    // Puts the address on the clipboard, then shows the page over `context`'s
    // window; ends when the page is closed.
    static QCoro::Task<void> open(QWidget *context, const QString &title, const QString &address);
    static QCoro::Task<void> openHtml(QWidget *context, const QString &html, const QString &title);
    // Sends a payment page to the system browser; when it cannot, the error
    // dialog says so (the address is already on the clipboard).
    static QCoro::Task<void> openPayment(const QString &address, const QString &title = QString());

    // The title shown: for an HTML page the title or "Version web"; for a
    // web page the title, else the address's host (empty for an address
    // without host), else "Page web" for an address that cannot be read.
    static QString titreOuHote(const QString &title, const QString &address);
    // "la caméra", "votre position"...
    static QString nomDeLAcces(WebPermission kind);
    // "« exemple.cd » demande l'accès à la caméra."
    static QString texteAutorisation(const QUrl &origin, WebPermission kind);

    // Answers a permission request; the default asks the user with the shared
    // confirmation ("Refuser", "Autoriser").
    using Consentement = std::function<QCoro::Task<bool>(QWidget *page, const QString &texte)>;
    static void setConsentement(Consentement consentement);

    QString titre() const;
    bool estPageHtml() const { return html_.has_value(); }
    bool pret() const { return pret_; }
    bool chargement() const { return chargement_; }
    bool peutReculer() const { return peutReculer_; }
    bool peutAvancer() const { return peutAvancer_; }
    const QString &adresseCourante() const { return adresseCourante_; }
    const QString &echecDemarrage() const { return echecDemarrage_; }
    const QString &erreurChargement() const { return erreurChargement_; }

    // The page's parts, for its callers and tests.
    QToolButton *boutonPrecedent() const { return precedent_; }
    QToolButton *boutonRecharger() const { return recharger_; }
    QToolButton *boutonMenu() const { return menu_; }
    QMenu *menuNavigateur() const { return menuNavigateur_; }
    QProgressBar *barreProgression() const { return progression_; }
    QLabel *bandeauErreur() const { return bandeauTexte_; }
    bool bandeauVisible() const;
    bool ecranDePanneVisible() const;
    QLabel *titrePanne() const { return titrePanne_; }
    QLabel *textePanne() const { return textePanne_; }
    QPushButton *boutonRouvrir() const { return rouvrir_; }
    WebViewController *controleur() const { return controleur_.get(); }

    // The menu's actions; their short messages ("Lien de la page copié.")
    // go through the application's messenger.
    void pageSuivante();
    void copierLeLien();
    void ouvrirDansLeNavigateur();

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<void> demarrer();
    QCoro::Task<bool> autoriser(WebPermissionRequest demande);
    void construire();
    void redessiner();
    void appliquerCouleurs();
    QString adresseAUtiliser() const;

    QString adresse_;
    std::optional<QString> html_;
    QString titre_;
    std::unique_ptr<WebViewController> controleur_;
    QList<QMetaObject::Connection> abonnements_;
    bool pret_ = false;
    bool chargement_ = true;
    bool peutReculer_ = false;
    bool peutAvancer_ = false;
    QString adresseCourante_;
    QString echecDemarrage_;
    QString erreurChargement_;

    KovraAppBar *barre_ = nullptr;
    QToolButton *precedent_ = nullptr;
    QToolButton *recharger_ = nullptr;
    QToolButton *menu_ = nullptr;
    QMenu *menuNavigateur_ = nullptr;
    QAction *actionSuivante_ = nullptr;
    QStackedWidget *corps_ = nullptr;
    QWidget *pageWeb_ = nullptr;
    QVBoxLayout *colonneWeb_ = nullptr;
    QProgressBar *progression_ = nullptr;
    QWidget *bandeau_ = nullptr;
    QLabel *bandeauIcone_ = nullptr;
    QLabel *bandeauTexte_ = nullptr;
    QWidget *panne_ = nullptr;
    QLabel *iconePanne_ = nullptr;
    QLabel *titrePanne_ = nullptr;
    QLabel *textePanne_ = nullptr;
    QPushButton *rouvrir_ = nullptr;
};

} // namespace kovra
