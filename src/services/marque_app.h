#pragma once
// The brand under which the application presents itself: its display name
// (window title, About sheet, signature of reports and notifications) and an
// optional colour that, when set, wins over the workspace's in the theme.
// One instance for the process; it keeps its built-in values unless a caller
// changes them, and emits changed() when it does.
#include <QColor>
#include <QObject>
#include <QString>
#include <optional>

namespace kovra {

class MarqueApp : public QObject
{
    Q_OBJECT
public:
    static inline const QString kNomIntegre = QStringLiteral("Kovra Voravoda");

    static MarqueApp &instance();

    const QString &nom() const { return nom_; }
    const std::optional<QColor> &couleur() const { return couleur_; }

    // Emit changed() only when the value differs.
    void setNom(const QString &nom);
    void setCouleur(std::optional<QColor> couleur);

    // Six hexadecimal digits, fully opaque: every '#' is removed and the
    // surrounding blanks trimmed first; anything else gives no colour.
    static std::optional<QColor> lireCouleur(const QString &texte);

Q_SIGNALS:
    void changed();

private:
    MarqueApp() = default;

    QString nom_ = kNomIntegre;
    std::optional<QColor> couleur_;
};

} // namespace kovra
