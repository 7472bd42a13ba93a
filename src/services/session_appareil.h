#pragma once
// The device session: lets this computer resume a user's backend session
// without the password when the session was restored from the preferences
// cache but the sign-in service has no user here. When a session opens, the
// device registers itself with the server and receives a device secret; the
// secret and the device's identifier later buy a fresh custom sign-in token.
//
// The secret lives in the protected secret store (SecretStore), never in the
// preferences and never in a log line (it is masked as soon as it is held).
// Preferences: "session_appareil_id" (the device identifier, a random UUID
// kept for the life of the installation) and "session_appareil_uid" (the uid
// the secret belongs to).
//
// Also here: the claims of the current identity token (revendicationsDuJeton,
// decoderJeton). They only adapt the interface and never grant a right: the
// signature is not verified.
#include <QCoroTask>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace kovra {

namespace backend {
class Auth;
}

// The claims of a token text: the JSON object of its middle part (base64url);
// an empty map when the text is not a three-part token or that part is not a
// JSON object.
QVariantMap decoderJeton(const QString &jeton);

// The claims of the signed-in user's current identity token (not forced
// fresh); an empty map when nobody is signed in. The wait is bounded by
// `patienceMs`: past it the call fails (BackendException
// "deadline-exceeded"), as it fails with the sign-in error.
QCoro::Task<QVariantMap> revendicationsDuJeton(backend::Auth &auth, int patienceMs = 5000);

class SessionAppareil
{
public:
    static constexpr auto kCleAppareilId = "session_appareil_id";
    static constexpr auto kCleUid = "session_appareil_uid";
    // Key of the device secret in the secret store.
    static constexpr auto kCleSecret = "session_appareil_secret";
    static constexpr auto kFonctionOuvrir = "sessionAppareilOuvrir";
    static constexpr auto kFonctionFermer = "sessionAppareilFermer";
    static constexpr auto kFonctionReprise = "sessionAppareilReprise";
    static constexpr auto kPlateforme = "windows";

    struct Delais
    {
        int repriseMs = 15000; // the whole resume request
        int fermerMs = 4000;   // telling the server the session ends
    };
    // The limits in force; tests shorten them.
    static Delais &delais();

    // Where the plain HTTPS resume request goes: "<base>/sessionAppareilReprise".
    // Empty (the default): the application backend's functions endpoint, else
    // the configured hosted one.
    static void setAdresseReprise(const QString &baseUrl);

    // Registers the device session of uid (once per run and uid, one
    // registration at a time). Failures are logged and swallowed.
    static QCoro::Task<void> ouvrir(QString uid);
    // Whether a resume of uid's session can be asked from this device: its
    // device secret is kept, or the secret store cannot be read just now (it
    // may come back). False when nothing is kept for uid, as where the
    // system offers no secret store at all.
    static QCoro::Task<bool> repriseEnvisageable(QString uid);
    // A custom sign-in token for uid, or nothing. A secret refused by the
    // server (400 or 403) is forgotten here.
    static QCoro::Task<std::optional<QString>> jetonDeReprise(QString uid);
    // Forgets the device session here, then tells the server (4 s at most,
    // failures ignored).
    static QCoro::Task<void> oublier();
    // Forgets the device session here only; the device identifier stays.
    static QCoro::Task<void> oublierLocal();

    // The device identifier, created and stored when missing or shorter than
    // 8 characters.
    static QString appareilId();
    // Whether uid's device session was opened during this run.
    static bool estOuvert(const QString &uid);
};

} // namespace kovra
