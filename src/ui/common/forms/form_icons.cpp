#include "ui/common/forms/form_icons.h"

#include "ui/common/icones.h"

#include <QGuiApplication>

namespace kovra {

namespace {

QString nomDuGlyphe(FormIcon icon)
{
    switch (icon) {
    case FormIcon::Recherche:
        return QStringLiteral("search");
    case FormIcon::ChevronGauche:
        return QStringLiteral("chevron_left");
    case FormIcon::ChevronDroite:
        return QStringLiteral("chevron_right");
    case FormIcon::ChevronBas:
        return QStringLiteral("arrow_drop_down");
    case FormIcon::Recharger:
        return QStringLiteral("refresh");
    case FormIcon::Copier:
        return QStringLiteral("content_copy");
    case FormIcon::OuvrirNavigateur:
        return QStringLiteral("open_in_browser");
    case FormIcon::WifiCoupe:
        return QStringLiteral("wifi_off");
    case FormIcon::Lampe:
        return QStringLiteral("flashlight_on");
    case FormIcon::Avertissement:
        return QStringLiteral("warning_amber");
    case FormIcon::Stock:
        return QStringLiteral("inventory_2");
    case FormIcon::Effacer:
        return QStringLiteral("backspace");
    case FormIcon::LuminositeAuto:
        return QStringLiteral("brightness_auto");
    case FormIcon::Soleil:
        return QStringLiteral("light_mode");
    case FormIcon::Lune:
        return QStringLiteral("dark_mode");
    case FormIcon::Guide:
        return QStringLiteral("menu_book");
    case FormIcon::Document:
        return QStringLiteral("description");
    case FormIcon::Confidentialite:
        return QStringLiteral("privacy_tip");
    case FormIcon::Courriel:
        return QStringLiteral("mail_outline");
    case FormIcon::Imprimante:
        return QStringLiteral("print");
    case FormIcon::Plus:
        return QStringLiteral("more_vert");
    case FormIcon::LienExterne:
        return QStringLiteral("open_in_new");
    }
    return QString();
}

} // namespace

QPixmap formIconPixmap(FormIcon icon, int size, const QColor &color, qreal devicePixelRatio)
{
    return Icones::pixmap(nomDuGlyphe(icon), size, color, devicePixelRatio);
}

QIcon formIcon(FormIcon icon, int size, const QColor &color)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    return QIcon(formIconPixmap(icon, size, color, ratio));
}

} // namespace kovra
