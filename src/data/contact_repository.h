#pragma once
// The contact operations that only the server can carry out, because they
// reach the ZOMT back office: reading a client's record again from it, the
// inventory of everything a client has there and here, and the purge of it
// all. Each is one server function; failures are the call's
// CallableException ("unavailable" while the server does not offer it).
#include "data/callable_client.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace kovra {

// One table of the back office and the rows a purge would erase there.
struct TableClient
{
    int rows = 0;
    QString table;
    bool operator==(const TableClient &) const = default;
};

// What would be erased for a client ("countClientData").
struct ClientDataCount
{
    QString idm;
    int messages = 0;
    int total = 0;
    QString datefin; // end of the running subscription, an ISO date as sent
    int deleted = 0; // subscription lines
    QString error;   // the subscription base could not be read
    QList<TableClient> tables;

    // Missing values keep their defaults; numbers are truncated; entries of
    // "tables" that are not maps are skipped.
    static ClientDataCount fromMap(const QVariantMap &answer);
    bool operator==(const ClientDataCount &) const = default;
};

// What a purge did ("purgeClientData").
struct PurgeClient
{
    int deletedMessages = 0;
    bool notified = false; // told by e-mail or WhatsApp
    int zomtDeleted = 0;

    static PurgeClient fromMap(const QVariantMap &answer);
};

struct ActualisationZomt
{
    int matched = 0;
    int updated = 0;
};

class ContactRepository
{
public:
    ContactRepository() = default;
    explicit ContactRepository(CallableClient client) : client_(std::move(client)) {}

    // "refreshZomtInfo" with {"idm"} (trimmed; left out when empty).
    QCoro::Task<ActualisationZomt> refreshZomtInfo(QString idm) const;
    // "countClientData" with {"conversationId"}.
    QCoro::Task<ClientDataCount> countClientData(QString conversationId) const;
    // "purgeClientData" with {"conversationId", "purgeZomt": true, "notify"}.
    QCoro::Task<PurgeClient> purgeClient(QString conversationId, bool notify) const;

private:
    CallableClient client_;
};

} // namespace kovra
