#pragma once
// What the sign-in screen needs of the sign-in controller: whether a
// sign-in is under way, the message to show, and the two operations. The
// screen re-reads both values on changed().
//
// The sign-in controller is adapted with one line:
//   ControllerLoginBackend<AuthController> backend(authController);
// which expects of it status() (an enumeration with signingIn), error()
// (std::optional<QString> or a QString, empty meaning none), signIn(email,
// password) (plain or as a task, left to run), sendPasswordReset(email) as a
// task of an optional text, and a changed() signal. AuthLoginBackend
// (auth_login_backend.h) is that adapter for the application's controller.
#include "utils/async.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>
#include <type_traits>

namespace kovra {

class LoginBackend : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isSigningIn() const = 0;
    // The French message of a failed sign-in or of a closed session.
    virtual std::optional<QString> error() const = 0;
    // The outcome is read from isSigningIn() and error() after changed().
    virtual void signIn(const QString &email, const QString &password) = 0;
    // None on success, else the French message to show.
    virtual QCoro::Task<std::optional<QString>> sendPasswordReset(QString email) = 0;

Q_SIGNALS:
    void changed();
};

template <typename Controller>
class ControllerLoginBackend final : public LoginBackend
{
public:
    explicit ControllerLoginBackend(Controller &controller, QObject *parent = nullptr)
        : LoginBackend(parent), controller_(&controller)
    {
        connect(&controller, &Controller::changed, this, &LoginBackend::changed);
    }

    bool isSigningIn() const override
    {
        using Status = std::remove_cvref_t<decltype(controller_->status())>;
        return controller_ && controller_->status() == Status::signingIn;
    }

    std::optional<QString> error() const override
    {
        if (!controller_)
            return std::nullopt;
        const auto value = controller_->error();
        if constexpr (std::is_convertible_v<decltype(value), QString>) {
            return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
        } else {
            return value;
        }
    }

    void signIn(const QString &email, const QString &password) override
    {
        if (!controller_)
            return;
        using Result = decltype(controller_->signIn(email, password));
        if constexpr (std::is_same_v<Result, QCoro::Task<void>>)
            async::fireAndForget(controller_->signIn(email, password), QStringLiteral("AUTH"));
        else
            controller_->signIn(email, password);
    }

    QCoro::Task<std::optional<QString>> sendPasswordReset(QString email) override
    {
        if (!controller_)
            co_return std::optional<QString>{};
        auto task = controller_->sendPasswordReset(std::move(email));
        co_return co_await std::move(task);
    }

private:
    QPointer<Controller> controller_;
};

} // namespace kovra
