#pragma once
// Waiting for a window opened without blocking (QDialog::open, a page) to go
// away: the task ends when the dialog finishes or when it is destroyed first
// (its parent closed), so that no awaiting caller is left hanging.
#include <QCoroTask>

class QDialog;
class QWidget;

namespace kovra {

// The dialog's result code; QDialog::Rejected when it was destroyed.
QCoro::Task<int> attendreFinDialogue(QDialog *dialog);

// Pushes `page` on the navigator of `context` (the root one when it has
// none) and ends when the page is gone. Without any navigator (a window of
// its own, tests), the page is shown over `context`'s window instead. The
// page closes itself with close().
QCoro::Task<void> montrerPage(QWidget *context, QWidget *page);

} // namespace kovra
