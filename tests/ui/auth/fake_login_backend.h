#pragma once
// A sign-in controller stand-in for the screen tests: it records the calls
// and moves between "signing in" and "signed out with a message" when told,
// and answers password resets with the controller's rule for blank or
// malformed addresses.
#include "ui/auth/login_backend.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <functional>

namespace kovra::test {

class FakeLoginBackend : public LoginBackend
{
    Q_OBJECT
public:
    bool signingIn = false;
    std::optional<QString> message;
    QList<QPair<QString, QString>> signIns;
    QStringList resets;
    // The answer to a well-formed address; none by default (success).
    std::function<std::optional<QString>(const QString &)> resetAnswer;

    bool isSigningIn() const override { return signingIn; }
    std::optional<QString> error() const override { return message; }

    void signIn(const QString &email, const QString &password) override
    {
        signIns.append({email, password});
        message.reset();
        signingIn = true;
        Q_EMIT changed();
    }

    QCoro::Task<std::optional<QString>> sendPasswordReset(QString email) override
    {
        resets.append(email);
        const QString trimmed = email.trimmed();
        if (trimmed.isEmpty() || !trimmed.contains(QLatin1Char('@')))
            co_return std::optional<QString>(QStringLiteral("Saisissez une adresse email valide."));
        if (resetAnswer)
            co_return resetAnswer(trimmed);
        co_return std::nullopt;
    }

    // The controller's answer to a refused sign-in.
    void refuse(const QString &text)
    {
        signingIn = false;
        message = text;
        Q_EMIT changed();
    }
};

} // namespace kovra::test
