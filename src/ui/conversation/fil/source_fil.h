#pragma once
// Feeds the thread's model: the newest messages kept live by the
// ChatController (its window) joined with the older pages read from the
// local store on demand, so that a long conversation opens at its newest
// page and scrolls up a page at a time without reading the whole history.
// A page is read by timestamp from the oldest message shown (those of
// that same instant already shown are dropped). A short page means the
// store holds no more: then the older messages are asked of the server
// (`plusAuServeur`, the controller widening its window, whose answer comes
// back as a longer window), or, without it, the history is all there.
#include "models/message.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QSet>
#include <functional>

namespace kovra {

class DriftChatRepository;
class ModeleFil;

class SourceFil : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPage = 50;

    // At most `limit` messages stamped at or before `jusquA`, oldest first.
    using Lecteur = std::function<QCoro::Task<QList<Message>>(QDateTime jusquA, int limit)>;

    SourceFil(ModeleFil *modele, Lecteur lecteur, QObject *parent = nullptr, int page = kPage);

    std::function<void()> plusAuServeur;
    // Pages read from the workspace's local store for this conversation.
    static Lecteur depuisLeMagasin(std::shared_ptr<DriftChatRepository> depot, QString conversationId);

    // The controller's live window (oldest first); `complete` when it holds
    // the whole conversation.
    void setRecents(const QList<Message> &recents, bool complete);
    // Reads the next older page; nothing while one is read or none remains.
    QCoro::Task<void> chargerPlusAnciens();
    bool hasMore() const { return !finAtteinte_; }
    bool enLecture() const { return enLecture_; }

private:
    void publier();

    ModeleFil *modele_;
    Lecteur lecteur_;
    int page_;
    QList<Message> anciens_;
    QList<Message> recents_;
    QList<Message> tous_;
    bool finAtteinte_ = false;
    bool recentsComplets_ = false;
    bool enLecture_ = false;
};

} // namespace kovra
