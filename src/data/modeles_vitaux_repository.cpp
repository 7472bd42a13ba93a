#include "data/modeles_vitaux_repository.h"

#include "data/resilient_reads.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/firestore.h"
#include "utils/log.h"

namespace kovra {

namespace {

const QString kTag = QStringLiteral("MODELES");

QString texteDe(const QVariant &valeur)
{
    return valeur.isNull() ? QString() : valeur.toString();
}

} // namespace

ModelesVitauxRepository::ModelesVitauxRepository(QString tenantId, backend::Firestore *db)
    : tenantId_(std::move(tenantId)), db_(db)
{
}

backend::Firestore *ModelesVitauxRepository::base() const
{
    backend::Firestore *db = db_ ? db_ : backend::BackendServices::current().firestore;
    if (!db)
        throw backend::BackendException(backend::firestoreError(
            backend::code::Unavailable, QStringLiteral("La base de données n'est pas disponible.")));
    if (tenantId_.isEmpty())
        throw backend::BackendException(backend::firestoreError(
            backend::code::FailedPrecondition, QStringLiteral("Aucune entreprise n'est ouverte sur ce poste.")));
    return db;
}

QString ModelesVitauxRepository::cheminDocument(const QString &document) const
{
    return QStringLiteral("tenants/") + tenantId_ + QLatin1Char('/') + document;
}

QHash<QString, ChoixVital> ModelesVitauxRepository::choixDepuis(const QList<ModeleVital> &besoins,
                                                                const QHash<QString, QVariantMap> &documents)
{
    QHash<QString, ChoixVital> choix;
    for (const ModeleVital &besoin : besoins) {
        const QVariantMap donnees = documents.value(besoin.document);
        ChoixVital c;
        c.modele = texteDe(donnees.value(besoin.champ));
        const QString champLangue = besoin.champLangue.trimmed();
        if (!champLangue.isEmpty()) {
            const QVariant langue = donnees.value(champLangue);
            if (!langue.isNull())
                c.langue = langue.toString();
        }
        choix.insert(besoin.cle, c);
    }
    return choix;
}

QVariantMap ModelesVitauxRepository::champsAEcrire(const ModeleVital &besoin, const QString &modele,
                                                   const QString &langue)
{
    QVariantMap champs;
    champs.insert(besoin.champ, modele.trimmed());
    const QString champLangue = besoin.champLangue.trimmed();
    if (!champLangue.isEmpty()) {
        const QString l = langue.trimmed();
        champs.insert(champLangue, l.isEmpty() ? QStringLiteral("fr") : l);
    }
    return champs;
}

QCoro::Task<QHash<QString, ChoixVital>> ModelesVitauxRepository::lire(QList<ModeleVital> besoins) const
{
    backend::Firestore *db = base();
    QStringList chemins;
    for (const ModeleVital &besoin : besoins)
        if (!chemins.contains(besoin.document))
            chemins.append(besoin.document);
    QHash<QString, QVariantMap> documents;
    for (const QString &chemin : chemins) {
        try {
            QCoro::Task<backend::DocumentSnapshot> lecture = safeGetDoc(db->doc(cheminDocument(chemin)));
            const backend::DocumentSnapshot snapshot = co_await std::move(lecture);
            if (snapshot.exists())
                documents.insert(chemin, backend::mapToVariant(snapshot.data()));
        } catch (const std::exception &e) {
            log::failure(kTag, QStringLiteral("réglages %1 illisibles").arg(chemin), QString::fromUtf8(e.what()));
        }
    }
    co_return choixDepuis(besoins, documents);
}

QCoro::Task<void> ModelesVitauxRepository::ecrire(ModeleVital besoin, QString modele, QString langue) const
{
    backend::Firestore *db = base();
    QCoro::Task<void> ecriture =
        db->doc(cheminDocument(besoin.document)).set(backend::mapFromVariant(champsAEcrire(besoin, modele, langue)), true);
    QCoro::Task<void> garde = ecritureLocale(std::move(ecriture), QStringLiteral("modèle vital ") + besoin.cle);
    co_await std::move(garde);
}

} // namespace kovra
