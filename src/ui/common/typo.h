#pragma once
// Text sizes of the screens are given in logical pixels (12.5 for a note,
// 15 for a section title); this turns them into the font's point size at
// the desktop's reference density, so they read the same on every screen.
#include <QFont>

namespace kovra {

inline QFont policeDeTaille(QFont base, qreal pixelsLogiques, int poids = -1)
{
    base.setPointSizeF(pixelsLogiques * 0.75);
    if (poids >= 0)
        base.setWeight(QFont::Weight(poids));
    return base;
}

} // namespace kovra
