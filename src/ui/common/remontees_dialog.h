#pragma once
// Before an agent generates a report of their work, the optional question
// of the difficulties met and the suggestions they would make; the caller
// writes the answers into the report (an empty answer adds nothing):
//
//   const std::optional<Remontees> r = co_await demanderRemontees(self);
//   if (!r)
//       co_return;                    // "Annuler": no report
//   rapport.remontees = *r;           // both texts trimmed, possibly empty
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QDialog;

namespace kovra {

struct Remontees
{
    QString difficultes;
    QString suggestions;
    bool operator==(const Remontees &) const = default;
};

class RemonteesDialog;

// Nothing when the agent cancelled (or no window could show the dialog).
QCoro::Task<std::optional<Remontees>> demanderRemontees(QPointer<QWidget> contexte);

// The dialog, opened (not waited for): for callers that are not coroutines
// and for tests. `reponse` is called once, when it closes.
class RemonteesDialog
{
public:
    static constexpr int kLargeur = 480;
    static constexpr int kMaxCaracteres = 3000;

    static QDialog *ouvrir(QWidget *parent, std::function<void(std::optional<Remontees>)> reponse);
};

} // namespace kovra
