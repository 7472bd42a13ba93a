#pragma once
// The standard look of a form field: the label above, the input in an
// outlined box with rounded corners of 10 and 14 pixels of inner space, the
// example as its hint, an optional leading element, an optional trailing
// element and trailing text inside the box, and the help text under it on
// up to 4 lines.
//
//   DecorationChamp d{QStringLiteral("Montant")};
//   d.aide = QStringLiteral("Hors frais de transfert");
//   d.exemple = QStringLiteral("150,00");
//   d.suffixeTexte = QStringLiteral("USD");
//   colonne->addWidget(decorationChamp(new QLineEdit, d));
#include <QString>
#include <QWidget>

class QLabel;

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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void appliquerStyle();

    QWidget *champ_;
    QLabel *label_ = nullptr;
    QWidget *aide_ = nullptr;
    QWidget *boite_ = nullptr;
    bool focus_ = false;
};

// Wraps `champ` (a QLineEdit, QPlainTextEdit, QComboBox, QSpinBox...) in the
// standard decoration; the hint goes to the field when it takes one.
ChampDecore *decorationChamp(QWidget *champ, const DecorationChamp &decoration);

} // namespace kovra
