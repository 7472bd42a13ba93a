#include "data/quick_reply_repository.h"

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

} // namespace kovra
