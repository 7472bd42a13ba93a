#pragma once
// Keeps a screen's figures fresh without its loading indicator (the
// management dashboard, the agent's performance, the interventions
// administration): every 45 s while the screen is shown and idle, at once
// when the application comes back to the foreground, and when the screen
// is shown again after 45 s or more hidden (an inactive tab, a page on top).
// The host gives its silent reload and its busy test; no beat runs while it
// is busy, and the host's reload handles its own failures.
//
//   battement_ = std::make_unique<RafraichissementSilencieux>(this,
//       [this] { recharger(/*silencieux=*/true); }, [this] { return chargement_; });
//   battement_->demarrerBattement();
#include "utils/horloge.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace kovra {

class RafraichissementSilencieux : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPeriodeMs = 45000;

    RafraichissementSilencieux(QWidget *hote, std::function<void()> rafraichirEnSilence,
                               std::function<bool()> occupe, Horloge &horloge = Horloge::systeme());
    ~RafraichissementSilencieux() override;

    // Follows the host's visibility and the application's state, and arms
    // the beat.
    void demarrerBattement();
    // Stops everything; a second call does nothing.
    void arreterBattement();

    // The application's state changed (connected by demarrerBattement; the
    // host may forward it too).
    void surEtatApplication(Qt::ApplicationState etat);

    bool actif() const { return actif_; }
    qint64 dernierBattement() const { return dernier_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void armer();
    void battre();
    void surVisibilite();
    bool estVisible() const;
    bool peutBattre() const;

    QPointer<QWidget> hote_;
    std::function<void()> rafraichir_;
    std::function<bool()> occupe_;
    Horloge &horloge_;
    Subscription minuterie_;
    QMetaObject::Connection etatApplication_;
    bool actif_ = false;
    bool suivi_ = false;
    qint64 dernier_ = 0;
};

} // namespace kovra
