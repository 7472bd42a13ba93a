#include "ui/common/cadre_dialogue.h"

#include "theme/kovra_theme.h"

#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovra {

CadreDialogue cadreDialogue(QWidget *parent, const QString &nom, const QString &titre, int largeurMin, int largeurMax)
{
    if (!parent)
        return {};
    auto *dialogue = new QDialog(parent->window());
    dialogue->setObjectName(nom);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->setWindowModality(Qt::ApplicationModal);
    dialogue->setWindowTitle(titre);
    dialogue->setMinimumWidth(largeurMin);
    dialogue->setMaximumWidth(largeurMax);
    auto *colonne = new QVBoxLayout(dialogue);
    colonne->setContentsMargins(24, 22, 24, 16);
    return {dialogue, colonne};
}

QPushButton *boutonPlein(QDialog *dialogue, const QString &libelle, const QColor &fond, const QColor &encre)
{
    auto *bouton = new QPushButton(libelle, dialogue);
    bouton->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: none;"
                                         " border-radius: 18px; min-height: 36px; padding: 0px 22px;"
                                         " font-weight: 600; }")
                              .arg(KovraTheme::css(fond), KovraTheme::css(encre)));
    return bouton;
}

void montrerDialogue(QDialog *dialogue, QWidget *focus)
{
    dialogue->open();
    dialogue->raise();
    dialogue->activateWindow();
    if (focus)
        focus->setFocus();
}

} // namespace kovra
