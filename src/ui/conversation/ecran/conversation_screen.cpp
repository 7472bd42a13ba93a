#include "ui/conversation/ecran/conversation_screen.h"

#include "models/house_workspace.h"
#include "state/auth_controller.h"
#include "state/chat_controller.h"
#include "state/tenant_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/contexte_session.h"
#include "ui/common/forms/avatar_photo.h"
#include "ui/common/icones.h"
#include "ui/conversation/actions/actions_conversation.h"
#include "ui/conversation/actions/barre_recherche_conversation.h"
#include "ui/conversation/actions/elements_actions.h"
#include "ui/conversation/ecran/bandeaux_conversation.h"
#include "ui/conversation/fil/fil_conversation.h"
#include "ui/conversation/fil/liste_messages.h"
#include "utils/async.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("CONVERSATION");
const QColor kRouge(0xE4322B);
const QColor kFondClair(0xECE5DD);
const QColor kFondSombre(0x0B141A);

// The title area: one tappable zone over the avatar and the two lines.
class ZoneTitre : public QWidget
{
public:
    std::function<void()> surAppui;
    using QWidget::QWidget;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && surAppui)
            surAppui();
    }
};

QToolButton *boutonBarre(const QString &icone, const QString &infobulle, const QString &nom)
{
    auto *b = new QToolButton;
    b->setObjectName(nom);
    b->setIcon(Icones::icone(icone, Qt::white));
    b->setIconSize(QSize(22, 22));
    b->setToolTip(infobulle);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(40, 40);
    return b;
}

// The thin red bar at the reply preview's start.
class TraitRouge : public QWidget
{
public:
    TraitRouge() { setFixedWidth(4); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kRouge);
        p.drawRoundedRect(rect(), 2, 2);
    }
};

} // namespace

ConversationScreen::ConversationScreen(Conversation conversation, QDateTime maintenant,
                                       OptionsEcranConversation options, QWidget *parent)
    : QWidget(parent)
    , conversation_(std::move(conversation))
    , maintenant_(std::move(maintenant))
    , options_(std::move(options))
{
    setObjectName(QStringLiteral("conversation_") + conversation_.id);
    setProperty("conversationId", conversation_.id);
    options_.crochets = options_.crochets.completes();
    chat_ = options_.chat ? options_.chat : ContexteSession::instance().chat();
    if (chat_ && chat_->selectedId() != conversation_.id)
        chat_->select(conversation_.id, conversation_);
    if (chat_) {
        if (const std::optional<Conversation> c = chat_->selected(); c && c->id == conversation_.id)
            conversation_ = *c;
    }

    OptionsActions oa;
    oa.retour = options_.retour;
    oa.surRetour = options_.surRetour;
    oa.utilisateur = [this] { return utilisateur(); };
    oa.espace = [this] { return espace(); };
    QPointer<ChatController> chat = chat_;
    oa.chat = [chat] { return chat.data(); };
    oa.crochets = options_.crochets;
    actions_ = new ActionsConversation(this, conversation_, oa);

    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(construireBarre());

    portee_ = new PorteeRecherche(this);
    recherche_ = new BarreRechercheConversation(this);
    recherche_->hide();
    colonne->addWidget(recherche_);
    connect(portee_, &PorteeRecherche::changed, this, &ConversationScreen::actualiserRecherche);
    connect(recherche_, &BarreRechercheConversation::texteChange, this, &ConversationScreen::surTexteRecherche);
    connect(recherche_, &BarreRechercheConversation::versPlusAncienne, this,
            [this] { allerALaCorrespondance(portee_->index() + 1); });
    connect(recherche_, &BarreRechercheConversation::versPlusRecente, this,
            [this] { allerALaCorrespondance(portee_->index() - 1); });
    connect(recherche_, &BarreRechercheConversation::fermee, portee_, &PorteeRecherche::fermer);

    const std::optional<AppUser> u = utilisateur();
    const QString tenantId = u ? u->tenantId() : QString();
    bandeaux_ = new BandeauxRepliables(this);
    tuiles_ = new BarreTuilesContexte(conversation_, tenantId, nullptr, options_.sourcesTuiles);
    if (options_.crochets.historiqueTickets) {
        QPointer<ConversationScreen> self(this);
        tuiles_->setSurTickets([self] {
            if (self)
                self->options_.crochets.historiqueTickets(self, self->conversation_);
        });
    }
    colonne->addWidget(bandeaux_);

    if (chat_) {
        std::shared_ptr<DriftChatRepository> depot = options_.depot ? options_.depot : chat_->repository();
        fil_ = new FilConversation(*chat_, std::move(depot), this);
        colonne->addWidget(fil_, 1);
    } else {
        colonne->addStretch(1);
    }

    colonne->addWidget(construireReponse());
    colonne->addWidget(construireSansWhatsapp());
    if (chat_) {
        fenetre_ = conversation_.windowOpenWith(maintenant_, chat_->messages());
        cleComposer_ = conversation_.id;
        composer_ = new ChatInputBar(*chat_, fenetre_, conversation_.blocked, cleComposer_, options_.servicesComposer,
                                     this);
        colonne->addWidget(composer_);
        connect(chat_, &ChatController::changed, this, &ConversationScreen::actualiser);
    }
    if (TenantController *t = ContexteSession::instance().tenant(); t && !options_.espace)
        connect(t, &TenantController::changed, this, &ConversationScreen::actualiserComposer);
    if (AuthController *a = ContexteSession::instance().auth(); a && !options_.utilisateur)
        connect(a, &AuthController::changed, this, &ConversationScreen::actualiser);

    appliquerCouleurs();
    actualiser();
}

ConversationScreen::~ConversationScreen() = default;

std::optional<AppUser> ConversationScreen::utilisateur() const
{
    if (options_.utilisateur)
        return options_.utilisateur();
    if (AuthController *a = ContexteSession::instance().auth())
        return a->user();
    return std::nullopt;
}

std::optional<Tenant> ConversationScreen::espace() const
{
    if (options_.espace)
        return options_.espace();
    if (TenantController *t = ContexteSession::instance().tenant())
        return t->tenant();
    return std::nullopt;
}

QWidget *ConversationScreen::construireBarre()
{
    auto *barre = new QFrame;
    barre_ = barre;
    barre->setObjectName(QStringLiteral("barreConversation"));
    barre->setProperty("kovraRole", QStringLiteral("topBar"));
    barre->setFixedHeight(60);
    auto *ligne = new QHBoxLayout(barre);
    ligne->setContentsMargins(options_.retour ? 4 : 16, 0, 6, 0);
    ligne->setSpacing(4);
    if (options_.retour) {
        retour_ = boutonBarre(QStringLiteral("arrow_back"), QStringLiteral("Retour"), QStringLiteral("boutonRetour"));
        connect(retour_, &QToolButton::clicked, this, [this] {
            if (options_.surRetour)
                options_.surRetour();
        });
        ligne->addWidget(retour_);
    }

    auto *titre = new ZoneTitre;
    titre_ = titre;
    titre->setObjectName(QStringLiteral("titreConversation"));
    titre->setCursor(Qt::PointingHandCursor);
    titre->setToolTip(QStringLiteral("Fiche du contact"));
    auto *t = new QHBoxLayout(titre);
    t->setContentsMargins(0, 0, 0, 0);
    t->setSpacing(10);
    avatar_ = new AvatarPhoto({.photo = conversation_.avatarUrl.value_or(QString()),
                               .nom = conversation_.contactName.isEmpty() ? conversation_.id : conversation_.contactName,
                               .rayon = 18,
                               .ouvrable = false});
    avatar_->setAttribute(Qt::WA_TransparentForMouseEvents);
    t->addWidget(avatar_);
    auto *lignes = new QVBoxLayout;
    lignes->setSpacing(0);
    nom_ = new QLabel;
    nom_->setObjectName(QStringLiteral("nomConversation"));
    nom_->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600; color: white;"));
    nom_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    telephone_ = new QLabel;
    telephone_->setObjectName(QStringLiteral("telephoneConversation"));
    telephone_->setStyleSheet(QStringLiteral("font-size: 12px; color: rgba(255,255,255,0.85);"));
    telephone_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lignes->addStretch(1);
    lignes->addWidget(nom_);
    lignes->addWidget(telephone_);
    lignes->addStretch(1);
    t->addLayout(lignes, 1);
    titre->surAppui = [this] {
        if (options_.crochets.ficheContact)
            options_.crochets.ficheContact(this, conversation_);
        else
            async::fireAndForget(feuilleAVenir(this, QStringLiteral("📇 Fiche du contact"),
                                               QStringLiteral("Fiche client et contacts")),
                                 kTag);
    };
    ligne->addWidget(titre, 1);

    appel_ = boutonBarre(QStringLiteral("call"), QStringLiteral("Appeler sur WhatsApp"), QStringLiteral("boutonAppel"));
    connect(appel_, &QToolButton::clicked, this, [this] {
        if (options_.crochets.appeler)
            options_.crochets.appeler(this, conversation_);
        else
            async::fireAndForget(
                feuilleAVenir(this, QStringLiteral("Appeler sur WhatsApp"), QStringLiteral("Appels WhatsApp")), kTag);
    });
    ligne->addWidget(appel_);
    loupe_ = boutonBarre(QStringLiteral("search"), QStringLiteral("Rechercher dans la discussion"),
                         QStringLiteral("boutonRecherche"));
    connect(loupe_, &QToolButton::clicked, this, &ConversationScreen::basculerRecherche);
    ligne->addWidget(loupe_);
    menu_ = actions_->boutonMenu();
    menu_->setFixedSize(40, 40);
    menu_->setIconSize(QSize(22, 22));
    menu_->setCursor(Qt::PointingHandCursor);
    ligne->addWidget(menu_);
    return barre;
}

QWidget *ConversationScreen::construireReponse()
{
    reponse_ = new QFrame;
    reponse_->setObjectName(QStringLiteral("barreReponse"));
    auto *ligne = new QHBoxLayout(reponse_);
    ligne->setContentsMargins(12, 6, 6, 6);
    ligne->setSpacing(10);
    ligne->addWidget(new TraitRouge);
    auto *lignes = new QVBoxLayout;
    lignes->setSpacing(1);
    auteurReponse_ = new QLabel;
    auteurReponse_->setObjectName(QStringLiteral("auteurReponse"));
    auteurReponse_->setStyleSheet(QStringLiteral("font-size: 12.5px; font-weight: 600; color: #E4322B;"));
    texteReponse_ = new QLabel;
    texteReponse_->setObjectName(QStringLiteral("texteReponse"));
    texteReponse_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lignes->addWidget(auteurReponse_);
    lignes->addWidget(texteReponse_);
    ligne->addLayout(lignes, 1);
    fermerReponse_ = new QToolButton;
    fermerReponse_->setObjectName(QStringLiteral("fermerReponse"));
    fermerReponse_->setAutoRaise(true);
    fermerReponse_->setToolTip(QStringLiteral("Annuler la réponse"));
    fermerReponse_->setIconSize(QSize(18, 18));
    connect(fermerReponse_, &QToolButton::clicked, this, [this] {
        if (chat_)
            chat_->cancelReply();
    });
    ligne->addWidget(fermerReponse_);
    reponse_->hide();
    return reponse_;
}

QWidget *ConversationScreen::construireSansWhatsapp()
{
    sansWhatsapp_ = new QFrame;
    sansWhatsapp_->setObjectName(QStringLiteral("barreSansWhatsapp"));
    auto *ligne = new QHBoxLayout(sansWhatsapp_);
    ligne->setContentsMargins(16, 12, 16, 12);
    ligne->setSpacing(12);
    auto *icone = new QLabel;
    icone->setObjectName(QStringLiteral("iconeSansWhatsapp"));
    icone->setFixedSize(22, 22);
    ligne->addWidget(icone, 0, Qt::AlignTop);
    auto *texte = new QLabel(kTexteSansWhatsapp);
    texte->setObjectName(QStringLiteral("texteSansWhatsapp"));
    texte->setWordWrap(true);
    ligne->addWidget(texte, 1);
    sansWhatsapp_->hide();
    return sansWhatsapp_;
}

QString ConversationScreen::apercuReponse(const Message &m)
{
    if (!m.text.isEmpty())
        return m.text;
    switch (m.type) {
    case MessageType::image:
        return QStringLiteral("📷 Photo");
    case MessageType::audio:
        return QStringLiteral("🎤 Message vocal");
    case MessageType::video:
        return QStringLiteral("🎬 Vidéo");
    case MessageType::document:
        return QStringLiteral("📄 Document");
    default:
        return QStringLiteral("Message");
    }
}

void ConversationScreen::actualiser()
{
    if (chat_) {
        if (const std::optional<Conversation> c = chat_->selected(); c && c->id == conversation_.id)
            conversation_ = *c;
    }
    actions_->setConversation(conversation_);
    tuiles_->setConversation(conversation_);

    const QString nom = conversation_.contactName.isEmpty() ? conversation_.id : conversation_.contactName;
    nom_->setText(nom_->fontMetrics().elidedText(nom, Qt::ElideRight, std::max(40, nom_->width())));
    nom_->setToolTip(nom);
    const QString phone = conversation_.phone.isEmpty() ? conversation_.id : conversation_.phone;
    telephone_->setText(QStringLiteral("+") + phone);

    const std::optional<AppUser> u = utilisateur();
    peutAppeler_ = u && u->mayAppelerClient();
    appel_->setVisible(peutAppeler_ && !conversation_.phone.isEmpty());

    actualiserBandeaux();
    actualiserComposer();
    actualiserRecherche();
}

void ConversationScreen::actualiserBandeaux()
{
    if (bandeauxDe_ && *bandeauxDe_ == conversation_)
        return;
    bandeauxDe_ = conversation_;
    const std::optional<AppUser> u = utilisateur();
    OptionsBandeaux o;
    o.maintenant = maintenant_;
    o.maison = u && house::isHouse(u->tenantId());
    o.peutRelancer = u && u->canFidelisation();
    if (options_.crochets.relanceAbonnement) {
        QPointer<ConversationScreen> self(this);
        o.relancer = [self](QString segment, bool parEmail) {
            if (self)
                self->options_.crochets.relanceAbonnement(self, self->conversation_, segment, parEmail);
        };
    }
    QList<QWidget *> liste{tuiles_};
    liste.append(bandeauxConversation(conversation_, o));
    bandeaux_->setBandeaux(liste);
}

void ConversationScreen::actualiserComposer()
{
    const std::optional<Tenant> t = espace();
    const bool whatsapp = !t || t->modules().whatsapp();
    sansWhatsapp_->setVisible(!whatsapp);
    if (!chat_ || !composer_)
        return;
    composer_->setVisible(whatsapp);
    const std::optional<Message> &r = chat_->replyingTo();
    // A reply shows only for a message of this conversation.
    const bool reponse = r && (r->conversationId.isEmpty() || r->conversationId == conversation_.id);
    reponse_->setVisible(reponse);
    if (reponse) {
        auteurReponse_->setText(r->isOutgoing() ? QStringLiteral("Vous")
                                                : (conversation_.contactName.isEmpty() ? conversation_.id
                                                                                       : conversation_.contactName));
        const QString texte = apercuReponse(*r).simplified();
        texteReponse_->setText(
            texteReponse_->fontMetrics().elidedText(texte, Qt::ElideRight, std::max(60, texteReponse_->width())));
        texteReponse_->setToolTip(texte);
    }

    fenetre_ = conversation_.windowOpenWith(maintenant_, chat_->messages());
    composer_->setFenetreOuverte(fenetre_);
    composer_->setBloque(conversation_.blocked);
    const QString cle = reponse ? QStringLiteral("r:") + r->id : conversation_.id;
    if (cle != cleComposer_) {
        cleComposer_ = cle;
        composer_->setCle(cle);
        // Once the frame is drawn, the field takes the keyboard when the
        // agent may write.
        QPointer<ConversationScreen> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self && self->composer_ && self->composer_->isVisible() && self->fenetre_ && self->composer_->champ())
                self->composer_->champ()->setFocus(Qt::OtherFocusReason);
        });
    }
}

// ---------------------------------------------------------------- Search

void ConversationScreen::basculerRecherche()
{
    const bool etaitFermee = !portee_->ouverte();
    portee_->basculer();
    if (etaitFermee && chat_)
        chat_->ensureSearchWindow();
}

void ConversationScreen::actualiserRecherche()
{
    const bool ouverte = portee_->ouverte();
    if (ouverte != recherche_->isVisible()) {
        recherche_->setVisible(ouverte);
        if (!ouverte) {
            const QSignalBlocker silence(recherche_);
            recherche_->champ()->clear();
        } else {
            recherche_->champ()->setFocus(Qt::OtherFocusReason);
        }
    }
    correspondances_ = ouverte && chat_ ? PorteeRecherche::correspondances(chat_->messages(), portee_->requete())
                                        : QStringList();
    const int total = int(correspondances_.size());
    const int index = total > 0 ? std::clamp(portee_->index(), 0, total - 1) : 0;
    recherche_->setPosition(total > 0 ? index + 1 : 0, total);
}

void ConversationScreen::surTexteRecherche(const QString &texte)
{
    portee_->setRequete(texte);
    if (texte.trimmed().isEmpty() || correspondances_.isEmpty())
        return;
    const QString id = correspondances_.first();
    QPointer<ConversationScreen> self(this);
    QTimer::singleShot(0, this, [self, id] {
        if (self && self->fil_ && self->fil_->liste())
            self->fil_->liste()->allerAuMessage(id);
    });
}

void ConversationScreen::allerALaCorrespondance(int index)
{
    const int total = int(correspondances_.size());
    if (total == 0)
        return;
    const int i = std::clamp(index, 0, total - 1);
    portee_->setIndex(i, total);
    if (fil_ && fil_->liste())
        fil_->liste()->allerAuMessage(correspondances_.value(i));
}

// ---------------------------------------------------------------- Colours

void ConversationScreen::appliquerCouleurs()
{
    const ThemeColors &c = KovraTheme::current();
    if (fil_ && fil_->liste()) {
        QListView *vue = fil_->liste()->vue();
        QPalette p = vue->palette();
        p.setColor(QPalette::Base, c.dark ? kFondSombre : kFondClair);
        vue->setPalette(p);
    }
    reponse_->setStyleSheet(QStringLiteral("QFrame#barreReponse { background: %1; border-top: 1px solid %2; }")
                                .arg(c.surface.name(), c.divider.name()));
    texteReponse_->setStyleSheet(QStringLiteral("color: %1;").arg(c.onSurfaceVariant.name()));
    fermerReponse_->setIcon(Icones::icone(QStringLiteral("close"), c.onSurfaceVariant));
    sansWhatsapp_->setStyleSheet(
        QStringLiteral("QFrame#barreSansWhatsapp { background: %1; border-top: 1px solid %2; }").arg(c.surface.name(),
                                                                                                       c.divider.name()));
    if (auto *icone = sansWhatsapp_->findChild<QLabel *>(QStringLiteral("iconeSansWhatsapp")))
        icone->setPixmap(Icones::pixmap(QStringLiteral("speaker_notes_off"), 22, c.onSurfaceVariant,
                                        devicePixelRatioF()));
}

void ConversationScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && reponse_)
        appliquerCouleurs();
}

// ---------------------------------------------------------------- ZoneConversation

ZoneConversation::ZoneConversation(OptionsEcranConversation options, QWidget *parent)
    : QWidget(parent), options_(std::move(options))
{
    setObjectName(QStringLiteral("zoneConversation"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
}

void ZoneConversation::ouvrir(const QString &conversationId, std::optional<Conversation> seed)
{
    if (ecran_ && ecran_->conversation().id == conversationId)
        return;
    fermer();
    ChatController *chat = options_.chat ? options_.chat : ContexteSession::instance().chat();
    Conversation c;
    if (seed && seed->id == conversationId)
        c = *seed;
    else if (chat && chat->selected() && chat->selected()->id == conversationId)
        c = *chat->selected();
    else
        c.id = conversationId;
    ecran_ = new ConversationScreen(c, QDateTime::currentDateTime(), options_, this);
    layout()->addWidget(ecran_);
}

void ZoneConversation::fermer()
{
    delete ecran_.data();
}

} // namespace kovra
