#pragma once
// The one breakpoint between the narrow and the wide layouts of the
// application: a window at least 820 logical pixels wide is wide. The home
// shell chooses its rail or its bottom bar with it, the app bar whether to
// show the logo, and screens their own arrangement; the comparison is made
// at each call, so a resized window changes layout at its next layout pass.
class QWidget;

namespace kovra {

class Responsive
{
public:
    static constexpr double kLargeurMin = 820.0;

    static bool isWide(double largeurFenetre) { return largeurFenetre >= kLargeurMin; }
    // The width of the widget's window (the widget itself when it has none);
    // a null widget is narrow.
    static bool isWide(const QWidget *widget);
};

} // namespace kovra
