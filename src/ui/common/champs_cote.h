#pragma once
// Two fields side by side on a wide form, one under the other on a narrow
// one: from `seuil` pixels of width on, a row where the left field takes
// `partsGauche` shares and the right field one share, 12 pixels apart and
// aligned at their tops; below it, a column of both at full width, 16
// pixels apart.
//
//   new ChampsCote(champVille, champCodePostal, 2);      // 2/3 and 1/3
//
// It places its two fields itself rather than through a layout: a parent
// layout asks a widget's own layout, not the widget, for its height at a
// width, and a box layout only knows the arrangement of the width it last
// had, so a pair that had to stack would be given the height of a row.
#include <QWidget>

namespace kovra {

class ChampsCote : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSeuilUsuel = 520;
    static constexpr int kEcartCote = 12;
    static constexpr int kEcartDessous = 16;

    ChampsCote(QWidget *gauche, QWidget *droite, int partsGauche = 1, int seuil = kSeuilUsuel,
               QWidget *parent = nullptr);

    bool cote() const { return cote_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largeur) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The left field's width in a row of `largeur`.
    int largeurGauche(int largeur) const;
    void placer();

    QWidget *gauche_;
    QWidget *droite_;
    int parts_;
    int seuil_;
    bool cote_ = true;
};

} // namespace kovra
