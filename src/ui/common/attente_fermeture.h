#pragma once
// Waiting, in a coroutine, for a dialog or a sheet to close. The wait ends
// when the window closes or when it goes away without closing (its parent
// window torn down), so a caller never waits for ever; it is safe for
// windows that delete themselves on close.
//
//   QPointer<QDialog> d = ouvrirDialogueErreur(this, texte);
//   const int code = co_await attendreFermeture(d);   // QDialog::Accepted, Rejected...
#include <QCoroTask>
#include <QVariant>

class QDialog;
class QObject;

namespace kovra {

// The dialog's result code; QDialog::Rejected when it went away unclosed
// or was null.
QCoro::Task<int> attendreFermeture(QDialog *dialogue);

} // namespace kovra
