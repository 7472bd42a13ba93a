#pragma once
// The standard look of a form field: the label above (none when empty), the
// input in an outlined box with rounded corners of 10 and 14 pixels of inner
// space, the example as its hint, an optional leading element, an optional
// trailing element and trailing text inside the box, and the help text
// under it on up to 4 lines. A drop-down (QComboBox) draws no frame of its
// own either: the box ends with an arrow that opens its list, and the list
// opens on the theme's surface.
//
//   DecorationChamp d{QStringLiteral("Montant")};
//   d.aide = QStringLiteral("Hors frais de transfert");
//   d.exemple = QStringLiteral("150,00");
//   d.suffixeTexte = QStringLiteral("USD");
//   colonne->addWidget(decorationChamp(new QLineEdit, d));
#include <QString>
#include <QWidget>

class QLabel;
class QToolButton;

namespace kovra {

struct DecorationChamp
{
    DecorationChamp(QString l = {}) : label(std::move(l)) {}

    QString label;
    QString aide;
    QString exemple;
    QWidget *prefixe = nullptr;
    QWidget *suffixe = nullptr;
    QString suffixeTexte;
};

class ChampDecore : public QWidget
{
    Q_OBJECT
public:
    ChampDecore(QWidget *champ, const DecorationChamp &decoration, QWidget *parent = nullptr);

    QWidget *champ() const { return champ_; }
    QLabel *label() const { return label_; }
    QWidget *aide() const { return aide_; }
    QWidget *boite() const { return boite_; }
    // The arrow that opens a drop-down (none for other fields).
    QToolButton *fleche() const { return fleche_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void appliquerStyle();

    QWidget *champ_;
    QLabel *label_ = nullptr;
    QWidget *aide_ = nullptr;
    QWidget *boite_ = nullptr;
    QToolButton *fleche_ = nullptr;
    bool focus_ = false;
};

// Wraps `champ` (a QLineEdit, QPlainTextEdit, QComboBox, QSpinBox...) in the
// standard decoration; the hint goes to the field when it takes one.
ChampDecore *decorationChamp(QWidget *champ, const DecorationChamp &decoration);

} // namespace kovra
