#pragma once
// The product logo: a speech bubble in the brand colour, ringed in white,
// holding a white "K". Drawn in code so that it stays sharp at any size and
// takes the brand colour of MarqueApp (the default red without one); it
// redraws when the brand changes.
#include <QColor>
#include <QPixmap>
#include <QWidget>

class QPainter;

namespace kovra {

class KovraLogo : public QWidget
{
    Q_OBJECT
public:
    // `taille`: the side of the square the logo is drawn in.
    explicit KovraLogo(int taille, QWidget *parent = nullptr);

    int taille() const { return taille_; }
    QSize sizeHint() const override;

    // The colour the logo is drawn in now.
    static QColor couleur();
    // Draws the logo in `square` (kept square, centred in it).
    static void paint(QPainter &painter, const QRectF &square, const QColor &couleur);
    // A square image of the logo, for window icons and the like.
    static QPixmap pixmap(int taille, qreal devicePixelRatio = 1.0);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int taille_;
};

} // namespace kovra
