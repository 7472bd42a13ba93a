#pragma once
// The frame of the application's small dialogs (the error dialog, the
// confirmation): a window-modal dialog on the caller's window that deletes
// itself on closing, its column of content with the usual margins, and the
// filled pill button that ends it.
#include <QColor>
#include <QString>

class QDialog;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace kovra {

struct CadreDialogue
{
    QDialog *dialogue = nullptr;
    QVBoxLayout *colonne = nullptr;
};

// Null dialogue without a parent.
CadreDialogue cadreDialogue(QWidget *parent, const QString &nom, const QString &titre, int largeurMin, int largeurMax);
QPushButton *boutonPlein(QDialog *dialogue, const QString &libelle, const QColor &fond, const QColor &encre);
// Opens the dialog in front and gives `focus` the keyboard.
void montrerDialogue(QDialog *dialogue, QWidget *focus);

} // namespace kovra
