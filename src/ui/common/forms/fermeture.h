#pragma once
// Waiting for a window opened without blocking (QDialog::open, a page) to go
// away: the task ends when the dialog finishes or when it is destroyed first
// (its parent closed), so that no awaiting caller is left hanging.
#include <QCoroTask>

class QDialog;

namespace kovra {

// The dialog's result code; QDialog::Rejected when it was destroyed.
QCoro::Task<int> attendreFermeture(QDialog *dialog);

} // namespace kovra
