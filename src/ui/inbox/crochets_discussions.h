#pragma once
// The screens that the conversation list opens but that other parts of the
// application build: the conversation screen shown beside (or instead of)
// the list, the follow-up queue behind the notifications, the sales stage
// picker of the bulk "Étape" action, the customer directory and the
// template sending sheet. Each is a replaceable function of the process's
// CrochetsDiscussions; by default the application's own (the clients
// directory, ClientsDirectoryScreen) or, until a module installs its own,
// an honest stand-in (the conversation's place naming the contact, a plain
// list of the pipeline's stages, the minimal template sending sheet).
#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/conversation.h"

namespace kovra {

// What the stage picker answers: the stage (none: out of the pipeline), the
// reason of a loss, whether the stage is a won one, and the note.
struct EtapeChoisie
{
    std::optional<QString> etape;
    QString raisonPerte;
    bool gagnee = false;
    QString note;
};

// What a chosen template hands to the sending sheet.
struct ModeleAEnvoyer
{
    QString name;
    QString language;
    int variableCount = 0;
    QString bodyText;
    std::optional<QString> headerText;
    std::optional<QString> footerText;
    QStringList buttonLabels;
};

using OuvrirConversation = std::function<void(const QString &conversationId)>;

struct CrochetsDiscussions
{
    // The conversation screen of `conversation` built at `construitA`;
    // `pleinEcran` when it stands alone (narrow window, pushed screen),
    // `retour` what its back arrow does (none: no back arrow).
    std::function<QWidget *(const Conversation &conversation, const QDateTime &construitA, bool pleinEcran,
                            std::function<void()> retour)>
        ecranConversation;
    // Pushes the follow-up queue; a chosen conversation goes to `ouvrir`.
    std::function<void(QWidget *contexte, OuvrirConversation ouvrir)> fileDesRelances;
    // The stage picker for `sujet` ("3 conversation(s)"), no current stage.
    std::function<QCoro::Task<std::optional<EtapeChoisie>>(QPointer<QWidget> contexte, QString sujet,
                                                          QString tenantId)>
        choisirEtape;
    // Pushes the customer directory under `titre`.
    std::function<void(QWidget *contexte, QString tenantId, QString titre, bool inscriptionPermise,
                       OuvrirConversation ouvrir)>
        repertoireClients;
    // Opens the sending sheet of one template; `etapeInitiale` preselects
    // the audience's stage.
    std::function<QCoro::Task<void>(QPointer<QWidget> contexte, ModeleAEnvoyer modele, QString tenantId,
                                    std::optional<QString> etapeInitiale)>
        envoyerModele;

    // The process's hooks, filled with the stand-ins.
    static CrochetsDiscussions &instance();
    // The stand-ins, for tests that replaced some.
    static CrochetsDiscussions parDefaut();
};

} // namespace kovra
