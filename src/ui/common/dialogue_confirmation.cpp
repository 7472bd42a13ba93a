#include "ui/common/dialogue_confirmation.h"

#include "theme/kovra_theme.h"
#include "ui/common/attente_fermeture.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovra {

QDialog *ouvrirConfirmation(QWidget *parent, const QString &titre, const QString &texte, const QString &libelleAction,
                            bool destructive, const QString &libelleAnnuler)
{
    if (!parent)
        return nullptr;
    const ThemeColors &theme = KovraTheme::current();
    auto *dialogue = new QDialog(parent->window());
    dialogue->setObjectName(QStringLiteral("dialogueConfirmation"));
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->setWindowModality(Qt::ApplicationModal);
    dialogue->setWindowTitle(titre);
    dialogue->setMinimumWidth(340);
    dialogue->setMaximumWidth(520);
    auto *colonne = new QVBoxLayout(dialogue);
    colonne->setContentsMargins(24, 22, 24, 16);
    colonne->setSpacing(12);

    auto *titreLabel = new QLabel(titre, dialogue);
    titreLabel->setObjectName(QStringLiteral("titreConfirmation"));
    titreLabel->setWordWrap(true);
    QFont f = titreLabel->font();
    f.setPixelSize(19);
    f.setWeight(QFont::DemiBold);
    titreLabel->setFont(f);
    colonne->addWidget(titreLabel);
    auto *texteLabel = new QLabel(texte, dialogue);
    texteLabel->setObjectName(QStringLiteral("texteConfirmation"));
    texteLabel->setWordWrap(true);
    texteLabel->setTextFormat(Qt::PlainText);
    QPalette pal = texteLabel->palette();
    pal.setColor(QPalette::WindowText, theme.onSurfaceVariant);
    texteLabel->setPalette(pal);
    colonne->addWidget(texteLabel);

    auto *ligne = new QHBoxLayout;
    ligne->setSpacing(8);
    ligne->addStretch(1);
    auto *annuler = new QPushButton(libelleAnnuler, dialogue);
    annuler->setObjectName(QStringLiteral("boutonAnnuler"));
    annuler->setProperty("kovraRole", QStringLiteral("text"));
    auto *action = new QPushButton(libelleAction, dialogue);
    action->setObjectName(QStringLiteral("boutonAction"));
    const QColor fond = destructive ? theme.error : theme.primary;
    const QColor encre = destructive ? QColor(Qt::white) : theme.onPrimary;
    action->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: none;"
                                         " border-radius: 18px; min-height: 36px; padding: 0px 22px;"
                                         " font-weight: 600; }")
                              .arg(KovraTheme::css(fond), KovraTheme::css(encre)));
    QObject::connect(annuler, &QPushButton::clicked, dialogue, &QDialog::reject);
    QObject::connect(action, &QPushButton::clicked, dialogue, &QDialog::accept);
    ligne->addWidget(annuler);
    ligne->addWidget(action);
    colonne->addLayout(ligne);

    dialogue->open();
    dialogue->raise();
    dialogue->activateWindow();
    // A destructive action is never the key that Enter presses by accident.
    (destructive ? annuler : action)->setFocus();
    return dialogue;
}

QCoro::Task<bool> confirmer(QPointer<QWidget> contexte, QString titre, QString texte, QString libelleAction,
                            bool destructive, QString libelleAnnuler)
{
    if (!contexte)
        co_return false;
    QDialog *dialogue = ouvrirConfirmation(contexte, titre, texte, libelleAction, destructive, libelleAnnuler);
    co_return co_await attendreFermeture(dialogue) == QDialog::Accepted;
}

} // namespace kovra
