#pragma once
// One destination of the home shell's rail or bottom bar: the tab's icon in
// a pill, its count in a small red badge over the icon's top right corner
// ("99+" from 100 on, nothing below 1), and its label under it. The selected
// destination shows its selected icon in red on a pill tinted red, its label
// in bold red; in the bottom bar a newly selected icon springs in (scaled
// from 0.82 to 1 in 220 ms with a slight overshoot).
#include <QAbstractButton>

class QVariantAnimation;

namespace kovra {

// Draws `icone` in `zone` with the count's badge over its top right corner.
void dessinerIconeBadgee(QPainter &painter, const QRectF &zone, const QString &icone, const QColor &couleur,
                         int compte);
// The badge's text: "" below 1, "99+" from 100 on.
QString texteBadge(int compte);

class BoutonOnglet : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 220;

    BoutonOnglet(const QString &icone, const QString &iconeChoisie, const QString &libelle, QWidget *parent = nullptr);

    void setIcones(const QString &icone, const QString &iconeChoisie);
    void setLibelle(const QString &libelle);
    QString libelle() const { return text(); }
    void setBadge(int compte);
    int badge() const { return badge_; }
    // Selected; with `animer`, the selected icon springs in.
    void setChoisi(bool choisi, bool animer = false);
    bool choisi() const { return choisi_; }
    // The icon currently drawn.
    QString iconeAffichee() const { return choisi_ ? iconeChoisie_ : icone_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString icone_;
    QString iconeChoisie_;
    int badge_ = 0;
    bool choisi_ = false;
    bool survol_ = false;
    qreal echelle_ = 1.0;
    QVariantAnimation *animation_ = nullptr;
};

} // namespace kovra
