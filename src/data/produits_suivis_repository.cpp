#include "data/produits_suivis_repository.h"

#include "data/resilient_reads.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/firestore.h"

namespace kovra {

using namespace backend;

namespace {

Firestore &base()
{
    Firestore *db = BackendServices::current().firestore;
    if (!db)
        throw BackendException(
            firestoreError(code::Unavailable, QStringLiteral("La base de données n'est pas disponible sur cet appareil.")));
    return *db;
}

QCoro::Task<QList<ProduitSuivi>> lireReglage(DocumentRef reglage)
{
    auto lecture = safeGetDoc(std::move(reglage));
    const DocumentSnapshot snap = co_await std::move(lecture);
    std::optional<QVariantMap> donnees;
    if (snap.exists())
        donnees = mapToVariant(snap.data());
    co_return produitsSuivisDe(donnees);
}

} // namespace

ProduitsSuivisRepository::ProduitsSuivisRepository(QString tenantId) : tenantId_(std::move(tenantId)) {}

QString ProduitsSuivisRepository::cheminReglage() const
{
    return QStringLiteral("tenants/%1/automations/produitsSuivis").arg(tenantId_);
}

QCoro::Task<QList<ProduitSuivi>> ProduitsSuivisRepository::lire() const
{
    return lireReglage(base().doc(cheminReglage()));
}

QCoro::Task<void> ProduitsSuivisRepository::enregistrer(QList<ProduitSuivi> produits) const
{
    QVariantList liste;
    for (const ProduitSuivi &p : produits)
        liste.append(p.toMap());
    Map donnees{{QStringLiteral("produits"), Value::fromVariant(liste)}};
    return ecritureLocale(base().doc(cheminReglage()).set(std::move(donnees), true),
                          QStringLiteral("Produits suivis"));
}

} // namespace kovra
