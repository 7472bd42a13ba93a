#pragma once
// The thread of the conversation open in the ChatController, ready to be
// placed by the conversation screen: the placeholder while the controller
// holds no message for it, the message list once it does. The list shows
// the controller's live window joined with older pages of the local store
// (SourceFil); past the store's end it asks the controller for older
// messages. A message's actions go through the controller; answering sets
// the controller's reply target.
#include "models/message.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class QStackedLayout;

namespace kovra {

class AttenteMessages;
class ChatController;
class DriftChatRepository;
class ListeMessages;
class ModeleFil;
class SourceFil;

class FilConversation : public QWidget
{
    Q_OBJECT
public:
    FilConversation(ChatController &controleur, std::shared_ptr<DriftChatRepository> depot,
                    QWidget *parent = nullptr);
    ~FilConversation() override;

    ListeMessages *liste() const { return liste_; }
    AttenteMessages *attente() const { return attente_; }
    ModeleFil *modele() const { return modele_; }
    bool afficheLaListe() const;

private:
    void actualiser();
    void ouvrirActions(const Message &m, const QRect &rect);

    QPointer<ChatController> controleur_;
    std::shared_ptr<DriftChatRepository> depot_;
    ModeleFil *modele_ = nullptr;
    std::unique_ptr<SourceFil> source_;
    std::optional<QString> conversation_;
    // The window last handed to the source: the controller tells of many
    // changes that leave it as it was.
    QList<Message> fenetre_;
    bool fenetreComplete_ = false;
    QStackedLayout *pile_ = nullptr;
    ListeMessages *liste_ = nullptr;
    AttenteMessages *attente_ = nullptr;
};

} // namespace kovra
