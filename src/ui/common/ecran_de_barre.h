#pragma once
// The invisible marker the home shell puts around every screen it shows as
// a tab. A screen asks EcranDeBarre::dans() whether it sits in the bar (no
// back arrow, the navigation menu in its app bar, the "apps" icon on its
// menu button) or was pushed over another screen. Pages pushed from a tab
// live outside the marker, so they answer false even though the tab below
// them is marked.
#include <QIcon>
#include <QWidget>

namespace kovra {

class EcranDeBarre : public QWidget
{
    Q_OBJECT
public:
    // Takes `ecran` as its only child, filling it.
    explicit EcranDeBarre(QWidget *ecran, QWidget *parent = nullptr);

    QWidget *ecran() const { return ecran_; }

    // Whether a marker lies above `widget` (the widget itself included).
    static bool dans(const QWidget *widget);

private:
    QWidget *ecran_ = nullptr;
};

// The icon of a screen's menu button: the "apps" icon inside the bar, none
// (null) outside it, where the screen keeps its usual "more" icon.
QIcon iconeMenuEcran(const QWidget *widget);

} // namespace kovra
