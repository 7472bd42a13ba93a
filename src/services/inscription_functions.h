#pragma once
// Server side of a new firm's sign-up, hosted by the embedded backend:
//
//   "inscriptionDemanderCode" {"entreprise", "nom", "email", "motDePasse", "telephone"}
//        -> {"ref", "whatsapp", "email", "telephoneMasque", "emailMasque"}
//   "inscriptionConfirmer"    {"ref", "code"}  -> null  (account and workspace created)
//   "inscriptionRenvoyerCode" {"ref"}          -> null
//
// The callers have no account yet: the three functions take anonymous calls.
// A request is checked again here (the screen's checks are a convenience) and
// kept in the server's memory only, under a random reference, with the
// SHA-256 digest of its six-digit code, never the code itself. A code lasts
// 15 minutes, a pending sign-up 24 hours; five wrong codes drop the sign-up,
// and a new code may be asked 60 seconds after the last one. The confirmed
// code creates the account and its workspace (provisionWorkspace), so the
// device signs in with the e-mail and password it chose.
//
// The embedded backend has no WhatsApp line: the code goes out by e-mail
// only, through the courier given at registration. The application's courier
// drops each message as a file into a private folder of the server (a local
// mail drop: the embedded server's stand-in for an e-mail service).
#include "platform/backend/embedded/embedded_backend.h"

#include <QDateTime>
#include <QString>
#include <functional>

namespace kovra {

struct CourrierInscription
{
    // Delivers `code` to `email`; false when it could not be delivered.
    std::function<bool(const QString &email, const QString &entreprise, const QString &code)> envoyerParEmail;
    // The server's clock (tests move it); empty: the system clock.
    std::function<QDateTime()> maintenant;
};

struct DelaisInscription
{
    static constexpr qint64 kValiditeCodeMs = 15 * 60 * 1000;
    static constexpr qint64 kValiditeInscriptionMs = 24 * 60 * 60 * 1000;
    static constexpr qint64 kAttenteRenvoiMs = 60 * 1000;
    static constexpr int kEssaisMax = 5;
    static constexpr int kEnAttenteMax = 500;
};

void registerInscriptionFunctions(backend::EmbeddedBackend &backend, CourrierInscription courrier);

// The application's courier: one text file per message in `dossier` (made
// private), named after its time and reference; the server's console is told
// where it lies, never the code.
CourrierInscription courrierParDepot(QString dossier);

// "jean.dupont@exemple.cd" -> "j•••••••••@exemple.cd"; "243812345678" -> "•••••••••678".
QString masquerEmail(const QString &email);
QString masquerTelephone(const QString &telephone);

} // namespace kovra
