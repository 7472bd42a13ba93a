#pragma once
// The small pieces the customer record screens are drawn with: a labelled
// line (label in a fixed column in the hint colour, the value beside it,
// wrapping; a line with an empty value is not made at all), a section title
// in small letter-spaced capitals, a note in small hint-coloured type and a
// shaded box, and a switch row (title, subtitle, a painted switch). Colours come from the theme of the moment; the screens build
// these pieces again when the theme changes.
#include "ui/common/decoration_champ.h"

#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QTimer;

namespace kovra {

struct OptionsLigne
{
    // Drawn in this colour and semi-bold.
    std::optional<QColor> couleur;
    // A long press copies the value and tells "<label> copié".
    bool copiable = false;
    // Medium weight, or bold.
    bool gras = false;
    int largeurLibelle = 150;
};

class LigneFiche : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kAppuiLongMs = 550;

    LigneFiche(const QString &libelle, const QString &valeur, const OptionsLigne &options = {},
               QWidget *parent = nullptr);

    const QString &libelle() const { return libelle_; }
    const QString &valeur() const { return valeur_; }
    QLabel *etiquetteValeur() const { return valeurLabel_; }
    bool copiable() const { return copiable_; }
    // What a long press does.
    void copier();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString libelle_;
    QString valeur_;
    bool copiable_ = false;
    QLabel *valeurLabel_ = nullptr;
    QTimer *appui_ = nullptr;
};

// The line, or null when the trimmed value is empty.
LigneFiche *ligneFiche(const QString &libelle, const QString &valeur, const OptionsLigne &options = {});

// A painted on/off switch in the theme's primary colour.
class Interrupteur : public QAbstractButton
{
    Q_OBJECT
public:
    explicit Interrupteur(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A compact row: the title (semi-bold when asked), the subtitle under it in
// the hint colour, the switch at the end; a click anywhere on the row
// toggles it.
class LigneInterrupteur : public QWidget
{
    Q_OBJECT
public:
    LigneInterrupteur(const QString &titre, const QString &sousTitre, bool actif, bool titreGras = false,
                      QWidget *parent = nullptr);

    Interrupteur *interrupteur() const { return interrupteur_; }
    QLabel *titre() const { return titre_; }
    QLabel *sousTitre() const { return sousTitre_; }
    bool actif() const;
    void setSousTitre(const QString &texte);

Q_SIGNALS:
    void bascule(bool actif);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QLabel *titre_ = nullptr;
    QLabel *sousTitre_ = nullptr;
    Interrupteur *interrupteur_ = nullptr;
};

// A row that acts on a click anywhere on it (a chevron row, a fold-out
// header); unlike a button, its layout decides its height, so texts wrap.
class LigneCliquable : public QWidget
{
    Q_OBJECT
public:
    explicit LigneCliquable(QWidget *parent = nullptr);
    void click() { Q_EMIT clicked(); }

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// A drop-down of the record's forms, sized for short names; it goes in the
// standard field box (decorationChamp), which draws its outline and arrow.
QComboBox *listeDeroulante(const QString &nom);

QLabel *titreSectionFiche(const QString &titre);
QLabel *noteFiche(const QString &texte);
QLabel *boiteOmbree(const QString &texte);
QColor couleurIndice();

} // namespace kovra
