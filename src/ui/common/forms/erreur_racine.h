#pragma once
// Placeholder until the shared error dialog lands: logs the message.
#include "utils/log.h"

#include <QCoroTask>
#include <QString>

namespace kovra {

inline QCoro::Task<void> afficherErreurRacine(const QString &texte)
{
    log::line(QStringLiteral("ERREUR"), texte);
    co_return;
}

} // namespace kovra

#include "ui/common/forms/fermeture.h"

#include <QDialog>
#include <QPointer>
#include <QVBoxLayout>

namespace kovra {

// Placeholder until the shared sheets land: the content in a modal dialog
// over the window of `context`; ends when it closes.
inline QCoro::Task<void> ouvrirFeuille(QWidget *context, QWidget *contenu, double hauteurRelative)
{
    QPointer<QDialog> feuille = new QDialog(context ? context->window() : nullptr);
    feuille->setAttribute(Qt::WA_DeleteOnClose);
    auto *l = new QVBoxLayout(feuille);
    l->setContentsMargins(0, 0, 0, 0);
    contenu->setParent(feuille);
    l->addWidget(contenu);
    if (context) {
        const QRect w = context->window()->geometry();
        const int largeur = std::min(w.width(), 640);
        const int hauteur = int(w.height() * hauteurRelative);
        feuille->setGeometry(w.x() + (w.width() - largeur) / 2, w.bottom() - hauteur, largeur, hauteur);
    }
    feuille->open();
    co_await attendreFinDialogue(feuille);
}

} // namespace kovra
