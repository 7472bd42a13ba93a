#pragma once
// What the contact directories reach in other modules: the customer record
// form, the purchase history page, the contact-adding sheet, and the field
// actions of the clients directory (cash a sale, generate a contract, record
// an intervention, write a pro-forma invoice). Each is a replaceable
// function of the process's CrochetsContacts. The record form
// (ContactSheet), the purchase history and the contact-adding sheet are the
// application's own; the field actions' modules are not built yet, so their
// hooks open the stand-in sheet that names the module. Tests give their own.
#include "models/conversation.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace kovra {

struct CrochetsContacts
{
    // Opens the record form on `conversation`; the updated conversation
    // once saved, none when the form closed without a change.
    std::function<QCoro::Task<std::optional<Conversation>>(QPointer<QWidget> contexte, Conversation conversation)>
        ficheClient;
    // Pushes the purchase history of one customer.
    std::function<void(QWidget *contexte, QString conversationId, QString nom)> historiqueAchats;
    // The contact-adding sheet (manual entry or file import); completes
    // when it closes.
    std::function<QCoro::Task<void>(QPointer<QWidget> contexte)> ajouterContacts;
    // The sale or invoice form for the customer.
    std::function<QCoro::Task<void>(QPointer<QWidget> contexte, Conversation conversation, QString tenantId)>
        encaisser;
    // Builds a client contract and offers to send it; `expediteur` is the
    // user's display name.
    std::function<QCoro::Task<void>(QPointer<QWidget> contexte, Conversation conversation, QString tenantId,
                                    QString expediteur)>
        genererContrat;
    // Records an intervention by this user for the customer.
    std::function<QCoro::Task<void>(QPointer<QWidget> contexte, QString nomUtilisateur, QString uid,
                                    Conversation conversation, QString tenantId)>
        enregistrerIntervention;
    // Pushes the pro-forma editor for a party.
    std::function<void(QWidget *contexte, QString partieId, QString nom, QString telephone, QString email)>
        factureProforma;

    // The process's hooks.
    static CrochetsContacts &instance();
    // The application's own pieces and the stand-ins.
    static CrochetsContacts parDefaut();
};

} // namespace kovra
