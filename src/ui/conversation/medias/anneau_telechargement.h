#pragma once
// The ring that says a media file is downloading: the part received when
// the size is known, a turning arc otherwise. Drawn by the photo viewer over
// its own surface and shown as a widget by the video page and the voice-note
// player; it turns only while shown.
#include <QColor>
#include <QTimer>
#include <QWidget>
#include <optional>

class QPainter;

namespace kovra {

void dessinerAnneau(QPainter &p, const QRectF &zone, std::optional<double> fraction, int angle, const QColor &couleur);

class AnneauTelechargement : public QWidget
{
    Q_OBJECT
public:
    explicit AnneauTelechargement(int diametre = 36, QWidget *parent = nullptr);

    void setFraction(std::optional<double> fraction);
    // White by default (over a photo or a video); the accent over a bubble.
    void setCouleur(const QColor &couleur);
    std::optional<double> fraction() const { return fraction_; }
    QSize sizeHint() const override { return {diametre_ + 8, diametre_ + 8}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int diametre_;
    int angle_ = 0;
    std::optional<double> fraction_;
    QColor couleur_ = Qt::white;
    QTimer tour_;
};

} // namespace kovra
