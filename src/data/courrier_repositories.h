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
//
// Writing from the company address: drafts are documents of the inbox's
// collection written on the device (they stand in its cache offline and go
// up with the link); sending calls "sendEmailMessage" and, when the network
// is the cause of a failure, queues the same data in the outbox
// ("envoyer_email"), under a key of its own so that it is sent once.
#include "data/resilient_stream.h"
#include "utils/subscription.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <stdexcept>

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

// A file attached to an e-mail, once uploaded.
struct EmailAttachment
{
    QString name = QStringLiteral("piece-jointe");
    QString url;
    QString contentType;
    qint64 size = 0;

    static EmailAttachment fromMap(const QVariantMap &map);
    QVariantMap toMap() const;
};

// A failure of an e-mail operation, in French, ready to show.
class EmailInboxException : public std::runtime_error
{
public:
    explicit EmailInboxException(const QString &texte)
        : std::runtime_error(texte.toStdString()), texteAffiche_(texte)
    {
    }
    const QString &texteAffiche() const { return texteAffiche_; }

private:
    QString texteAffiche_;
};

// What a draft holds; texts as typed.
struct BrouillonEmail
{
    QList<EmailAttachment> attachments;
    QString to;
    QString cc;
    QString bcc;
    QString subject;
    QString body;
    QString byName;
    QString uid;
    QString contactName;
    QString conversationId;
    QString inReplyToId;
    QString draftId; // empty: a new draft
};

// What is sent.
struct EnvoiEmail
{
    QList<EmailAttachment> attachments;
    QString to;
    QString cc;
    QString bcc;
    QString subject;
    QString body;
    QString brouillonId;
    QString fromEmail;
    QString contactName;
    QString conversationId;
    QString inReplyToId;
};

class EmailInboxRepository
{
public:
    static constexpr int kPlafondNonLus = 100;
    static inline const QString kFonctionEnvoi = QStringLiteral("sendEmailMessage");
    static inline const QString kSansFile =
        QStringLiteral("Hors ligne, et la file d'envoi est indisponible : réessayez.");
    explicit EmailInboxRepository(QString tenantId) : tenantId_(std::move(tenantId)) {}

    const QString &tenantId() const { return tenantId_; }
    // tenants/<t>/emails
    QString cheminCollection() const;

    // The `limit` newest e-mails of the inbox, by "date" descending.
    Subscription watchInbox(int limit, std::function<void(QList<EmailMessage>)> onList,
                            StreamErrorCallback onError = {}) const;
    Subscription watchNonLus(std::function<void(int)> onCount, StreamErrorCallback onError = {}) const;

    // A new document id of the collection; nothing is written.
    QString nouvelIdBrouillon() const;
    // Writes the draft (merge) and gives its id; the write stands on the
    // device when the server cannot be reached.
    QCoro::Task<QString> saveDraft(BrouillonEmail brouillon) const;
    // False when sent now, true when kept in the outbox for later. A refusal
    // of the server comes out as EmailInboxException.
    QCoro::Task<bool> send(EnvoiEmail envoi) const;
    // The data of "sendEmailMessage", with `cle` as its key "eu".
    static QVariantMap donneesEnvoi(const EnvoiEmail &envoi, const QString &cle);

    // The workspace's declared sender addresses ("addresses" of
    // tenants/<t>/automations/email): the texts that are not blank, trimmed
    // and lower-cased, in order. Any failure or a missing list gives none.
    QCoro::Task<QStringList> senderAddresses() const;
    static QStringList adressesDepuis(const QVariant &addresses);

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
