#include "ui/auth/login_screen.h"

#include "db/account_dao.h"
#include "services/marque_app.h"
#include "theme/kovra_logo.h"
#include "theme/kovra_theme.h"
#include "ui/auth/account_suggestions.h"
#include "ui/auth/auth_icons.h"
#include "ui/auth/help_button.h"
#include "ui/auth/pitch_list.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QAbstractItemView>
#include <QAction>
#include <QBoxLayout>
#include <QCompleter>
#include <QDialog>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QTimer>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("AUTH");
const QString kSeConnecter = QStringLiteral("Se connecter");
const QString kAfficher = QStringLiteral("Afficher");
const QString kMasquer = QStringLiteral("Masquer");
const QString kResetEnvoye = QStringLiteral("Si un compte existe, un email de réinitialisation a été envoyé.");

constexpr int kCardWidth = 420;
constexpr int kOuterMargin = 32;

QString css(const QColor &c)
{
    return KovraTheme::css(c);
}

QColor alpha(QColor c, double a)
{
    c.setAlphaF(float(a));
    return c;
}

QColor blend(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(float(a.redF() * t + b.redF() * (1 - t)), float(a.greenF() * t + b.greenF() * (1 - t)),
                            float(a.blueF() * t + b.blueF() * (1 - t)));
}

QLabel *label(const QString &text, int pixelSize, bool bold, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    l->setFont(f);
    return l;
}

QFrame *hairline(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return line;
}

} // namespace

namespace loginDetail {

// The small spinning ring shown in the main button while signing in.
class ProgressRing : public QWidget
{
public:
    ProgressRing(int side, QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("signInProgress"));
        setFixedSize(side, side);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        timer_.setInterval(16);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            angle_ = (angle_ + 9) % 360;
            update();
        });
        hide();
    }

    void setRunning(bool running)
    {
        setVisible(running);
        if (running)
            timer_.start();
        else
            timer_.stop();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(KovraTheme::kProgress, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), -angle_ * 16, 270 * 16);
    }

private:
    QTimer timer_;
    int angle_ = 0;
};

} // namespace loginDetail

LoginScreen::LoginScreen(LoginBackend &backend, AccountsLoader accounts, QWidget *parent)
    : QWidget(parent), backend_(&backend)
{
    setObjectName(QStringLiteral("login"));

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    root->addWidget(scroll_);

    auto *content = new QWidget;
    auto *outer = new QVBoxLayout(content);
    outer->setContentsMargins(kOuterMargin, kOuterMargin, kOuterMargin, kOuterMargin + 40);
    auto *host = new QWidget(content);
    columns_ = new QBoxLayout(QBoxLayout::LeftToRight, host);
    columns_->setContentsMargins(0, 0, 0, 0);
    side_ = buildSide();
    card_ = buildCard();
    columns_->addWidget(side_);
    columns_->addWidget(card_);
    outer->addStretch(1);
    outer->addWidget(host, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    scroll_->setWidget(content);
    // The scroll area fills its widget's background; the gradient must show.
    content->setAutoFillBackground(false);

    help_ = new HelpButton(this);
    connect(help_, &QToolButton::clicked, this, &LoginScreen::helpRequested);

    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("transientMessage"));
    message_->setWordWrap(true);
    message_->hide();
    messageTimer_ = new QTimer(this);
    messageTimer_->setSingleShot(true);
    messageTimer_->setInterval(kMessageDurationMs);
    connect(messageTimer_, &QTimer::timeout, message_, &QWidget::hide);

    suggestions_ = new QStandardItemModel(this);
    completer_ = new QCompleter(suggestions_, this);
    completer_->setObjectName(QStringLiteral("accountCompleter"));
    completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer_->setMaxVisibleItems(db::AccountDao::kRecentLimit);
    auto *popup = new QListView;
    popup->setObjectName(QStringLiteral("accountSuggestions"));
    popup->setUniformItemSizes(false);
    popup->setMouseTracking(true);
    completer_->setPopup(popup);
    // After setPopup, which installs the completer's own delegate.
    popup->setItemDelegate(new AccountSuggestionDelegate(popup));
    popup->setMaximumHeight(kSuggestionsMaxHeight);
    completer_->setWidget(email_);
    connect(completer_, qOverload<const QModelIndex &>(&QCompleter::activated), this,
            &LoginScreen::chooseSuggestion);
    email_->installEventFilter(this);

    connect(&backend, &LoginBackend::changed, this, &LoginScreen::refresh);
    connect(&MarqueApp::instance(), &MarqueApp::changed, this,
            [this] { brandName_->setText(MarqueApp::instance().nom()); });

    applyColors();
    applyLayout(width() >= kWideMinWidth);
    refresh();

    if (accounts)
        async::fireAndForget(loadAccounts(QPointer<LoginScreen>(this), std::move(accounts)), kTag);
}

LoginScreen::~LoginScreen() = default;

QWidget *LoginScreen::buildSide()
{
    auto *side = new QWidget;
    side->setObjectName(QStringLiteral("brandSide"));
    auto *column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    brandLayout_ = new QVBoxLayout;
    brandLayout_->setSpacing(14);
    logo_ = new KovraLogo(76, side);
    brandName_ = label(MarqueApp::instance().nom(), 38, true, side);
    brandName_->setObjectName(QStringLiteral("brandName"));
    brandName_->setWordWrap(true);
    tagline_ = label(QStringLiteral("Le CRM qui transforme vos conversations en clients"), 17, false, side);
    tagline_->setObjectName(QStringLiteral("tagline"));
    tagline_->setWordWrap(true);
    brandLayout_->addWidget(logo_);
    brandLayout_->addWidget(brandName_);
    brandLayout_->addWidget(tagline_);
    column->addLayout(brandLayout_);

    pitch_ = new PitchList(PitchList::Options{.inverse = true, .compact = false}, side);
    pitch_->setContentsMargins(0, 40, 0, 0);
    column->addWidget(pitch_);
    return side;
}

QFrame *LoginScreen::buildCard()
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("loginCard"));
    auto *v = new QVBoxLayout(card);
    v->setContentsMargins(32, 32, 32, 28);
    v->setSpacing(0);

    title_ = label(QStringLiteral("Connexion"), 26, true, card);
    subtitle_ = label(QStringLiteral("Accédez à vos conversations clients"), 14, false, card);
    subtitle_->setWordWrap(true);
    v->addWidget(title_);
    v->addSpacing(4);
    v->addWidget(subtitle_);
    v->addSpacing(24);

    emailLabel_ = label(QStringLiteral("Email"), 13, false, card);
    email_ = new QLineEdit(card);
    email_->setObjectName(QStringLiteral("emailField"));
    email_->setAccessibleName(QStringLiteral("Email"));
    email_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    emailLabel_->setBuddy(email_);
    v->addWidget(emailLabel_);
    v->addSpacing(6);
    v->addWidget(email_);
    v->addSpacing(16);

    passwordLabel_ = label(QStringLiteral("Mot de passe"), 13, false, card);
    password_ = new QLineEdit(card);
    password_->setObjectName(QStringLiteral("passwordField"));
    password_->setAccessibleName(QStringLiteral("Mot de passe"));
    password_->setEchoMode(QLineEdit::Password);
    password_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    passwordLabel_->setBuddy(password_);
    toggle_ = password_->addAction(QIcon(), QLineEdit::TrailingPosition);
    toggle_->setObjectName(QStringLiteral("passwordToggle"));
    toggle_->setToolTip(kAfficher);
    connect(toggle_, &QAction::triggered, this, &LoginScreen::togglePasswordVisibility);
    v->addWidget(passwordLabel_);
    v->addSpacing(6);
    v->addWidget(password_);
    v->addSpacing(4);

    forgot_ = new QPushButton(QStringLiteral("Mot de passe oublié ?"), card);
    forgot_->setObjectName(QStringLiteral("forgotButton"));
    forgot_->setProperty("kovraRole", QStringLiteral("text"));
    forgot_->setCursor(Qt::PointingHandCursor);
    auto *forgotRow = new QHBoxLayout;
    forgotRow->addStretch(1);
    forgotRow->addWidget(forgot_);
    v->addLayout(forgotRow);
    v->addSpacing(10);

    errorBox_ = new QLabel(card);
    errorBox_->setObjectName(QStringLiteral("errorBox"));
    errorBox_->setWordWrap(true);
    errorBox_->setTextFormat(Qt::PlainText);
    errorBox_->hide();
    v->addWidget(errorBox_);

    signIn_ = new QPushButton(kSeConnecter, card);
    signIn_->setObjectName(QStringLiteral("signInButton"));
    signIn_->setProperty("kovraRole", QStringLiteral("raised"));
    signIn_->setCursor(Qt::PointingHandCursor);
    signIn_->setMinimumHeight(50);
    auto *ringHost = new QHBoxLayout(signIn_);
    ringHost->setContentsMargins(0, 0, 0, 0);
    ring_ = new loginDetail::ProgressRing(22, signIn_);
    ringHost->addWidget(ring_, 0, Qt::AlignCenter);
    v->addWidget(signIn_);
    v->addSpacing(14);

    auto *lockRow = new QHBoxLayout;
    lockRow->setSpacing(6);
    lockIcon_ = new QLabel(card);
    lockText_ = label(QStringLiteral("Connexion chiffrée · vos échanges restent privés"), 12, false, card);
    lockRow->addStretch(1);
    lockRow->addWidget(lockIcon_);
    lockRow->addWidget(lockText_);
    lockRow->addStretch(1);
    v->addLayout(lockRow);
    v->addSpacing(18);

    auto *orRow = new QHBoxLayout;
    orRow->setSpacing(12);
    separatorLines_ = {hairline(card), hairline(card)};
    orLabel_ = label(QStringLiteral("ou"), 13, false, card);
    orRow->addWidget(separatorLines_[0], 1, Qt::AlignVCenter);
    orRow->addWidget(orLabel_);
    orRow->addWidget(separatorLines_[1], 1, Qt::AlignVCenter);
    v->addLayout(orRow);
    v->addSpacing(18);

    signUp_ = new QPushButton(QStringLiteral("Créer le compte entreprise"), card);
    signUp_->setObjectName(QStringLiteral("signUpButton"));
    signUp_->setProperty("kovraRole", QStringLiteral("outlined"));
    signUp_->setCursor(Qt::PointingHandCursor);
    signUp_->setMinimumHeight(50);
    v->addWidget(signUp_);

    connect(email_, &QLineEdit::textChanged, this, &LoginScreen::updateSuggestions);
    connect(email_, &QLineEdit::returnPressed, this, [this] {
        // Return on a highlighted suggestion chooses it (the completer acts
        // after this signal).
        if (completer_->popup()->isVisible() && completer_->popup()->currentIndex().isValid())
            return;
        password_->setFocus(Qt::TabFocusReason);
    });
    connect(password_, &QLineEdit::returnPressed, this, &LoginScreen::submit);
    connect(forgot_, &QPushButton::clicked, this, &LoginScreen::openPasswordReset);
    connect(signIn_, &QPushButton::clicked, this, &LoginScreen::submit);
    connect(signUp_, &QPushButton::clicked, this, &LoginScreen::signUpRequested);
    return card;
}

void LoginScreen::applyLayout(bool wide)
{
    wide_ = wide;
    const int available = width() - 2 * kOuterMargin;
    columns_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    const int gap = wide ? (available >= 1000 ? 80 : 40) : 28;
    columns_->setSpacing(gap);
    pitch_->setVisible(wide);

    const Qt::Alignment textAlign = wide ? Qt::AlignLeft : Qt::AlignHCenter;
    brandName_->setAlignment(textAlign);
    tagline_->setAlignment(textAlign);
    brandLayout_->setAlignment(logo_, wide ? Qt::AlignLeft : Qt::AlignHCenter);
    columns_->setAlignment(side_, wide ? Qt::AlignVCenter : Qt::AlignHCenter);
    columns_->setAlignment(card_, wide ? Qt::AlignVCenter : Qt::AlignHCenter);

    if (wide) {
        card_->setFixedWidth(kCardWidth);
        side_->setFixedWidth(qBound(260, available - kCardWidth - gap, 500));
    } else {
        const int w = qBound(260, available, kCardWidth);
        card_->setFixedWidth(w);
        side_->setFixedWidth(w);
    }
}

void LoginScreen::applyColors()
{
    const ThemeColors &c = KovraTheme::current();
    // White fields would vanish on the white card of the light form.
    const QColor fieldFill = c.inputFill == c.surface ? c.background : c.inputFill;
    card_->setStyleSheet(QStringLiteral("QFrame#loginCard { background-color: %1; border-radius: 20px; }"
                                        "QFrame#loginCard QLineEdit { background-color: %2; min-height: 26px;"
                                        " lineedit-password-character: 8226; }")
                             .arg(css(c.surface), css(fieldFill)));
    title_->setStyleSheet(QStringLiteral("color: %1;").arg(css(c.onSurface)));
    const QString muted = QStringLiteral("color: %1;").arg(css(c.onSurfaceVariant));
    for (QLabel *l : {subtitle_, emailLabel_, passwordLabel_, lockText_, orLabel_})
        l->setStyleSheet(muted);
    for (QFrame *line : separatorLines_)
        line->setStyleSheet(QStringLiteral("background-color: %1;").arg(css(c.divider)));
    errorBox_->setStyleSheet(QStringLiteral("QLabel { background-color: %1; color: %2; border-radius: 10px;"
                                            " padding: 10px 12px; margin-bottom: 12px; }")
                                 .arg(css(c.errorContainer), css(c.onErrorContainer)));
    lockIcon_->setPixmap(authIconPixmap(AuthIcon::Lock, 14, c.onSurfaceVariant, devicePixelRatioF()));
    toggle_->setIcon(authIcon(masque_ ? AuthIcon::Eye : AuthIcon::EyeOff, 20, c.onSurfaceVariant));

    brandName_->setStyleSheet(QStringLiteral("color: white;"));
    tagline_->setStyleSheet(QStringLiteral("color: %1;").arg(css(alpha(Qt::white, 0.88))));

    const QColor toastFill = c.dark ? QColor::fromRgb(0xFFE9EDEFu) : QColor::fromRgb(0xFF323232u);
    const QColor toastText = c.dark ? QColor::fromRgb(0xFF111B21u) : QColor(Qt::white);
    message_->setStyleSheet(QStringLiteral("QLabel { background-color: %1; color: %2; border-radius: 8px;"
                                           " padding: 12px 16px; }")
                                .arg(css(toastFill), css(toastText)));
    completer_->popup()->setStyleSheet(QStringLiteral("QListView { background-color: %1; border: 1px solid %2;"
                                                      " outline: none; }")
                                           .arg(css(c.surface), css(c.divider)));
    update();
}

void LoginScreen::placeOverlays()
{
    help_->move(width() - help_->width() - 20, height() - help_->height() - 20);
    help_->raise();
    const int w = qMin(560, width() - 48);
    message_->setFixedWidth(qMax(120, w));
    const int forWidth = message_->heightForWidth(message_->width());
    message_->setFixedHeight(forWidth > 0 ? forWidth : message_->sizeHint().height());
    message_->move((width() - message_->width()) / 2, height() - message_->height() - 24);
    message_->raise();
}

void LoginScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyLayout(event->size().width() >= kWideMinWidth);
    placeOverlays();
}

void LoginScreen::paintEvent(QPaintEvent *)
{
    const ThemeColors &c = KovraTheme::current();
    QPainter p(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    if (c.dark) {
        gradient.setColorAt(0, blend(c.brand, c.background, 0.45));
        gradient.setColorAt(1, c.background);
    } else {
        gradient.setColorAt(0, c.brand);
        gradient.setColorAt(1, c.brand.darker(150));
    }
    p.fillRect(rect(), gradient);
}

void LoginScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && card_)
        applyColors();
}

bool LoginScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Focusing the e-mail field offers the accounts; coming back from the
    // suggestion list itself must not reopen it.
    if (watched == email_ && event->type() == QEvent::FocusIn
        && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
        QTimer::singleShot(0, this, &LoginScreen::updateSuggestions);
    return QWidget::eventFilter(watched, event);
}

void LoginScreen::refresh()
{
    const bool busy = backend_ && backend_->isSigningIn();
    for (QWidget *w : std::initializer_list<QWidget *>{email_, password_, forgot_, signIn_, signUp_})
        w->setEnabled(!busy);
    signIn_->setText(busy ? QString() : kSeConnecter);
    ring_->setRunning(busy);
    if (busy)
        completer_->popup()->hide();

    const std::optional<QString> error = backend_ ? backend_->error() : std::nullopt;
    errorBox_->setText(error.value_or(QString()));
    errorBox_->setVisible(error.has_value());
}

void LoginScreen::submit()
{
    if (!backend_ || backend_->isSigningIn())
        return;
    completer_->popup()->hide();
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    backend_->signIn(email_->text(), password_->text());
}

void LoginScreen::togglePasswordVisibility()
{
    masque_ = !masque_;
    password_->setEchoMode(masque_ ? QLineEdit::Password : QLineEdit::Normal);
    toggle_->setToolTip(masque_ ? kAfficher : kMasquer);
    const QColor ink = KovraTheme::current().onSurfaceVariant;
    toggle_->setIcon(authIcon(masque_ ? AuthIcon::Eye : AuthIcon::EyeOff, 20, ink));
}

void LoginScreen::updateSuggestions()
{
    if (choosing_)
        return;
    QAbstractItemView *popup = completer_->popup();
    if (comptes_.isEmpty() || !email_->isEnabled() || !email_->hasFocus()) {
        popup->hide();
        return;
    }
    const QList<db::LocalAccountRow> offered = accountSuggestions::matching(comptes_, email_->text());
    accountSuggestions::fill(*suggestions_, offered);
    if (offered.isEmpty()) {
        popup->hide();
        return;
    }
    completer_->complete();
}

void LoginScreen::chooseSuggestion(const QModelIndex &index)
{
    const QString email = index.data(accountSuggestions::EmailRole).toString();
    if (email.isEmpty())
        return;
    choosing_ = true;
    email_->setText(email);
    choosing_ = false;
    completer_->popup()->hide();
    password_->setFocus(Qt::OtherFocusReason);
}

void LoginScreen::setRememberedAccounts(QList<db::LocalAccountRow> accounts)
{
    if (accounts.isEmpty())
        return;
    comptes_ = std::move(accounts);
}

QCoro::Task<void> LoginScreen::loadAccounts(QPointer<LoginScreen> screen, AccountsLoader loader)
{
    QList<db::LocalAccountRow> rows;
    try {
        auto task = loader();
        rows = co_await std::move(task);
    } catch (...) {
        // Suggestions are a convenience: without them the screen works as well.
        co_return;
    }
    if (screen)
        screen->setRememberedAccounts(std::move(rows));
}

void LoginScreen::openPasswordReset()
{
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("passwordResetDialog"));
    dialog->setWindowTitle(QStringLiteral("Mot de passe oublié"));
    dialog->setMinimumWidth(400);
    auto *v = new QVBoxLayout(dialog);
    v->setContentsMargins(24, 22, 24, 16);
    v->setSpacing(0);

    auto *heading = label(QStringLiteral("Mot de passe oublié"), 20, true, dialog);
    auto *text = label(
        QStringLiteral("Entrez votre email : nous vous enverrons un lien pour réinitialiser votre mot de passe."), 14,
        false, dialog);
    text->setWordWrap(true);
    auto *fieldLabel = label(QStringLiteral("Email"), 13, false, dialog);
    auto *field = new QLineEdit(email_->text().trimmed(), dialog);
    field->setObjectName(QStringLiteral("resetEmailField"));
    field->setAccessibleName(QStringLiteral("Email"));
    field->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    fieldLabel->setBuddy(field);

    auto *cancel = new QPushButton(QStringLiteral("Annuler"), dialog);
    cancel->setObjectName(QStringLiteral("resetCancelButton"));
    cancel->setProperty("kovraRole", QStringLiteral("text"));
    cancel->setAutoDefault(false);
    auto *send = new QPushButton(QStringLiteral("Envoyer"), dialog);
    send->setObjectName(QStringLiteral("resetSendButton"));
    send->setProperty("kovraRole", QStringLiteral("text"));
    send->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(send);

    v->addWidget(heading);
    v->addSpacing(14);
    v->addWidget(text);
    v->addSpacing(16);
    v->addWidget(fieldLabel);
    v->addSpacing(6);
    v->addWidget(field);
    v->addSpacing(18);
    v->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(send, &QPushButton::clicked, dialog, &QDialog::accept);
    connect(field, &QLineEdit::returnPressed, dialog, &QDialog::accept);
    connect(dialog, &QDialog::finished, this, [this, dialog, field](int result) {
        const QString typed = field->text();
        dialog->deleteLater();
        if (result == QDialog::Accepted)
            async::fireAndForget(sendReset(QPointer<LoginScreen>(this), backend_, typed), kTag);
    });
    dialog->open();
    field->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<void> LoginScreen::sendReset(QPointer<LoginScreen> screen, QPointer<LoginBackend> backend, QString email)
{
    if (!backend)
        co_return;
    std::optional<QString> error;
    try {
        auto task = backend->sendPasswordReset(email);
        error = co_await std::move(task);
    } catch (const std::exception &e) {
        log::failure(kTag, QStringLiteral("réinitialisation du mot de passe"), QString::fromUtf8(e.what()));
        co_return;
    }
    if (screen)
        screen->showMessage(error.value_or(kResetEnvoye));
}

void LoginScreen::showMessage(const QString &text)
{
    message_->setText(text);
    placeOverlays();
    message_->show();
    message_->raise();
    messageTimer_->start();
}

} // namespace kovra
