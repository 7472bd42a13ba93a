#pragma once
// Two small pieces of the update views: a circular progress indicator
// (a value, or a turning arc when the value is unknown) and a text cut to a
// number of lines with an ellipsis.
#include <QLabel>
#include <QLayout>
#include <QList>
#include <QWidget>
#include <optional>

class QVariantAnimation;

namespace kovra {

class AnneauProgres : public QWidget
{
    Q_OBJECT
public:
    explicit AnneauProgres(int taille = 18, QWidget *parent = nullptr);

    // 0 to 1, or none for the turning arc.
    void setValeur(std::optional<double> valeur);
    const std::optional<double> &valeur() const { return valeur_; }
    QSize sizeHint() const override { return QSize(taille_, taille_); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void animer();

    int taille_;
    std::optional<double> valeur_;
    QVariantAnimation *rotation_ = nullptr;
    double angle_ = 0;
};

// Buttons in a row aligned on the right that wraps onto more rows, right
// aligned too, when the width is too small for all of them.
class RangeeBoutons : public QLayout
{
public:
    explicit RangeeBoutons(QWidget *parent = nullptr, int espace = 8);
    ~RangeeBoutons() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largeur) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    int disposer(const QRect &rect, bool appliquer) const;

    QList<QLayoutItem *> items_;
    int espace_;
};

// The update views' card: the theme's surface with a thin outline and round corners.
void peindreCarte(QWidget *carte);

} // namespace kovra
