#pragma once
// The floating update banner: one card above every screen of the main
// window that shows what the update service holds (a proposal, the download
// or check of a file, a message) and passes the user's answers back to it.
// It lives on the main window itself, not in a screen, so it stays while the
// user moves between screens and keeps working; the user may drag it
// anywhere, within the window's edges.
//
// BandeauMaj follows the service's banner value and places the card;
// CarteMaj draws one value.
#include "services/update/maj_bandeau.h"

#include <QFrame>
#include <QPointer>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace kovra {

class AppUpdateService;
class AnneauProgres;
class TexteLimite;

class CarteMaj : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kLargeurMax = 320;

    explicit CarteMaj(QWidget *parent = nullptr);

    void afficher(const MajBandeau &bandeau);
    const std::optional<MajBandeau> &valeur() const { return valeur_; }

    // What it shows (tests, the demonstration).
    QString titre() const;
    QString texte() const;
    QPushButton *boutonPlusTard() const { return plusTard_; }
    QPushButton *boutonMettreAJour() const { return mettreAJour_; }
    QPushButton *boutonHorsMagasin() const { return horsMagasin_; }
    QPushButton *boutonMagasin() const { return magasin_; }
    QToolButton *boutonFermer() const { return fermer_; }
    QProgressBar *barre() const { return barre_; }

Q_SIGNALS:
    void plusTard();
    void mettreAJourDemande();
    void horsMagasinDemande();
    void magasinDemande();
    // The close cross: cancels a download, closes a message.
    void fermerDemande();
    void deplace(QPoint delta);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void appliquerCouleurs();

    std::optional<MajBandeau> valeur_;
    QLabel *icone_ = nullptr;
    AnneauProgres *anneau_ = nullptr;
    QLabel *titre_ = nullptr;
    QToolButton *fermer_ = nullptr;
    TexteLimite *notes_ = nullptr;
    QLabel *requise_ = nullptr;
    QLabel *ligneMagasin_ = nullptr;
    QProgressBar *barre_ = nullptr;
    QLabel *texte_ = nullptr;
    QLabel *continuer_ = nullptr;
    QWidget *boutons_ = nullptr;
    QPushButton *plusTard_ = nullptr;
    QPushButton *horsMagasin_ = nullptr;
    QPushButton *magasin_ = nullptr;
    QPushButton *mettreAJour_ = nullptr;
    std::optional<QPoint> prise_;
};

class BandeauMaj : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMarge = 4;
    static constexpr int kDepuisLeBas = 172;
    static constexpr int kBasMin = 60;

    // Shows the service's banner over `fenetre` (the main window's content).
    BandeauMaj(QWidget *fenetre, AppUpdateService &service, QObject *parent = nullptr);
    ~BandeauMaj() override;

    CarteMaj *carte() const { return carte_; }
    bool visible() const;

    // Where the card goes in a window of `ecran`: its width the smaller of
    // 320 and the window's width minus 16; centred near the bottom until
    // dragged; kept 4 px inside the sides and the top, its top at least
    // 60 px above the bottom.
    static QRect placement(QSize ecran, int hauteurCarte, std::optional<QPoint> position);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void suivre();
    void placer();

    QPointer<QWidget> fenetre_;
    AppUpdateService &service_;
    QPointer<CarteMaj> carte_;
    std::optional<QPoint> position_;
};

} // namespace kovra
