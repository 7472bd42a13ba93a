#pragma once
// The one way screens offer to write to a client's e-mail address (customer
// cards, AI hand-offs, muted conversations, the contact form): from the
// company address inside the application, where the workspace has e-mail,
// or with the user's own mail program. The first choice opens the composer
// in a floating window when it can.
#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QWidget;

namespace kovra {

struct OptionsEcrireEmail
{
    // The signed-in user's workspace when it has the e-mail module, else
    // none (default: the session's).
    std::function<std::optional<QString>()> espaceAvecEmail;
};

// "mailto:<address>", with "?subject=<percent-encoded subject>" when the
// subject is not empty.
QUrl lienMailto(const QString &adresse, const QString &sujet);

// Nothing for an address of blanks. Returns once the choice is made (or the
// sheet dismissed).
QCoro::Task<void> ecrireEmail(QWidget *contexte, QString adresse, QString nomContact, QString conversationId,
                              QString sujet = {}, OptionsEcrireEmail options = {});

} // namespace kovra
