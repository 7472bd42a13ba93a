#pragma once
// Showing a page and waiting for it to go away (dialogs: attendreFermeture,
// ui/common/attente_fermeture.h); the wait also ends when the page is
// destroyed first (its parent closed), so that no caller is left hanging.
#include "ui/common/attente_fermeture.h"

#include <QCoroTask>

class QDialog;
class QWidget;

namespace kovra {

// Pushes `page` on the navigator of `context` (the root one when it has
// none) and ends when the page is gone. Without any navigator (a window of
// its own, tests), the page is shown over `context`'s window instead. The
// page closes itself with close().
QCoro::Task<void> montrerPage(QWidget *context, QWidget *page);

} // namespace kovra
