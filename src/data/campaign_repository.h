#pragma once
// The one way screens reach the workspace's broadcast campaigns: the 50 most
// recent campaign documents followed live (the history), one campaign's
// detail from "campaignDetail" (the detail screen), and the switch that turns
// the template statistics of the WhatsApp account on
// ("enableTemplateInsights"). The documents are written by the server
// functions only; nothing here writes them.
#include "models/campaign.h"
#include "utils/subscription.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <exception>
#include <functional>

namespace kovra {

// A failure of the campaign repository, with its message for the user.
class CampaignException : public std::exception
{
public:
    explicit CampaignException(QString message);
    const QString &message() const { return message_; }
    const char *what() const noexcept override { return what_.constData(); }

private:
    QString message_;
    QByteArray what_;
};

class CampaignRepository
{
public:
    static constexpr int kRecent = 50;
    static inline const QString kDetailIllisible = QStringLiteral("Détail de campagne illisible. Réessayez.");

    explicit CampaignRepository(QString tenantId);

    QString collectionPath() const { return QStringLiteral("tenants/%1/campaigns").arg(tenantId_); }

    // The most recent campaigns, newest "at" first, again after each change
    // (resilient snapshots). A document that cannot be read makes that
    // snapshot an error (its text form) in place of the list; repeated
    // failures of the query itself arrive the same way. Nothing without a
    // database or a workspace.
    Subscription watchRecent(std::function<void(QList<Campaign>)> onValue,
                             std::function<void(QString)> onError = {}) const;
    // Throws CampaignException: the server's message, or kDetailIllisible
    // for any other failure (an answer that cannot be read included).
    QCoro::Task<CampaignDetail> detail(QString campaignId) const;
    // Throws CampaignException with the server's message on a refusal.
    QCoro::Task<void> enableInsights() const;

    // The campaigns of a snapshot's documents (id, data), in order; throws
    // RecordTypeError when one cannot be read.
    static QList<Campaign> campaignsOf(const QList<std::pair<QString, QVariantMap>> &documents);

private:
    QString tenantId_;
};

} // namespace kovra
