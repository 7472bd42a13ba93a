#pragma once
// What the work-queue cards do to reach a customer outside the application:
// WhatsApp's click-to-chat link, the dialler, the mail program, each through
// the system (ExternalLinks), and opening the customer's conversation in the
// main window (NotificationService's pending conversation, taken by the home
// shell on its first page).
//
// ecrireEmailClient stands in for the shared e-mail writer until the company
// e-mail boxes exist: it always takes the system's mail program.
#include <QString>
#include <QUrl>

class QWidget;

namespace kovra {

// The click-to-chat link of a number's digits.
QUrl lienWhatsapp(const QString &chiffres);
// "tel:+" and the digits.
QUrl lienAppel(const QString &telephone);
// "mailto:" the trimmed address, with "subject=" only for a subject.
QUrl lienEmail(const QString &adresse, const QString &sujet);
// Only the digits 0 to 9.
QString chiffresTelephone(const QString &telephone);
// The number as the cards show it, with one "+" in front.
QString telephoneAffiche(const QString &telephone);

// Opens the link; when no application takes it, the error dialog over
// `contexte` says "aucune application pour ouvrir ce lien". False then.
bool ouvrirLienClient(QWidget *contexte, const QUrl &lien);

// Asks the home shell to open the conversation and goes back to the first
// page. Nothing for an empty identifier.
void ouvrirDiscussionClient(QWidget *contexte, const QString &conversationId);
// The conversation in a floating chat window (with the name, else the
// company, and the phone for a conversation not loaded); in the main window
// as above when the windows decline.
void ouvrirDiscussionFlottante(QWidget *contexte, const QString &conversationId, const QString &nom,
                               const QString &entreprise, const QString &telephone);

// Nothing for a blank address; otherwise the mail program with the subject,
// or the error dialog "aucune application de messagerie sur cet appareil".
void ecrireEmailClient(QWidget *contexte, const QString &email, const QString &contactName, const QString &conversationId,
                 const QString &sujet = {});

} // namespace kovra
