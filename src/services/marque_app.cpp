#include "services/marque_app.h"

#include <QRegularExpression>

namespace kovra {

MarqueApp &MarqueApp::instance()
{
    static MarqueApp marque;
    return marque;
}

void MarqueApp::setNom(const QString &nom)
{
    if (nom == nom_)
        return;
    nom_ = nom;
    Q_EMIT changed();
}

void MarqueApp::setCouleur(std::optional<QColor> couleur)
{
    if (couleur == couleur_)
        return;
    couleur_ = couleur;
    Q_EMIT changed();
}

std::optional<QColor> MarqueApp::lireCouleur(const QString &texte)
{
    static const QRegularExpression sixHex(QStringLiteral("^[0-9a-fA-F]{6}$"));
    QString digits = texte;
    digits.remove(QLatin1Char('#'));
    digits = digits.trimmed();
    if (!sixHex.match(digits).hasMatch())
        return std::nullopt;
    const uint rgb = digits.toUInt(nullptr, 16);
    return QColor::fromRgb(0xFF000000u | rgb);
}

} // namespace kovra
