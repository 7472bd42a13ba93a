#include "ui/flottantes/fenetres_discussion.h"

#include "state/chat_controller.h"
#include "ui/common/contexte_session.h"
#include "ui/common/navigateur.h"

namespace kovra {

FenetresDiscussion &FenetresDiscussion::instance()
{
    static FenetresDiscussion *seule = new FenetresDiscussion;
    return *seule;
}

Conversation FenetresDiscussion::ebauche(const QString &id, const QString &nom, const QString &telephone,
                                         const QDateTime &maintenant)
{
    Conversation c;
    c.id = id;
    c.contactName = nom.isEmpty() ? telephone : nom;
    c.phone = telephone.isEmpty() ? id : telephone;
    c.lastMessageTime = maintenant;
    return c;
}

bool FenetresDiscussion::ouvrir(const QString &conversationId, const QString &nom, const QString &telephone)
{
    if (!controleur_ || conversationId.isEmpty())
        return false;
    QList<Conversation> liste = ouvertes_;
    if (liste.isEmpty())
        selectionARendre_ = controleur_->selectedId();
    const bool dejaOuverte = std::any_of(liste.cbegin(), liste.cend(),
                                         [&](const Conversation &c) { return c.id == conversationId; });
    if (!dejaOuverte) {
        std::optional<Conversation> chargee;
        for (const Conversation &c : controleur_->conversations()) {
            if (c.id == conversationId) {
                chargee = c;
                break;
            }
        }
        liste.append(chargee ? *chargee
                             : ebauche(conversationId, nom, telephone, QDateTime::currentDateTime()));
        while (liste.size() > kMaxFenetres) {
            navigateurs_.remove(liste.first().id);
            liste.removeFirst();
        }
        publier(std::move(liste));
    }
    deplier(conversationId);
    return true;
}

void FenetresDiscussion::deplier(const QString &conversationId)
{
    if (!controleur_)
        return;
    std::optional<Conversation> graine;
    for (const Conversation &c : ouvertes_) {
        if (c.id == conversationId) {
            graine = c;
            break;
        }
    }
    // A refused selection (a conversation assigned to someone else) still
    // unfolds the window, on the conversation the list holds. The change of
    // selection is this window's own: it minimises no window.
    actifSelectionne_ = false;
    controleur_->select(conversationId, graine);
    actifSelectionne_ = controleur_->selectedId() == conversationId;
    if (actif_ != conversationId) {
        actif_ = conversationId;
        Q_EMIT changed();
    }
}

void FenetresDiscussion::reduire()
{
    if (!actif_)
        return;
    actif_.reset();
    actifSelectionne_ = false;
    Q_EMIT changed();
}

void FenetresDiscussion::fermer(const QString &conversationId)
{
    QList<Conversation> liste;
    for (const Conversation &c : ouvertes_)
        if (c.id != conversationId)
            liste.append(c);
    navigateurs_.remove(conversationId);
    if (actif_ == conversationId) {
        actif_.reset();
        actifSelectionne_ = false;
    }
    const bool vide = liste.isEmpty();
    publier(std::move(liste));
    if (vide)
        rendreLaSelection();
}

void FenetresDiscussion::retour()
{
    if (!actif_)
        return;
    Navigateur *n = navigateurDe(*actif_);
    if (n && n->peutReculer())
        n->demanderRetour();
    else
        reduire();
}

void FenetresDiscussion::attacher(ChatController *controleur)
{
    if (controleur_ == controleur)
        return;
    disconnect(suivi_);
    controleur_ = controleur;
    if (controleur)
        suivi_ = connect(controleur, &ChatController::changed, this, &FenetresDiscussion::suivreLeControleur);
    Q_EMIT changed();
}

void FenetresDiscussion::suivreLeControleur()
{
    if (!controleur_)
        return;
    if (actif_) {
        const bool selectionne = controleur_->selectedId() == *actif_;
        // Another conversation opened elsewhere: the thread and the composer
        // the window would show are that one's.
        if (actifSelectionne_ && !selectionne) {
            actifSelectionne_ = false;
            reduire();
        } else if (selectionne) {
            actifSelectionne_ = true;
        }
    }
    QList<Conversation> liste = ouvertes_;
    bool change = false;
    for (Conversation &c : liste) {
        for (const Conversation &fraiche : controleur_->conversations()) {
            if (fraiche.id == c.id && !(fraiche == c)) {
                c = fraiche;
                change = true;
            }
        }
    }
    if (change)
        publier(std::move(liste));
    Q_EMIT controleurChange();
}

void FenetresDiscussion::detacher(ChatController *controleur)
{
    if (controleur_ != controleur)
        return;
    disconnect(suivi_);
    controleur_ = nullptr;
    actif_.reset();
    actifSelectionne_ = false;
    navigateurs_.clear();
    selectionARendre_.reset();
    publier({});
}

ChatController *FenetresDiscussion::controleur() const
{
    return controleur_.data();
}

bool FenetresDiscussion::deplie() const
{
    if (!actif_)
        return false;
    return std::any_of(ouvertes_.cbegin(), ouvertes_.cend(), [&](const Conversation &c) { return c.id == *actif_; });
}

std::optional<Conversation> FenetresDiscussion::conversationDe(const QString &conversationId) const
{
    if (controleur_ && controleur_->selectedId() == conversationId) {
        if (std::optional<Conversation> choisie = controleur_->selected())
            return choisie;
    }
    for (const Conversation &c : ouvertes_)
        if (c.id == conversationId)
            return c;
    return std::nullopt;
}

int FenetresDiscussion::nonLus(const QString &conversationId) const
{
    if (!controleur_)
        return 0;
    for (const Conversation &c : controleur_->conversations())
        if (c.id == conversationId)
            return c.unreadCount;
    return 0;
}

void FenetresDiscussion::setNavigateur(const QString &conversationId, Navigateur *navigateur)
{
    if (navigateur)
        navigateurs_.insert(conversationId, navigateur);
    else
        navigateurs_.remove(conversationId);
}

Navigateur *FenetresDiscussion::navigateurDe(const QString &conversationId) const
{
    return navigateurs_.value(conversationId).data();
}

void FenetresDiscussion::reinitialiser()
{
    disconnect(suivi_);
    controleur_ = nullptr;
    ouvertes_.clear();
    actif_.reset();
    actifSelectionne_ = false;
    selectionARendre_.reset();
    navigateurs_.clear();
    Q_EMIT changed();
}

void FenetresDiscussion::publier(QList<Conversation> liste)
{
    ouvertes_ = std::move(liste);
    Q_EMIT changed();
}

void FenetresDiscussion::rendreLaSelection()
{
    if (!controleur_ || !selectionARendre_)
        return;
    const std::optional<QString> rendue = *selectionARendre_;
    selectionARendre_.reset();
    if (rendue && !rendue->isEmpty())
        controleur_->select(*rendue);
    else
        controleur_->clearSelection();
}

namespace {

// The hosts alive: an older one going away leaves a controller that a newer
// one holds too.
QList<FenetresDiscussionHote *> &hotesVivants()
{
    static QList<FenetresDiscussionHote *> hotes;
    return hotes;
}

} // namespace

FenetresDiscussionHote::FenetresDiscussionHote(QObject *parent) : QObject(parent)
{
    hotesVivants().append(this);
    connect(&ContexteSession::instance(), &ContexteSession::changed, this, &FenetresDiscussionHote::suivre);
    suivre();
}

FenetresDiscussionHote::~FenetresDiscussionHote()
{
    hotesVivants().removeAll(this);
    for (const FenetresDiscussionHote *autre : hotesVivants())
        if (autre->aAttache_ && autre->attache_ == attache_)
            return;
    if (aAttache_)
        FenetresDiscussion::instance().detacher(attache_);
}

ChatController *FenetresDiscussionHote::attache() const
{
    return attache_.data();
}

void FenetresDiscussionHote::suivre()
{
    ChatController *chat = ContexteSession::instance().chat();
    if (chat == attache_ && (chat || !aAttache_))
        return;
    // A controller already gone leaves a null pointer on both sides: the
    // windows of its session go with it.
    if (aAttache_)
        FenetresDiscussion::instance().detacher(attache_);
    aAttache_ = chat != nullptr;
    attache_ = chat;
    if (chat)
        FenetresDiscussion::instance().attacher(chat);
}

} // namespace kovra
