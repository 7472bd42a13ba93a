#pragma once
// The large on-screen keypad of the counter: one number typed with the
// mouse or a touch screen (a quantity, a unit price, a discount), with
// addition and subtraction so that "12 + 6" validates 18. It opens as a
// bottom sheet and gives the number, or nothing when cancelled:
//
//   const auto qte = co_await PaveNumerique::saisir(this, "Quantité", produit.nom,
//                                                   {.valeur = 1, .max = stock});
//
// Going over `max` only warns (orange border, stock line); the caller decides.
#include "ui/common/forms/calcul_pave.h"

#include <QCoroTask>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QFrame;

namespace kovra {

class PaveNumeriqueVue : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        double valeur = 0;
        std::optional<double> max;
        QString suffixe;
        // A live explanation of the current result; empty text shows nothing.
        std::function<QString(double)> apercu;
    };

    PaveNumeriqueVue(const QString &libelle, const QString &sujet, Options options, QWidget *parent = nullptr);

    const CalculPave &calcul() const { return calcul_; }
    // Presses a key as the user would ("7", "+", "−", "⌫", "C", ".", "00").
    void appuyer(const QString &touche);
    void tout();

    QPushButton *touche(const QString &texte) const;
    QPushButton *boutonTout() const { return tout_; }
    QPushButton *boutonValider() const { return valider_; }
    QPushButton *boutonAnnuler() const { return annuler_; }
    QString texteResultat() const;
    QString lignePendante() const;
    QString ligneStock() const;
    QString texteApercu() const;
    bool depasse() const;

Q_SIGNALS:
    void valide(double resultat);
    void annule();

private:
    void rafraichir();

    Options options_;
    CalculPave calcul_;
    QLabel *pendante_ = nullptr;
    QLabel *resultat_ = nullptr;
    QLabel *suffixe_ = nullptr;
    QFrame *affichage_ = nullptr;
    QLabel *apercu_ = nullptr;
    QWidget *stock_ = nullptr;
    QLabel *stockIcone_ = nullptr;
    QLabel *stockTexte_ = nullptr;
    QPushButton *tout_ = nullptr;
    QPushButton *valider_ = nullptr;
    QPushButton *annuler_ = nullptr;
    QList<QPushButton *> touches_;
};

class PaveNumerique
{
public:
    static QCoro::Task<std::optional<double>> saisir(QWidget *context, const QString &libelle, const QString &sujet,
                                                     PaveNumeriqueVue::Options options = {});
};

} // namespace kovra
