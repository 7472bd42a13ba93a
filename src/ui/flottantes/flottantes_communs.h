#pragma once
// The pieces the floating conversation and e-mail windows share:
// - CoucheFlottante: a layer laid over the whole main window, above every
//   screen, that takes pointer events only where it shows something (its
//   mask); layers keep their rank among themselves (e-mail above chat) and
//   stay above what the window gains later, sheets excepted;
// - CarteFlottante: the window's card (shadow, page background, top corners
//   rounded 18, bottom ones 18 or square, the change animated over 200 ms)
//   whose title bar is painted in the accent colour;
// - BulleFlottante: a round bubble that tells a click from a long press;
// - VoileFlottant: the dimmed screen behind a window on a narrow screen.
#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

namespace kovra {

// The accent of the floating windows, their bubbles and badges.
inline const QColor kAccentFlottant = QColor::fromRgb(0xE4, 0x32, 0x2B);

class CoucheFlottante : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kLargeurLarge = 760;

    // `rang`: layers of higher rank lie above those of lower rank.
    CoucheFlottante(QWidget *hote, int rang);
    ~CoucheFlottante() override;

    int rang() const { return rang_; }
    bool large() const { return width() >= kLargeurLarge; }
    // Raises the layers of the window in their ranks' order.
    static void releverLesCouches(QWidget *hote);

protected:
    // Places the children for the layer's size and gives the region that
    // takes the pointer (empty: the layer is hidden).
    virtual QRegion placer() = 0;
    // Asks for placer() on the next turn of the event loop (several changes
    // in a row place once).
    void replacer();
    void replacerMaintenant();
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int rang_;
    bool replacementPrevu_ = false;
};

class CarteFlottante : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kOmbre = 10;
    static constexpr int kRayon = 18;
    static constexpr int kDureeFormeMs = 200;

    explicit CarteFlottante(QWidget *parent = nullptr);

    // Bottom corners rounded (wide screen) or square (narrow).
    void setCoinsBasArrondis(bool arrondis);
    // The height of the accent band at the top (the title bar).
    void setHauteurTitre(int hauteur);
    qreal rayonBas() const { return rayonBas_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal rayonBas_ = kRayon;
    int hauteurTitre_ = 0;
    QVariantAnimation forme_;
};

class BulleFlottante : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kAppuiLongMs = 550;

    BulleFlottante(int diametre, QWidget *parent = nullptr);
    int diametre() const { return diametre_; }

Q_SIGNALS:
    void appuye();
    void appuiLong();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

    int diametre_;

private:
    QTimer long_;
    bool longFait_ = false;
};

class VoileFlottant : public QWidget
{
    Q_OBJECT
public:
    explicit VoileFlottant(QWidget *parent = nullptr);

Q_SIGNALS:
    void touche();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};

} // namespace kovra
