#pragma once
// Asking the user to confirm an action before it is done (removing a link,
// a shortcut...): a title, a sentence, "Annuler" (or the caller's word for
// keeping things as they are) and the action's own button, red when the
// action destroys something. It never blocks in a
// nested event loop:
//
//   if (!co_await confirmer(self, QStringLiteral("Supprimer ce lien ?"), texte, QStringLiteral("Supprimer"), true))
//       co_return;
//
// Closing the dialog in any other way (Escape, the window going away) is
// "Annuler".
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

class QDialog;

namespace kovra {

// The dialog, opened (not waited for) on `parent`'s window; accepted by the
// action's button. Null without a parent.
QDialog *ouvrirConfirmation(QWidget *parent, const QString &titre, const QString &texte, const QString &libelleAction,
                            bool destructive, const QString &libelleAnnuler = QStringLiteral("Annuler"));

// True when the action's button was pressed; false at once when the
// context is gone.
QCoro::Task<bool> confirmer(QPointer<QWidget> contexte, QString titre, QString texte, QString libelleAction,
                            bool destructive, QString libelleAnnuler = QStringLiteral("Annuler"));

} // namespace kovra
