#pragma once
// The actions an administrator runs on one account from its row of the users
// screen: sign it out everywhere, cut or restore its access, switch a
// commercial to "Conseiller Voravoda" and back, delete it when it has left
// no trace (else say why, and offer to cut its access). Each asks first, calls
// the server, and says the outcome; nothing changes on the device: the users
// screen shows the server's change when its live lists receive it.
#include "models/compte_equipe.h"
#include "ui/admin/formulaires_compte.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

namespace kovra {

struct EntreeCompte
{
    QString cle;
    QString libelle;
    QString icone;
    bool rouge = false;
};

// The row menu's entries, in order (the viewer's own row has no menu).
QList<EntreeCompte> entreesCompte(const CompteEquipe &compte);

// Runs one entry ("deconnecter", "couper", "retablir", "vers_conseiller",
// "vers_commercial", "supprimer").
QCoro::Task<void> agirSurCompte(QPointer<QWidget> contexte, CompteEquipe compte, QString action,
                                ContexteComptes comptes = ContexteComptes::session());

} // namespace kovra
