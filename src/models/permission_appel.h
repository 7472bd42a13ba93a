#pragma once
// A customer's permission to be called on WhatsApp, as the server keeps it
// in the conversation document's map "permissionAppel" ("statut":
// "permanente", "temporaire" until "expire", "refusee", "demandee"; "expire"
// and "le" in milliseconds since 1970). Only its French sentence lives here,
// for the customer record; the call service reads the same map.
#include <QString>
#include <QVariantMap>
#include <optional>

namespace kovra {

enum class EtatPermissionAppel { Ok, Expiree, Refusee, Demandee, Aucune };

EtatPermissionAppel etatPermissionAppel(const std::optional<QVariantMap> &permission, qint64 maintenantMs);

// "Oui, autorisé pour toujours", "Oui, autorisé jusqu'au <date>",
// "Non : l'autorisation a expiré le <date>", "Non : le client a refusé
// (<date>)", "Non : demande envoyée le <date>, sans réponse", or "Non :
// autorisation jamais demandée" (also without a map); dates "d MMM yyyy".
QString libellePermissionAppel(const std::optional<QVariantMap> &permission, qint64 maintenantMs);

} // namespace kovra
