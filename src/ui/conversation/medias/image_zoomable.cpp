#include "ui/conversation/medias/image_zoomable.h"

#include "platform/plugins/file_cache.h"
#include "ui/common/icones.h"
#include "ui/conversation/medias/anneau_telechargement.h"

#include <QGestureEvent>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace kovra {

namespace {

QTransform melange(const QTransform &a, const QTransform &b, qreal t)
{
    const auto m = [t](qreal x, qreal y) { return x + (y - x) * t; };
    return QTransform(m(a.m11(), b.m11()), m(a.m12(), b.m12()), m(a.m21(), b.m21()), m(a.m22(), b.m22()),
                      m(a.dx(), b.dx()), m(a.dy(), b.dy()));
}

} // namespace

ImageZoomable::ImageZoomable(const QString &adresse, QWidget *parent, FileCache *cache)
    : QWidget(parent)
    , adresse_(adresse)
    , animation_(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_AcceptTouchEvents);
    grabGesture(Qt::PinchGesture);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    animation_->setDuration(kAnimationMs);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);

    auto *attente = new QTimer(this);
    attente->setInterval(40);
    connect(attente, &QTimer::timeout, this, [this, attente] {
        if (etat_ != Etat::chargement) {
            attente->stop();
            return;
        }
        angleAttente_ = (angleAttente_ + 24) % 360;
        update();
    });
    attente->start();

    FileCache &fichiers = cache ? *cache : FileCache::instance();
    suivi_ = fichiers.suivre(QUrl(adresse), [this](const EtatTelechargement &e) {
        if (e.erreur) {
            etat_ = Etat::echec;
            update();
            Q_EMIT etatChange(etat_);
            return;
        }
        if (!e.fichier) {
            progression_ = e.fraction();
            update();
            return;
        }
        QImageReader lecteur(*e.fichier);
        lecteur.setAutoTransform(true);
        image_ = lecteur.read();
        etat_ = image_.isNull() ? Etat::echec : Etat::affichee;
        update();
        Q_EMIT etatChange(etat_);
    });
}

ImageZoomable::~ImageZoomable() = default;

bool ImageZoomable::animationEnCours() const
{
    return animation_->state() == QAbstractAnimation::Running;
}

void ImageZoomable::setTransformation(const QTransform &t)
{
    transformation_ = t;
    update();
}

void ImageZoomable::doubleClicEn(const QPointF &point)
{
    QTransform cible;
    if (transformation_.m11() > 1.05 || transformation_.m22() > 1.05)
        cible = QTransform();
    else
        cible = QTransform(kEchelleDoubleClic, 0, 0, kEchelleDoubleClic, -(kEchelleDoubleClic - 1) * point.x(),
                           -(kEchelleDoubleClic - 1) * point.y());
    const QTransform depart = transformation_;
    animation_->stop();
    animation_->disconnect(this);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this, depart, cible](const QVariant &v) { setTransformation(melange(depart, cible, v.toReal())); });
    animation_->start();
}

QTransform ImageZoomable::borne(QTransform t) const
{
    const qreal s = std::clamp(t.m11(), kEchelleMin, kEchelleMax);
    // The zoomed photo keeps covering the widget: no empty band opens at an edge.
    const qreal dx = std::clamp(t.dx(), width() * (1 - s), 0.0);
    const qreal dy = std::clamp(t.dy(), height() * (1 - s), 0.0);
    return QTransform(s, 0, 0, s, dx, dy);
}

void ImageZoomable::zoomerAutour(const QPointF &point, qreal facteur)
{
    animation_->stop();
    const qreal s = transformation_.m11();
    const qreal nouvelle = std::clamp(s * facteur, kEchelleMin, kEchelleMax);
    const qreal k = nouvelle / s;
    // The point under the cursor stays where it is.
    QTransform t(nouvelle, 0, 0, nouvelle, point.x() - k * (point.x() - transformation_.dx()),
                 point.y() - k * (point.y() - transformation_.dy()));
    setTransformation(borne(t));
}

void ImageZoomable::mouseDoubleClickEvent(QMouseEvent *event)
{
    doubleClicEn(event->position());
}

void ImageZoomable::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        glisse_ = event->position();
}

void ImageZoomable::mouseMoveEvent(QMouseEvent *event)
{
    if (!glisse_)
        return;
    const QPointF d = event->position() - *glisse_;
    glisse_ = event->position();
    QTransform t = transformation_;
    t.setMatrix(t.m11(), 0, 0, 0, t.m22(), 0, t.dx() + d.x(), t.dy() + d.y(), 1);
    setTransformation(borne(t));
}

void ImageZoomable::mouseReleaseEvent(QMouseEvent *)
{
    glisse_.reset();
}

void ImageZoomable::wheelEvent(QWheelEvent *event)
{
    const qreal crans = event->angleDelta().y() / 120.0;
    if (crans != 0)
        zoomerAutour(event->position(), std::pow(1.25, crans));
}

bool ImageZoomable::event(QEvent *event)
{
    if (event->type() == QEvent::Gesture) {
        auto *geste = static_cast<QGestureEvent *>(event);
        if (auto *pince = static_cast<QPinchGesture *>(geste->gesture(Qt::PinchGesture))) {
            zoomerAutour(mapFromGlobal(pince->centerPoint().toPoint()), pince->scaleFactor());
            return true;
        }
    }
    return QWidget::event(event);
}

void ImageZoomable::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (etat_ == Etat::echec) {
        const QRectF zone(width() / 2.0 - 32, height() / 2.0 - 32, 64, 64);
        Icones::dessiner(p, zone, QStringLiteral("broken_image"), QColor(255, 255, 255, 138));
        return;
    }
    if (etat_ == Etat::chargement) {
        dessinerAnneau(p, QRectF(width() / 2.0 - 18, height() / 2.0 - 18, 36, 36), progression_, angleAttente_,
                       Qt::white);
        return;
    }
    QSizeF taille = image_.size();
    taille.scale(size(), Qt::KeepAspectRatio);
    const QRectF ajustee(QPointF((width() - taille.width()) / 2, (height() - taille.height()) / 2), taille);
    p.setTransform(transformation_);
    p.drawImage(ajustee, image_);
}

} // namespace kovra
