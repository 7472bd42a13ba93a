#pragma once
// The customer conversations an agent keeps open in floating windows above
// every screen: at most six, oldest first, at most one unfolded at a time.
// One instance per process (`instance()`); it holds state only, in memory:
// the open conversations, the unfolded one, the chat controller it works
// with and each window's page stack. CoucheFenetresDiscussion draws it and
// CoucheFenetresEmail places its bubbles above it; both follow changed(),
// emitted each time the list or the unfolded conversation is replaced.
//
// The signed-in session's ChatController is attached by the host
// (FenetresDiscussionHote) while a workspace user is signed in; without it
// ouvrir() answers false and callers reach the conversation their own way.
// Unfolding a window selects its conversation in the controller; closing the
// last window gives the controller back the selection it had before the
// first one opened. The controller holds one open conversation, whose thread
// and composer the unfolded window shows: when another screen opens another
// conversation, the window minimises rather than show that thread under its
// own title (or send there). The open conversations' records follow the
// controller's inbox list, so bubbles never show a copy from their opening.
#include "models/conversation.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

namespace kovra {

class ChatController;
class Navigateur;

class FenetresDiscussion : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxFenetres = 6;

    static FenetresDiscussion &instance();

    // Opens (or unfolds again) the conversation's window; false, with no
    // change, without an attached controller or with an empty id.
    bool ouvrir(const QString &conversationId, const QString &nom, const QString &telephone);
    // Makes that window the unfolded one and selects its conversation.
    void deplier(const QString &conversationId);
    // Minimises the unfolded window; the controller's selection stays.
    void reduire();
    void fermer(const QString &conversationId);
    // Back inside the unfolded window's pages when it has some, else minimise.
    void retour();

    // The attached controller: set by the host, forgotten only by the one
    // that set it (an older host going away leaves a newer one's).
    void attacher(ChatController *controleur);
    void detacher(ChatController *controleur);
    ChatController *controleur() const;

    const QList<Conversation> &ouvertes() const { return ouvertes_; }
    const std::optional<QString> &actif() const { return actif_; }
    // A window is unfolded (its id is active and still open).
    bool deplie() const;
    // What a window shows: the controller's selected conversation while it is
    // this one, else the conversation held in the list.
    std::optional<Conversation> conversationDe(const QString &conversationId) const;
    // The unread count of the conversation in the controller's inbox list,
    // 0 when it is not there.
    int nonLus(const QString &conversationId) const;

    // The page stack of a window, registered by the window that shows it and
    // forgotten when the window closes.
    void setNavigateur(const QString &conversationId, Navigateur *navigateur);
    Navigateur *navigateurDe(const QString &conversationId) const;

    // The conversation shown for an id that is neither open nor loaded.
    static Conversation ebauche(const QString &id, const QString &nom, const QString &telephone,
                                const QDateTime &maintenant);

    // Forgets everything (tests).
    void reinitialiser();

Q_SIGNALS:
    void changed();
    // The attached controller told of a change (unread counts, the selected
    // conversation's fields).
    void controleurChange();

private:
    void publier(QList<Conversation> liste);
    void rendreLaSelection();
    void suivreLeControleur();

    QPointer<ChatController> controleur_;
    QMetaObject::Connection suivi_;
    QList<Conversation> ouvertes_;
    std::optional<QString> actif_;
    // The controller had the unfolded window's conversation selected.
    bool actifSelectionne_ = false;
    // The controller's selection when the first window of a series opened
    // (the outer optional: whether one was taken at all).
    std::optional<std::optional<QString>> selectionARendre_;
    QHash<QString, QPointer<Navigateur>> navigateurs_;
};

// Attaches the signed-in session's chat controller (ContexteSession) to the
// floating windows for as long as it lives, and follows each new one. The
// root view gives one to the home shell.
class FenetresDiscussionHote : public QObject
{
    Q_OBJECT
public:
    explicit FenetresDiscussionHote(QObject *parent = nullptr);
    ~FenetresDiscussionHote() override;

    ChatController *attache() const;

private:
    void suivre();

    QPointer<ChatController> attache_;
    bool aAttache_ = false;
};

} // namespace kovra
