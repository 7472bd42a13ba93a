#pragma once
// The calendar in which a user picks a range of days: a first click sets
// the first day, a second the last (clicked earlier, it becomes the first);
// "Valider" gives the range, "Annuler" or closing gives nothing. A range
// given at opening is shown selected.
//
//   std::optional<PlageDates> p = co_await choisirPlageDates(self, {QDate(2025, 1, 1), QDate::currentDate()});
#include <QCoroTask>
#include <QDate>
#include <QDialog>
#include <QPointer>
#include <optional>

class QCalendarWidget;
class QLabel;
class QPushButton;

namespace kovra {

struct PlageDates
{
    QDate premier;
    QDate dernier;
    bool operator==(const PlageDates &) const = default;
};

class ChoixPlageDates : public QDialog
{
    Q_OBJECT
public:
    ChoixPlageDates(QDate min, QDate max, std::optional<PlageDates> initiale, QWidget *parent = nullptr);

    // The range as now picked (a lone first day gives a one-day range).
    std::optional<PlageDates> plage() const;
    // What a click on a day does.
    void cliquer(QDate jour);
    QCalendarWidget *calendrier() const { return calendrier_; }
    QPushButton *boutonValider() const { return valider_; }

private:
    void surligner();

    QCalendarWidget *calendrier_ = nullptr;
    QLabel *resume_ = nullptr;
    QPushButton *valider_ = nullptr;
    std::optional<QDate> premier_;
    std::optional<QDate> dernier_;
    QList<QDate> surlignes_;
};

struct BornesCalendrier
{
    QDate min;
    QDate max;
};

QCoro::Task<std::optional<PlageDates>> choisirPlageDates(QPointer<QWidget> contexte, BornesCalendrier bornes,
                                                         std::optional<PlageDates> initiale = std::nullopt);
// The same calendar under a title of the caller's ("Choisir la période" above).
QCoro::Task<std::optional<PlageDates>> choisirPlageDatesTitree(QPointer<QWidget> contexte, BornesCalendrier bornes,
                                                               std::optional<PlageDates> initiale, QString titre);

} // namespace kovra
