#pragma once
// Server side of the session functions, hosted by the embedded backend:
//
//   "sessionAppareilOuvrir"   {"appareilId", "plateforme"}  -> {"secret"}
//   "sessionAppareilFermer"   {"appareilId"}                -> null
//   "fermerMesAutresSessions" {"motif"}                     -> {"a": milliseconds}
//   "connexionCommeOuvrir"    {"email"}                     -> {"token"}
//   "connexionCommeRetour"    {}                            -> {"token"}
//
// and the plain HTTPS resume endpoint (no identity token: the device is not
// signed in), routed on the loopback server beside the functions host:
//
//   POST /sessionAppareilReprise {"uid", "appareilId", "secret"}
//     200 {"token"}   400 malformed request   403 secret refused
//
// Device sessions are server documents "sessionsAppareil/<uid>_<appareilId>"
// (no client may read them) holding the SHA-256 digest of the secret, never
// the secret. A user acts on his own sessions only. Signing in as another
// user is for an operator: role "super_admin" in the house workspace, both
// read from the caller's token claims (server-set), never from documents a
// user may write.
#include "platform/backend/embedded/embedded_backend.h"
#include "platform/backend/embedded/http_server.h"

#include <QVariantMap>

namespace kovra {

inline constexpr auto kCollectionSessionsAppareil = "sessionsAppareil";

// Registers the five callable functions on the backend's functions host.
void registerSessionFunctions(backend::EmbeddedBackend &backend);

// Routes "POST /sessionAppareilReprise" on `server` (the loopback server of
// the backend's functions host, or any other one a deployment chooses).
void routeSessionReprise(backend::HttpServer &server, backend::EmbeddedBackend &backend);

// Whether token claims are an operator's: role "super_admin" and a workspace
// that is the house one.
bool estOperateur(const QVariantMap &claims);

} // namespace kovra
