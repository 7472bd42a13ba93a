// The sign-in screen driven against the application's sign-in controller on
// an embedded backend.
#include "core/services/session_fixture.h"
#include "ui/auth/auth_login_backend.h"
#include "ui/auth/login_screen.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace kovra;
using namespace kovra::test;

namespace {

const QString kEmail = QStringLiteral("admin@exemple.cd");
const QString kPassword = QStringLiteral("Motdepasse-2026");

class LoginScreenWithControllerTest : public SessionTest
{
protected:
    void TearDown() override
    {
        screen_.reset();
        adapter_.reset();
        SessionTest::TearDown();
    }

    void openScreen()
    {
        ASSERT_TRUE(waitUntil([&] { return c().status() == AuthStatus::signedOut; }));
        adapter_ = std::make_unique<AuthLoginBackend>(c());
        screen_ = std::make_unique<LoginScreen>(*adapter_);
        screen_->resize(1000, 720);
        screen_->show();
    }

    template <typename T>
    T *child(const char *name)
    {
        return screen_->findChild<T *>(QLatin1String(name));
    }

    void sendReset(const QString &typed)
    {
        child<QPushButton>("forgotButton")->click();
        QDialog *dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            dialog = screen_->findChild<QDialog *>(QStringLiteral("passwordResetDialog"));
            return dialog && dialog->isVisible();
        }));
        dialog->findChild<QLineEdit *>(QStringLiteral("resetEmailField"))->setText(typed);
        dialog->findChild<QPushButton *>(QStringLiteral("resetSendButton"))->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::unique_ptr<AuthLoginBackend> adapter_;
    std::unique_ptr<LoginScreen> screen_;
};

TEST_F(LoginScreenWithControllerTest, ARefusedSignInShowsItsMessageAndTheRightPasswordSignsIn)
{
    openBackend();
    const ProvisionResult admin = provision(QStringLiteral("Kivu Services"), kEmail, kPassword);
    makeController();
    openScreen();

    auto *email = child<QLineEdit>("emailField");
    auto *password = child<QLineEdit>("passwordField");
    auto *signIn = child<QPushButton>("signInButton");
    auto *errorBox = child<QLabel>("errorBox");

    email->setText(QStringLiteral("  ") + kEmail);
    password->setText(QStringLiteral("mauvais-mot-de-passe"));
    signIn->click();
    EXPECT_FALSE(email->isEnabled());
    EXPECT_FALSE(signIn->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return errorBox->isVisible(); }));
    EXPECT_EQ(errorBox->text(), QStringLiteral("Email ou mot de passe incorrect."));
    EXPECT_TRUE(email->isEnabled());
    EXPECT_TRUE(signIn->isEnabled());
    EXPECT_EQ(c().status(), AuthStatus::signedOut);

    password->setText(kPassword);
    signIn->click();
    EXPECT_FALSE(errorBox->isVisible());
    ASSERT_TRUE(waitUntil([&] { return signedInAs(admin.uid); }));
}

TEST_F(LoginScreenWithControllerTest, PasswordResetAnswersComeFromTheController)
{
    openBackend();
    provision(QStringLiteral("Kivu Services"), kEmail, kPassword);
    makeController();
    openScreen();
    auto *message = child<QLabel>("transientMessage");

    const struct
    {
        QString typed;
        QString shown;
    } cases[] = {
        {QStringLiteral("   "), QStringLiteral("Saisissez une adresse email valide.")},
        {QStringLiteral("sans-arobase"), QStringLiteral("Saisissez une adresse email valide.")},
        // An unknown address answers as a success.
        {QStringLiteral("inconnu@exemple.cd"),
         QStringLiteral("Si un compte existe, un email de réinitialisation a été envoyé.")},
    };
    for (const auto &c : cases) {
        message->hide();
        sendReset(c.typed);
        EXPECT_TRUE(waitUntil([&] { return message->isVisible() && message->text() == c.shown; }))
            << c.typed.toStdString() << " -> " << message->text().toStdString();
    }
}

} // namespace
