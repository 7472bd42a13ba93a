#pragma once
// The one way to call a server function: an HTTPS POST of {"data": ...} to
// "<functions endpoint>/<name>" with the signed-in user's identity token,
// answered {"result": ...} or {"error": {"message", "status"}}. Failures are
// thrown as CallableException with a French message for the user and a
// status code ("unavailable" for this device's own network failures).
//
// callAvecMemoire() keeps the last good answer of a call in the preferences
// ("memoire_callable_<key>") and serves it, stamped with "_memoriseLe", when
// a later call fails.
#include <QCoroTask>
#include <QString>
#include <QVariantMap>
#include <QByteArray>
#include <exception>
#include <memory>
#include <optional>

namespace kovra {

namespace backend {
class Auth;
}

class CallableException : public std::exception
{
public:
    CallableException(QString message, QString code);

    const QString &message() const { return message_; }
    const QString &code() const { return code_; }
    // "<code> : <message>", the form the outbox records.
    QString toString() const;
    const char *what() const noexcept override { return what_.constData(); }

private:
    QString message_;
    QString code_;
    QByteArray what_;
};

class CallableClient
{
public:
    static constexpr auto kRegion = "europe-west1";
    static constexpr auto kMemoirePrefix = "memoire_callable_";
    static constexpr auto kMemoriseLe = "_memoriseLe";

    // Bound to the application's backend (BackendServices::current(), looked
    // up at each call): its sign-in and its functions endpoint, else the
    // configured hosted endpoint (BackendConfig).
    CallableClient() = default;
    // Bound to a given sign-in (may be null: anonymous calls) and endpoint.
    CallableClient(backend::Auth *auth, QString functionsBaseUrl);

    // The function's "result" object (an empty map when the answer holds
    // none). `delaiMs`, when given, bounds the whole call: past it the
    // request is abandoned with CallableException("Le serveur n'a pas répondu
    // à temps.", "deadline-exceeded"). An identity token that cannot be had
    // throws the sign-in error unchanged.
    QCoro::Task<QVariantMap> call(QString name, QVariantMap data, std::optional<int> delaiMs = std::nullopt) const;

    // The fresh answer (stored under "memoire_callable_<cle>"), or, when the
    // call fails, the stored one plus "_memoriseLe" (milliseconds since 1970
    // of the call that gave it); the call's error when nothing is stored.
    QCoro::Task<QVariantMap> callAvecMemoire(QString name, QVariantMap data, QString cle,
                                             std::optional<int> delaiMs = std::nullopt) const;

    // Where the server functions live, without a trailing slash: the bound
    // address, else the backend's, else the configured hosted one. Other
    // endpoints of the same host (plain GET pages) are read under it.
    QString adresseFonctions() const;

private:
    struct Echange;
    QCoro::Task<QVariantMap> callHttp(QString name, QByteArray body, bool forceRefresh,
                                      std::shared_ptr<Echange> echange) const;

    bool bound_ = false;
    backend::Auth *auth_ = nullptr;
    QString baseUrl_;
};

} // namespace kovra
