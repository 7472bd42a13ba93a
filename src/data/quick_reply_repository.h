#pragma once
// Reading the workspace's quick replies (tenants/<t>/quickReplies) live, in
// shortcut order, through the resilient query stream. Writing them belongs
// to the quick-replies settings.
#include "data/resilient_stream.h"
#include "models/quick_reply.h"
#include "models/whatsapp_template.h"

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

    // The same list read as records; fails with TemplateException.
    QCoro::Task<QList<WhatsAppTemplate>> modeles() const;

    static inline const QString kFonctionDiffusion = QStringLiteral("broadcastTemplate");
    struct Diffusion
    {
        QString templateName;
        QString templateLang;
        QStringList params;
        bool followUpDue = false;
        QString renderedBody;
        QString header;
        QString footer;
        QStringList buttons;
        QString createdByName;
        int batchSize = 300;
    };
    struct ResultatDiffusion
    {
        std::optional<QString> campaignId;
        int queued = 0;
        int remaining = 0;
    };
    // One batch of "broadcastTemplate"; fails with TemplateException.
    QCoro::Task<ResultatDiffusion> broadcast(Diffusion diffusion) const;
    // The payload as sent: empty options left out, "followUpDue" only when true.
    static QVariantMap chargeDiffusion(const Diffusion &diffusion);
    static ResultatDiffusion lireDiffusion(const QVariantMap &reponse);

private:
    QString tenantId_;
};

} // namespace kovra
