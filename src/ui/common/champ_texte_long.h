#pragma once
// A multi-line text field of the forms: its label above, a hint inside,
// a height that grows with the text between a first and a last number of
// lines (then it scrolls), and, when a maximum is given, a counter
// "n / max" under it and no character beyond the maximum (typed or pasted).
//
//   auto *difficultes = new ChampTexteLong(QStringLiteral("Difficultés rencontrées"),
//                                          QStringLiteral("Ce qui vous a gêné…"), 3, 6, 3000);
//   QString texte = difficultes->texte();
#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace kovra {

class ChampTexteLong : public QWidget
{
    Q_OBJECT
public:
    ChampTexteLong(QString label, QString aide, int lignesMin = 3, int lignesMax = 6, int maxCaracteres = 0,
                   QWidget *parent = nullptr);

    QString texte() const;
    void setTexte(const QString &texte);
    QPlainTextEdit *editeur() const { return editeur_; }
    QLabel *compteur() const { return compteur_; }
    int maxCaracteres() const { return max_; }

Q_SIGNALS:
    void texteChange();

private:
    void surChangement();
    void ajusterHauteur();

    QPlainTextEdit *editeur_ = nullptr;
    QLabel *compteur_ = nullptr;
    int lignesMin_;
    int lignesMax_;
    int max_;
    bool enCorrection_ = false;
};

} // namespace kovra
