#include "ui/conversation/fil/fil_conversation.h"

#include "state/chat_controller.h"
#include "ui/conversation/fil/actions_message.h"
#include "ui/conversation/fil/attente_messages.h"
#include "ui/conversation/fil/liste_messages.h"
#include "ui/conversation/fil/modele_fil.h"
#include "ui/conversation/fil/source_fil.h"
#include "utils/async.h"

#include <QStackedLayout>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("FIL");

} // namespace

FilConversation::FilConversation(ChatController &controleur, std::shared_ptr<DriftChatRepository> depot,
                                 QWidget *parent)
    : QWidget(parent)
    , controleur_(&controleur)
    , depot_(std::move(depot))
    , modele_(new ModeleFil(this))
{
    pile_ = new QStackedLayout(this);
    attente_ = new AttenteMessages(this);
    liste_ = new ListeMessages(modele_, this);
    pile_->addWidget(attente_);
    pile_->addWidget(liste_);
    liste_->surPlusAnciens = [this] {
        if (source_)
            async::fireAndForget(source_->chargerPlusAnciens(), kTag);
    };
    liste_->surReponse = [this](const Message &m) {
        if (controleur_)
            controleur_->setReplyingTo(m);
    };
    liste_->surActions = [this](const Message &m, const QRect &rect) { ouvrirActions(m, rect); };
    connect(&controleur, &ChatController::changed, this, &FilConversation::actualiser);
    actualiser();
}

FilConversation::~FilConversation() = default;

bool FilConversation::afficheLaListe() const
{
    return pile_->currentWidget() == liste_;
}

void FilConversation::actualiser()
{
    if (!controleur_)
        return;
    ChatController &c = *controleur_;
    if (c.selectedId() != conversation_) {
        conversation_ = c.selectedId();
        fenetre_.clear();
        source_.reset();
        modele_->setMessages({}, false);
        modele_->setMaintenant(QDateTime::currentDateTime());
        if (conversation_) {
            source_ = std::make_unique<SourceFil>(modele_, SourceFil::depuisLeMagasin(depot_, *conversation_));
            source_->plusAuServeur = [ctrl = controleur_] {
                if (ctrl && ctrl->canLoadOlderMessages())
                    ctrl->loadOlderMessages();
            };
        }
    }
    if (!conversation_ || c.messages().isEmpty()) {
        EtatAttenteMessages etat;
        etat.messagesLoaded = c.messagesLoaded();
        if (const std::optional<Conversation> conv = c.selected()) {
            etat.lastMessagePreview = conv->lastMessagePreview;
            etat.lastMessageTime = conv->lastMessageTime;
            etat.lastFromMe = conv->lastFromMe;
        }
        attente_->setEtat(etat);
        pile_->setCurrentWidget(attente_);
        return;
    }
    if (const std::optional<Conversation> conv = c.selected())
        modele_->setNomContact(conv->contactName.isEmpty() ? conv->id : conv->contactName);
    const bool complete = !c.canLoadOlderMessages();
    if (!c.messages().isSharedWith(fenetre_) || complete != fenetreComplete_) {
        fenetre_ = c.messages();
        fenetreComplete_ = complete;
        source_->setRecents(fenetre_, complete);
    }
    pile_->setCurrentWidget(liste_);
}

void FilConversation::ouvrirActions(const Message &m, const QRect &rect)
{
    if (!controleur_)
        return;
    ContexteActionsMessage contexte = ContexteActionsMessage::depuis(*controleur_, this);
    QPointer<ListeMessages> liste(liste_);
    const QString id = m.id;
    contexte.ancre = [liste, id, rect]() -> std::optional<QRect> {
        if (!liste)
            return std::nullopt;
        return liste->rectangleDuMessage(id).value_or(rect);
    };
    contexte.ligneAffichee = [liste, id] { return liste && liste->afficheLeMessage(id); };
    QPointer<ChatController> ctrl = controleur_;
    contexte.repondre = [ctrl, m] {
        if (ctrl)
            ctrl->setReplyingTo(m);
    };
    async::fireAndForget(afficherActionsMessage(std::move(contexte), m), kTag);
}

} // namespace kovra
