#pragma once
// Withdrawing a queued piece after the person confirms it: the summary of
// what it undoes (resumerRetrait), the confirmation dialog, the withdrawal
// (retirerPieceDeLaFile, which refuses a piece that has left or is
// leaving) and the message that says how it went. Used by the queued-piece
// and blocked-piece sheets, and by the cash desk on a queued cash entry.
#include "data/retrait_file.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class QDialog;

namespace kovra {

// The confirmation dialog of a summary, opened (not waited for) on
// `parent`'s window: "Garder" rejects it, "Retirer définitivement" accepts it.
QDialog *ouvrirConfirmationRetrait(QWidget *parent, const ResumeRetrait &resume);

// Asks for the confirmation and withdraws the piece; true when it was
// withdrawn. `resume` is the summary the caller already has, if any.
QCoro::Task<bool> retirerAvecConfirmation(QPointer<QWidget> contexte, db::OutboxRow row,
                                          std::optional<ResumeRetrait> resume = std::nullopt);

// The same from a piece's local identifier (of the signed-in user's
// workspace); false without a user or an identifier, and when the piece has
// already left the device (the user is told).
QCoro::Task<bool> retirerParIdentifiant(QPointer<QWidget> contexte, QString localId);

} // namespace kovra
