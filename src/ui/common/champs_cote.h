#pragma once
// Two fields side by side on a wide form, one under the other on a narrow
// one: from `seuil` pixels of width on, a row where the left field takes
// `partsGauche` shares and the right field one share, 12 pixels apart and
// aligned at their tops; below it, a column of both at full width, 16
// pixels apart.
//
//   new ChampsCote(champVille, champCodePostal, 2);      // 2/3 and 1/3
#include <QWidget>

class QBoxLayout;

namespace kovra {

class ChampsCote : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSeuilUsuel = 520;

    ChampsCote(QWidget *gauche, QWidget *droite, int partsGauche = 1, int seuil = kSeuilUsuel,
               QWidget *parent = nullptr);

    bool cote() const { return cote_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largeur) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void disposer(bool cote);

    QWidget *gauche_;
    QWidget *droite_;
    int parts_;
    int seuil_;
    bool cote_ = true;
    QBoxLayout *layout_ = nullptr;
};

} // namespace kovra
