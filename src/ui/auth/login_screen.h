#pragma once
// The screen shown while nobody is signed in: e-mail and password through
// the sign-in controller, the accounts already used on this computer as
// suggestions under the e-mail field, the password-reset dialog, and the
// ways to the sign-up screen and the help sheet. Wide windows show the brand
// and the selling points beside the form; narrow ones one centred column
// without the selling points.
//
// The screen keeps no session logic: progress and errors are read from the
// backend on each of its changed() notifications.
#include "db/tables.h"
#include "ui/auth/login_backend.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QAction;
class QBoxLayout;
class QCompleter;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStandardItemModel;
class QTimer;
class QVBoxLayout;

namespace kovra {

class HelpButton;
class KovraLogo;
class PitchList;

namespace loginDetail {
class ProgressRing;
}

class LoginScreen : public QWidget
{
    Q_OBJECT
public:
    // The window width from which the selling points show beside the form.
    static constexpr int kWideMinWidth = 820;
    static constexpr int kSuggestionsMaxHeight = 240;
    static constexpr int kMessageDurationMs = 4000;

    // The accounts remembered on this computer, most recent first (at most
    // 8); a failure leaves the suggestions empty.
    using AccountsLoader = std::function<QCoro::Task<QList<db::LocalAccountRow>>()>;

    explicit LoginScreen(LoginBackend &backend, AccountsLoader accounts = {}, QWidget *parent = nullptr);
    ~LoginScreen() override;

    bool isWideLayout() const { return wide_; }
    const QList<db::LocalAccountRow> &rememberedAccounts() const { return comptes_; }

Q_SIGNALS:
    // The help button was pressed: the help sheet is to open.
    void helpRequested();
    // "Créer le compte entreprise" was pressed: the sign-up screen is to open.
    void signUpRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QFrame *buildCard();
    QWidget *buildSide();
    void applyLayout(bool wide);
    void applyColors();
    void placeOverlays();
    void refresh();
    void submit();
    void togglePasswordVisibility();
    void updateSuggestions();
    void chooseSuggestion(const QModelIndex &index);
    void openPasswordReset();
    void showMessage(const QString &text);
    void setRememberedAccounts(QList<db::LocalAccountRow> accounts);

    static QCoro::Task<void> loadAccounts(QPointer<LoginScreen> screen, AccountsLoader loader);
    static QCoro::Task<void> sendReset(QPointer<LoginScreen> screen, QPointer<LoginBackend> backend, QString email);

    QPointer<LoginBackend> backend_;
    QList<db::LocalAccountRow> comptes_;
    bool masque_ = true;
    bool wide_ = false;
    bool choosing_ = false;

    QScrollArea *scroll_ = nullptr;
    QBoxLayout *columns_ = nullptr;
    QWidget *side_ = nullptr;
    QVBoxLayout *brandLayout_ = nullptr;
    KovraLogo *logo_ = nullptr;
    QLabel *brandName_ = nullptr;
    QLabel *tagline_ = nullptr;
    PitchList *pitch_ = nullptr;

    QFrame *card_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *subtitle_ = nullptr;
    QLabel *emailLabel_ = nullptr;
    QLineEdit *email_ = nullptr;
    QLabel *passwordLabel_ = nullptr;
    QLineEdit *password_ = nullptr;
    QAction *toggle_ = nullptr;
    QPushButton *forgot_ = nullptr;
    QLabel *errorBox_ = nullptr;
    QPushButton *signIn_ = nullptr;
    loginDetail::ProgressRing *ring_ = nullptr;
    QLabel *lockIcon_ = nullptr;
    QLabel *lockText_ = nullptr;
    QList<QFrame *> separatorLines_;
    QLabel *orLabel_ = nullptr;
    QPushButton *signUp_ = nullptr;

    QStandardItemModel *suggestions_ = nullptr;
    QCompleter *completer_ = nullptr;

    HelpButton *help_ = nullptr;
    QLabel *message_ = nullptr;
    QTimer *messageTimer_ = nullptr;
};

} // namespace kovra
