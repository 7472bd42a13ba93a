#pragma once
// A photo of a conversation shown whole in the space it is given, that the
// agent zooms (wheel or pinch, between 1 and 6 times) and pans by dragging.
// A double click zooms 2.6 times with the clicked point kept where it is,
// or, once zoomed, goes back to the whole photo, in a short ease-out
// animation. The photo comes through the process's media cache: while it
// downloads a white ring shows the fraction received (or turns when the
// size is unknown); a photo that cannot be had gives a broken-image sign.
#include "utils/subscription.h"

#include <QImage>
#include <QTransform>
#include <QWidget>
#include <optional>

class QVariantAnimation;

namespace kovra {

class FileCache;

class ImageZoomable : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal kEchelleMin = 1.0;
    static constexpr qreal kEchelleMax = 6.0;
    static constexpr qreal kEchelleDoubleClic = 2.6;
    static constexpr int kAnimationMs = 220;

    enum class Etat { chargement, affichee, echec };

    // `cache`: the process's media cache when null.
    explicit ImageZoomable(const QString &adresse, QWidget *parent = nullptr, FileCache *cache = nullptr);
    ~ImageZoomable() override;

    const QString &adresse() const { return adresse_; }
    Etat etat() const { return etat_; }
    const QImage &image() const { return image_; }
    // The fraction downloaded, none while unknown.
    std::optional<double> progression() const { return progression_; }
    // The zoom and pan applied over the fitted photo.
    const QTransform &transformation() const { return transformation_; }
    void setTransformation(const QTransform &t);
    bool animationEnCours() const;
    // The double-click rule at a point of the widget.
    void doubleClicEn(const QPointF &point);

Q_SIGNALS:
    void etatChange(kovra::ImageZoomable::Etat etat);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;

private:
    void zoomerAutour(const QPointF &point, qreal facteur);
    QTransform borne(QTransform t) const;

    QString adresse_;
    Etat etat_ = Etat::chargement;
    QImage image_;
    std::optional<double> progression_;
    QTransform transformation_;
    QVariantAnimation *animation_ = nullptr;
    std::optional<QPointF> glisse_;
    int angleAttente_ = 0;
    Subscription suivi_;
};

} // namespace kovra
