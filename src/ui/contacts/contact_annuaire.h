#pragma once
// One customer of the clients directory: what the server function
// "listDirectoryContacts" answers for him, or what the device's local store
// holds (a found conversation row and its business record). Plain values,
// never absent. `enConversation` gives the conversation the field actions
// work on.
#include "db/tables.h"
#include "models/conversation.h"

#include <QDateTime>
#include <QVariantMap>

namespace kovra {

struct ContactAnnuaire
{
    QString id;
    QString nom;
    QString cleNom;
    QString telephone;
    QString entreprise;
    QString email;
    QString assigneA;
    QString nomAssigne;

    // From one map of the server's answer (each text trimmed, the phone as
    // it is; the name key is the lower-cased name when the answer has none).
    static ContactAnnuaire fromMap(const QVariantMap &m);
    // From a local conversation row (company and e-mail from its business
    // record; an unreadable record counts as empty).
    static ContactAnnuaire depuisLigne(const db::ConversationRow &row);
    // The business record stored as JSON text: its map, empty when the text
    // is empty, not a JSON object or unreadable.
    static QVariantMap jsonFiche(const QString &texte);

    // Avatar letters: first and last word's first characters (whole), "?".
    QString initiales() const;
    // The row's title: the name, else "+" and the phone, else the id.
    QString titre() const;
    // The row's subtitle: the company, else "+" and the phone, else the
    // e-mail, else "".
    QString sousTitre() const;
    // The conversation of the field actions: open, nothing unread, its
    // business record holding the company, the phone and the e-mail.
    Conversation enConversation(const QDateTime &maintenant) const;

    bool operator==(const ContactAnnuaire &) const = default;
};

} // namespace kovra
