#include "data/contexte_conversation_sources.h"

#include "data/operation_repository.h"
#include "data/resilient_reads.h"
#include "platform/backend/backend_services.h"

namespace kovra {

using namespace backend;

namespace {

Firestore *base()
{
    return BackendServices::current().firestore;
}

template <typename F>
Subscription suivre(const Query &q, F surListe, StreamErrorCallback onError)
{
    return safeSnapshots(q).listen([surListe = std::move(surListe)](const QuerySnapshot &s) { surListe(s); },
                                   std::move(onError));
}

} // namespace

const QStringList &statutsTicketOuverts()
{
    static const QStringList kOuverts{QStringLiteral("nouveau"), QStringLiteral("pris_en_charge"),
                                      QStringLiteral("en_cours"), QStringLiteral("attente_client"),
                                      QStringLiteral("a_confirmer")};
    return kOuverts;
}

Subscription watchEtapesGagnantes(const QString &tenantId, std::function<void(QSet<QString>)> onValue,
                                  StreamErrorCallback onError)
{
    Firestore *db = base();
    if (!db || tenantId.isEmpty())
        return {};
    const Query q = db->collection(QStringLiteral("tenants/%1/stages").arg(tenantId));
    return suivre(
        q,
        [onValue = std::move(onValue)](const QuerySnapshot &s) {
            QSet<QString> gagnantes;
            for (const DocumentSnapshot &d : s.docs())
                if (d.get(QStringLiteral("isWon")).toBool())
                    gagnantes.insert(d.get(QStringLiteral("name")).toString());
            onValue(gagnantes);
        },
        std::move(onError));
}

Subscription watchVendeur(const QString &tenantId, const QString &conversationId,
                          std::function<void(std::optional<QString>)> onValue, StreamErrorCallback onError)
{
    Firestore *db = base();
    if (!db || tenantId.isEmpty() || conversationId.isEmpty())
        return {};
    const Query q = db->collection(QStringLiteral("tenants/%1/operations").arg(tenantId))
                        .whereEqualTo(QStringLiteral("conversationId"), Value(conversationId))
                        .orderBy(QStringLiteral("createdAt"), true)
                        .limit(10);
    return suivre(
        q,
        [onValue = std::move(onValue)](const QuerySnapshot &s) {
            std::optional<QString> vendeur;
            for (const DocumentSnapshot &d : s.docs()) {
                const QVariantMap m = mapToVariant(d.data());
                if (FieldOperation::fromMap(d.id(), m).kind == OperationKind::demo)
                    continue;
                const QString nom = m.value(QStringLiteral("userName")).toString().trimmed();
                if (!nom.isEmpty()) {
                    vendeur = nom;
                    break;
                }
            }
            onValue(vendeur);
        },
        std::move(onError));
}

Subscription watchTicketsOuverts(const QString &tenantId, const QString &conversationId,
                                 std::function<void(int)> onValue, StreamErrorCallback onError)
{
    Firestore *db = base();
    if (!db || tenantId.isEmpty() || conversationId.isEmpty())
        return {};
    const Query q = db->collection(QStringLiteral("tenants/%1/tickets").arg(tenantId))
                        .whereEqualTo(QStringLiteral("conversationId"), Value(conversationId))
                        .limit(300);
    return suivre(
        q,
        [onValue = std::move(onValue)](const QuerySnapshot &s) {
            int ouverts = 0;
            for (const DocumentSnapshot &d : s.docs())
                if (statutsTicketOuverts().contains(d.get(QStringLiteral("statut")).toString()))
                    ++ouverts;
            onValue(ouverts);
        },
        std::move(onError));
}

} // namespace kovra
