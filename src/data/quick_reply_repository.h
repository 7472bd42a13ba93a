#pragma once
// Reading the workspace's quick replies (tenants/<t>/quickReplies) live, in
// shortcut order, through the resilient query stream. Writing them belongs
// to the quick-replies settings.
#include "data/resilient_stream.h"
#include "models/quick_reply.h"

#include <QList>
#include <QString>
#include <functional>

namespace kovra {

class QuickReplyRepository
{
public:
    explicit QuickReplyRepository(QString tenantId) : tenantId_(std::move(tenantId)) {}

    QString collectionPath() const { return QStringLiteral("tenants/%1/quickReplies").arg(tenantId_); }
    // Every snapshot gives the whole list.
    Subscription watch(std::function<void(QList<QuickReply>)> onValue, StreamErrorCallback onError = {}) const;

private:
    QString tenantId_;
};

// The approved templates' source: the "listTemplates" server function and
// the slash shortcuts kept in tenants/<t>/templateMeta (one document per
// template name, its "shortcut"). Only what the composer reads.
class TemplateRepository
{
public:
    explicit TemplateRepository(QString tenantId) : tenantId_(std::move(tenantId)) {}

    static inline const QString kFonctionListe = QStringLiteral("listTemplates");

    // The templates as the function gives them (its "templates" list, or
    // "data"); throws when the call fails.
    QCoro::Task<QList<QVariantMap>> list() const;
    // Template name -> shortcut (trimmed, lower case; empty ones left out).
    QCoro::Task<QHash<QString, QString>> shortcuts() const;

private:
    QString tenantId_;
};

} // namespace kovra
