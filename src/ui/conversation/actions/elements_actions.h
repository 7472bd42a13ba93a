#pragma once
// Small pieces shared by the conversation's action sheets and dialogs: the
// list sheet of single choices, the stand-in of a sheet or page that a later
// module brings, the progress dialog of a write, and the red and hint texts.
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <optional>

class QDialog;
class QLabel;
class QPushButton;
class QWidget;

namespace kovra {

struct LigneChoix
{
    QString texte;
    QString sousTexte;
    QString icone;         // glyph name; empty with `lettre` set: a round avatar
    QString lettre;        // the avatar's letter
    bool selectionnee = false;
};

// A sheet titled `titre` (an optional hint under it) listing the rows; a
// tap closes it with the row's index; nothing when dismissed.
QCoro::Task<std::optional<int>> feuilleChoix(QPointer<QWidget> contexte, QString titre, QList<LigneChoix> lignes,
                                             QString indication = {});

// The stand-in of a sheet whose module comes later: its title and a
// sentence naming the module.
QCoro::Task<void> feuilleAVenir(QPointer<QWidget> contexte, QString titre, QString module);
// The stand-in of a page whose module comes later, pushed on the nearest
// navigator (a sheet when there is none).
void pageAVenir(QWidget *contexte, const QString &titre, const QString &module);

// A centred spinner the user cannot dismiss, window-modal over `contexte`.
QDialog *ouvrirProgression(QWidget *contexte);

// A filled red button (destructive confirmations).
QPushButton *boutonRouge(const QString &texte, QWidget *parent = nullptr);
// A small text in the hint colour, wrapped.
QLabel *texteIndice(const QString &texte, QWidget *parent = nullptr);

} // namespace kovra
