#pragma once
// Finding messages by what they say: the server function "searchMessages"
// reads the messages of the workspace's conversations active in a window of
// days and answers the hits with counts of what it read. The records of its
// answer are read strictly: a field of the wrong kind fails the whole
// answer, which the screen tells as "Recherche impossible. Réessayez.".
#include "data/callable_client.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <exception>

namespace kovra {

class MessageSearchException : public std::exception
{
public:
    explicit MessageSearchException(QString message) : message_(std::move(message)), what_(message_.toUtf8()) {}
    const QString &message() const { return message_; }
    const char *what() const noexcept override { return what_.constData(); }

private:
    QString message_;
    QByteArray what_;
};

struct MessageHit
{
    QString conversationId;
    QString contactName;
    QString phone;
    QString city;
    QString assignedToName;
    QString direction;
    QString agentName;
    QString text;
    QDateTime at; // local time; the epoch's start when absent

    bool fromClient() const { return direction == QLatin1String("incoming"); }
    // The trimmed contact name, else "+" and the phone.
    QString who() const;

    // Throws std::invalid_argument for a field of the wrong kind.
    static MessageHit fromMap(const QVariantMap &m);
};

struct MessageSearchResult
{
    QList<MessageHit> hits;
    bool truncated = false;
    bool partial = false;
    int conversations = 0;
    int scanned = 0;
    int days = 30;

    static MessageSearchResult fromMap(const QVariantMap &m);
};

class MessageSearchRepository
{
public:
    static inline const QString kFonction = QStringLiteral("searchMessages");
    static inline const QString kEchec = QStringLiteral("Recherche impossible. Réessayez.");

    explicit MessageSearchRepository(CallableClient client = {}) : client_(std::move(client)) {}

    // Fails with MessageSearchException: the server's message for a refused
    // call, else kEchec.
    QCoro::Task<MessageSearchResult> search(int days, QString query) const;

private:
    CallableClient client_;
};

} // namespace kovra
