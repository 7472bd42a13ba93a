#pragma once
// A one-line band above the main window's content that says why the device
// cannot reach the servers normally (offline, reconnecting, relayed,
// blocked) with a "Réessayer" action; no band when all is well. It follows
// the network watch (enLigne, recyclageEnCours), the backend health
// (joignable) and two states it is told about: a session opened from the
// device's stored profile and not yet confirmed, and the relay in service.
#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

namespace kovra {

class ConnectionBannerBand;

class ConnectionBanner : public QWidget
{
    Q_OBJECT
public:
    enum class Etat {
        Aucun,               // no band
        SessionNonConfirmee, // profile from the device: offline band, forced recycling
        Reconnexion,         // a recycling is under way
        HorsLigne,
        Relais,              // online, server unreachable, relay in service
        Bloque,              // online, server unreachable, no relay
    };
    Q_ENUM(Etat)

    struct Entrees
    {
        bool sessionNonConfirmee = false;
        bool enLigne = true;
        bool recyclageEnCours = false;
        std::optional<bool> joignable;
        bool relaisActif = false;
    };

    // The band sits above `child`, which takes the rest of the height.
    explicit ConnectionBanner(QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return child_; }

    // The sign-in controller has a signed-in user whose session is not
    // confirmed (opened from the device's stored profile).
    void setSessionNonConfirmee(bool nonConfirmee);
    // The relay is in service.
    void setRelaisActif(bool actif);

    Etat etat() const { return etat_; }
    bool bandeauVisible() const;
    QString texte() const;
    QString texteAction() const;
    // The text as drawn in the present width (cut with an ellipsis).
    QString texteAffiche() const;
    bool occupe() const;
    QColor couleur() const;

    // What a tap on the band does: a recycling, forced for an unconfirmed
    // session, subject to the respite otherwise; nothing while reconnecting.
    void declencherAction();

    static Etat etatPour(const Entrees &entrees);
    static QString texte(Etat etat);
    static QColor couleur(Etat etat);

Q_SIGNALS:
    void etatChanged(kovra::ConnectionBanner::Etat etat);

private:
    void mettreAJour();

    QPointer<QWidget> child_;
    ConnectionBannerBand *bandeau_ = nullptr;
    bool sessionNonConfirmee_ = false;
    bool relaisActif_ = false;
    Etat etat_ = Etat::Aucun;
};

} // namespace kovra
