#pragma once
// The sheets and dialogs the composer opens: the attachments sheet, the
// template picker, the two template questions (confirmation, variables),
// and the small sheets of a contact card, a position and an interactive
// message. Each is a coroutine that gives the user's choice, or nothing
// when the sheet or dialog was dismissed.
#include "models/client_details.h"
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

// The approved templates to choose from; the chosen index.
QCoro::Task<std::optional<int>> feuilleChoixModele(QWidget *contexte, QList<SlashTemplate> modeles);

// "Ne pas envoyer" gives false, the confirm button true.
QCoro::Task<bool> dialogueConfirmer(QWidget *contexte, QString titre, QString message, QString confirmation);
// `n` values, trimmed, in order; none when cancelled.
QCoro::Task<std::optional<QStringList>> dialogueVariables(QWidget *contexte, int n);

struct PositionChoisie
{
    QString adresse;
    QString nom;
    double latitude = 0;
    double longitude = 0;
};
// "-4.32, 15.31" or a map link holding the two numbers; none otherwise.
std::optional<std::pair<double, double>> lireCoordonnees(const QString &texte);
QCoro::Task<std::optional<PositionChoisie>> feuillePosition(QWidget *contexte, QString nomParDefaut);

QCoro::Task<QList<FicheContact>> feuilleContacts(QWidget *contexte, QList<Travailleur> equipe);

struct MessageInteractif
{
    QString corps;
    QString genre; // "button" or "list"
    QString libelleListe;
    QStringList options;
};
QCoro::Task<std::optional<MessageInteractif>> feuilleInteractif(QWidget *contexte);

} // namespace kovra
