#pragma once
// An action taken with a customer (a call, a WhatsApp exchange, a visit, an
// e-mail, a note), its result and an optional recall date, summed up in one
// line that becomes an internal note of the conversation.
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace kovra {

struct ChoixAction
{
    QString cle;
    QString libelle;
};

// In display order.
const QList<ChoixAction> &actionsClient();
const QList<ChoixAction> &resultatsAction();

// "d MMM yyyy" with the French month abbreviations ("5 janv. 2026").
QString dateRappel(const QDate &date);

// The head (the action's label, that of "note" for an unknown key, then the
// result's label when known, joined by " · "), the trimmed note when not
// empty, "Rappeler le <date>" when a date is set; joined by " — ".
QString texteActionClient(const QString &action, const QString &note, const std::optional<QDate> &rappel,
                          const QString &resultat);

} // namespace kovra
