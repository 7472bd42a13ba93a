#include "data/modele_partage_repository.h"

#include "data/resilient_reads.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/firestore.h"

namespace kovra {

backend::Firestore *ModelePartageRepository::base() const
{
    backend::Firestore *db = db_ ? db_ : backend::BackendServices::current().firestore;
    if (!db)
        throw backend::BackendException(backend::firestoreError(
            backend::code::Unavailable, QStringLiteral("La base de données n'est pas disponible.")));
    return db;
}

namespace {

// The entry's identifier is the template's name: a name that would leave
// the collection, or none, is refused before any write.
QString identifiant(const QString &nom)
{
    if (nom.trimmed().isEmpty() || nom.contains(QLatin1Char('/')))
        throw backend::BackendException(backend::firestoreError(
            backend::code::InvalidArgument, QStringLiteral("Nom de modèle invalide : « %1 ».").arg(nom)));
    return nom;
}

} // namespace

QCoro::Task<QList<ModelePartage>> ModelePartageRepository::fetch() const
{
    backend::Firestore *db = base();
    QCoro::Task<backend::QuerySnapshot> lecture = safeGet(db->collection(kCollection).orderBy(QStringLiteral("ordre")));
    const backend::QuerySnapshot snapshot = co_await std::move(lecture);
    QList<ModelePartage> entrees;
    for (const backend::DocumentSnapshot &d : snapshot.docs())
        entrees.append(ModelePartage::fromMap(d.id(), backend::mapToVariant(d.data())));
    co_return entrees;
}

QVariantMap ModelePartageRepository::champsProposes(const WhatsAppTemplate &modele, const QString &famille,
                                                   const QString &titre, const QString &usage, int ordre)
{
    ModelePartage p;
    p.titre = titre.trimmed().isEmpty() ? modele.name : titre.trimmed();
    p.usage = usage.trimmed();
    p.categorie = modele.category;
    p.langue = modele.language;
    p.composants = modele.components;
    p.famille = famille;
    p.ordre = ordre;
    return p.toMap();
}

QCoro::Task<void> ModelePartageRepository::proposer(WhatsAppTemplate modele, QString famille, QString titre,
                                                    QString usage, int ordre) const
{
    backend::Firestore *db = base();
    backend::Map champs = backend::mapFromVariant(champsProposes(modele, famille, titre, usage, ordre));
    champs[QStringLiteral("majAt")] = backend::Value::serverTimestamp();
    QCoro::Task<void> ecriture = db->collection(kCollection).doc(identifiant(modele.name)).set(std::move(champs), true);
    QCoro::Task<void> garde = ecritureLocale(std::move(ecriture), QStringLiteral("modèle partagé ") + modele.name);
    co_await std::move(garde);
}

QCoro::Task<void> ModelePartageRepository::retirer(QString nom) const
{
    backend::Firestore *db = base();
    QCoro::Task<void> suppression = db->collection(kCollection).doc(identifiant(nom)).remove();
    QCoro::Task<void> garde = ecritureLocale(std::move(suppression), QStringLiteral("retrait du modèle partagé ") + nom);
    co_await std::move(garde);
}

} // namespace kovra
