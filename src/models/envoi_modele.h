#pragma once
// The guards of a template sent from the composer: a second send of the
// same template to the same conversation within two minutes, and a sales
// template about to reach a customer who already owns the point-of-sale
// terminal. Pure functions; the composer asks the questions.
#include "models/client_details.h"

#include <QString>
#include <optional>

namespace kovra {

inline constexpr qint64 kDelaiDoubleEnvoiMs = 120000;

// True when the last send (milliseconds since 1970) is less than two minutes
// before `nowMs`.
bool doubleEnvoi(std::optional<qint64> dernierMs, qint64 nowMs);
// A template that sells or follows up the terminal, by its name or its body.
bool modeleDeVenteTrukel(const QString &nom, const QString &corps);
// The warning for a sales template going to an equipped customer, or none.
// `aujourdhui`: today's local date as "yyyy-MM-dd".
std::optional<QString> alerteClientEquipe(const ClientDetails &details, const QString &aujourdhui,
                                          const QString &corps, const QString &nom);
// "yyyy-MM-dd..." as "dd/MM/yyyy"; any other text unchanged.
QString jourFr(const QString &date);

// The process-wide memory of the templates sent from a composer, by
// conversation and template name, in milliseconds since 1970. Never stored.
class DerniersModeles
{
public:
    static std::optional<qint64> dernier(const QString &conversationId, const QString &nom);
    static void noter(const QString &conversationId, const QString &nom, qint64 quandMs);
    static void oublierTout();
};

} // namespace kovra
