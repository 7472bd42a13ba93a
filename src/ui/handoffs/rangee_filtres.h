#pragma once
// The filter controls of a list screen in a row that wraps, left aligned,
// onto as many rows as its width needs.
#include <QLayout>
#include <QList>

namespace kovra {

class RangeeFiltres : public QLayout
{
public:
    explicit RangeeFiltres(QWidget *parent = nullptr, int espace = 12);
    ~RangeeFiltres() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(items_.size()); }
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

} // namespace kovra
