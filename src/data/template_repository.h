#pragma once
// The one client through which the application reaches the workspace's
// WhatsApp templates and template campaigns: the server functions that list
// them, give their statistics, preview and count an audience, send a
// template to an audience batch by batch, diagnose the account, read the
// billing and switch calls on, plus the reads of the workspace document
// (its WhatsApp account id) and of tenants/<t>/templateMeta (shortcuts and
// creation times). The sending sheets, the templates screen, the campaign
// composer, the reminders and every automatic sender make their own
// instance: it holds nothing but its two handles, and no operation reads
// them after its first suspension, so `TemplateRepository().list()` is safe.
//
// Every failure of a server function reaches the caller as one
// TemplateException whose message is the text to show (the server's own
// message, the client's offline or network message, else
// "Échec de l'opération. Réessayez."). An answer that arrives but holds a
// value of the wrong kind throws RecordTypeError instead: that is a fault of
// the server, not a refusal to show as such.
//
// Broadcasts are served in batches: one call sends at most one batch (1 to
// 500 recipients, 300 by default) and answers the campaign's id and the
// recipients remaining; the caller repeats the same request with that id
// until nothing remains.
#include "data/callable_client.h"
#include "models/template_analytics.h"
#include "models/whatsapp_template.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <exception>
#include <optional>

namespace kovra {

namespace backend {
class Firestore;
}

class TemplateException : public std::exception
{
public:
    explicit TemplateException(QString message);
    const QString &message() const { return message_; }
    const char *what() const noexcept override { return what_.constData(); }

private:
    QString message_;
    QByteArray what_;
};

// One contact of an audience preview.
struct AudienceRow
{
    QString id;
    QString entreprise;
    QString contactName;
    QString phone;
    QString email;
    std::optional<int> days; // age in the address book, in days

    // Texts absent or null are empty; "days" any number (truncated). A
    // value of the wrong kind (also "stage", which is not kept) throws
    // RecordTypeError.
    static AudienceRow fromMap(const QVariantMap &m);
    // The company, else the contact's name, else the identifier.
    QString label() const;
};

// One page of "previewAudience".
struct AudiencePage
{
    bool capped = false;
    int lost = 0;
    int noDate = 0;
    int page = 0;
    int pageSize = 10;
    int pages = 1;
    QList<AudienceRow> rows;
    int total = 0;
    int workers = 0;

    // `pageAsked` is the page given when the answer names none.
    static AudiencePage fromAnswer(const QVariantMap &answer, int pageAsked);
};

// The answer of one "broadcastTemplate" batch.
struct BroadcastResult
{
    std::optional<QString> campaignId;
    int queued = 0;    // "queued", else "sent"
    int remaining = 0; // recipients still to send in later batches

    static BroadcastResult fromAnswer(const QVariantMap &answer);
};

// The answer of "countConversations".
struct ConversationCounts
{
    int filtered = 0;
    int lost = 0;
    int net = 0; // never negative
    int noDate = 0;
    int total = 0;
    int workers = 0;

    static ConversationCounts fromAnswer(const QVariantMap &answer);
};

// The optional parts of one broadcast batch; each is sent only as its
// comment says. Every member has its default, so designated initializers
// name only what they set.
struct BroadcastOptions
{
    std::optional<QStringList> params{};      // given and not empty
    bool followUpDue = false;               // only as true
    std::optional<QStringList> stages{};      // given and not empty
    std::optional<QString> stage{};           // given, even empty
    std::optional<QString> city{};            // given and not empty
    std::optional<QString> tagWithStage{};    // given
    std::optional<QStringList> phones{};      // given and not empty
    std::optional<QString> header{};          // given and not empty
    std::optional<QString> headerImageUrl{};  // given and not empty
    std::optional<QString> headerVideoUrl{};  // given and not empty
    std::optional<QString> footer{};          // given and not empty
    std::optional<QStringList> buttons{};     // given and not empty
    std::optional<int> minDaysOld{};          // by the age window
    std::optional<int> maxDaysOld{};          // by the age window
    int batchSize = 300;                    // always
    std::optional<QString> campaignId{};      // given: the campaign to continue
};

class TemplateRepository
{
public:
    // The application's backend (BackendServices), looked up at each call.
    TemplateRepository() = default;
    // A given database (tests); the functions through `client`.
    TemplateRepository(CallableClient client, backend::Firestore *firestore)
        : client_(std::move(client)), firestore_(firestore)
    {
    }

    static inline const QString kListTemplates = QStringLiteral("listTemplates");
    static inline const QString kTemplateAnalytics = QStringLiteral("templateAnalytics");
    static inline const QString kPreviewAudience = QStringLiteral("previewAudience");
    static inline const QString kBroadcastTemplate = QStringLiteral("broadcastTemplate");
    static inline const QString kCountConversations = QStringLiteral("countConversations");
    static inline const QString kWabaInfo = QStringLiteral("wabaInfo");
    static inline const QString kBillingSummary = QStringLiteral("billingSummary");
    static inline const QString kSetCalling = QStringLiteral("setCalling");
    static constexpr int kPreviewPageSize = 10;
    static constexpr int kDefaultBatchSize = 300;
    static constexpr int kMaxBatchSize = 500;
    static inline const QString kMessageEchec = QStringLiteral("Échec de l'opération. Réessayez.");

    // The templates in the order received ("templates"; none when absent).
    QCoro::Task<QList<WhatsAppTemplate>> list() const;
    // "start" and "end" are sent as whole seconds since 1970 UTC; "category"
    // only when not empty.
    QCoro::Task<TemplateAnalytics> analytics(QString category, QDateTime end, QDateTime start,
                                             QString templateId) const;
    // Ten recipients of an audience, page `page` (from 0).
    QCoro::Task<AudiencePage> previewAudience(bool all, QString channel, std::optional<QString> city,
                                              std::optional<int> maxDaysOld, std::optional<int> minDaysOld, int page,
                                              std::optional<QStringList> stages) const;
    // One batch.
    QCoro::Task<BroadcastResult> broadcast(QString templateName, QString templateLang, QString renderedBody,
                                           std::optional<QString> createdByName, BroadcastOptions options = {}) const;
    QCoro::Task<ConversationCounts> counts(std::optional<QString> city, std::optional<int> maxDaysOld,
                                           std::optional<int> minDaysOld, std::optional<QString> stage = std::nullopt,
                                           std::optional<QStringList> stages = std::nullopt) const;
    // The answers as they come (their keys are read by the screens).
    QCoro::Task<QVariantMap> wabaInfo() const;
    QCoro::Task<QVariantMap> billing() const;
    QCoro::Task<QVariantMap> setCalling(bool enabled) const;

    // Template management ("createTemplate", "editTemplate",
    // "deleteTemplate", "setTenantWaba", "getMetaAppId", "setMetaAppId",
    // "enableTemplateInsights"). `mediaHeader`: {"format", "sampleUrl", "mime"}.
    QCoro::Task<QVariantMap> create(QString name, QString category, QString language, QVariantList components,
                                    bool allowCategoryChange,
                                    std::optional<QVariantMap> mediaHeader = std::nullopt) const;
    QCoro::Task<QVariantMap> edit(QString id, QString category, QVariantList components) const;
    // "delete" of the server's vocabulary; `id` sent when known.
    QCoro::Task<QVariantMap> deleteTemplate(QString name, std::optional<QString> id = std::nullopt) const;
    QCoro::Task<QVariantMap> setWabaId(QString wabaId) const;
    // Empty when the answer has none; an "appId" that is no text throws
    // RecordTypeError.
    QCoro::Task<QString> metaAppId() const;
    QCoro::Task<QVariantMap> setMetaAppId(QString appId) const;
    QCoro::Task<QVariantMap> enableInsights() const;

    // Document reads, through the resilient reads (cache offline, else the
    // server within 8 s, else the cache); a read failing on both sides
    // reaches the caller.
    // "whatsapp"."wabaId" of tenants/<t> when it is a non-empty text; a
    // "whatsapp" that is not a map throws RecordTypeError.
    QCoro::Task<std::optional<QString>> currentWabaId(QString tenantId) const;
    // Template name -> its non-empty text "shortcut".
    QCoro::Task<QHash<QString, QString>> shortcuts(QString tenantId) const;
    // Template name -> its "creeA" timestamp, local time.
    QCoro::Task<QHash<QString, QDateTime>> creations(QString tenantId) const;
    // Trimmed and lower-cased, merged into templateMeta/<templateName>. An
    // empty shortcut removes it: the document goes when it holds nothing
    // else, else only its "shortcut" (the server's "creeA" stays); a failed
    // removal is ignored. Offline the write stands on the device and goes up
    // with the link. A name that is empty or holds "/" throws
    // TemplateException.
    QCoro::Task<void> setShortcut(QString tenantId, QString templateName, QString shortcut) const;

    // The data maps as sent (pure; the tests read them).
    static QVariantMap previewData(bool all, const QString &channel, const std::optional<QString> &city,
                                   std::optional<int> maxDaysOld, std::optional<int> minDaysOld, int page,
                                   const std::optional<QStringList> &stages, int tzOffsetMinutes);
    static QVariantMap broadcastData(const QString &templateName, const QString &templateLang,
                                     const QString &renderedBody, const std::optional<QString> &createdByName,
                                     const BroadcastOptions &options, int tzOffsetMinutes);
    static QVariantMap countsData(const std::optional<QString> &city, std::optional<int> maxDaysOld,
                                  std::optional<int> minDaysOld, const std::optional<QString> &stage,
                                  const std::optional<QStringList> &stages, int tzOffsetMinutes);
    // The local time zone's current offset from UTC, in whole minutes.
    static int tzOffsetMinutes();

private:
    QCoro::Task<QVariantMap> call(QString name, QVariantMap data) const;
    backend::Firestore *db() const;

    CallableClient client_;
    backend::Firestore *firestore_ = nullptr;
};

} // namespace kovra
