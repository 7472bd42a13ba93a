#pragma once
// A small turning ring that says work is under way (loading, counting,
// sending), in the progress colour of the theme.
//
//   auto *attente = new IndicateurProgression(18, this);   // 18 px across
#include <QColor>
#include <QTimer>
#include <QWidget>

namespace kovra {

class IndicateurProgression : public QWidget
{
    Q_OBJECT
public:
    explicit IndicateurProgression(int diametre = 24, QWidget *parent = nullptr);

    QSize sizeHint() const override { return {diametre_, diametre_}; }
    // Another colour than the theme's progress colour (on a filled button:
    // white); an invalid colour goes back to the theme's.
    void setCouleur(const QColor &couleur);

    // A page holding only a ring centred in it: the loading page of a
    // stacked list.
    static QWidget *pageAttente(int diametre);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int diametre_;
    int angle_ = 0;
    QColor couleur_;
    QTimer minuterie_;
};

} // namespace kovra
