#include "ui/auth/help_button.h"

#include "ui/auth/auth_icons.h"

#include <QEvent>

namespace kovra {

HelpButton::HelpButton(QWidget *parent) : QToolButton(parent)
{
    setObjectName(QStringLiteral("helpButton"));
    setAccessibleName(kAccessibleName);
    setToolTip(kAccessibleName);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kSide, kSide);
    setIconSize(QSize(22, 22));
    applyColors();
}

void HelpButton::changeEvent(QEvent *event)
{
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

void HelpButton::applyColors()
{
    const QPalette pal = palette();
    setIcon(authIcon(AuthIcon::Help, 22, pal.color(QPalette::Highlight)));
    const QColor fill = pal.color(QPalette::AlternateBase);
    const QString css =
        QStringLiteral("QToolButton { background-color: %1; border: 1px solid %2; border-radius: %3px; }"
                       "QToolButton:hover { border-color: %4; }")
            .arg(fill.name(), pal.color(QPalette::Midlight).name())
            .arg(kSide / 2)
            .arg(pal.color(QPalette::Highlight).name());
    // A style sheet change can itself re-polish the palette: set it only once.
    if (css != styleSheet())
        setStyleSheet(css);
}

} // namespace kovra
