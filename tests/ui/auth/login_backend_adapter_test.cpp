#include "ui/auth/login_backend.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace kovra;

namespace {

enum class AuthStatus { unknown, signedOut, signingIn, signedIn };

// The public face of the sign-in controller as the screen uses it.
class StubController : public QObject
{
    Q_OBJECT
public:
    AuthStatus status() const { return status_; }
    std::optional<QString> error() const { return error_; }
    void signIn(const QString &email, const QString &password)
    {
        calls << email + QLatin1Char('|') + password;
        status_ = AuthStatus::signingIn;
        Q_EMIT changed();
    }
    QCoro::Task<std::optional<QString>> sendPasswordReset(QString email)
    {
        calls << QStringLiteral("reset|") + email;
        co_return email.isEmpty() ? std::optional<QString>(QStringLiteral("vide")) : std::nullopt;
    }

    AuthStatus status_ = AuthStatus::signedOut;
    std::optional<QString> error_;
    QStringList calls;

Q_SIGNALS:
    void changed();
};

TEST(ControllerLoginBackend, ForwardsStateOperationsAndNotifications)
{
    StubController controller;
    ControllerLoginBackend<StubController> backend(controller);
    int notified = 0;
    QObject::connect(&backend, &LoginBackend::changed, [&] { ++notified; });

    EXPECT_FALSE(backend.isSigningIn());
    EXPECT_FALSE(backend.error().has_value());
    backend.signIn(QStringLiteral(" a@b.cd "), QStringLiteral("pw"));
    EXPECT_TRUE(backend.isSigningIn());
    EXPECT_EQ(notified, 1);
    controller.error_ = QStringLiteral("Pas de connexion réseau.");
    EXPECT_EQ(backend.error(), QStringLiteral("Pas de connexion réseau."));

    EXPECT_EQ(kovra::test::await(backend.sendPasswordReset(QString())), QStringLiteral("vide"));
    EXPECT_FALSE(kovra::test::await(backend.sendPasswordReset(QStringLiteral("a@b.cd"))).has_value());
    EXPECT_EQ(controller.calls, (QStringList{QStringLiteral(" a@b.cd |pw"), QStringLiteral("reset|"),
                                            QStringLiteral("reset|a@b.cd")}));
}

} // namespace

#include "login_backend_adapter_test.moc"
