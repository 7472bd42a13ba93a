#pragma once
// Keeps the sign-in server's signing key in the protected secret store: with
// the key, anyone could forge an identity token for any account, so it must
// not sit in a file other programs of the computer might read.
//
// Run once after the sign-in server is opened, before it signs anything:
// - a key found in the settings table (an older store, or a system without a
//   protected store) is copied into the secret store, read back, and only
//   then removed from the file;
// - a key named by reference is read from the secret store; one the store no
//   longer has is replaced by a new key (identity tokens already issued stop
//   being valid and are renewed from the refresh sessions: nobody is locked
//   out);
// - where the system offers no protected store, the key stays in (or goes
//   to) the settings table of a file readable by its owner only, and the log
//   says so once.
// A store that exists but refuses this time leaves a key in the file where
// it is, and makes a key kept outside unusable: that is an error (French
// message), never a new key drawn silently over it.
#include "platform/backend/backend_error.h"

#include <QCoroTask>

namespace kovra {
class SecretStore;
}

namespace kovra::backend {

class EmbeddedAuthServer;

class SigningKeyCustody
{
public:
    // Prefix of the key's name in the secret store, before its reference.
    static constexpr auto kSecretPrefix = "serveur_connexion_cle_signature/";

    // store null: the system has no protected store.
    static QCoro::Task<Status> secure(EmbeddedAuthServer &server, SecretStore *store);
};

} // namespace kovra::backend
