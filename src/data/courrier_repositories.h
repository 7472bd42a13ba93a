#pragma once
// The mail the home shell counts and announces, in the least form its badges
// and notices need until the mail screens arrive:
// - the company inbox, tenants/<t>/emails ("folder" "in"): its newest
//   e-mails and its unread count (at most 100);
// - the company boxes assigned to a user, tenants/<t>/boitesMail ("attribueeA"
//   holds the user, retired ones left out), and each box's unread count
//   (boitesMail/<id>/courriels, at most 100);
// - the user's internal mailbox, tenants/<t>/boitesCourrier/<uid>/elements
//   ("dossier" "reception"): its unread count (at most 500) and newest item.
// Every watch resubscribes by itself after errors.
#include "data/resilient_stream.h"
#include "utils/subscription.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace kovra {

struct EmailMessage
{
    QString id;
    QString folder;
    QString previousFolder;
    bool read = false;
    qint64 dateMs = 0; // a timestamp or milliseconds since 1970; 0 when missing
    QString subject;
    QString contactName;
    QString fromName;
    QString from;
    QString to;

    static EmailMessage fromMap(const QString &id, const QVariantMap &map);
    // "in" and "spam"; "archive" and "trash" unless they came from "out" or "draft".
    bool incoming() const;
    // The contact's name, else for an incoming e-mail its sender's name or
    // address, for an outgoing one its recipient.
    QString nomAffiche() const;
};

class EmailInboxRepository
{
public:
    static constexpr int kPlafondNonLus = 100;
    explicit EmailInboxRepository(QString tenantId) : tenantId_(std::move(tenantId)) {}

    // The `limit` newest e-mails of the inbox, by "date" descending.
    Subscription watchInbox(int limit, std::function<void(QList<EmailMessage>)> onList,
                            StreamErrorCallback onError = {}) const;
    Subscription watchNonLus(std::function<void(int)> onCount, StreamErrorCallback onError = {}) const;

private:
    QString tenantId_;
};

struct BoiteMail
{
    QString id;
    bool active = false;
};

class BoitesMailRepository
{
public:
    static constexpr int kPlafondNonLus = 100;
    explicit BoitesMailRepository(QString tenantId) : tenantId_(std::move(tenantId)) {}

    Subscription watchAttribuees(const QString &uid, std::function<void(QList<BoiteMail>)> onList,
                                 StreamErrorCallback onError = {}) const;
    Subscription watchNonLus(const QString &boiteId, std::function<void(int)> onCount,
                             StreamErrorCallback onError = {}) const;

private:
    QString tenantId_;
};

struct Courrier
{
    QString id;
    bool lu = false;
    bool mentionne = false;
    QString deNom; // "nom" of the "de" map
    QString sujet;
    QString extrait;

    static Courrier fromMap(const QString &id, const QVariantMap &map);
};

class CourrierRepository
{
public:
    static constexpr int kPlafondNonLus = 500;
    CourrierRepository(QString tenantId, QString uid) : tenantId_(std::move(tenantId)), uid_(std::move(uid)) {}

    Subscription watchNonLus(std::function<void(int)> onCount, StreamErrorCallback onError = {}) const;
    // The newest item of the reception folder ("envoyeLe" descending), none
    // when the folder is empty.
    Subscription watchDernierNonLu(std::function<void(std::optional<Courrier>)> onItem,
                                   StreamErrorCallback onError = {}) const;

private:
    QString tenantId_;
    QString uid_;
};

} // namespace kovra
