#pragma once
// A refresh that the user asks for: the database link is revived, then the
// query is read from the server only, within 20 s. Screens show its outcome
// through BoutonRafraichir, which tells a server that did not answer in time
// (RapatriementTropLong) from any other failure.
#include "platform/backend/firestore.h"

#include <QCoroTask>
#include <stdexcept>

namespace kovra {

// The server did not answer within the time limit.
class RapatriementTropLong : public std::runtime_error
{
public:
    RapatriementTropLong() : std::runtime_error("Le serveur n'a pas répondu à temps.") {}
};

inline constexpr int kDelaiRapatriementMs = 20000;

// The number of documents of the query on the server. Failures, and
// RapatriementTropLong after `delaiMs`, reach the caller.
QCoro::Task<int> rapatrier(backend::Query query, int delaiMs = kDelaiRapatriementMs);

} // namespace kovra
