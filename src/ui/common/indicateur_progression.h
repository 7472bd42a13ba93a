#pragma once
// A small turning ring that says work is under way (loading, counting,
// sending), in the progress colour of the theme.
//
//   auto *attente = new IndicateurProgression(18, this);   // 18 px across
#include <QTimer>
#include <QWidget>

namespace kovra {

class IndicateurProgression : public QWidget
{
    Q_OBJECT
public:
    explicit IndicateurProgression(int diametre = 24, QWidget *parent = nullptr);

    QSize sizeHint() const override { return {diametre_, diametre_}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int diametre_;
    int angle_ = 0;
    QTimer minuterie_;
};

} // namespace kovra
