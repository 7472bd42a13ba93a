#include "ui/auth/login_screen.h"

#include "db/account_dao.h"
#include "db/app_database.h"
#include "services/marque_app.h"
#include "support/test_support.h"
#include "ui/auth/account_suggestions.h"
#include "ui/auth/fake_login_backend.h"
#include "ui/auth/help_button.h"
#include "ui/auth/pitch_list.h"
#include "utils/async.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

using namespace kovra;
using kovra::test::FakeLoginBackend;
using kovra::test::waitUntil;

namespace {

using Rows = QList<db::LocalAccountRow>;

db::LocalAccountRow account(const QString &email, const QString &name)
{
    db::LocalAccountRow row;
    row.email = email;
    row.displayName = name;
    row.tenantId = QStringLiteral("t1");
    return row;
}

QCoro::Task<Rows> rowsNow(Rows rows)
{
    co_return rows;
}

QCoro::Task<Rows> rowsLater(Rows rows, int ms, std::shared_ptr<bool> answered)
{
    co_await async::sleep(ms);
    *answered = true;
    co_return rows;
}

QCoro::Task<Rows> rowsFailing()
{
    co_await async::sleep(1);
    throw std::runtime_error("base locale illisible");
}

LoginScreen::AccountsLoader loaderOf(Rows rows)
{
    return [rows] { return rowsNow(rows); };
}

// Three accounts, most recent first.
Rows threeAccounts()
{
    return {account(QStringLiteral("marie@kovra.cd"), QStringLiteral("Marie Ilunga")),
            account(QStringLiteral("kaniki@kovra.cd"), QString()),
            account(QStringLiteral("jb@exemple.cd"), QStringLiteral("Jean KABAMBA"))};
}

void pressKey(QWidget *target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

QStringList rowsOf(QAbstractItemView *view, int role = Qt::DisplayRole)
{
    QStringList out;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        out << view->model()->index(r, 0).data(role).toString();
    return out;
}

class LoginScreenTest : public ::testing::Test
{
protected:
    void TearDown() override { screen_.reset(); }

    LoginScreen &open(LoginScreen::AccountsLoader loader = {}, QSize size = QSize(1200, 800))
    {
        screen_ = std::make_unique<LoginScreen>(backend_, std::move(loader));
        screen_->resize(size);
        screen_->show();
        screen_->activateWindow();
        QApplication::setActiveWindow(screen_.get());
        EXPECT_TRUE(waitUntil([&] { return screen_->isActiveWindow(); }));
        return *screen_;
    }

    template <typename T>
    T *child(const char *name)
    {
        T *w = screen_->findChild<T *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    QLineEdit *email() { return child<QLineEdit>("emailField"); }
    QLineEdit *password() { return child<QLineEdit>("passwordField"); }
    QPushButton *signInButton() { return child<QPushButton>("signInButton"); }
    QLabel *errorBox() { return child<QLabel>("errorBox"); }
    QAbstractItemView *popup() { return child<QCompleter>("accountCompleter")->popup(); }
    QLabel *message() { return child<QLabel>("transientMessage"); }
    QDialog *resetDialog() { return screen_->findChild<QDialog *>(QStringLiteral("passwordResetDialog")); }
    // The dialog closed and was released.
    bool resetDialogGone()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return resetDialog() == nullptr;
    }

    bool accountsArrived(int count)
    {
        return waitUntil([&] { return screen_->rememberedAccounts().size() == count; }, 2000);
    }

    // Opens the reset dialog from the form and returns its e-mail field.
    QLineEdit *openReset()
    {
        child<QPushButton>("forgotButton")->click();
        EXPECT_TRUE(waitUntil([&] { return resetDialog() && resetDialog()->isVisible(); }));
        return resetDialog()->findChild<QLineEdit *>(QStringLiteral("resetEmailField"));
    }

    FakeLoginBackend backend_;
    std::unique_ptr<LoginScreen> screen_;
};

TEST_F(LoginScreenTest, ShowsTheFormTextsTheBrandAndTheSellingPoints)
{
    open();
    QStringList texts;
    for (auto *l : screen_->findChildren<QLabel *>())
        texts << l->text();
    for (auto *b : screen_->findChildren<QPushButton *>())
        texts << b->text();
    const QStringList expected{
        MarqueApp::instance().nom(),
        QStringLiteral("Le CRM qui transforme vos conversations en clients"),
        QStringLiteral("Connexion"),
        QStringLiteral("Accédez à vos conversations clients"),
        QStringLiteral("Email"),
        QStringLiteral("Mot de passe"),
        QStringLiteral("Mot de passe oublié ?"),
        QStringLiteral("Se connecter"),
        QStringLiteral("Connexion chiffrée · vos échanges restent privés"),
        QStringLiteral("ou"),
        QStringLiteral("Créer le compte entreprise"),
    };
    for (const QString &text : expected)
        EXPECT_TRUE(texts.contains(text)) << text.toStdString();
    for (const auto &point : PitchList::points()) {
        EXPECT_TRUE(texts.contains(point.title)) << point.title.toStdString();
        EXPECT_TRUE(texts.contains(point.text)) << point.text.toStdString();
    }
    EXPECT_EQ(child<QLabel>("brandName")->text(), QStringLiteral("Kovra Voravoda"));
    EXPECT_FALSE(errorBox()->isVisible());
    EXPECT_EQ(password()->echoMode(), QLineEdit::Password);
    auto *help = child<HelpButton>("helpButton");
    EXPECT_EQ(help->accessibleName(), QStringLiteral("Aide et informations sur l'application"));
    // The help button sits in the bottom-right corner.
    EXPECT_GT(help->geometry().left(), screen_->width() - 100);
    EXPECT_GT(help->geometry().top(), screen_->height() - 100);
}

TEST_F(LoginScreenTest, SellingPointsTable)
{
    const auto &points = PitchList::points();
    ASSERT_EQ(points.size(), 4);
    const QStringList titles{QStringLiteral("Convertissez plus de prospects"),
                             QStringLiteral("Une équipe, tous les canaux"),
                             QStringLiteral("Encaissez et facturez sur place"),
                             QStringLiteral("Pilotez avec un tableau intelligent")};
    const QStringList texts{
        QStringLiteral("Un pipeline d'étapes de vente, des relances manuelles et automatiques : aucun prospect ne "
                       "tombe dans l'oubli."),
        QStringLiteral("WhatsApp Voravoda et e-mail dans une seule boîte, conversations et tâches attribuées à vos "
                       "agents."),
        QStringLiteral("La facture PDF part chez le client par WhatsApp ou par e-mail, en un geste."),
        QStringLiteral("Statistiques, campagnes et fidélisation des abonnements : vous décidez sur des chiffres, pas "
                       "au flair.")};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(points[i].title, titles[i]);
        EXPECT_EQ(points[i].text, texts[i]);
    }
    EXPECT_EQ(points[0].icon, AuthIcon::Trend);
    EXPECT_EQ(points[1].icon, AuthIcon::Conversations);
    EXPECT_EQ(points[2].icon, AuthIcon::Receipt);
    EXPECT_EQ(points[3].icon, AuthIcon::Insights);

    PitchList compact(PitchList::Options{.inverse = false, .compact = true});
    EXPECT_TRUE(compact.options().compact);
    EXPECT_EQ(compact.findChildren<QLabel *>().size(), 12);
}

TEST_F(LoginScreenTest, LayoutFollowsTheWindowWidth)
{
    open(loaderOf({}), QSize(1200, 800));
    auto *pitch = child<PitchList>("pitchList");
    auto *card = child<QWidget>("loginCard");
    auto *side = child<QWidget>("brandSide");

    const struct
    {
        int width;
        bool wide;
    } cases[] = {{1200, true}, {819, false}, {820, true}, {600, false}, {360, false}, {1600, true}};
    for (const auto &c : cases) {
        screen_->resize(c.width, 800);
        ASSERT_TRUE(waitUntil([&] { return screen_->width() == c.width; }));
        const auto sideBox = [&] { return QRect(side->mapTo(screen_.get(), QPoint(0, 0)), side->size()); };
        const auto cardBox = [&] { return QRect(card->mapTo(screen_.get(), QPoint(0, 0)), card->size()); };
        // Nested layouts settle over several passes of the event loop, more
        // of them on a loaded machine.
        waitUntil(
            [&] {
                return c.wide ? sideBox().right() <= cardBox().left()
                              : sideBox().bottom() <= cardBox().top()
                                    && std::abs(cardBox().center().x() - screen_->width() / 2) <= 12;
            },
            2000);
        EXPECT_EQ(screen_->isWideLayout(), c.wide) << c.width;
        EXPECT_EQ(pitch->isVisible(), c.wide) << c.width;
        // The brand block stays in both layouts.
        EXPECT_TRUE(child<QLabel>("brandName")->isVisible());
        if (c.wide) {
            // Two columns: brand on the left, form on the right.
            EXPECT_LE(sideBox().right(), cardBox().left()) << c.width;
        } else {
            // One column: brand above the form, both centred.
            EXPECT_LE(sideBox().bottom(), cardBox().top()) << c.width;
            EXPECT_NEAR(cardBox().center().x(), screen_->width() / 2, 12) << c.width;
        }
        EXPECT_LE(card->width(), 420);
    }
}

TEST_F(LoginScreenTest, SignInSendsTheTextsAsTypedAndDisablesTheFormMeanwhile)
{
    open();
    email()->setFocus();
    email()->setText(QStringLiteral("  agent@kovra.cd "));
    password()->insert(QStringLiteral(" mot de passe "));
    signInButton()->click();

    ASSERT_EQ(backend_.signIns.size(), 1);
    EXPECT_EQ(backend_.signIns[0].first, QStringLiteral("  agent@kovra.cd "));
    EXPECT_EQ(backend_.signIns[0].second, QStringLiteral(" mot de passe "));
    // The keyboard focus is dropped.
    QWidget *focused = QApplication::focusWidget();
    EXPECT_TRUE(focused == nullptr || !screen_->isAncestorOf(focused));

    const char *controls[] = {"emailField", "passwordField", "forgotButton", "signInButton", "signUpButton"};
    for (const char *name : controls)
        EXPECT_FALSE(child<QWidget>(name)->isEnabled()) << name;
    EXPECT_TRUE(signInButton()->text().isEmpty());
    EXPECT_TRUE(child<QWidget>("signInProgress")->isVisible());
    // Clicking again while signing in does nothing.
    signInButton()->click();
    EXPECT_EQ(backend_.signIns.size(), 1);

    backend_.refuse(QStringLiteral("Email ou mot de passe incorrect."));
    for (const char *name : controls)
        EXPECT_TRUE(child<QWidget>(name)->isEnabled()) << name;
    EXPECT_EQ(signInButton()->text(), QStringLiteral("Se connecter"));
    EXPECT_FALSE(child<QWidget>("signInProgress")->isVisible());
    EXPECT_TRUE(errorBox()->isVisible());
    EXPECT_EQ(errorBox()->text(), QStringLiteral("Email ou mot de passe incorrect."));
    // The fields keep what was typed.
    EXPECT_EQ(email()->text(), QStringLiteral("  agent@kovra.cd "));
    EXPECT_EQ(password()->text(), QStringLiteral(" mot de passe "));

    // A new attempt clears the message until the controller sets another.
    signInButton()->click();
    EXPECT_FALSE(errorBox()->isVisible());
}

TEST_F(LoginScreenTest, ValidatingTheFieldsMovesOnThenSignsIn)
{
    open();
    email()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return email()->hasFocus(); }));
    email()->setText(QStringLiteral("a@b.cd"));
    pressKey(email(), Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return password()->hasFocus(); }));
    EXPECT_TRUE(backend_.signIns.isEmpty());

    password()->setText(QStringLiteral("secret"));
    pressKey(password(), Qt::Key_Return);
    ASSERT_EQ(backend_.signIns.size(), 1);
    EXPECT_EQ(backend_.signIns[0], qMakePair(QStringLiteral("a@b.cd"), QStringLiteral("secret")));
}

TEST_F(LoginScreenTest, AMessageAlreadySetShowsWhenTheScreenOpens)
{
    backend_.message = QStringLiteral("Le service a mis trop de temps à répondre. Vérifiez la connexion, puis "
                                      "connectez-vous.");
    open();
    EXPECT_TRUE(errorBox()->isVisible());
    EXPECT_EQ(errorBox()->text(), *backend_.message);
}

TEST_F(LoginScreenTest, EyeButtonShowsAndHidesThePassword)
{
    open();
    auto *toggle = child<QAction>("passwordToggle");
    password()->setText(QStringLiteral("secret"));
    EXPECT_EQ(password()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(password()->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, password()), 0x2022);
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Afficher"));
    toggle->trigger();
    EXPECT_EQ(password()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Masquer"));
    toggle->trigger();
    EXPECT_EQ(password()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Afficher"));
    EXPECT_EQ(password()->text(), QStringLiteral("secret"));
}

TEST_F(LoginScreenTest, WithoutRememberedAccountsNoSuggestionShows)
{
    open(loaderOf({}));
    email()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return email()->hasFocus(); }));
    email()->setText(QStringLiteral("ma"));
    kovra::test::pumpEvents(30);
    EXPECT_FALSE(popup()->isVisible());
    EXPECT_TRUE(screen_->rememberedAccounts().isEmpty());
}

TEST_F(LoginScreenTest, FocusingTheEmptyFieldOffersEveryAccountMostRecentFirst)
{
    open(loaderOf(threeAccounts()));
    ASSERT_TRUE(accountsArrived(3));
    email()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return popup()->isVisible(); }));
    EXPECT_EQ(rowsOf(popup()), (QStringList{QStringLiteral("Marie Ilunga"), QStringLiteral("kaniki@kovra.cd"),
                                            QStringLiteral("Jean KABAMBA")}));
    EXPECT_EQ(rowsOf(popup(), accountSuggestions::SecondLineRole),
              (QStringList{QStringLiteral("marie@kovra.cd"), QString(), QStringLiteral("jb@exemple.cd")}));
    EXPECT_EQ(rowsOf(popup(), accountSuggestions::BadgeRole),
              (QStringList{QStringLiteral("M"), QStringLiteral("K"), QStringLiteral("J")}));
    // As wide as the field, right under it.
    EXPECT_EQ(popup()->width(), email()->width());
    EXPECT_NEAR(popup()->geometry().top(), email()->mapToGlobal(QPoint(0, email()->height())).y(), 2);
}

TEST_F(LoginScreenTest, TypingFiltersByEmailOrDisplayName)
{
    open(loaderOf(threeAccounts()));
    ASSERT_TRUE(accountsArrived(3));
    email()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return popup()->isVisible(); }));

    const struct
    {
        QString typed;
        QStringList offered;
    } cases[] = {
        {QStringLiteral("ka"), {QStringLiteral("kaniki@kovra.cd"), QStringLiteral("Jean KABAMBA")}},
        {QStringLiteral("  KA "), {QStringLiteral("kaniki@kovra.cd"), QStringLiteral("Jean KABAMBA")}},
        {QStringLiteral("kovra.cd"), {QStringLiteral("Marie Ilunga"), QStringLiteral("kaniki@kovra.cd")}},
        {QStringLiteral("ilunga"), {QStringLiteral("Marie Ilunga")}},
        {QStringLiteral("zzz"), {}},
        {QString(), {QStringLiteral("Marie Ilunga"), QStringLiteral("kaniki@kovra.cd"),
                     QStringLiteral("Jean KABAMBA")}},
    };
    for (const auto &c : cases) {
        email()->setText(c.typed);
        QCoreApplication::processEvents();
        if (c.offered.isEmpty()) {
            EXPECT_FALSE(popup()->isVisible()) << c.typed.toStdString();
        } else {
            EXPECT_TRUE(popup()->isVisible()) << c.typed.toStdString();
            EXPECT_EQ(rowsOf(popup()), c.offered) << c.typed.toStdString();
        }
    }
}

TEST_F(LoginScreenTest, ChoosingASuggestionFillsTheFieldAndMovesToThePassword)
{
    open(loaderOf(threeAccounts()));
    ASSERT_TRUE(accountsArrived(3));
    email()->setFocus();
    email()->setText(QStringLiteral("ka"));
    ASSERT_TRUE(waitUntil([&] { return popup()->isVisible(); }));

    popup()->setCurrentIndex(popup()->model()->index(1, 0));
    pressKey(popup(), Qt::Key_Return);

    EXPECT_EQ(email()->text(), QStringLiteral("jb@exemple.cd"));
    EXPECT_TRUE(waitUntil([&] { return password()->hasFocus(); }));
    EXPECT_FALSE(popup()->isVisible());
    EXPECT_TRUE(backend_.signIns.isEmpty());
}

TEST_F(LoginScreenTest, ClickingASuggestionChoosesIt)
{
    open(loaderOf(threeAccounts()));
    ASSERT_TRUE(accountsArrived(3));
    email()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return popup()->isVisible(); }));

    const QModelIndex first = popup()->model()->index(0, 0);
    const QPoint at = popup()->visualRect(first).center();
    QWidget *viewport = popup()->viewport();
    QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);

    EXPECT_EQ(email()->text(), QStringLiteral("marie@kovra.cd"));
    EXPECT_TRUE(waitUntil([&] { return password()->hasFocus(); }));
}

TEST_F(LoginScreenTest, SuggestionsCloseWhileSigningIn)
{
    open(loaderOf(threeAccounts()));
    ASSERT_TRUE(accountsArrived(3));
    email()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return popup()->isVisible(); }));
    backend_.signIn(QStringLiteral("x@y.cd"), QStringLiteral("p"));
    EXPECT_FALSE(popup()->isVisible());
}

TEST_F(LoginScreenTest, AFailedOrEmptyReadLeavesNoSuggestions)
{
    open([] { return rowsFailing(); });
    email()->setFocus();
    kovra::test::pumpEvents(40);
    EXPECT_TRUE(screen_->rememberedAccounts().isEmpty());
    EXPECT_FALSE(popup()->isVisible());
}

TEST_F(LoginScreenTest, AScreenClosedBeforeTheAccountsArriveIsLeftAlone)
{
    auto answered = std::make_shared<bool>(false);
    open([answered] { return rowsLater(threeAccounts(), 30, answered); });
    screen_.reset();
    // The answer arrives after the screen is gone and is dropped without harm.
    EXPECT_TRUE(waitUntil([&] { return *answered; }));
    kovra::test::pumpEvents(20);
}

TEST_F(LoginScreenTest, RememberedAccountsComeFromTheLocalStore)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto store = std::make_unique<db::AppDatabase>(dir.filePath(QStringLiteral("kovra.sqlite")));
    // Ten accounts signed in one after the other; the store keeps the eight latest first.
    for (int i = 0; i < 10; ++i) {
        kovra::test::await(store->db().customStatement(
            QStringLiteral("INSERT INTO local_accounts (email, display_name, tenant_id, last_login_at)"
                           " VALUES (?, ?, ?, ?)"),
            {QStringLiteral("agent%1@kovra.cd").arg(i), QStringLiteral("Agent %1").arg(i), QStringLiteral("t1"),
             1000 + i}));
    }
    db::AccountDao &dao = store->accountDao();
    open([&dao] { return dao.recent(); });
    ASSERT_TRUE(accountsArrived(8));
    email()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return popup()->isVisible(); }));
    QStringList expected;
    for (int i = 9; i >= 2; --i)
        expected << QStringLiteral("Agent %1").arg(i);
    EXPECT_EQ(rowsOf(popup()), expected);
    EXPECT_LE(popup()->height(), LoginScreen::kSuggestionsMaxHeight);
    EXPECT_EQ(popup()->width(), email()->width());

    screen_.reset();
    kovra::test::await(store->close());
}

TEST_F(LoginScreenTest, ResetDialogStartsWithTheTrimmedEmailAndCancelSendsNothing)
{
    open();
    email()->setText(QStringLiteral("  agent@kovra.cd  "));
    QLineEdit *field = openReset();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(resetDialog()->windowTitle(), QStringLiteral("Mot de passe oublié"));
    QStringList texts;
    for (auto *l : resetDialog()->findChildren<QLabel *>())
        texts << l->text();
    EXPECT_TRUE(texts.contains(
        QStringLiteral("Entrez votre email : nous vous enverrons un lien pour réinitialiser votre mot de passe.")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Email")));
    EXPECT_EQ(field->text(), QStringLiteral("agent@kovra.cd"));
    EXPECT_TRUE(waitUntil([&] { return field->hasFocus(); }));

    resetDialog()->findChild<QPushButton *>(QStringLiteral("resetCancelButton"))->click();
    EXPECT_TRUE(waitUntil([&] { return resetDialogGone(); }));
    kovra::test::pumpEvents(20);
    EXPECT_TRUE(backend_.resets.isEmpty());
    EXPECT_FALSE(message()->isVisible());
}

TEST_F(LoginScreenTest, ResetOutcomesAreShownAsATransientMessage)
{
    const struct
    {
        QString typed;
        std::optional<QString> controllerAnswer;
        QString shown;
    } cases[] = {
        {QStringLiteral("agent@kovra.cd"), std::nullopt,
         QStringLiteral("Si un compte existe, un email de réinitialisation a été envoyé.")},
        {QStringLiteral("agent@kovra.cd"), QStringLiteral("Pas de connexion réseau."),
         QStringLiteral("Pas de connexion réseau.")},
        {QString(), std::nullopt, QStringLiteral("Saisissez une adresse email valide.")},
    };
    open();
    for (const auto &c : cases) {
        backend_.resets.clear();
        backend_.resetAnswer = [answer = c.controllerAnswer](const QString &) { return answer; };
        QLineEdit *field = openReset();
        ASSERT_NE(field, nullptr);
        field->setText(c.typed);
        resetDialog()->findChild<QPushButton *>(QStringLiteral("resetSendButton"))->click();
        ASSERT_TRUE(waitUntil([&] { return message()->isVisible() && message()->text() == c.shown; }))
            << c.shown.toStdString();
        EXPECT_EQ(backend_.resets, QStringList{c.typed});
        EXPECT_TRUE(waitUntil([&] { return resetDialogGone(); }));
        // The message sits at the bottom of the window.
        EXPECT_GT(message()->geometry().bottom(), screen_->height() - 60);
        message()->hide();
    }
}

TEST_F(LoginScreenTest, ValidatingTheResetFieldSends)
{
    open();
    QLineEdit *field = openReset();
    ASSERT_NE(field, nullptr);
    field->setText(QStringLiteral(" chef@kovra.cd "));
    pressKey(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return message()->isVisible(); }));
    EXPECT_EQ(backend_.resets, QStringList{QStringLiteral(" chef@kovra.cd ")});
}

TEST_F(LoginScreenTest, HelpAndSignUpAreHandedToTheRoot)
{
    open();
    int help = 0, signUp = 0;
    QObject::connect(screen_.get(), &LoginScreen::helpRequested, [&] { ++help; });
    QObject::connect(screen_.get(), &LoginScreen::signUpRequested, [&] { ++signUp; });
    child<HelpButton>("helpButton")->click();
    child<QPushButton>("signUpButton")->click();
    EXPECT_EQ(help, 1);
    EXPECT_EQ(signUp, 1);
}

TEST_F(LoginScreenTest, BrandNameFollowsTheBrand)
{
    open();
    MarqueApp::instance().setNom(QStringLiteral("Marque Test"));
    EXPECT_EQ(child<QLabel>("brandName")->text(), QStringLiteral("Marque Test"));
    MarqueApp::instance().setNom(MarqueApp::kNomIntegre);
    EXPECT_EQ(child<QLabel>("brandName")->text(), QStringLiteral("Kovra Voravoda"));
}

} // namespace
