#pragma once
// The state of one e-mail being written, as the compose screen hands it to
// the floating e-mail windows and takes it back: the window's key, the
// account of its writer ("<tenant>|<uid>"), the title, the fields as typed,
// the attachments, the draft's id once saved and the box it leaves from.
// A value: a change gives a new one.
#include "data/courrier_repositories.h"

#include <QList>
#include <QString>
#include <memory>

namespace kovra {

struct EcritureEmail
{
    QString cle;
    QString session;
    QString titre;
    QString to;
    QString cc;
    QString bcc;
    QString subject;
    QString body;
    QList<EmailAttachment> attachments;
    QString draftId;
    QString conversationId;
    QString contactName;
    QString inReplyToId;
    std::shared_ptr<EmailInboxRepository> depot;

    // "email-<n>" from a counter of the process.
    static QString nouvelleCle();
    // The account key of a signed-in user.
    static QString cleCompte(const QString &tenantId, const QString &uid);
    // The upper-cased first character of the trimmed contact name, else of
    // the trimmed recipients, else empty.
    QString initiale() const;
    // Something worth keeping was typed.
    bool aDuContenu() const;
};

} // namespace kovra
