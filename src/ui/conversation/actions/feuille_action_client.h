#pragma once
// Recording an action taken with a customer from the customer record panel:
// the sheet collects the action, its result, a note and an optional recall
// date; "Enregistrer" writes the one-line summary as an internal note of
// the conversation (not awaited: a failed write is only logged) and gives
// the summary back to the panel. The recall date goes into the summary
// only: no reminder is created.
#include <QCoroTask>
#include <QDate>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class QCalendarWidget;

namespace kovra {

// The summary when the agent saved, nothing when the sheet was dismissed.
QCoro::Task<std::optional<QString>> consignerActionClient(QPointer<QWidget> contexte, QString authorName,
                                                          QString authorUid, QString conversationId, QString tenantId);

// The recall date picker: days from `premier` to `dernier`, `propose`
// selected; "Annuler" and "Choisir".
class ChoixDateRappel : public QDialog
{
    Q_OBJECT
public:
    ChoixDateRappel(QDate propose, QDate premier, QDate dernier, QWidget *parent = nullptr);
    QCalendarWidget *calendrier() const { return calendrier_; }
    QDate date() const;

private:
    QCalendarWidget *calendrier_ = nullptr;
};

} // namespace kovra
