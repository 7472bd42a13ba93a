#include "data/template_repository.h"

#include "data/resilient_reads.h"
#include "models/map_fields.h"
#include "models/number_fields.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/firestore.h"
#include "utils/log.h"

#include <QTimeZone>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("MODELES");

// Absent or null gives the fallback, any number its whole part; another
// kind throws RecordTypeError.
int entier(const QVariantMap &m, const QString &key, const QString &record, int sinon = 0)
{
    const QVariant v = m.value(key);
    if (fields::isNull(v))
        return sinon;
    if (!fields::isNumber(v))
        throw RecordTypeError(record, key, QStringLiteral("un nombre"));
    return fields::wholePart(v);
}

bool rempli(const std::optional<QString> &t)
{
    return t && !t->isEmpty();
}

bool rempli(const std::optional<QStringList> &l)
{
    return l && !l->isEmpty();
}

// The age window: nothing when both limits are absent; otherwise each limit
// that is not negative, and the time zone in any case.
void ajouterAge(QVariantMap &data, std::optional<int> minDaysOld, std::optional<int> maxDaysOld, int tzOffset)
{
    if (!minDaysOld && !maxDaysOld)
        return;
    if (minDaysOld && *minDaysOld >= 0)
        data.insert(QStringLiteral("minDaysOld"), *minDaysOld);
    if (maxDaysOld && *maxDaysOld >= 0)
        data.insert(QStringLiteral("maxDaysOld"), *maxDaysOld);
    data.insert(QStringLiteral("tzOffset"), tzOffset);
}

backend::Firestore *exiger(backend::Firestore *db)
{
    if (!db)
        throw backend::BackendException(backend::BackendError{
            backend::ErrorDomain::Firestore, QStringLiteral("unavailable"),
            QStringLiteral("La base de données n'est pas disponible.")});
    return db;
}

QString cheminMeta(const QString &tenantId)
{
    return QStringLiteral("tenants/%1/templateMeta").arg(tenantId);
}

} // namespace

TemplateException::TemplateException(QString message) : message_(std::move(message)), what_(message_.toUtf8()) {}

AudienceRow AudienceRow::fromMap(const QVariantMap &m)
{
    static const QString r = QStringLiteral("AudienceRow");
    AudienceRow row;
    row.id = fields::text(m, QStringLiteral("id"), r);
    row.entreprise = fields::text(m, QStringLiteral("entreprise"), r);
    row.contactName = fields::text(m, QStringLiteral("contactName"), r);
    row.phone = fields::text(m, QStringLiteral("phone"), r);
    row.email = fields::text(m, QStringLiteral("email"), r);
    fields::requireTextOrNull(m, QStringLiteral("stage"), r);
    const QVariant jours = m.value(QStringLiteral("days"));
    if (!fields::isNull(jours)) {
        if (!fields::isNumber(jours))
            throw RecordTypeError(r, QStringLiteral("days"), QStringLiteral("un nombre"));
        row.days = fields::wholePart(jours);
    }
    return row;
}

QString AudienceRow::label() const
{
    if (!entreprise.isEmpty())
        return entreprise;
    if (!contactName.isEmpty())
        return contactName;
    return id;
}

AudiencePage AudiencePage::fromAnswer(const QVariantMap &a, int pageAsked)
{
    static const QString r = QStringLiteral("AudiencePage");
    AudiencePage p;
    const QVariant lignes = a.value(QStringLiteral("rows"));
    if (!fields::isNull(lignes)) {
        if (!fields::isList(lignes))
            throw RecordTypeError(r, QStringLiteral("rows"), QStringLiteral("une liste"));
        for (const QVariant &l : lignes.toList()) {
            if (!fields::isMap(l))
                throw RecordTypeError(r, QStringLiteral("rows"), QStringLiteral("une liste d'objets"));
            p.rows.append(AudienceRow::fromMap(l.toMap()));
        }
    }
    p.total = entier(a, QStringLiteral("total"), r);
    p.lost = entier(a, QStringLiteral("lost"), r);
    p.workers = entier(a, QStringLiteral("workers"), r);
    p.noDate = entier(a, QStringLiteral("noDate"), r);
    p.page = entier(a, QStringLiteral("page"), r, pageAsked);
    p.pageSize = entier(a, QStringLiteral("pageSize"), r, TemplateRepository::kPreviewPageSize);
    p.pages = entier(a, QStringLiteral("pages"), r, 1);
    p.capped = fields::isTrue(a.value(QStringLiteral("capped")));
    return p;
}

BroadcastResult BroadcastResult::fromAnswer(const QVariantMap &a)
{
    static const QString r = QStringLiteral("BroadcastResult");
    BroadcastResult b;
    b.queued = a.contains(QStringLiteral("queued")) && !fields::isNull(a.value(QStringLiteral("queued")))
                   ? entier(a, QStringLiteral("queued"), r)
                   : entier(a, QStringLiteral("sent"), r);
    b.remaining = entier(a, QStringLiteral("remaining"), r);
    b.campaignId = fields::optionalText(a, QStringLiteral("campaignId"), r);
    return b;
}

ConversationCounts ConversationCounts::fromAnswer(const QVariantMap &a)
{
    static const QString r = QStringLiteral("ConversationCounts");
    ConversationCounts c;
    c.filtered = entier(a, QStringLiteral("filtered"), r);
    c.lost = entier(a, QStringLiteral("lost"), r);
    c.workers = entier(a, QStringLiteral("workers"), r);
    c.total = entier(a, QStringLiteral("total"), r);
    c.noDate = entier(a, QStringLiteral("noDate"), r);
    const QVariant net = a.value(QStringLiteral("net"));
    const qint64 brut = fields::isNull(net) ? qint64(c.filtered) - c.lost - c.workers
                                            : qint64(entier(a, QStringLiteral("net"), r));
    c.net = int(std::max<qint64>(0, brut));
    return c;
}

int TemplateRepository::tzOffsetMinutes()
{
    return QDateTime::currentDateTime().offsetFromUtc() / 60;
}

QVariantMap TemplateRepository::previewData(bool all, const QString &channel, const std::optional<QString> &city,
                                            std::optional<int> maxDaysOld, std::optional<int> minDaysOld, int page,
                                            const std::optional<QStringList> &stages, int tzOffset)
{
    QVariantMap d{{QStringLiteral("channel"), channel},
                  {QStringLiteral("page"), page},
                  {QStringLiteral("pageSize"), kPreviewPageSize}};
    if (all)
        d.insert(QStringLiteral("all"), true);
    if (rempli(stages))
        d.insert(QStringLiteral("stages"), *stages);
    if (rempli(city))
        d.insert(QStringLiteral("city"), *city);
    ajouterAge(d, minDaysOld, maxDaysOld, tzOffset);
    d.insert(QStringLiteral("tzOffset"), tzOffset);
    return d;
}

QVariantMap TemplateRepository::broadcastData(const QString &templateName, const QString &templateLang,
                                              const QString &renderedBody,
                                              const std::optional<QString> &createdByName,
                                              const BroadcastOptions &o, int tzOffset)
{
    QVariantMap d{{QStringLiteral("templateName"), templateName}, {QStringLiteral("templateLang"), templateLang}};
    if (rempli(o.params))
        d.insert(QStringLiteral("params"), *o.params);
    if (o.followUpDue)
        d.insert(QStringLiteral("followUpDue"), true);
    if (rempli(o.stages))
        d.insert(QStringLiteral("stages"), *o.stages);
    if (o.stage)
        d.insert(QStringLiteral("stage"), *o.stage);
    if (rempli(o.city))
        d.insert(QStringLiteral("city"), *o.city);
    if (o.tagWithStage)
        d.insert(QStringLiteral("tagWithStage"), *o.tagWithStage);
    if (rempli(o.phones))
        d.insert(QStringLiteral("phones"), *o.phones);
    if (!renderedBody.isEmpty())
        d.insert(QStringLiteral("renderedBody"), renderedBody);
    if (rempli(o.header))
        d.insert(QStringLiteral("header"), *o.header);
    if (rempli(o.headerImageUrl))
        d.insert(QStringLiteral("headerImageUrl"), *o.headerImageUrl);
    if (rempli(o.headerVideoUrl))
        d.insert(QStringLiteral("headerVideoUrl"), *o.headerVideoUrl);
    if (rempli(o.footer))
        d.insert(QStringLiteral("footer"), *o.footer);
    if (rempli(o.buttons))
        d.insert(QStringLiteral("buttons"), *o.buttons);
    if (rempli(createdByName))
        d.insert(QStringLiteral("createdByName"), *createdByName);
    ajouterAge(d, o.minDaysOld, o.maxDaysOld, tzOffset);
    d.insert(QStringLiteral("batchSize"), o.batchSize);
    if (o.campaignId)
        d.insert(QStringLiteral("campaignId"), *o.campaignId);
    return d;
}

QVariantMap TemplateRepository::countsData(const std::optional<QString> &city, std::optional<int> maxDaysOld,
                                           std::optional<int> minDaysOld, const std::optional<QString> &stage,
                                           const std::optional<QStringList> &stages, int tzOffset)
{
    QVariantMap d{{QStringLiteral("breakdown"), true}};
    if (stage)
        d.insert(QStringLiteral("stage"), *stage);
    if (rempli(stages))
        d.insert(QStringLiteral("stages"), *stages);
    if (rempli(city))
        d.insert(QStringLiteral("city"), *city);
    ajouterAge(d, minDaysOld, maxDaysOld, tzOffset);
    return d;
}

backend::Firestore *TemplateRepository::db() const
{
    return firestore_ ? firestore_ : backend::BackendServices::current().firestore;
}

QCoro::Task<QVariantMap> TemplateRepository::call(QString name, QVariantMap data) const
{
    QString echec;
    QVariantMap reponse;
    // The frame keeps its own client: the repository may be a temporary.
    const CallableClient client = client_;
    try {
        auto appel = client.call(name, std::move(data));
        reponse = co_await std::move(appel);
    } catch (const CallableException &e) {
        echec = e.message();
    } catch (const std::exception &e) {
        log::failure(kTag, name, QString::fromUtf8(e.what()));
        echec = kMessageEchec;
    } catch (...) {
        echec = kMessageEchec;
    }
    if (!echec.isNull())
        throw TemplateException(echec);
    co_return reponse;
}

QCoro::Task<QList<WhatsAppTemplate>> TemplateRepository::list() const
{
    auto appel = call(kListTemplates, {});
    const QVariantMap reponse = co_await std::move(appel);
    QList<WhatsAppTemplate> out;
    const QVariant liste = reponse.value(QStringLiteral("templates"));
    if (fields::isNull(liste))
        co_return out;
    if (!fields::isList(liste))
        throw RecordTypeError(QStringLiteral("listTemplates"), QStringLiteral("templates"), QStringLiteral("une liste"));
    for (const QVariant &v : liste.toList()) {
        if (!fields::isMap(v))
            throw RecordTypeError(QStringLiteral("listTemplates"), QStringLiteral("templates"),
                                  QStringLiteral("une liste d'objets"));
        out.append(WhatsAppTemplate::fromMap(v.toMap()));
    }
    co_return out;
}

QCoro::Task<TemplateAnalytics> TemplateRepository::analytics(QString category, QDateTime end, QDateTime start,
                                                             QString templateId) const
{
    QVariantMap d{{QStringLiteral("templateId"), templateId}};
    if (!category.isEmpty())
        d.insert(QStringLiteral("category"), category);
    // Whole seconds, rounded down (also before 1970).
    const auto secondes = [](const QDateTime &t) {
        const qint64 ms = t.toMSecsSinceEpoch();
        return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    };
    d.insert(QStringLiteral("start"), secondes(start));
    d.insert(QStringLiteral("end"), secondes(end));
    auto appel = call(kTemplateAnalytics, std::move(d));
    const QVariantMap reponse = co_await std::move(appel);
    co_return TemplateAnalytics::fromMap(reponse);
}

QCoro::Task<AudiencePage> TemplateRepository::previewAudience(bool all, QString channel, std::optional<QString> city,
                                                              std::optional<int> maxDaysOld,
                                                              std::optional<int> minDaysOld, int page,
                                                              std::optional<QStringList> stages) const
{
    auto appel = call(kPreviewAudience,
                      previewData(all, channel, city, maxDaysOld, minDaysOld, page, stages, tzOffsetMinutes()));
    const QVariantMap reponse = co_await std::move(appel);
    co_return AudiencePage::fromAnswer(reponse, page);
}

QCoro::Task<BroadcastResult> TemplateRepository::broadcast(QString templateName, QString templateLang,
                                                           QString renderedBody, std::optional<QString> createdByName,
                                                           BroadcastOptions options) const
{
    auto appel = call(kBroadcastTemplate, broadcastData(templateName, templateLang, renderedBody, createdByName,
                                                        options, tzOffsetMinutes()));
    const QVariantMap reponse = co_await std::move(appel);
    co_return BroadcastResult::fromAnswer(reponse);
}

QCoro::Task<ConversationCounts> TemplateRepository::counts(std::optional<QString> city, std::optional<int> maxDaysOld,
                                                           std::optional<int> minDaysOld, std::optional<QString> stage,
                                                           std::optional<QStringList> stages) const
{
    auto appel = call(kCountConversations,
                      countsData(city, maxDaysOld, minDaysOld, stage, stages, tzOffsetMinutes()));
    const QVariantMap reponse = co_await std::move(appel);
    co_return ConversationCounts::fromAnswer(reponse);
}

QCoro::Task<QVariantMap> TemplateRepository::wabaInfo() const
{
    return call(kWabaInfo, {});
}

QCoro::Task<QVariantMap> TemplateRepository::billing() const
{
    return call(kBillingSummary, {});
}

QCoro::Task<QVariantMap> TemplateRepository::setCalling(bool enabled) const
{
    return call(kSetCalling, {{QStringLiteral("enabled"), enabled}});
}

QCoro::Task<QVariantMap> TemplateRepository::create(QString name, QString category, QString language,
                                                    QVariantList components, bool allowCategoryChange,
                                                    std::optional<QVariantMap> mediaHeader) const
{
    QVariantMap d{{QStringLiteral("name"), name},
                  {QStringLiteral("category"), category},
                  {QStringLiteral("language"), language},
                  {QStringLiteral("components"), components},
                  {QStringLiteral("allowCategoryChange"), allowCategoryChange}};
    if (mediaHeader)
        d.insert(QStringLiteral("mediaHeader"), *mediaHeader);
    return call(QStringLiteral("createTemplate"), std::move(d));
}

QCoro::Task<QVariantMap> TemplateRepository::edit(QString id, QString category, QVariantList components) const
{
    return call(QStringLiteral("editTemplate"), {{QStringLiteral("id"), id},
                                                 {QStringLiteral("category"), category},
                                                 {QStringLiteral("components"), components}});
}

QCoro::Task<QVariantMap> TemplateRepository::deleteTemplate(QString name, std::optional<QString> id) const
{
    QVariantMap d{{QStringLiteral("name"), name}};
    if (id)
        d.insert(QStringLiteral("id"), *id);
    return call(QStringLiteral("deleteTemplate"), std::move(d));
}

QCoro::Task<QVariantMap> TemplateRepository::setWabaId(QString wabaId) const
{
    return call(QStringLiteral("setTenantWaba"), {{QStringLiteral("wabaId"), wabaId}});
}

QCoro::Task<QString> TemplateRepository::metaAppId() const
{
    auto appel = call(QStringLiteral("getMetaAppId"), {});
    const QVariantMap reponse = co_await std::move(appel);
    const QVariant id = reponse.value(QStringLiteral("appId"));
    if (fields::isNull(id))
        co_return QString();
    if (!fields::isText(id))
        throw RecordTypeError(QStringLiteral("getMetaAppId"), QStringLiteral("appId"), QStringLiteral("un texte"));
    co_return id.toString();
}

QCoro::Task<QVariantMap> TemplateRepository::setMetaAppId(QString appId) const
{
    return call(QStringLiteral("setMetaAppId"), {{QStringLiteral("appId"), appId}});
}

QCoro::Task<QVariantMap> TemplateRepository::enableInsights() const
{
    return call(QStringLiteral("enableTemplateInsights"), {});
}

QCoro::Task<std::optional<QString>> TemplateRepository::currentWabaId(QString tenantId) const
{
    backend::Firestore *base = exiger(db());
    auto lecture = safeGetDoc(base->doc(QStringLiteral("tenants/%1").arg(tenantId)));
    const backend::DocumentSnapshot doc = co_await std::move(lecture);
    if (!doc.exists())
        co_return std::nullopt;
    const QVariant wa = backend::mapToVariant(doc.data()).value(QStringLiteral("whatsapp"));
    if (fields::isNull(wa))
        co_return std::nullopt;
    if (!fields::isMap(wa))
        throw RecordTypeError(QStringLiteral("tenants"), QStringLiteral("whatsapp"), QStringLiteral("un objet"));
    const QVariant id = wa.toMap().value(QStringLiteral("wabaId"));
    if (!fields::isText(id) || id.toString().isEmpty())
        co_return std::nullopt;
    co_return id.toString();
}

QCoro::Task<QHash<QString, QString>> TemplateRepository::shortcuts(QString tenantId) const
{
    backend::Firestore *base = exiger(db());
    auto lecture = safeGet(base->collection(cheminMeta(tenantId)));
    const backend::QuerySnapshot snap = co_await std::move(lecture);
    QHash<QString, QString> out;
    for (const backend::DocumentSnapshot &d : snap.docs()) {
        const backend::Value s = d.get(QStringLiteral("shortcut"));
        if (s.type() == backend::ValueType::String && !s.toString().isEmpty())
            out.insert(d.id(), s.toString());
    }
    co_return out;
}

QCoro::Task<QHash<QString, QDateTime>> TemplateRepository::creations(QString tenantId) const
{
    backend::Firestore *base = exiger(db());
    auto lecture = safeGet(base->collection(cheminMeta(tenantId)));
    const backend::QuerySnapshot snap = co_await std::move(lecture);
    QHash<QString, QDateTime> out;
    for (const backend::DocumentSnapshot &d : snap.docs()) {
        const backend::Value t = d.get(QStringLiteral("creeA"));
        if (t.type() == backend::ValueType::Timestamp)
            out.insert(d.id(), t.toTimestamp().toDateTime().toLocalTime());
    }
    co_return out;
}

QCoro::Task<void> TemplateRepository::setShortcut(QString tenantId, QString templateName, QString shortcut) const
{
    // The name is a document id: a "/" would address another document.
    if (templateName.isEmpty() || templateName.contains(QLatin1Char('/')))
        throw TemplateException(QStringLiteral("Nom de modèle invalide : « %1 ».").arg(templateName));
    backend::Firestore *base = exiger(db());
    const backend::DocumentRef doc = base->collection(cheminMeta(tenantId)).doc(templateName);
    const QString quoi = QStringLiteral("raccourci du modèle ") + templateName;
    const QString valeur = shortcut.trimmed().toLower();
    if (!valeur.isEmpty()) {
        auto ecriture = doc.set(backend::Map{{QStringLiteral("shortcut"), backend::Value(valeur)}}, true);
        auto garde = ecritureLocale(std::move(ecriture), quoi);
        co_await std::move(garde);
        co_return;
    }
    // The document also keeps the template's creation time, written by the
    // server: only a document holding nothing but the shortcut goes.
    try {
        auto lecture = safeGetDoc(doc);
        const backend::DocumentSnapshot actuel = co_await std::move(lecture);
        if (!actuel.exists() || actuel.get(QStringLiteral("shortcut")).type() == backend::ValueType::Null)
            co_return;
        const bool seul = actuel.data().size() == 1;
        auto effacement = seul ? doc.remove()
                               : doc.update(backend::Map{{QStringLiteral("shortcut"), backend::Value::deleteField()}});
        auto garde = ecritureLocale(std::move(effacement), quoi);
        co_await std::move(garde);
    } catch (const std::exception &e) {
        log::failure(kTag, QStringLiteral("raccourci du modèle %1 non supprimé").arg(templateName),
                     QString::fromUtf8(e.what()));
    }
}

} // namespace kovra
