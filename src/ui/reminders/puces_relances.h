#pragma once
// The chips of the reminder screens (channel filter, next time of a closed
// reminder): checkable pills in the accent red when chosen, laid out in rows
// that wrap to the width, so that a narrow window never cuts one.
#include <QLayout>
#include <QList>

class QPushButton;

namespace kovra {

class FluxPuces : public QLayout
{
public:
    explicit FluxPuces(QWidget *parent = nullptr, int espacement = 8);
    ~FluxPuces() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem *itemAt(int index) const override { return items_.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largeur) const override { return placer(QRect(0, 0, largeur, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override { return minimumSize(); }
    void setGeometry(const QRect &rect) override;

private:
    int placer(const QRect &rect, bool appliquer) const;

    QList<QLayoutItem *> items_;
    int espacement_;
};

QPushButton *puceRelance(const QString &texte);

} // namespace kovra
