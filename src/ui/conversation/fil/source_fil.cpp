#include "ui/conversation/fil/source_fil.h"

#include "data/drift_chat_repository.h"
#include "ui/conversation/fil/modele_fil.h"
#include "utils/log.h"

#include <QPointer>

namespace kovra {

SourceFil::SourceFil(ModeleFil *modele, Lecteur lecteur, QObject *parent, int page)
    : QObject(parent)
    , modele_(modele)
    , lecteur_(std::move(lecteur))
    , page_(page)
{
}

SourceFil::Lecteur SourceFil::depuisLeMagasin(std::shared_ptr<DriftChatRepository> depot, QString conversationId)
{
    return [depot, conversationId](QDateTime jusquA, int limit) {
        return depot->messagesJusquA(conversationId, std::move(jusquA), limit);
    };
}

void SourceFil::setRecents(const QList<Message> &recents, bool complete)
{
    // A message the window lets go of at its old end stays shown, as history.
    if (!recents.isEmpty()) {
        for (const Message &m : std::as_const(recents_)) {
            if (m.timestamp < recents.first().timestamp)
                anciens_.append(m);
        }
    }
    recents_ = recents;
    recentsComplets_ = complete;
    publier();
}

void SourceFil::publier()
{
    QSet<QString> recentsIds;
    recentsIds.reserve(recents_.size());
    for (const Message &m : std::as_const(recents_))
        recentsIds.insert(m.id);
    tous_.clear();
    tous_.reserve(anciens_.size() + recents_.size());
    for (const Message &m : std::as_const(anciens_)) {
        if (!recentsIds.contains(m.id) && (recents_.isEmpty() || m.timestamp <= recents_.first().timestamp))
            tous_.append(m);
    }
    tous_.append(recents_);
    modele_->setMessages(tous_, !recentsComplets_ && !finAtteinte_);
}

QCoro::Task<void> SourceFil::chargerPlusAnciens()
{
    if (enLecture_ || finAtteinte_ || recentsComplets_ || tous_.isEmpty())
        co_return;
    enLecture_ = true;
    QPointer<SourceFil> self(this);
    const QDateTime jusquA = tous_.first().timestamp;
    QSet<QString> dejaLa;
    for (const Message &m : std::as_const(tous_)) {
        if (m.timestamp != jusquA)
            break;
        dejaLa.insert(m.id);
    }
    const int demande = page_ + int(dejaLa.size());
    QList<Message> page;
    bool echec = false;
    try {
        QCoro::Task<QList<Message>> lecture = lecteur_(jusquA, demande);
        page = co_await std::move(lecture);
    } catch (const std::exception &e) {
        log::failure(QStringLiteral("FIL"), QStringLiteral("lecture de l'historique impossible"),
                     QString::fromUtf8(e.what()));
        echec = true;
    }
    if (!self)
        co_return;
    enLecture_ = false;
    if (echec) {
        publier();
        co_return;
    }
    if (page.size() < demande) {
        if (plusAuServeur)
            plusAuServeur();
        else
            finAtteinte_ = true;
    }
    QList<Message> nouveaux;
    nouveaux.reserve(page.size() + anciens_.size());
    for (const Message &m : std::as_const(page)) {
        if (!dejaLa.contains(m.id))
            nouveaux.append(m);
    }
    nouveaux.append(anciens_);
    anciens_ = std::move(nouveaux);
    publier();
}

} // namespace kovra
