#include "ui/auth/signup_screen.h"

#include "data/callable_client.h"
#include "platform/backend/auth.h"
#include "platform/backend/backend_services.h"
#include "state/auth_controller.h"
#include "theme/kovra_logo.h"
#include "theme/kovra_theme.h"
#include "ui/common/attente_fermeture.h"
#include "ui/common/forms/champ_telephone.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/navigateur.h"
#include "ui/common/typo.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("AUTH");
constexpr int kLargeurCarte = 520;
constexpr int kLargeurDialogue = 440;

QLabel *texteLibre(const QString &texte, int taille, bool gras, QWidget *parent)
{
    auto *l = new QLabel(texte, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setFont(policeDeTaille(l->font(), taille, gras ? QFont::Bold : -1));
    return l;
}

QString chiffresDe(const QString &texte)
{
    QString chiffres;
    for (QChar c : texte)
        if (c.isDigit() && c.unicode() < 128)
            chiffres.append(c);
    return chiffres;
}

// A text field with its label above and its error line under it.
QWidget *champ(const QString &libelle, QLineEdit *saisie, QLabel *erreur, QList<QLabel *> &libelles, QWidget *parent)
{
    auto *bloc = new QWidget(parent);
    auto *v = new QVBoxLayout(bloc);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    auto *l = texteLibre(libelle, 13, false, bloc);
    l->setBuddy(saisie);
    libelles.append(l);
    saisie->setAccessibleName(libelle);
    v->addWidget(l);
    v->addWidget(saisie);
    erreur->setObjectName(saisie->objectName() + QStringLiteral("Erreur"));
    erreur->hide();
    v->addWidget(erreur);
    return bloc;
}

bool montrerErreur(QLabel *ligne, const QString &texte)
{
    ligne->setText(texte);
    ligne->setVisible(!texte.isEmpty());
    return texte.isEmpty();
}

} // namespace

// --- the page ---------------------------------------------------------------

SignupScreen::SignupScreen(AuthController *auth, QWidget *parent) : QWidget(parent), auth_(auth)
{
    setObjectName(QStringLiteral("signupScreen"));
    setAttribute(Qt::WA_StyledBackground, true);
    auto *racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);

    auto *defile = new QScrollArea(this);
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    defile->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    racine->addWidget(defile);
    auto *fond = new QWidget;
    fond->setObjectName(QStringLiteral("signupFond"));
    defile->setWidget(fond);
    auto *centre = new QVBoxLayout(fond);
    centre->setContentsMargins(16, 16, 16, 32);

    auto *carte = new QFrame(fond);
    carte_ = carte;
    carte->setObjectName(QStringLiteral("signupCard"));
    // As wide as the window allows up to its maximum, and as tall as its
    // content: a short window scrolls instead of squeezing the fields.
    carte->setMaximumWidth(kLargeurCarte);
    carte->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *rangee = new QHBoxLayout;
    rangee->addStretch(1);
    rangee->addWidget(carte, 100);
    rangee->addStretch(1);
    centre->addLayout(rangee);
    centre->addStretch(1);
    auto *v = new QVBoxLayout(carte);
    v->setContentsMargins(28, 20, 28, 28);
    v->setSpacing(0);

    auto *haut = new QHBoxLayout;
    retour_ = new QToolButton(carte);
    retour_->setObjectName(QStringLiteral("signupRetour"));
    retour_->setToolTip(QStringLiteral("Retour à la connexion"));
    retour_->setAccessibleName(QStringLiteral("Retour à la connexion"));
    retour_->setAutoRaise(true);
    retour_->setIconSize(QSize(24, 24));
    retour_->setCursor(Qt::PointingHandCursor);
    connect(retour_, &QToolButton::clicked, this, &SignupScreen::fermer);
    haut->addWidget(retour_);
    haut->addStretch(1);
    haut->addWidget(new KovraLogo(40, carte));
    haut->addStretch(1);
    haut->addSpacing(retour_->sizeHint().width());
    v->addLayout(haut);
    v->addSpacing(12);

    titre_ = texteLibre(QStringLiteral("Créer le compte entreprise"), 24, true, carte);
    titre_->setAlignment(Qt::AlignHCenter);
    sousTitre_ = texteLibre(QStringLiteral("Votre espace est prêt en une minute."), 14, false, carte);
    sousTitre_->setAlignment(Qt::AlignHCenter);
    v->addWidget(titre_);
    v->addSpacing(4);
    v->addWidget(sousTitre_);
    v->addSpacing(20);

    auto ligneErreur = [this, carte] {
        auto *l = texteLibre({}, 12, false, carte);
        erreursChamps_.append(l);
        return l;
    };
    entreprise_ = new QLineEdit(carte);
    entreprise_->setObjectName(QStringLiteral("signupEntreprise"));
    nom_ = new QLineEdit(carte);
    nom_->setObjectName(QStringLiteral("signupNom"));
    email_ = new QLineEdit(carte);
    email_->setObjectName(QStringLiteral("signupEmail"));
    email_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    motDePasse_ = new QLineEdit(carte);
    motDePasse_->setObjectName(QStringLiteral("signupMotDePasse"));
    motDePasse_->setEchoMode(QLineEdit::Password);
    motDePasse_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    oeil_ = motDePasse_->addAction(QIcon(), QLineEdit::TrailingPosition);
    oeil_->setObjectName(QStringLiteral("signupOeil"));
    connect(oeil_, &QAction::triggered, this, [this] {
        masque_ = !masque_;
        motDePasse_->setEchoMode(masque_ ? QLineEdit::Password : QLineEdit::Normal);
        appliquerCouleurs();
    });
    const std::pair<QString, QLineEdit *> champs[] = {
        {QStringLiteral("Nom de l'entreprise"), entreprise_},
        {QStringLiteral("Votre nom"), nom_},
        {QStringLiteral("E-mail professionnel"), email_},
        {QStringLiteral("Mot de passe"), motDePasse_},
    };
    for (const auto &[libelle, saisie] : champs) {
        v->addWidget(champ(libelle, saisie, ligneErreur(), libelles_, carte));
        v->addSpacing(14);
        connect(saisie, &QLineEdit::returnPressed, this, &SignupScreen::soumettre);
    }

    ChampTelephone::Options optionsTel;
    optionsTel.libelle = QStringLiteral("Numéro WhatsApp");
    optionsTel.requis = true;
    telephone_ = new ChampTelephone(optionsTel, carte);
    telephone_->setObjectName(QStringLiteral("signupTelephone"));
    v->addWidget(telephone_);
    auto *aideTel = texteLibre(QStringLiteral("Vous y recevrez un code de vérification."), 12, false, carte);
    libelles_.append(aideTel);
    v->addSpacing(4);
    v->addWidget(aideTel);
    v->addSpacing(16);

    // The box and its label side by side: a long label wraps on a narrow
    // window instead of widening the card; clicking the label ticks the box.
    auto *ligneAccepte = new QHBoxLayout;
    ligneAccepte->setSpacing(10);
    accepte_ = new QCheckBox(carte);
    accepte_->setObjectName(QStringLiteral("signupAccepte"));
    accepte_->setCursor(Qt::PointingHandCursor);
    accepte_->setAccessibleName(kTexteConditions);
    libelleAccepte_ = texteLibre(kTexteConditions, 13, false, carte);
    libelleAccepte_->setCursor(Qt::PointingHandCursor);
    libelleAccepte_->installEventFilter(this);
    ligneAccepte->addWidget(accepte_, 0, Qt::AlignTop);
    ligneAccepte->addWidget(libelleAccepte_, 1);
    v->addLayout(ligneAccepte);
    v->addSpacing(12);

    auto *ligneNote = new QHBoxLayout;
    ligneNote->setSpacing(8);
    auto *coche = new QLabel(carte);
    coche->setObjectName(QStringLiteral("signupNoteIcone"));
    coche->setPixmap(Icones::pixmap(QStringLiteral("check_circle"), 18, QColor(0x2E, 0x7D, 0x32), devicePixelRatioF()));
    note_ = texteLibre(QStringLiteral("Le module e-mail est actif dès la création. WhatsApp Voravoda s'ajoute ensuite "
                                      "avec notre équipe."),
                       12, false, carte);
    ligneNote->addWidget(coche, 0, Qt::AlignTop);
    ligneNote->addWidget(note_, 1);
    v->addLayout(ligneNote);
    v->addSpacing(16);

    erreur_ = texteLibre({}, 13, false, carte);
    erreur_->setObjectName(QStringLiteral("signupErreur"));
    erreur_->hide();
    v->addWidget(erreur_);

    creer_ = new QPushButton(QStringLiteral("Créer mon espace"), carte);
    creer_->setObjectName(QStringLiteral("signupCreer"));
    creer_->setProperty("kovraRole", QStringLiteral("raised"));
    creer_->setCursor(Qt::PointingHandCursor);
    creer_->setMinimumHeight(48);
    auto *hoteRoue = new QHBoxLayout(creer_);
    hoteRoue->setContentsMargins(0, 0, 0, 0);
    roue_ = new IndicateurProgression(22, creer_);
    roue_->hide();
    hoteRoue->addWidget(roue_, 0, Qt::AlignCenter);
    connect(creer_, &QPushButton::clicked, this, &SignupScreen::soumettre);
    v->addWidget(creer_);

    appliquerCouleurs();
}

SignupScreen::~SignupScreen() = default;

QString SignupScreen::erreur() const { return erreur_->isVisible() ? erreur_->text() : QString(); }

QString SignupScreen::verifierEntreprise(const QString &texte)
{
    return texte.trimmed().size() < 2 ? QStringLiteral("Indiquez le nom de votre entreprise.") : QString();
}

QString SignupScreen::verifierNom(const QString &texte)
{
    return texte.trimmed().size() < 2 ? QStringLiteral("Indiquez votre nom.") : QString();
}

QString SignupScreen::verifierEmail(const QString &texte)
{
    static const QRegularExpression forme(QStringLiteral(R"(^[^@\s]+@[^@\s]+\.[^@\s]+$)"));
    return forme.match(texte.trimmed()).hasMatch() ? QString() : QStringLiteral("Adresse e-mail invalide.");
}

QString SignupScreen::verifierMotDePasse(const QString &texte)
{
    return texte.size() < 6 ? QStringLiteral("Au moins 6 caractères.") : QString();
}

QString SignupScreen::messageDEchec(const std::exception_ptr &echec)
{
    try {
        std::rethrow_exception(echec);
    } catch (const backend::BackendException &e) {
        if (e.error().domain != backend::ErrorDomain::Auth)
            return QStringLiteral("Création impossible pour le moment. Réessayez dans un instant.");
        const QString &c = e.code();
        if (c == QLatin1String(backend::authcode::EmailAlreadyInUse))
            return QStringLiteral("Cette adresse a déjà un compte Kovra. Revenez en arrière pour vous connecter.");
        if (c == QLatin1String(backend::authcode::InvalidEmail))
            return QStringLiteral("Adresse e-mail invalide.");
        if (c == QLatin1String(backend::authcode::WeakPassword))
            return QStringLiteral("Mot de passe trop simple : utilisez au moins 6 caractères.");
        if (c == QLatin1String(backend::authcode::NetworkRequestFailed))
            return QStringLiteral("Réseau indisponible. Vérifiez votre connexion et réessayez.");
        return QStringLiteral("Création impossible (%1).").arg(c);
    } catch (const CallableException &e) {
        return e.message();
    } catch (...) {
        return QStringLiteral("Création impossible pour le moment. Réessayez dans un instant.");
    }
}

bool SignupScreen::validerLeFormulaire()
{
    bool ok = montrerErreur(erreursChamps_[0], verifierEntreprise(entreprise_->text()));
    ok = montrerErreur(erreursChamps_[1], verifierNom(nom_->text())) && ok;
    ok = montrerErreur(erreursChamps_[2], verifierEmail(email_->text())) && ok;
    ok = montrerErreur(erreursChamps_[3], verifierMotDePasse(motDePasse_->text())) && ok;
    ok = telephone_->valider().isEmpty() && ok;
    return ok;
}

void SignupScreen::soumettre()
{
    if (occupe_)
        return;
    if (!validerLeFormulaire())
        return;
    if (!accepte_->isChecked()) {
        setErreur(kConditions);
        return;
    }
    setErreur({});
    const QString email = email_->text().trimmed().toLower();
    const QVariantMap donnees{
        {QStringLiteral("entreprise"), entreprise_->text().trimmed()},
        {QStringLiteral("nom"), nom_->text().trimmed()},
        {QStringLiteral("email"), email},
        {QStringLiteral("motDePasse"), motDePasse_->text()},
        {QStringLiteral("telephone"), telephone_->valeur().trimmed()},
    };
    async::fireAndForget(executer(this, donnees, email, motDePasse_->text()), kTag);
}

QCoro::Task<void> SignupScreen::executer(QPointer<SignupScreen> self, QVariantMap donnees, QString email,
                                         QString motDePasse)
{
    self->setOccupe(true);
    std::exception_ptr echec;
    try {
        CallableClient client;
        auto demande = client.call(QStringLiteral("inscriptionDemanderCode"), donnees);
        const QVariantMap reponse = co_await std::move(demande);
        if (!self)
            co_return;
        self->setOccupe(false);
        QPointer<SaisieCodeDialog> dialogue = new SaisieCodeDialog(reponse, self);
        dialogue->setAttribute(Qt::WA_DeleteOnClose);
        dialogue->open();
        const int issue = co_await attendreFermeture(dialogue);
        if (!self || issue != QDialog::Accepted)
            co_return;
        self->setOccupe(true);
        backend::Auth *auth = backend::BackendServices::current().auth;
        if (!auth)
            throw CallableException(QStringLiteral("Service de connexion indisponible."), QStringLiteral("unavailable"));
        auto connexion = auth->signInWithEmailAndPassword(email, motDePasse);
        co_await std::move(connexion);
        if (self && self->auth_) {
            auto rechargement = self->auth_->reloadProfile();
            co_await std::move(rechargement);
        }
        log::line(kTag, QStringLiteral("compte entreprise créé, connexion ouverte"));
        if (self) {
            self->setOccupe(false);
            self->fermer();
        }
        co_return;
    } catch (...) {
        echec = std::current_exception();
    }
    if (!self)
        co_return;
    self->setErreur(messageDEchec(echec));
    self->setOccupe(false);
}

void SignupScreen::setOccupe(bool occupe)
{
    occupe_ = occupe;
    for (QWidget *w : std::initializer_list<QWidget *>{retour_, entreprise_, nom_, email_, motDePasse_, telephone_,
                                                       accepte_, creer_})
        w->setEnabled(!occupe);
    libelleAccepte_->setEnabled(!occupe);
    creer_->setText(occupe ? QString() : QStringLiteral("Créer mon espace"));
    roue_->setVisible(occupe);
}

void SignupScreen::setErreur(const QString &texte)
{
    erreur_->setText(texte);
    erreur_->setVisible(!texte.isEmpty());
}

void SignupScreen::fermer()
{
    Navigateur *n = Navigateur::de(this);
    if (n && n->pageCourante() == this)
        n->demanderRetour();
    else
        close();
}

bool SignupScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == libelleAccepte_ && event->type() == QEvent::MouseButtonRelease && accepte_->isEnabled()) {
        accepte_->toggle();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SignupScreen::closeEvent(QCloseEvent *event)
{
    // The back button is off while a request runs; so is any other way back.
    if (occupe_)
        event->ignore();
    else
        QWidget::closeEvent(event);
}

void SignupScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && carte_ && !enCouleurs_)
        appliquerCouleurs();
}

void SignupScreen::appliquerCouleurs()
{
    // A style sheet set here changes the palette again: one pass only.
    enCouleurs_ = true;
    const auto fin = qScopeGuard([this] { enCouleurs_ = false; });
    const ThemeColors &c = KovraTheme::current();
    const QColor remplissage = c.inputFill == c.surface ? c.background : c.inputFill;
    setStyleSheet(QStringLiteral("QWidget#signupScreen, QWidget#signupFond { background-color: %1; }"
                                 "QFrame#signupCard { background-color: %2; border-radius: 20px; }"
                                 "QFrame#signupCard QLineEdit { background-color: %3; min-height: 26px;"
                                 " lineedit-password-character: 8226; }")
                      .arg(KovraTheme::css(c.background), KovraTheme::css(c.surface), KovraTheme::css(remplissage)));
    titre_->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(c.onSurface)));
    const QString discret = QStringLiteral("color: %1;").arg(KovraTheme::css(c.onSurfaceVariant));
    sousTitre_->setStyleSheet(discret);
    note_->setStyleSheet(discret);
    for (QLabel *l : libelles_)
        l->setStyleSheet(discret);
    for (QLabel *l : erreursChamps_)
        l->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(c.error)));
    erreur_->setStyleSheet(QStringLiteral("QLabel { background-color: %1; color: %2; border-radius: 10px;"
                                          " padding: 10px 12px; margin-bottom: 12px; }")
                               .arg(KovraTheme::css(c.errorContainer), KovraTheme::css(c.onErrorContainer)));
    retour_->setIcon(Icones::icone(QStringLiteral("arrow_back"), c.onSurface));
    oeil_->setIcon(Icones::icone(masque_ ? QStringLiteral("visibility") : QStringLiteral("visibility_off"),
                                 c.onSurfaceVariant));
    oeil_->setToolTip(masque_ ? QStringLiteral("Afficher") : QStringLiteral("Masquer"));
}

// --- the code dialog ----------------------------------------------------------

SaisieCodeDialog::SaisieCodeDialog(QVariantMap reponse, QWidget *parent, DelaisSaisieCode delais)
    : QDialog(parent), ref_(reponse.value(QStringLiteral("ref")).toString()), delais_(delais)
{
    setObjectName(QStringLiteral("saisieCodeDialog"));
    setWindowTitle(QStringLiteral("Vérifiez votre compte"));
    setModal(true);
    setFixedWidth(kLargeurDialogue);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(24, 20, 24, 20);
    v->setSpacing(12);

    auto *titre = texteLibre(QStringLiteral("Vérifiez votre compte"), 20, true, this);
    v->addWidget(titre);
    auto *texte = texteLibre(texteEnvoi(reponse), 14, false, this);
    texte->setObjectName(QStringLiteral("saisieCodeTexte"));
    v->addWidget(texte);

    code_ = new QLineEdit(this);
    code_->setObjectName(QStringLiteral("codeField"));
    code_->setAccessibleName(QStringLiteral("Code à six chiffres"));
    code_->setMaxLength(7);
    code_->setAlignment(Qt::AlignCenter);
    code_->setPlaceholderText(QStringLiteral("••••••"));
    code_->setInputMethodHints(Qt::ImhDigitsOnly);
    QFont grand = policeDeTaille(code_->font(), 28, QFont::Bold);
    grand.setLetterSpacing(QFont::AbsoluteSpacing, 10);
    code_->setFont(grand);
    code_->setMinimumHeight(56);
    connect(code_, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (!occupe_ && chiffresDe(t).size() == 6)
            confirmer();
    });
    connect(code_, &QLineEdit::returnPressed, this, &SaisieCodeDialog::confirmer);
    v->addWidget(code_);

    message_ = texteLibre({}, 13, false, this);
    message_->setObjectName(QStringLiteral("saisieCodeMessage"));
    message_->hide();
    v->addWidget(message_);

    auto *note = texteLibre(
        QStringLiteral("Le code est valable 15 minutes. Sans confirmation sous 24 h, l'inscription est effacée."), 12,
        false, this);
    note->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(KovraTheme::current().onSurfaceVariant)));
    v->addWidget(note);

    auto *boutons = new QHBoxLayout;
    renvoyer_ = new QPushButton(this);
    renvoyer_->setObjectName(QStringLiteral("saisieCodeRenvoyer"));
    renvoyer_->setProperty("kovraRole", QStringLiteral("text"));
    renvoyer_->setAutoDefault(false);
    annuler_ = new QPushButton(QStringLiteral("Annuler"), this);
    annuler_->setObjectName(QStringLiteral("saisieCodeAnnuler"));
    annuler_->setProperty("kovraRole", QStringLiteral("text"));
    annuler_->setAutoDefault(false);
    valider_ = new QPushButton(QStringLiteral("Valider"), this);
    valider_->setObjectName(QStringLiteral("saisieCodeValider"));
    valider_->setProperty("kovraRole", QStringLiteral("raised"));
    valider_->setAutoDefault(false);
    valider_->setMinimumWidth(110);
    auto *hoteRoue = new QHBoxLayout(valider_);
    hoteRoue->setContentsMargins(0, 0, 0, 0);
    roue_ = new IndicateurProgression(18, valider_);
    roue_->hide();
    hoteRoue->addWidget(roue_, 0, Qt::AlignCenter);
    boutons->addWidget(renvoyer_);
    boutons->addStretch(1);
    boutons->addWidget(annuler_);
    boutons->addWidget(valider_);
    v->addLayout(boutons);
    connect(renvoyer_, &QPushButton::clicked, this, &SaisieCodeDialog::renvoyer);
    connect(annuler_, &QPushButton::clicked, this, &SaisieCodeDialog::reject);
    connect(valider_, &QPushButton::clicked, this, &SaisieCodeDialog::confirmer);

    // Wrapped labels get the height of their text at the dialog's width
    // (a dialog sizes itself from its layout's minimum, which ignores it).
    const int largeurTexte = kLargeurDialogue - 48;
    for (QLabel *l : {titre, texte, note})
        l->setMinimumHeight(l->heightForWidth(largeurTexte));

    minuteur_.setInterval(delais_.ticMs);
    connect(&minuteur_, &QTimer::timeout, this, &SaisieCodeDialog::tic);
    demarrerAttente();
    code_->setFocus();
}

QString SaisieCodeDialog::texteEnvoi(const QVariantMap &reponse)
{
    const bool whatsapp = reponse.value(QStringLiteral("whatsapp")).typeId() == QMetaType::Bool &&
                          reponse.value(QStringLiteral("whatsapp")).toBool();
    const bool email = reponse.value(QStringLiteral("email")).typeId() == QMetaType::Bool &&
                       reponse.value(QStringLiteral("email")).toBool();
    QStringList canaux;
    if (whatsapp)
        canaux << QStringLiteral("par WhatsApp au ") + reponse.value(QStringLiteral("telephoneMasque")).toString();
    if (email)
        canaux << QStringLiteral("par e-mail à ") + reponse.value(QStringLiteral("emailMasque")).toString();
    QString texte = QStringLiteral("Nous avons envoyé un code à six chiffres ") + canaux.join(QStringLiteral(" et ")) +
                    QStringLiteral(". Saisissez-le pour créer votre espace.");
    if (whatsapp && email)
        texte += QStringLiteral("\n\nC'est le MÊME code sur WhatsApp et par e-mail : utilisez celui que vous recevez "
                                "en premier.");
    if (email)
        texte += QStringLiteral("\nPas d'e-mail ? Regardez dans « Spam » ou « Indésirables ».");
    return texte;
}

QString SaisieCodeDialog::message() const { return message_->isVisible() ? message_->text() : QString(); }

void SaisieCodeDialog::demarrerAttente()
{
    minuteur_.stop();
    attente_ = delais_.attenteSecondes;
    minuteur_.start();
    majBoutons();
}

void SaisieCodeDialog::tic()
{
    attente_ = qMax(0, attente_ - 1);
    if (attente_ == 0)
        minuteur_.stop();
    majBoutons();
}

void SaisieCodeDialog::majBoutons()
{
    renvoyer_->setText(attente_ > 0 ? QStringLiteral("Renvoyer (%1s)").arg(attente_) : QStringLiteral("Renvoyer le code"));
    renvoyer_->setEnabled(attente_ == 0 && !occupe_);
    annuler_->setEnabled(!occupe_);
    valider_->setEnabled(!occupe_);
    valider_->setText(occupe_ ? QString() : QStringLiteral("Valider"));
    roue_->setVisible(occupe_);
    code_->setEnabled(!occupe_);
}

void SaisieCodeDialog::setOccupe(bool occupe)
{
    occupe_ = occupe;
    majBoutons();
    if (!occupe)
        code_->setFocus();
}

void SaisieCodeDialog::setMessage(const QString &texte, bool erreur)
{
    enErreur_ = erreur;
    message_->setText(texte);
    message_->setVisible(!texte.isEmpty());
    message_->setStyleSheet(QStringLiteral("color: %1;").arg(erreur ? KovraTheme::css(KovraTheme::current().error)
                                                                      : QStringLiteral("#2E7D32")));
}

void SaisieCodeDialog::reject()
{
    if (occupe_)
        return;
    minuteur_.stop();
    QDialog::reject();
}

void SaisieCodeDialog::confirmer()
{
    if (occupe_)
        return;
    const QString code = chiffresDe(code_->text());
    if (code.size() != 6) {
        setMessage(kSixChiffres, true);
        return;
    }
    async::fireAndForget(executerConfirmation(this, ref_, code), kTag);
}

QCoro::Task<void> SaisieCodeDialog::executerConfirmation(QPointer<SaisieCodeDialog> self, QString ref, QString code)
{
    self->setOccupe(true);
    self->setMessage({}, false);
    QString echec;
    try {
        CallableClient client;
        auto appel = client.call(QStringLiteral("inscriptionConfirmer"),
                                 {{QStringLiteral("ref"), ref}, {QStringLiteral("code"), code}});
        co_await std::move(appel);
        if (self) {
            self->occupe_ = false;
            self->minuteur_.stop();
            self->accept();
        }
        co_return;
    } catch (const CallableException &e) {
        echec = e.message();
    } catch (...) {
        echec = QStringLiteral("Vérification impossible pour le moment. Réessayez.");
    }
    if (!self)
        co_return;
    self->setMessage(echec, true);
    self->setOccupe(false);
}

void SaisieCodeDialog::renvoyer()
{
    if (occupe_ || attente_ > 0)
        return;
    async::fireAndForget(executerRenvoi(this, ref_), kTag);
}

QCoro::Task<void> SaisieCodeDialog::executerRenvoi(QPointer<SaisieCodeDialog> self, QString ref)
{
    self->setOccupe(true);
    self->setMessage({}, false);
    std::exception_ptr autre;
    try {
        CallableClient client;
        auto appel = client.call(QStringLiteral("inscriptionRenvoyerCode"), {{QStringLiteral("ref"), ref}});
        co_await std::move(appel);
        if (self) {
            self->demarrerAttente();
            self->setMessage(QStringLiteral("Un nouveau code vient de partir."), false);
        }
    } catch (const CallableException &e) {
        if (self)
            self->setMessage(e.message(), true);
    } catch (...) {
        autre = std::current_exception();
    }
    if (self)
        self->setOccupe(false);
    // Not a refusal of the server: the application's handling of unexpected
    // failures takes it; the dialog stays usable.
    if (autre)
        std::rethrow_exception(autre);
}

} // namespace kovra
