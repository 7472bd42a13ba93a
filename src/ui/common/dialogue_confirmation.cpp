#include "ui/common/dialogue_confirmation.h"

#include "theme/kovra_theme.h"
#include "ui/common/attente_fermeture.h"
#include "ui/common/cadre_dialogue.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovra {

QDialog *ouvrirConfirmation(QWidget *parent, const QString &titre, const QString &texte, const QString &libelleAction,
                            bool destructive, const QString &libelleAnnuler)
{
    const CadreDialogue cadre = cadreDialogue(parent, QStringLiteral("dialogueConfirmation"), titre, 340, 520);
    if (!cadre.dialogue)
        return nullptr;
    const ThemeColors &theme = KovraTheme::current();
    QDialog *dialogue = cadre.dialogue;
    QVBoxLayout *colonne = cadre.colonne;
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
    const QColor fond = destructive ? theme.error : theme.primary;
    const QColor encre = destructive ? QColor(Qt::white) : theme.onPrimary;
    QPushButton *action = boutonPlein(dialogue, libelleAction, fond, encre);
    action->setObjectName(QStringLiteral("boutonAction"));
    QObject::connect(annuler, &QPushButton::clicked, dialogue, &QDialog::reject);
    QObject::connect(action, &QPushButton::clicked, dialogue, &QDialog::accept);
    ligne->addWidget(annuler);
    ligne->addWidget(action);
    colonne->addLayout(ligne);

    // A destructive action is never the key that Enter presses by accident.
    montrerDialogue(dialogue, destructive ? annuler : action);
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
