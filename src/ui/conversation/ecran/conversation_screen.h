#pragma once
// The screen in which an agent works one customer conversation: the top bar
// (back arrow when it fills the window alone, the customer's avatar, name
// and number opening the contact sheet, the call, search and "⋮" buttons),
// the search strip while it is open, the foldable banners with the context
// tiles, the thread, the preview of the message being answered and the
// composer, or the notice that the workspace does not send WhatsApp.
//
// Its holder builds one per opened conversation (a new conversation gets a
// new screen, so the search and the list start afresh) and passes the
// instant of that build: the customer-service window is decided against it
// (`Conversation::windowOpenWith`), not against a clock that runs. The
// screen selects its conversation in the `ChatController` if it is not
// already, follows the controller's changes (messages, reply target,
// record) and hands the composer the window, the block and its key.
//
// What belongs to other modules (contact sheet, calls, notes, reminders,
// stage picker...) is reached through `CrochetsConversation`.
#include "models/app_user.h"
#include "models/conversation.h"
#include "models/tenant.h"
#include "ui/conversation/actions/barre_tuiles_contexte.h"
#include "ui/conversation/composer/chat_input_bar.h"
#include "ui/conversation/ecran/crochets_conversation.h"

#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QToolButton;

namespace kovra {

class ActionsConversation;
class BandeauxRepliables;
class BarreRechercheConversation;
class ChatController;
class DriftChatRepository;
class FilConversation;
class LibelleCoupe;
class PorteeRecherche;

struct OptionsEcranConversation
{
    // The screen fills the window alone: a back arrow that runs `surRetour`.
    bool retour = false;
    std::function<void()> surRetour;
    // The inbox state (the session's when null) and its local store (the
    // controller's when null).
    ChatController *chat = nullptr;
    std::shared_ptr<DriftChatRepository> depot;
    // The signed-in user and the workspace record (the session's when empty).
    std::function<std::optional<AppUser>()> utilisateur;
    std::function<std::optional<Tenant>()> espace;
    // The live sources of the context tiles (the workspace's when none).
    std::optional<BarreTuilesContexte::Sources> sourcesTuiles;
    // The composer's outside services (the application's when empty).
    ServicesComposer servicesComposer;
    // Sheets of other modules (each empty one: the application's).
    CrochetsConversation crochets;
};

class ConversationScreen : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kTexteSansWhatsapp = QStringLiteral(
        "WhatsApp est désactivé pour votre entreprise. Cette fiche reste utilisable : étape de vente, "
        "encaissement et relances. Les factures partent par e-mail.");

    ConversationScreen(Conversation conversation, QDateTime maintenant, OptionsEcranConversation options = {},
                       QWidget *parent = nullptr);
    ~ConversationScreen() override;

    const Conversation &conversation() const { return conversation_; }
    const QDateTime &maintenant() const { return maintenant_; }
    // The window flag handed to the composer at the last change.
    bool fenetreOuverte() const { return fenetre_; }
    // The composer's key: the conversation, or "r:" and the answered message.
    const QString &cleComposer() const { return cleComposer_; }

    // The parts (layout, tests).
    QWidget *barreHaut() const { return barre_; }
    QToolButton *boutonRetour() const { return retour_; }
    QToolButton *boutonAppel() const { return appel_; }
    QToolButton *boutonRecherche() const { return loupe_; }
    QToolButton *boutonMenu() const { return menu_; }
    QWidget *titre() const { return titre_; }
    QLabel *nom() const { return nom_; }
    QLabel *telephone() const { return telephone_; }
    BarreRechercheConversation *barreRecherche() const { return recherche_; }
    PorteeRecherche *portee() const { return portee_; }
    BandeauxRepliables *bandeaux() const { return bandeaux_; }
    BarreTuilesContexte *tuiles() const { return tuiles_; }
    FilConversation *fil() const { return fil_; }
    QWidget *barreReponse() const { return reponse_; }
    QLabel *auteurReponse() const { return auteurReponse_; }
    QLabel *texteReponse() const { return texteReponse_; }
    QToolButton *fermerReponse() const { return fermerReponse_; }
    ChatInputBar *composer() const { return composer_; }
    QWidget *barreSansWhatsapp() const { return sansWhatsapp_; }
    ActionsConversation *actions() const { return actions_; }

    // The search: the magnifier, and a move to the i-th match (0 = newest).
    void basculerRecherche();
    void allerALaCorrespondance(int index);
    // The identifiers of the current matches, newest first.
    const QStringList &correspondances() const { return correspondances_; }

    // The reply preview's second line for a message.
    static QString apercuReponse(const Message &m);

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *construireBarre();
    QWidget *construireReponse();
    QWidget *construireSansWhatsapp();
    void actualiser();
    void actualiserBandeaux();
    void actualiserRecherche();
    void actualiserComposer();
    void appliquerCouleurs();
    std::optional<AppUser> utilisateur() const;
    std::optional<Tenant> espace() const;
    void surTexteRecherche(const QString &texte);

    Conversation conversation_;
    QDateTime maintenant_;
    OptionsEcranConversation options_;
    QPointer<ChatController> chat_;
    bool fenetre_ = false;
    QString cleComposer_;
    QStringList correspondances_;
    bool peutAppeler_ = false;

    QWidget *barre_ = nullptr;
    QToolButton *retour_ = nullptr;
    QWidget *titre_ = nullptr;
    QWidget *avatar_ = nullptr;
    QLabel *nom_ = nullptr;
    QLabel *telephone_ = nullptr;
    QToolButton *appel_ = nullptr;
    QToolButton *loupe_ = nullptr;
    QToolButton *menu_ = nullptr;
    BarreRechercheConversation *recherche_ = nullptr;
    PorteeRecherche *portee_ = nullptr;
    BandeauxRepliables *bandeaux_ = nullptr;
    BarreTuilesContexte *tuiles_ = nullptr;
    std::optional<Conversation> bandeauxDe_;
    FilConversation *fil_ = nullptr;
    QWidget *reponse_ = nullptr;
    QLabel *auteurReponse_ = nullptr;
    QLabel *texteReponse_ = nullptr;
    QToolButton *fermerReponse_ = nullptr;
    ChatInputBar *composer_ = nullptr;
    QWidget *sansWhatsapp_ = nullptr;
    ActionsConversation *actions_ = nullptr;
};

// The entry of the holders (the chat tab, the discussions screen, the
// inbox): the area in which one conversation opens, keyed by its
// identifier; opening another one builds a fresh screen.
class ZoneConversation : public QWidget
{
    Q_OBJECT
public:
    explicit ZoneConversation(OptionsEcranConversation options = {}, QWidget *parent = nullptr);

    // Selects the conversation in the inbox state and shows its screen
    // (`seed`: the record as the list shows it); the same identifier keeps
    // the screen shown.
    void ouvrir(const QString &conversationId, std::optional<Conversation> seed = std::nullopt);
    void fermer();
    ConversationScreen *ecran() const { return ecran_; }

private:
    OptionsEcranConversation options_;
    QPointer<ConversationScreen> ecran_;
};

} // namespace kovra
