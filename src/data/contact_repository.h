#pragma once
// Client records of the workspace through the server functions: contacts
// imported in bulk ("importContacts"), one client registered (queued in the
// outbox as "import_contacts" when the network fails, and echoed at once
// into the local store so that it shows in the inbox), what the server holds
// for a client before a purge ("countClientData"), the purge itself
// ("purgeClientData") and the refresh of business details from the ZOMT
// application ("refreshZomtInfo"). Answers are read leniently: a number is
// truncated, a missing number is 0 and a missing text "".
//
// It also turns a contact file (XLSX or CSV) into contact records and gives
// the template workbook; lisFichierEnArriere does the reading on a worker
// thread and reports its progress on the caller's thread, so that a big file
// leaves the window responsive.
#include "data/callable_client.h"
#include "services/import/contacts_fichier.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace kovra {

using ContactImporte = import::ContactImporte;

struct ResultatImport
{
    int created = 0;
    int skipped = 0;
    int updated = 0;
    bool operator==(const ResultatImport &) const = default;
};

struct ResultatEnregistrement
{
    int created = 0;
    bool enFile = false; // queued in the outbox instead of sent
    int skipped = 0;
    int updated = 0;
    bool operator==(const ResultatEnregistrement &) const = default;
};

struct ResultatZomt
{
    int matched = 0;
    int updated = 0;
};

struct ResultatPurge
{
    int deletedMessages = 0;
    bool notified = false;
    int zomtDeleted = 0;
};

struct ClientDataCount
{
    struct Table
    {
        QString table;
        int rows = 0;
    };
    QString idm;
    int messages = 0;
    int total = 0;
    QList<Table> tables;
    QString datefin;
    int deleted = 0;
    QString error;
};

// The details of one client to register, beside its phone.
struct FicheClient
{
    QString name;
    QString entreprise;
    QString telAppel;
    QString email;
    QString adresse;
    QString secteur;
    QString stage;
    QString idmClient;
    QString finAbonnement;
    QString montantAbonnement;
};

class ContactRepository
{
public:
    ContactRepository() = default;
    explicit ContactRepository(CallableClient client) : client_(std::move(client)) {}

    // No call for an empty list (three zeros).
    QCoro::Task<ResultatImport> importer(QList<ContactImporte> contacts, bool overwrite) const;
    QCoro::Task<ResultatImport> addOne(QString entreprise, QString name, QString phone, QString email = {}) const;
    // Offline, or on a network failure of the call, the request is queued
    // (phones of 6 digits or more, while a drain runs) and the client echoed
    // into the local store; any other failure passes on.
    QCoro::Task<ResultatEnregistrement> enregistrerUnClient(QString phone, FicheClient fiche = {},
                                                           bool overwrite = false) const;
    QCoro::Task<ClientDataCount> countClientData(QString conversationId) const;
    QCoro::Task<ResultatPurge> purgeClient(QString conversationId, bool notify) const;
    QCoro::Task<ResultatZomt> refreshZomtInfo(std::optional<QString> idm = std::nullopt) const;

    // Synchronous reading (throws import::FichierIlisible for a workbook that
    // cannot be read; malformed UTF-8 in a CSV is replaced, never refused).
    static QList<ContactImporte> parseFile(const QByteArray &octets, const QString &extension);
    // The same on a worker thread; `avancement` (0 to 1000) is called on the
    // caller's thread while it reads. The failure is the reading's.
    static QCoro::Task<QList<ContactImporte>> lisFichierEnArriere(QByteArray octets, QString extension,
                                                                  std::function<void(int)> avancement = {});
    static QByteArray buildTemplateXlsx();

private:
    QCoro::Task<bool> mettreEnFile(QVariantMap requete, ContactImporte contact) const;

    CallableClient client_;
};

} // namespace kovra
