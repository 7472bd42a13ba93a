#pragma once
// Server side of "registerOperation" on the embedded backend, as far as its
// effects are fixed: the caller is checked (signed in, by the functions
// host; a member of the operation's workspace, or an operator of the house
// workspace, read from the token's server-set claims) and anyone else is
// refused. What the server writes for a sale (the operation, its stock and
// cash effects) is not served here: a checked call is answered
// "unavailable", so that the device keeps the sale queued, with its stock
// lines and its key, until a server that records sales answers.
#include "platform/backend/embedded/embedded_backend.h"

namespace kovra {

void registerOperationFunctions(backend::EmbeddedBackend &backend);

} // namespace kovra
