#include "ui/flottantes/contenu_discussion.h"

#include "data/drift_chat_repository.h"
#include "state/chat_controller.h"
#include "theme/kovra_theme.h"
#include "ui/conversation/actions/barre_tuiles_contexte.h"
#include "ui/conversation/composants/contact_avatar.h"
#include "ui/conversation/fil/fil_conversation.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kovra {

namespace {

bool fenetreOuverte(const Conversation &c)
{
    return c.windowExpiresAt && *c.windowExpiresAt > QDateTime::currentDateTimeUtc();
}

} // namespace

ContenuDiscussion::ContenuDiscussion(ChatController &controleur, Conversation conversation, ServicesComposer services,
                                     QWidget *parent)
    : QWidget(parent), controleur_(&controleur), conversation_(std::move(conversation))
{
    setObjectName(QStringLiteral("contenuDiscussion"));
    services = services.completes();
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);

    auto *entete = new QWidget;
    entete->setObjectName(QStringLiteral("enteteDiscussion"));
    auto *ligne = new QHBoxLayout(entete);
    ligne->setContentsMargins(12, 8, 12, 6);
    ligne->setSpacing(10);
    avatar_ = new ContactAvatar(conversation_.initials(), conversation_.avatarUrl.value_or(QString()), 18);
    ligne->addWidget(avatar_);
    auto *identite = new QVBoxLayout;
    identite->setSpacing(0);
    nom_ = new QLabel;
    nom_->setObjectName(QStringLiteral("nomContact"));
    QFont gras = nom_->font();
    gras.setWeight(QFont::DemiBold);
    gras.setPixelSize(15);
    nom_->setFont(gras);
    telephone_ = new QLabel;
    telephone_->setObjectName(QStringLiteral("telephoneContact"));
    telephone_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    identite->addWidget(nom_);
    identite->addWidget(telephone_);
    ligne->addLayout(identite, 1);
    colonne->addWidget(entete);

    tuiles_ = new BarreTuilesContexte(conversation_, services.tenantId ? services.tenantId() : QString());
    auto *bandeTuiles = new QWidget;
    auto *bande = new QHBoxLayout(bandeTuiles);
    bande->setContentsMargins(12, 0, 12, 6);
    bande->addWidget(tuiles_);
    colonne->addWidget(bandeTuiles);

    fil_ = new FilConversation(controleur, controleur.repository());
    colonne->addWidget(fil_, 1);

    composer_ = new ChatInputBar(controleur, fenetreOuverte(conversation_), conversation_.blocked, conversation_.id,
                                 std::move(services));
    colonne->addWidget(composer_);

    connect(&controleur, &ChatController::changed, this, &ContenuDiscussion::actualiser);
    if (const std::shared_ptr<DriftChatRepository> &depot = controleur.repository())
        suivi_ = depot->watchConversation(conversation_.id, [this](std::optional<Conversation> fiche) {
            if (!fiche)
                return;
            conversation_ = *fiche;
            actualiser();
        });
    actualiser();
}

ContenuDiscussion::~ContenuDiscussion() = default;

void ContenuDiscussion::actualiser()
{
    if (!controleur_)
        return;
    if (controleur_->selectedId() == conversation_.id) {
        if (std::optional<Conversation> c = controleur_->selected())
            conversation_ = *c;
    }
    const QString nom = conversation_.contactName.trimmed().isEmpty() ? conversation_.phone : conversation_.contactName;
    nom_->setText(nom);
    telephone_->setText(conversation_.phone);
    telephone_->setVisible(nom != conversation_.phone && !conversation_.phone.isEmpty());
    QPalette pal = telephone_->palette();
    pal.setColor(QPalette::WindowText, KovraTheme::current().onSurfaceVariant);
    telephone_->setPalette(pal);
    avatar_->setContenu(conversation_.initials(), conversation_.avatarUrl.value_or(QString()));
    tuiles_->setConversation(conversation_);
    composer_->setFenetreOuverte(fenetreOuverte(conversation_));
    composer_->setBloque(conversation_.blocked);
}

} // namespace kovra
