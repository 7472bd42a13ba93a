#pragma once
// Creates a workspace and its first administrator on the embedded backend:
// the sign-in account with its claims and the documents read at sign-in
// (the user, the workspace, its user record with role and rights, a branch,
// the currencies, the payment modes and the invoice settings). With `demo`,
// also a few catalogue items and customer conversations.
#include "platform/backend/embedded/embedded_backend.h"

namespace kovra {

struct ProvisionRequest
{
    QString workspaceName;
    QString adminEmail;
    QString adminName;
    QString adminPassword; // empty: a strong one is generated
    bool demo = false;
    // The channel modules the workspace starts with.
    bool moduleWhatsapp = true;
    bool moduleEmail = false;
};

struct ProvisionResult
{
    QString tenantId;
    QString uid;
    QString email;
    QString password; // the one set (generated or given); show it once, never log it
};

// Throws BackendException ("invalid-argument" for a bad request,
// "already-exists" when the e-mail has an account).
QCoro::Task<ProvisionResult> provisionWorkspace(backend::EmbeddedBackend &backend, ProvisionRequest request);

// Whether the backend already holds at least one workspace.
QCoro::Task<bool> hasAnyWorkspace(backend::EmbeddedBackend &backend);

// A random password of 16 letters and digits (secure random source).
QString generatePassword();

} // namespace kovra
