// Blocking, reporting and deleting the contact of a conversation.
#include "data/contact_repository.h"
#include "data/report_repository.h"
#include "state/chat_controller.h"
#include "ui/common/attente_fermeture.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/conversation/actions/actions_conversation.h"
#include "ui/conversation/actions/cible_action.h"
#include "ui/conversation/actions/dialogue_suppression_client.h"
#include "ui/conversation/actions/elements_actions.h"
#include "ui/conversation/actions/feuille_signalement.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace kovra {

namespace {

QDialog *dialogueBlocage(QWidget *parent, const QString &contactName)
{
    auto *d = new QDialog(parent ? parent->window() : nullptr);
    d->setObjectName(QStringLiteral("dialogueBlocage"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(QStringLiteral("Bloquer %1 ?").arg(contactName));
    auto *v = new QVBoxLayout(d);
    v->setContentsMargins(24, 20, 24, 16);
    v->setSpacing(10);
    auto *titre = new QLabel(d->windowTitle());
    titre->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 600;"));
    v->addWidget(titre);
    for (const QString &p : {QStringLiteral("La conversation quitte votre boîte de réception, vous ne pourrez plus lui "
                                            "écrire et ses messages ne vous alerteront plus."),
                             QStringLiteral("Rien n'est effacé : l'historique reste consultable, et vous pouvez le "
                                            "débloquer à tout moment depuis « Contacts bloqués ».")}) {
        auto *l = new QLabel(p);
        l->setWordWrap(true);
        l->setMaximumWidth(420);
        v->addWidget(l);
    }
    auto *boutons = new QHBoxLayout;
    boutons->addStretch(1);
    auto *annuler = new QPushButton(QStringLiteral("Annuler"));
    annuler->setObjectName(QStringLiteral("boutonAnnuler"));
    annuler->setProperty("kovraRole", QStringLiteral("text"));
    QObject::connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    auto *bloquer = boutonRouge(QStringLiteral("Bloquer"));
    bloquer->setObjectName(QStringLiteral("boutonBloquer"));
    QObject::connect(bloquer, &QPushButton::clicked, d, &QDialog::accept);
    boutons->addWidget(annuler);
    boutons->addWidget(bloquer);
    v->addLayout(boutons);
    d->setWindowModality(Qt::WindowModal);
    d->open();
    return d;
}

} // namespace

QCoro::Task<void> bloquerContact(CibleAction c)
{
    ChatController &chat = c.chatDe();
    QPointer<ChatController> garde(&chat);
    const bool bloque = c.conversation.blocked;
    if (!bloque) {
        auto fermeture = attendreFermeture(dialogueBlocage(c.contexte, c.conversation.contactName));
        const int code = co_await std::move(fermeture);
        if (code != QDialog::Accepted)
            co_return;
    }
    if (!garde)
        throw SessionDiscussionsAbsente();
    std::exception_ptr echec;
    try {
        auto ecriture = garde->setBlocked(c.conversation.id, !bloque);
        co_await std::move(ecriture);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec) {
        auto dialogue = afficherErreur(c.contexte, echec, QStringLiteral("Action impossible"));
        co_await std::move(dialogue);
        co_return;
    }
    c.dire(BarreMessage::info(bloque ? QStringLiteral("Contact débloqué ✅") : QStringLiteral("Contact bloqué 🚫"), 2000));
}

QCoro::Task<void> signalerContact(CibleAction c)
{
    if (c.tenantId().isEmpty())
        co_return;
    QPointer<ChatController> chat(&c.chatDe());
    auto feuille = c.crochets.feuilleSignalement ? c.crochets.feuilleSignalement(c.contexte, c.conversation.contactName)
                                                 : FeuilleSignalement::show(c.contexte, c.conversation.contactName);
    const std::optional<Signalement> s = co_await std::move(feuille);
    if (!s)
        co_return;
    std::exception_ptr echec;
    try {
        auto ecriture = ReportRepository(c.tenantId())
            .signaler(c.conversation.contactName, c.conversation.id, s->motif, s->note,
                      c.user ? c.user->displayName() : QString(), c.user ? c.user->uid() : QString());
        co_await std::move(ecriture);
        c.dire(BarreMessage::info(QStringLiteral("Signalement transmis à votre administrateur ✅"), 3000));
        if (s->bloquer && !c.conversation.blocked) {
            if (!chat)
                throw SessionDiscussionsAbsente();
            auto ecriture = chat->setBlocked(c.conversation.id, true);
            co_await std::move(ecriture);
            c.dire(BarreMessage::info(QStringLiteral("Contact bloqué 🚫"), 2000));
        }
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec) {
        auto dialogue = afficherErreurRacine(echec, QStringLiteral("Signalement non transmis"));
        co_await std::move(dialogue);
    }
}

QCoro::Task<void> supprimerContact(CibleAction c)
{
    QPointer<ChatController> chat(&c.chatDe());
    const QString idm = c.conversation.voravoda.idmClient.trimmed();
    auto *dialogue = new DialogueSuppressionClient(c.conversation.contactName, idm, c.conversation.id,
                                                   c.contexte ? c.contexte->window() : nullptr);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->setWindowModality(Qt::WindowModal);
    auto choix = std::make_shared<std::optional<ChoixSuppression>>();
    QObject::connect(dialogue, &QDialog::accepted, dialogue, [dialogue, choix] { *choix = dialogue->resultat(); });
    dialogue->open();
    auto fermeture = attendreFermeture(dialogue);
    co_await std::move(fermeture);
    if (!*choix)
        co_return;
    const ChoixSuppression ch = **choix;

    std::exception_ptr echec;
    bool serveur = false;
    QString message;
    try {
        if (!chat)
            throw SessionDiscussionsAbsente();
        if (ch.purgeZomt) {
            auto appel = ContactRepository().purgeClient(c.conversation.id, ch.notify);
            const ResultatPurge p = co_await std::move(appel);
            if (!chat)
                throw SessionDiscussionsAbsente();
            auto ecriture = chat->deleteConversation(c.conversation.id);
            co_await std::move(ecriture);
            message = QStringLiteral("Client supprimé — %1 enregistrement(s) effacé(s) dans ZOMT.").arg(p.zomtDeleted);
            if (ch.notify && p.notified)
                message += QStringLiteral(" Le client a été prévenu.");
        } else {
            auto ecriture = chat->deleteConversation(c.conversation.id);
            co_await std::move(ecriture);
            message = QStringLiteral("Conversation supprimée.");
        }
    } catch (const CallableException &) {
        serveur = true;
        echec = std::current_exception();
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec) {
        if (serveur) {
            auto erreur = afficherErreur(c.contexte, echec);
            co_await std::move(erreur);
        } else {
            auto erreur = afficherErreur(c.contexte, echec, QStringLiteral("Suppression impossible"));
            co_await std::move(erreur);
        }
        co_return;
    }
    c.dire(ch.purgeZomt ? BarreMessage::succes(message, 8000) : BarreMessage::info(message, 4000));
    c.fermerSiRetour();
}

} // namespace kovra
