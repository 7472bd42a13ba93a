#pragma once
// The small line icons of the sign-in screen, drawn in code on a 24 x 24
// grid in the colour asked for.
#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace kovra {

enum class AuthIcon { Trend, Conversations, Receipt, Insights, Lock, Eye, EyeOff, Help };

QPixmap authIconPixmap(AuthIcon icon, int size, const QColor &color, qreal devicePixelRatio = 1.0);
QIcon authIcon(AuthIcon icon, int size, const QColor &color);

} // namespace kovra
