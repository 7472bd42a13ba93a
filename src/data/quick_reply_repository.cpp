#include "data/quick_reply_repository.h"

#include "data/callable_client.h"
#include "data/resilient_reads.h"
#include "data/storage_cleanup.h"
#include "models/map_fields.h"
#include "platform/backend/backend_services.h"
#include "utils/log.h"

namespace kovra {

namespace {

const QString kTag = QStringLiteral("REPONSES");

QString normaliser(const QString &shortcut)
{
    return shortcut.trimmed().toLower();
}

backend::Firestore *exiger(backend::Firestore *db)
{
    if (!db)
        throw backend::BackendException(backend::BackendError{
            backend::ErrorDomain::Firestore, QStringLiteral("unavailable"),
            QStringLiteral("La base de données n'est pas disponible.")});
    return db;
}

} // namespace

backend::Firestore *QuickReplyRepository::db() const
{
    return firestore_ ? firestore_ : backend::BackendServices::current().firestore;
}

QCoro::Task<QString> QuickReplyRepository::save(AutoMessageContent content, std::optional<bool> demoPublique,
                                                QString demoSecteur, bool expand, std::optional<QString> id,
                                                QString shortcut) const
{
    backend::Firestore *base = exiger(db());
    QVariantMap champs = content.toMap();
    champs.insert(QStringLiteral("shortcut"), normaliser(shortcut));
    champs.insert(QStringLiteral("expand"), expand);
    if (demoPublique)
        champs.insert(QStringLiteral("demoPublique"), *demoPublique);
    champs.insert(QStringLiteral("demoSecteur"), demoSecteur.trimmed());
    backend::Map donnees = backend::mapFromVariant(champs);
    const backend::CollectionReference collection = base->collection(collectionPath());
    const bool nouvelle = !id || id->isEmpty();
    const backend::DocumentRef document = nouvelle ? collection.doc() : collection.doc(*id);
    if (nouvelle)
        donnees[QStringLiteral("createdAt")] = backend::Value::serverTimestamp();
    QCoro::Task<void> ecriture = document.set(std::move(donnees), !nouvelle);
    QCoro::Task<void> garde = ecritureLocale(std::move(ecriture), QStringLiteral("réponse rapide ") + document.id());
    co_await std::move(garde);
    co_return document.id();
}

QCoro::Task<void> QuickReplyRepository::remove(QString id) const
{
    backend::Firestore *base = exiger(db());
    const backend::DocumentRef document = base->collection(collectionPath()).doc(id);
    QCoro::Task<backend::DocumentSnapshot> lecture = safeGetDoc(document);
    const backend::DocumentSnapshot avant = co_await std::move(lecture);
    const backend::Value media = avant.get(QStringLiteral("mediaUrl"));
    const QString url = media.type() == backend::ValueType::String ? media.toString() : QString();
    QCoro::Task<void> suppression = document.remove();
    QCoro::Task<void> garde = ecritureLocale(std::move(suppression), QStringLiteral("suppression de la réponse ") + id);
    co_await std::move(garde);
    if (!url.isEmpty()) {
        QCoro::Task<void> fichier = deleteStorageByUrl(url);
        co_await std::move(fichier);
    }
}

QCoro::Task<bool> QuickReplyRepository::shortcutTaken(QString shortcut, std::optional<QString> editingId) const
{
    const QString cle = normaliser(shortcut);
    if (cle.isEmpty())
        co_return false;
    backend::Firestore *base = exiger(db());
    QCoro::Task<backend::QuerySnapshot> reponses =
        safeGet(base->collection(collectionPath()).whereEqualTo(QStringLiteral("shortcut"), backend::Value(cle)));
    const backend::QuerySnapshot memes = co_await std::move(reponses);
    for (const backend::DocumentSnapshot &d : memes.docs())
        if (!editingId || d.id() != *editingId)
            co_return true;
    QCoro::Task<backend::QuerySnapshot> modeles =
        safeGet(base->collection(QStringLiteral("tenants/%1/templateMeta").arg(tenantId_))
                    .whereEqualTo(QStringLiteral("shortcut"), backend::Value(cle)));
    const backend::QuerySnapshot deModeles = co_await std::move(modeles);
    co_return !deModeles.docs().isEmpty();
}

Subscription QuickReplyRepository::watch(std::function<void(QList<QuickReply>)> onValue,
                                         StreamErrorCallback onError) const
{
    backend::Firestore *db = this->db();
    if (!db || tenantId_.isEmpty())
        return {};
    try {
        const backend::Query query = db->collection(collectionPath()).orderBy(QStringLiteral("shortcut"));
        auto deliver = [onValue = std::move(onValue)](const backend::QuerySnapshot &snapshot) {
            if (!onValue)
                return;
            QList<QuickReply> out;
            for (const backend::DocumentSnapshot &d : snapshot.docs())
                out.append(QuickReply::fromMap(d.id(), backend::mapToVariant(d.data())));
            onValue(std::move(out));
        };
        return safeSnapshots(query).listen(std::move(deliver), std::move(onError));
    } catch (const backend::BackendException &e) {
        log::failure(kTag, QStringLiteral("réponses rapides de %1 illisibles").arg(tenantId_),
                     QString::fromUtf8(e.what()));
        return {};
    }
}

QCoro::Task<QList<QVariantMap>> TemplateRepository::list() const
{
    const CallableClient client;
    const QVariantMap reponse = co_await client.call(kFonctionListe, {});
    QVariant liste = reponse.value(QStringLiteral("templates"));
    if (!fields::isList(liste))
        liste = reponse.value(QStringLiteral("data"));
    QList<QVariantMap> out;
    if (fields::isList(liste))
        for (const QVariant &v : liste.toList())
            if (fields::isMap(v))
                out.append(v.toMap());
    co_return out;
}

QCoro::Task<QHash<QString, QString>> TemplateRepository::shortcuts() const
{
    QHash<QString, QString> out;
    backend::Firestore *db = backend::BackendServices::current().firestore;
    if (!db || tenantId_.isEmpty())
        co_return out;
    const backend::QuerySnapshot snap =
        co_await safeGet(db->collection(QStringLiteral("tenants/%1/templateMeta").arg(tenantId_)));
    for (const backend::DocumentSnapshot &d : snap.docs()) {
        const QVariantMap m = backend::mapToVariant(d.data());
        const QVariant s = m.value(QStringLiteral("shortcut"));
        const QString raccourci = fields::isText(s) ? s.toString().trimmed().toLower() : QString();
        if (!raccourci.isEmpty())
            out.insert(d.id(), raccourci);
    }
    co_return out;
}

namespace {

QString messageModele(const std::exception_ptr &e)
{
    try {
        std::rethrow_exception(e);
    } catch (const CallableException &c) {
        return c.message();
    } catch (...) {
    }
    return QStringLiteral("Échec de l'opération. Réessayez.");
}

int nombre(const QVariant &v, int sinon)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok && v.isValid() && !v.isNull() ? int(d) : sinon;
}

} // namespace

QCoro::Task<QList<WhatsAppTemplate>> TemplateRepository::modeles() const
{
    std::exception_ptr echec;
    QList<WhatsAppTemplate> out;
    try {
        auto lecture = list();
        const QList<QVariantMap> brut = co_await std::move(lecture);
        for (const QVariantMap &m : brut)
            out.append(WhatsAppTemplate::fromMap(m));
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec)
        throw TemplateException(messageModele(echec));
    co_return out;
}

QVariantMap TemplateRepository::chargeDiffusion(const Diffusion &d)
{
    QVariantMap m{{QStringLiteral("templateName"), d.templateName}, {QStringLiteral("templateLang"), d.templateLang}};
    if (!d.params.isEmpty())
        m.insert(QStringLiteral("params"), d.params);
    if (d.followUpDue)
        m.insert(QStringLiteral("followUpDue"), true);
    if (!d.renderedBody.isEmpty())
        m.insert(QStringLiteral("renderedBody"), d.renderedBody);
    if (!d.header.isEmpty())
        m.insert(QStringLiteral("header"), d.header);
    if (!d.footer.isEmpty())
        m.insert(QStringLiteral("footer"), d.footer);
    if (!d.buttons.isEmpty())
        m.insert(QStringLiteral("buttons"), d.buttons);
    if (!d.createdByName.isEmpty())
        m.insert(QStringLiteral("createdByName"), d.createdByName);
    m.insert(QStringLiteral("batchSize"), d.batchSize);
    return m;
}

TemplateRepository::ResultatDiffusion TemplateRepository::lireDiffusion(const QVariantMap &r)
{
    ResultatDiffusion out;
    out.queued = nombre(r.value(QStringLiteral("queued")), nombre(r.value(QStringLiteral("sent")), 0));
    out.remaining = nombre(r.value(QStringLiteral("remaining")), 0);
    const QVariant id = r.value(QStringLiteral("campaignId"));
    if (id.typeId() == QMetaType::QString)
        out.campaignId = id.toString();
    return out;
}

QCoro::Task<TemplateRepository::ResultatDiffusion> TemplateRepository::broadcast(Diffusion diffusion) const
{
    std::exception_ptr echec;
    QVariantMap reponse;
    try {
        const CallableClient client;
        auto appel = client.call(kFonctionDiffusion, chargeDiffusion(diffusion));
        reponse = co_await std::move(appel);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec)
        throw TemplateException(messageModele(echec));
    co_return lireDiffusion(reponse);
}

} // namespace kovra
