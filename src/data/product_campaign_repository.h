#pragma once
// Writing to the customers who bought a product or service: the server
// function "productBuyers" finds the buyers of a catalogue item (everyone
// within the last N days, or those who bought exactly N days ago), and
// "sendProductCampaignEmail" e-mails the chosen ones. WhatsApp messages to
// them are written straight into their conversations as pending outgoing
// messages (a free text or an approved template), two writes per buyer in
// batches of at most 400 writes committed one after the other; the backend
// sends each pending message and sets its status.
#include "models/whatsapp_template.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <exception>
#include <functional>
#include <optional>

namespace kovra {

class ProductCampaignException : public std::exception
{
public:
    explicit ProductCampaignException(QString message);
    const QString &message() const { return message_; }
    const char *what() const noexcept override { return what_.constData(); }

private:
    QString message_;
    QByteArray what_;
};

struct ProductBuyer
{
    QString conversationId;
    QString name;
    QString phone;
    QString email;
    double qte = 0;

    // Throws RecordTypeError on a field of the wrong kind.
    static ProductBuyer fromMap(const QVariantMap &m);
};

struct ProductBuyersResult
{
    QList<ProductBuyer> buyers;
    bool truncated = false;
};

struct ResultatEmails
{
    int sent = 0;
    int skipped = 0;
};

class ProductCampaignRepository
{
public:
    static constexpr int kEcrituresParLot = 400;
    static inline const QString kEchec = QStringLiteral("Échec de l'opération. Réessayez.");

    ProductCampaignRepository() = default;

    // Throw ProductCampaignException (the server's or client's message, else
    // kEchec); an answer of the wrong shape throws RecordTypeError.
    QCoro::Task<ProductBuyersResult> buyers(int days, QString productId, bool sinceMode, QString tenantId) const;
    QCoro::Task<ResultatEmails> sendEmail(QStringList conversationIds, QString subject, QString tenantId,
                                          QString text) const;

    // Queues `message` in each conversation (in order) as a pending
    // outgoing text, or as the template when one is given, and updates each
    // conversation's preview. `surLot` hears the number of writes of each
    // committed batch. Batches committed before a failure stay written.
    static QCoro::Task<void> queueWhatsapp(QString tenantId, QStringList conversationIds, QString message,
                                           QString authorName, std::optional<WhatsAppTemplate> modele,
                                           std::function<void(int)> surLot = {});
    // The message document of one target (the server time left to the caller).
    static QVariantMap messageDocument(const QString &conversationId, const QString &message, const QString &authorName,
                                       const std::optional<WhatsAppTemplate> &modele);

private:
    QCoro::Task<QVariantMap> appeler(QString nom, QVariantMap data) const;
};

} // namespace kovra
