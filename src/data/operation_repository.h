#pragma once
// The one gateway through which the suite records a business operation (a
// sale, an invoice, a demonstration advance) and the money received on it,
// and reads recorded operations back (tenants/<t>/operations).
//
// Recording: the parts are turned into one payload and sent to the server
// function "registerOperation"; offline, when told not to wait, or when the
// call fails for the network or runs out of time, the very same payload,
// marked "differe", is queued in the outbox of money writes, which derives
// its stock lines and replays it later. The operation key `iu` travels with
// both, so a sale that reached the server by its first call and by its
// queued copy is recognised as one.
//
// Reading: period queries and live lists newest first, the sales of one
// seller with his queued sales merged in, the seller of a conversation, the
// undelivered online orders of a phone; a few direct field updates; the
// server functions that act on one recorded operation (never queued).
#include "data/callable_client.h"
#include "data/resilient_stream.h"
#include "models/client_details.h"
#include "models/invoice_settings.h"
#include "models/operation.h"
#include "models/payment_mode.h"
#include "utils/subscription.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <stdexcept>

namespace kovra {

namespace backend {
class Firestore;
class Query;
}

// A failure of the operations' own making, worded for the user.
class OperationException : public std::runtime_error
{
public:
    explicit OperationException(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message)
    {
    }
    const QString &message() const { return message_; }

private:
    QString message_;
};

// A received mobile-money receipt that pays (part of) an operation.
struct ReceptionPaiement
{
    QString id;
    double montant = 0;
};

// What a screen hands over to record one operation. The first block is
// required; the rest keeps its defaults unless the screen sets it.
struct OperationARegistrer
{
    ClientDetails client;
    QString conversationId;
    QString devise;
    QString invoiceNumber;
    QString iu;
    double due = 0;
    double paid = 0;
    OperationKind kind = OperationKind::sale;
    QList<OperationLine> lines;
    QString receiptChannel; // "auto" or "email"

    std::optional<ApporteurVente> apporteur;
    // Time limit of the server call: none waits as long as the call takes,
    // 0 queues at once without calling.
    std::optional<int> attenteMs;
    std::optional<QVariantMap> autreDevise; // {"amount", "devise", "mode", "recu": {...}}
    bool avecFacture = true;
    QString cityIdGeste;
    bool creerFiche = false;
    bool delivered = true;
    std::optional<QDateTime> dueDate;
    std::optional<QString> note;
    bool parOperateur = false;
    PaymentMode paymentMode = PaymentMode::cash();
    QList<std::pair<double, QString>> payments; // (amount, currency), one per currency
    int pointsUtilises = 0;
    double pointsValeur = 0;
    QList<ReceptionPaiement> receptions;
    QList<ReceptionPaiement> receptionsAutre;
    QString remiseAutorisePar;
    QString remiseDevise;
    QString remiseMotif;
    RemiseType remiseType = RemiseType::aucune;
    double remiseValeur = 0;
    QMap<QString, TotauxDevise> totalsDetail;
};

struct ReceiptDelivery
{
    QString channel; // the channel the server used
};

// One page run of suiteBetween.
struct SuiteOperations
{
    bool fin = false; // the period holds no more operations
    QList<FieldOperation> ops;
};

struct ResultatCrm
{
    bool cash = true;
    bool crm = true;
};

class OperationRepository
{
public:
    static constexpr int kDernieres = 15;
    static constexpr int kVendeurDernieres = 10;
    static constexpr int kLimiteAgent = 1500;
    static constexpr int kLimitePeriode = 10000;
    static constexpr int kPageSuite = 2000;

    explicit OperationRepository(QString tenantId);

    const QString &tenantId() const { return tenantId_; }
    QString collectionPath() const;

    // --- Recording ---------------------------------------------------------

    // The register payload, without "differe" (pure: what goes to the server
    // and, marked, to the outbox).
    QVariantMap chargeEnregistrement(const OperationARegistrer &op) const;
    // The new operation's id, or the empty text when it went to the outbox
    // (or the server's answer had none). Fails with the server's error for a
    // refusal (nothing queued), with OperationException "Vente non
    // enregistrée : ni réseau, ni file locale disponible." when it had to
    // queue at once and the outbox refused, and with the call's own error
    // when the call failed for the network and the outbox refused.
    QCoro::Task<QString> registerOperation(OperationARegistrer op) const;

    // A new operation key: the time in ms written in base 36 (upper case),
    // then 6 characters drawn securely from "ABCDEFGHJKLMNPQRSTUVWXYZ23456789".
    static QString newIu();
    static QString newIu(qint64 maintenantMs);
    // "F" and the whole seconds since 1970.
    static QString newInvoiceNumber();
    static QString newInvoiceNumber(qint64 maintenantMs);
    // The next number of the workspace's counter (compteurs/numeros
    // "facture", seeded with the count of its operations), or a time-based
    // number when the numbering is not set or anything fails. Never fails.
    static QCoro::Task<QString> prochainNumero(QString tenantId, InvoiceSettings settings);

    // "attachOperationInvoice" with "send": true; the answer as is.
    QCoro::Task<QVariantMap> attachInvoice(QString operationId, QString invoiceUrl) const;
    // "registerPayment"; true only when the answer's "settled" is exactly
    // true. A network failure queues the data ("register_payment") and gives
    // false; the call's error goes up when the outbox refused.
    QCoro::Task<bool> addPayment(QString devise, QString operationId, PaymentMode mode, double amount,
                                 bool parOperateur = false, QList<ReceptionPaiement> receptions = {},
                                 std::optional<QVariantMap> recu = std::nullopt) const;
    // "sendOperationReceipt"; the answer's "channel", "whatsapp" when absent.
    QCoro::Task<ReceiptDelivery> sendReceipt(QString operationId, QString channel = QStringLiteral("auto")) const;
    // "annulerVersement" with "payId" only when not empty and "index" only
    // when given.
    QCoro::Task<QVariantMap> annulerVersement(std::optional<int> index, QString motif, QString operationId,
                                              QString payId) const;

    // --- Reading -------------------------------------------------------------

    using SurOperations = std::function<void(QList<FieldOperation>)>;

    // The seller's operations with "createdAt" in [from, to], newest first
    // (at most 1500), with, when the seller is the signed-in account, his
    // queued sales of [from, to + 1 s) that the server does not hold yet.
    QCoro::Task<QList<FieldOperation>> fetchForAgent(QString uid, QDateTime from, QDateTime to) const;
    // The 15 newest operations created after `depuis`, newest first.
    Subscription watchSince(const QDateTime &depuis, SurOperations onList, StreamErrorCallback onError = {}) const;
    // The trimmed seller name of the newest sale or invoice of the
    // conversation (among its 10 newest operations) that has one; none.
    Subscription watchVendeur(const QString &conversationId, std::function<void(std::optional<QString>)> onSeller,
                              StreamErrorCallback onError = {}) const;
    // Undelivered online-shop orders of a phone (its digits); fewer than 8
    // digits give one empty list and nothing is queried.
    Subscription watchCommandesALivrer(const QString &phone, SurOperations onList,
                                       StreamErrorCallback onError = {}) const;
    // The operation, or none while the document does not exist.
    Subscription watchOperation(const QString &operationId, std::function<void(std::optional<FieldOperation>)> onOp,
                                StreamErrorCallback onError = {}) const;
    // "createdAt" in [from, to], newest first, at most 10000.
    backend::Query requeteBetween(const QDateTime &from, const QDateTime &to) const;
    Subscription watchBetween(const QDateTime &from, const QDateTime &to, SurOperations onList,
                              StreamErrorCallback onError = {}) const;
    // The server's count of the period; none when it fails.
    QCoro::Task<std::optional<qint64>> compterBetween(QDateTime from, QDateTime to) const;
    // The period from `after` (inclusive) down, by pages of 2000, until a
    // short page (fin) or 10000 operations read.
    QCoro::Task<SuiteOperations> suiteBetween(QDateTime from, QDateTime to, QDateTime after) const;

    // --- Updates -------------------------------------------------------------

    // The fields of a reassignment; throws std::invalid_argument ("Une
    // vente ne se réattribue pas à personne.") for an empty seller. The
    // first author is kept once, at the first reassignment.
    static QVariantMap champsAttribution(const FieldOperation &operation, const QString &name, const QString &byName,
                                         const QString &uid);
    QCoro::Task<void> updateSeller(FieldOperation operation, QString name, QString byName, QString uid) const;
    QCoro::Task<void> updateCity(QString operationId, QString city) const;

    QCoro::Task<QVariantMap> deleteOperation(QString operationId) const;
    QCoro::Task<QVariantMap> markDelivered(QString operationId) const;
    QCoro::Task<QVariantMap> livrerCommandeEnLigne(QString operationId, QMap<QString, QStringList> numerosSerie) const;
    QCoro::Task<ResultatCrm> pushToCrm(QString operationId, bool allowPartial, QString cashCity,
                                       PaymentMode paymentMode) const;
    QCoro::Task<QVariantMap> unsyncFromCrm(QString operationId) const;

    // Tests: the client that reaches the server functions.
    void setCallableClient(CallableClient client) { callable_ = std::move(client); }

private:
    backend::Firestore *base() const;
    QVariantMap donnees(const QString &operationId) const;

    QString tenantId_;
    CallableClient callable_;
};

} // namespace kovra
