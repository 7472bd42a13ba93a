#pragma once
// Errors of the backend layer. Every failure carries a code from the list
// below and a message; its text form is "[<domain>/<code>] <message>", the
// form callers parse (e.g. "[cloud_firestore/unavailable] ...").
#include <QString>
#include <exception>
#include <utility>
#include <variant>

namespace kovra::backend {

namespace code {
inline constexpr auto Cancelled = "cancelled";
inline constexpr auto Unknown = "unknown";
inline constexpr auto InvalidArgument = "invalid-argument";
inline constexpr auto DeadlineExceeded = "deadline-exceeded";
inline constexpr auto NotFound = "not-found";
inline constexpr auto AlreadyExists = "already-exists";
inline constexpr auto PermissionDenied = "permission-denied";
inline constexpr auto ResourceExhausted = "resource-exhausted";
inline constexpr auto FailedPrecondition = "failed-precondition";
inline constexpr auto Aborted = "aborted";
inline constexpr auto OutOfRange = "out-of-range";
inline constexpr auto Unimplemented = "unimplemented";
inline constexpr auto Internal = "internal";
inline constexpr auto Unavailable = "unavailable";
inline constexpr auto DataLoss = "data-loss";
inline constexpr auto Unauthenticated = "unauthenticated";
} // namespace code

// Which service raised the error; gives the prefix of the text form.
enum class ErrorDomain { Firestore, Auth, Storage, Functions };

struct BackendError
{
    ErrorDomain domain = ErrorDomain::Firestore;
    QString code;    // e.g. "unavailable", "not-found", "wrong-password", "object-not-found"
    QString message; // meant for logs and, where a Part says so, for users

    // "[cloud_firestore/<code>] <message>" (firebase_auth, firebase_storage, firebase_functions).
    QString toString() const;
    bool is(const char *c) const { return code == QLatin1String(c); }
};

BackendError firestoreError(const char *code, const QString &message);

// Thrown by the asynchronous API (QCoro tasks) of the backend layer.
class BackendException : public std::exception
{
public:
    explicit BackendException(BackendError error);
    const BackendError &error() const { return error_; }
    const QString &code() const { return error_.code; }
    const char *what() const noexcept override { return what_.constData(); }

private:
    BackendError error_;
    QByteArray what_;
};

// Outcome of a synchronous operation: a value or an error.
template <typename T>
class Result
{
public:
    Result(T value) : v_(std::move(value)) {}
    Result(BackendError error) : v_(std::move(error)) {}
    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T &value() { return std::get<0>(v_); }
    const T &value() const { return std::get<0>(v_); }
    T &operator*() { return value(); }
    const T &operator*() const { return value(); }
    T *operator->() { return &value(); }
    const T *operator->() const { return &value(); }
    const BackendError &error() const { return std::get<1>(v_); }
    // Returns the value or throws BackendException.
    T take()
    {
        if (!ok())
            throw BackendException(error());
        return std::move(value());
    }

private:
    std::variant<T, BackendError> v_;
};

struct Ok
{
};
using Status = Result<Ok>;

} // namespace kovra::backend
