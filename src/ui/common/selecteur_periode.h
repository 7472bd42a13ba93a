#pragma once
// The row of chips with which a report chooses its period: "Aujourd'hui",
// "Hier", "Cette semaine", "Ce mois" and a range of days picked in a
// calendar ("Période choisie", then the range's own label). Once laid out,
// and after every change, it tells its screen the start (inclusive), the
// end (exclusive) and the label of the period:
//
//   auto *periode = new SelecteurPeriode(
//       [this](const QDateTime &debut, const QDateTime &fin, const QString &libelle) {
//           recharger(debut, fin);
//           titre_->setText(libelle);
//       });                                   // PeriodeTotaux::Mois first
//
// The calendar offers the days from 1 January of the year before last to
// today; cancelling it changes nothing.
#include "models/periode_totaux.h"
#include "ui/common/choix_plage_dates.h"

#include <QCoroTask>
#include <QDateTime>
#include <QWidget>
#include <functional>
#include <optional>

class QButtonGroup;
class QPushButton;

namespace kovra {

class SelecteurPeriode : public QWidget
{
    Q_OBJECT
public:
    using SurChangement = std::function<void(const QDateTime &debut, const QDateTime &fin, const QString &libelle)>;
    // Opens the calendar; tests give their own.
    using ChoisirPlage = std::function<QCoro::Task<std::optional<PlageDates>>(
        QPointer<QWidget> contexte, BornesCalendrier bornes, std::optional<PlageDates> initiale)>;

    struct Options
    {
        PeriodeTotaux initiale = PeriodeTotaux::Mois;
        ChoisirPlage choisirPlage; // empty: choisirPlageDates
        std::function<QDateTime()> maintenant; // empty: the present moment
    };

    explicit SelecteurPeriode(SurChangement onChanged, QWidget *parent = nullptr);
    SelecteurPeriode(SurChangement onChanged, Options options, QWidget *parent = nullptr);

    PeriodeTotaux periode() const { return periode_; }
    std::optional<QDate> premierJour() const { return premier_; }
    std::optional<QDate> dernierJour() const { return dernier_; }
    QPushButton *puce(PeriodeTotaux periode) const;
    // What a tap on a chip does.
    void choisir(PeriodeTotaux periode);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> choisirPlage();
    void publier();
    void rafraichirPuces();
    QDateTime maintenant() const;

    SurChangement onChanged_;
    Options options_;
    PeriodeTotaux periode_;
    std::optional<QDate> premier_;
    std::optional<QDate> dernier_;
    QList<QPushButton *> puces_;
    bool premierePublication_ = false;
    bool calendrierOuvert_ = false;
};

} // namespace kovra
