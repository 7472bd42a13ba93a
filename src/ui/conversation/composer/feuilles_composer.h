#pragma once
// The sheets and dialogs the composer opens: the attachments sheet, the
// template picker and the two template questions (confirmation,
// variables). Each is a coroutine that gives the user's choice, or nothing
// when the sheet or dialog was dismissed. The contact card, position and
// interactive message sheets are in ui/conversation/feuilles/.
#include "models/quick_reply.h"
#include "ui/conversation/composer/chat_input_bar.h"

#include <QCoroTask>
#include <QList>
#include <QStringList>
#include <optional>

class QWidget;

namespace kovra {

// The attachments sheet: the index of the chosen row (0 photo ... 6 card).
QCoro::Task<std::optional<int>> feuillePiecesJointes(QWidget *contexte);
inline constexpr int kLignesPiecesJointes = 7;

// The workspace's staff register (tenants/<t>/rhTravailleurs) by name, read
// from the device cache first: identifier, name, numbers, position and
// whether in service (true unless stored false). Throws when it cannot be read.
QCoro::Task<QList<Travailleur>> lireEquipe(QString tenantId);

// The approved templates to choose from; the chosen index.
QCoro::Task<std::optional<int>> feuilleChoixModele(QWidget *contexte, QList<SlashTemplate> modeles);

// "Ne pas envoyer" gives false, the confirm button true.
QCoro::Task<bool> dialogueConfirmer(QWidget *contexte, QString titre, QString message, QString confirmation);
// `n` values, trimmed, in order; none when cancelled.
QCoro::Task<std::optional<QStringList>> dialogueVariables(QWidget *contexte, int n);

} // namespace kovra
