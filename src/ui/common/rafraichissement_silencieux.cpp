#include "ui/common/rafraichissement_silencieux.h"

#include <QEvent>
#include <QGuiApplication>

namespace kovra {

RafraichissementSilencieux::RafraichissementSilencieux(QWidget *hote, std::function<void()> rafraichirEnSilence,
                                                       std::function<bool()> occupe, Horloge &horloge)
    : QObject(hote), hote_(hote), rafraichir_(std::move(rafraichirEnSilence)), occupe_(std::move(occupe)),
      horloge_(horloge), dernier_(horloge.maintenantMs())
{
}

RafraichissementSilencieux::~RafraichissementSilencieux()
{
    arreterBattement();
}

void RafraichissementSilencieux::demarrerBattement()
{
    if (!actif_ && qGuiApp) {
        etatApplication_ = connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                                   &RafraichissementSilencieux::surEtatApplication);
    }
    if (!suivi_ && hote_) {
        hote_->installEventFilter(this);
        suivi_ = true;
    }
    actif_ = true;
    armer();
}

void RafraichissementSilencieux::arreterBattement()
{
    minuterie_.cancel();
    if (suivi_ && hote_)
        hote_->removeEventFilter(this);
    suivi_ = false;
    disconnect(etatApplication_);
    etatApplication_ = {};
    actif_ = false;
}

void RafraichissementSilencieux::armer()
{
    minuterie_ = horloge_.apres(kPeriodeMs, [this] {
        if (peutBattre())
            battre();
        armer();
    });
}

void RafraichissementSilencieux::battre()
{
    dernier_ = horloge_.maintenantMs();
    if (rafraichir_)
        rafraichir_();
}

bool RafraichissementSilencieux::estVisible() const
{
    if (!suivi_)
        return true;
    return hote_ && hote_->isVisible();
}

bool RafraichissementSilencieux::peutBattre() const
{
    return actif_ && hote_ && estVisible() && !(occupe_ && occupe_());
}

void RafraichissementSilencieux::surVisibilite()
{
    if (peutBattre() && horloge_.maintenantMs() - dernier_ >= kPeriodeMs)
        battre();
}

void RafraichissementSilencieux::surEtatApplication(Qt::ApplicationState etat)
{
    if (!actif_)
        return;
    if (etat == Qt::ApplicationActive) {
        if (peutBattre())
            battre();
        armer();
    } else {
        minuterie_.cancel();
    }
}

bool RafraichissementSilencieux::eventFilter(QObject *watched, QEvent *event)
{
    // A page shown again (its tab selected, the page above it closed) shows
    // the host again: Show reaches it, and the parents' Show its children.
    if (watched == hote_ && event->type() == QEvent::Show)
        surVisibilite();
    return QObject::eventFilter(watched, event);
}

} // namespace kovra
