#pragma once
// Showing a failure to the user. `messageErreur` turns any failure into its
// French text (a server function's own message, a backend error's message,
// else the error's text with its technical prefixes removed; network
// failures get a sentence of their own); `afficherErreur` shows that text in
// a dialog titled after the failed operation, with "Compris":
//
//   std::exception_ptr echec;
//   try {
//       co_await depot.enregistrer(fiche);
//   } catch (...) {
//       echec = std::current_exception();
//   }
//   if (echec)
//       co_await afficherErreur(self, echec, QStringLiteral("Enregistrement impossible"));
//
// (A coroutine cannot wait inside a catch block, hence the exception_ptr.)
// `contexte` is a guarded pointer: when the screen is gone by then, the
// dialog opens on the root window; code without a view of its own calls
// `afficherErreurRacine`. Without any window, nothing is shown.
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>

class QDialog;

namespace kovra {

inline const QString kTitreErreurParDefaut = QStringLiteral("Opération impossible");

QString messageErreur(const std::exception_ptr &erreur);
QString messageErreur(const std::exception &erreur);
// The text form of a failure that is not an exception (a status, a reply).
QString messageErreur(const QString &texteBrut);

QCoro::Task<void> afficherErreur(QPointer<QWidget> contexte, std::exception_ptr erreur,
                                 QString titre = kTitreErreurParDefaut);
QCoro::Task<void> afficherErreur(QPointer<QWidget> contexte, QString texteBrut,
                                 QString titre = kTitreErreurParDefaut);
QCoro::Task<void> afficherErreurRacine(std::exception_ptr erreur, QString titre = kTitreErreurParDefaut);
QCoro::Task<void> afficherErreurRacine(QString texteBrut, QString titre = kTitreErreurParDefaut);

// The dialog itself, opened (not waited for) on `parent`'s window: for
// callers that are not coroutines. Null when there is no window.
QDialog *ouvrirDialogueErreur(QWidget *parent, const QString &texte, const QString &titre = kTitreErreurParDefaut);

} // namespace kovra
