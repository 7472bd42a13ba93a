#include "ui/settings/delete_account_screen.h"

#include "services/notification_service.h"
#include "state/auth_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/contexte_session.h"
#include "ui/common/formulaire_centre.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/common/navigateur.h"
#include "ui/common/typo.h"
#include "ui/settings/encart.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("SUPPRESSION");
const QColor kRouge = Encart::kRouge;
const QColor kVert = Encart::kVert;
const QColor kOrange = Encart::kOrange;

QLabel *icone(const QString &nom, int taille, const QColor &couleur)
{
    auto *l = new QLabel;
    l->setPixmap(Icones::pixmap(nom, taille, couleur, qApp->devicePixelRatio()));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

QLabel *titre(const QString &texte)
{
    auto *l = new QLabel(texte);
    l->setObjectName(QStringLiteral("titreEtape"));
    l->setFont(policeDeTaille(l->font(), 21, QFont::Bold));
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    return l;
}

QLabel *paragraphe(const QString &texte, bool centre = true)
{
    auto *l = new QLabel(texte);
    l->setWordWrap(true);
    l->setFont(policeDeTaille(l->font(), 14.5));
    if (centre)
        l->setAlignment(Qt::AlignCenter);
    return l;
}

// A filled red button with its icon, and a white ring that takes the icon's
// place while the page is busy.
QPushButton *boutonRouge(const QString &texte, const QString &nomIcone, IndicateurProgression **anneau)
{
    auto *b = new QPushButton(texte);
    b->setIcon(Icones::icone(nomIcone, Qt::white));
    b->setIconSize(QSize(20, 20));
    b->setMinimumHeight(46);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; border: none; border-radius: 12px;"
                                    " padding: 0px 22px; font-weight: 600; }"
                                    " QPushButton:hover { background-color: %2; }"
                                    " QPushButton:disabled { background-color: %3; color: rgba(255,255,255,0.85); }")
                         .arg(KovraTheme::css(kRouge), KovraTheme::css(kRouge.darker(112)),
                              KovraTheme::css(QColor(0xE4, 0x32, 0x2B, 0x80))));
    auto *h = new QHBoxLayout(b);
    h->setContentsMargins(18, 0, 0, 0);
    *anneau = new IndicateurProgression(18);
    (*anneau)->setCouleur(Qt::white);
    (*anneau)->setVisible(false);
    h->addWidget(*anneau, 0, Qt::AlignLeft | Qt::AlignVCenter);
    h->addStretch(1);
    return b;
}

QPushButton *boutonTexte(const QString &texte, const QString &nom)
{
    auto *b = new QPushButton(texte);
    b->setObjectName(nom);
    b->setProperty("kovraRole", QStringLiteral("text"));
    b->setMinimumHeight(40);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// A framed list under its heading, one "•  " line per entry.
QWidget *liste(const QString &entete, const QString &nomIcone, const QColor &couleur, const QStringList &lignes)
{
    auto *cadre = new QFrame;
    cadre->setObjectName(QStringLiteral("cadreListe"));
    cadre->setFrameShape(QFrame::StyledPanel);
    cadre->setStyleSheet(QStringLiteral("QFrame#cadreListe { border: 1px solid %1; border-radius: 12px; }")
                             .arg(KovraTheme::css(KovraTheme::current().outline)));
    auto *v = new QVBoxLayout(cadre);
    v->setContentsMargins(16, 14, 16, 14);
    v->setSpacing(6);
    auto *tete = new QHBoxLayout;
    tete->setSpacing(8);
    tete->addWidget(icone(nomIcone, 20, couleur));
    auto *e = new QLabel(entete);
    e->setFont(policeDeTaille(e->font(), 15, QFont::DemiBold));
    tete->addWidget(e, 1);
    v->addLayout(tete);
    for (const QString &l : lignes) {
        auto *ligne = paragraphe(QStringLiteral("•  ") + l, false);
        ligne->setFont(policeDeTaille(ligne->font(), 13.5));
        v->addWidget(ligne);
    }
    return cadre;
}

QWidget *page(QVBoxLayout **colonne)
{
    auto *p = new QWidget;
    *colonne = new QVBoxLayout(p);
    (*colonne)->setContentsMargins(0, 8, 0, 8);
    (*colonne)->setSpacing(14);
    return p;
}

} // namespace

ContexteSuppression ContexteSuppression::session()
{
    ContexteSuppression c;
    c.email = [] {
        AuthController *auth = ContexteSession::instance().auth();
        return auth && auth->user() ? auth->user()->email() : QString();
    };
    c.arreterNotifications = [] { return NotificationService::instance().onSignedOut(); };
    c.deconnecter = [] {
        if (AuthController *auth = ContexteSession::instance().auth())
            async::fireAndForget(auth->signOut(), QStringLiteral("AUTH"));
    };
    return c;
}

DeleteAccountScreen::DeleteAccountScreen(ContexteSuppression contexte, QWidget *parent)
    : QWidget(parent)
    , contexte_(std::move(contexte))
{
    setObjectName(QStringLiteral("deleteAccountScreen"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(new KovraAppBar(kTitre));
    auto *centre = new FormulaireCentre(this, QMargins(20, 20, 20, 40));
    centre->colonne()->setMaximumWidth(600);
    pages_[int(Step::explain)] = construireExplain();
    pages_[int(Step::code)] = construireCode();
    pages_[int(Step::finalConfirm)] = construireFinalConfirm();
    for (QWidget *p : pages_)
        centre->ajouter(p);
    v->addWidget(centre, 1);
    montrer(Step::explain);
}

DeleteAccountScreen::~DeleteAccountScreen() = default;

QWidget *DeleteAccountScreen::construireExplain()
{
    QVBoxLayout *c = nullptr;
    QWidget *p = page(&c);
    p->setObjectName(QStringLiteral("etapeExplain"));
    c->addWidget(icone(QStringLiteral("delete_forever"), 64, kRouge));
    c->addWidget(titre(QStringLiteral("Cette action est définitive")));
    c->addWidget(paragraphe(QStringLiteral(
        "Votre compte et vos données personnelles seront effacés. Il n'existe aucun moyen de les récupérer ensuite.")));
    c->addWidget(liste(QStringLiteral("Ce qui sera supprimé"), QStringLiteral("remove_circle_outline"), kRouge,
                       {QStringLiteral("Votre compte et votre accès à Kovra"),
                        QStringLiteral("Votre nom, votre e-mail et votre mot de passe"),
                        QStringLiteral("Vos notes internes sur les conversations"),
                        QStringLiteral("Vos réglages personnels (plage horaire, message d'appel manqué)"),
                        QStringLiteral("Vos messages programmés pas encore envoyés"),
                        QStringLiteral("Vos appareils enregistrés pour les notifications")}));
    c->addWidget(liste(QStringLiteral("Ce qui est conservé"), QStringLiteral("check_circle_outline"), kVert,
                       {QStringLiteral("Le compte de votre entreprise"), QStringLiteral("Les contacts déjà enregistrés"),
                        QStringLiteral("L'historique des conversations et les messages envoyés à vos clients"),
                        QStringLiteral("Les étapes de vente, modèles et réponses rapides de l'entreprise")}));
    c->addWidget(new Encart(kOrange, QStringLiteral("info_outline"),
                            QStringLiteral("Les conversations qui vous étaient attribuées repartent dans la file de "
                                           "l'équipe : aucun client ne se retrouve sans suivi.")));
    texteEnvoi_ = paragraphe({});
    texteEnvoi_->setObjectName(QStringLiteral("texteEnvoi"));
    c->addWidget(texteEnvoi_);
    erreurs_[int(Step::explain)] = new Encart(kRouge, QStringLiteral("error_outline"));
    c->addWidget(erreurs_[int(Step::explain)]);
    envoyer_ = boutonRouge(QStringLiteral("Envoyer le code de confirmation"), QStringLiteral("mail_outline"), &anneauEnvoi_);
    envoyer_->setObjectName(QStringLiteral("boutonEnvoyerCode"));
    connect(envoyer_, &QPushButton::clicked, this, &DeleteAccountScreen::_sendCode);
    c->addWidget(envoyer_);
    annuler_ = boutonTexte(QStringLiteral("Annuler"), QStringLiteral("boutonAnnuler"));
    connect(annuler_, &QPushButton::clicked, this, [this] {
        Navigateur *n = Navigateur::de(this);
        if (n && n->pageCourante() == n->pageDe(this) && n->peutReculer())
            n->demanderRetour();
    });
    c->addWidget(annuler_);
    return p;
}

QWidget *DeleteAccountScreen::construireCode()
{
    QVBoxLayout *c = nullptr;
    QWidget *p = page(&c);
    p->setObjectName(QStringLiteral("etapeCode"));
    c->addWidget(icone(QStringLiteral("mark_email_read"), 56, KovraTheme::current().primary));
    c->addWidget(titre(QStringLiteral("Entrez le code reçu")));
    texteCode_ = paragraphe({});
    texteCode_->setObjectName(QStringLiteral("texteCode"));
    c->addWidget(texteCode_);
    codeField_ = new QLineEdit;
    codeField_->setObjectName(QStringLiteral("champCode"));
    codeField_->setAccessibleName(QStringLiteral("Code à 6 chiffres"));
    codeField_->setMaxLength(6);
    codeField_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), codeField_));
    codeField_->setInputMethodHints(Qt::ImhDigitsOnly);
    codeField_->setAlignment(Qt::AlignCenter);
    codeField_->setPlaceholderText(QStringLiteral("••••••"));
    QFont grand = policeDeTaille(codeField_->font(), 28, QFont::Bold);
    grand.setLetterSpacing(QFont::AbsoluteSpacing, 10);
    codeField_->setFont(grand);
    codeField_->setMinimumHeight(60);
    codeField_->setMaximumWidth(320);
    connect(codeField_, &QLineEdit::returnPressed, this, &DeleteAccountScreen::_checkCodeLocally);
    c->addWidget(codeField_, 0, Qt::AlignHCenter);
    erreurs_[int(Step::code)] = new Encart(kRouge, QStringLiteral("error_outline"));
    c->addWidget(erreurs_[int(Step::code)]);
    continuer_ = new QPushButton(QStringLiteral("Continuer"));
    continuer_->setObjectName(QStringLiteral("boutonContinuer"));
    continuer_->setProperty("kovraRole", QStringLiteral("raised"));
    continuer_->setMinimumHeight(46);
    continuer_->setCursor(Qt::PointingHandCursor);
    connect(continuer_, &QPushButton::clicked, this, &DeleteAccountScreen::_checkCodeLocally);
    c->addWidget(continuer_);
    renvoyer_ = boutonTexte(QStringLiteral("Renvoyer le code"), QStringLiteral("boutonRenvoyer"));
    connect(renvoyer_, &QPushButton::clicked, this, &DeleteAccountScreen::_sendCode);
    c->addWidget(renvoyer_);
    retourCode_ = boutonTexte(QStringLiteral("Retour"), QStringLiteral("boutonRetourCode"));
    connect(retourCode_, &QPushButton::clicked, this, &DeleteAccountScreen::retour);
    c->addWidget(retourCode_);
    return p;
}

QWidget *DeleteAccountScreen::construireFinalConfirm()
{
    QVBoxLayout *c = nullptr;
    QWidget *p = page(&c);
    p->setObjectName(QStringLiteral("etapeFinalConfirm"));
    c->addWidget(icone(QStringLiteral("warning_amber"), 56, kOrange));
    c->addWidget(titre(QStringLiteral("Dernière confirmation")));
    c->addWidget(paragraphe(QStringLiteral("Après validation, votre compte sera supprimé immédiatement et vous serez "
                                           "déconnecté. Cette action ne peut pas être annulée.")));
    auto *consigne = paragraphe(QStringLiteral("Tapez « SUPPRIMER » pour confirmer :"), false);
    consigne->setFont(policeDeTaille(consigne->font(), 14.5, QFont::DemiBold));
    c->addWidget(consigne);
    wordField_ = new QLineEdit;
    wordField_->setObjectName(QStringLiteral("champMot"));
    wordField_->setAccessibleName(QStringLiteral("Mot de confirmation"));
    wordField_->setPlaceholderText(kMotDeConfirmation);
    wordField_->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText);
    QFont capitales = policeDeTaille(wordField_->font(), 16, QFont::DemiBold);
    // Shown in capitals as typed; the word is compared in capitals anyway.
    capitales.setCapitalization(QFont::AllUppercase);
    wordField_->setFont(capitales);
    wordField_->setMinimumHeight(46);
    connect(wordField_, &QLineEdit::textChanged, this, &DeleteAccountScreen::refresh);
    connect(wordField_, &QLineEdit::returnPressed, this, [this] {
        if (supprimer_->isEnabled())
            _delete();
    });
    c->addWidget(wordField_);
    erreurs_[int(Step::finalConfirm)] = new Encart(kRouge, QStringLiteral("error_outline"));
    c->addWidget(erreurs_[int(Step::finalConfirm)]);
    supprimer_ = boutonRouge(QStringLiteral("Supprimer définitivement"), QStringLiteral("delete_forever"), &anneauSuppression_);
    supprimer_->setObjectName(QStringLiteral("boutonSupprimer"));
    connect(supprimer_, &QPushButton::clicked, this, &DeleteAccountScreen::_delete);
    c->addWidget(supprimer_);
    retourFinal_ = boutonTexte(QStringLiteral("Retour"), QStringLiteral("boutonRetourFinal"));
    connect(retourFinal_, &QPushButton::clicked, this, &DeleteAccountScreen::retour);
    c->addWidget(retourFinal_);
    return p;
}

QString DeleteAccountScreen::texteCode() const
{
    return QStringLiteral("Un code à 6 chiffres a été envoyé à ") + maskedEmail_ + QStringLiteral(". Il expire dans ") +
           QString::number(expiresInMinutes_) + QStringLiteral(" minutes.");
}

bool DeleteAccountScreen::motConfirme() const
{
    return wordField_->text().trimmed().toUpper() == kMotDeConfirmation;
}

void DeleteAccountScreen::montrer(Step step)
{
    step_ = step;
    for (int i = 0; i < 3; ++i)
        pages_[i]->setVisible(i == int(step));
    refresh();
    if (step == Step::code)
        codeField_->setFocus();
    else if (step == Step::finalConfirm)
        wordField_->setFocus();
}

void DeleteAccountScreen::refresh()
{
    const QString email = contexte_.email ? contexte_.email() : QString();
    texteEnvoi_->setText(QStringLiteral("Un code de confirmation sera envoyé à ") + email + QStringLiteral("."));
    texteCode_->setText(texteCode());
    for (Encart *e : erreurs_) {
        e->setTexte(error_);
        e->setVisible(!error_.isEmpty());
    }
    for (QPushButton *b : {envoyer_, annuler_, continuer_, renvoyer_, retourCode_, retourFinal_})
        b->setEnabled(!busy_);
    supprimer_->setEnabled(!busy_ && motConfirme());
    anneauEnvoi_->setVisible(busy_ && step_ == Step::explain);
    anneauSuppression_->setVisible(busy_ && step_ == Step::finalConfirm);
    envoyer_->setIcon(busy_ ? QIcon() : Icones::icone(QStringLiteral("mail_outline"), Qt::white));
    supprimer_->setIcon(busy_ ? QIcon() : Icones::icone(QStringLiteral("delete_forever"), Qt::white));
}

void DeleteAccountScreen::retour()
{
    if (busy_)
        return;
    if (step_ == Step::code)
        montrer(Step::explain);
    else if (step_ == Step::finalConfirm)
        montrer(Step::code);
}

QCoro::Task<void> DeleteAccountScreen::_run(std::function<QCoro::Task<void>()> action)
{
    QPointer<DeleteAccountScreen> self(this);
    busy_ = true;
    error_.clear();
    refresh();
    QString erreur;
    try {
        co_await action();
    } catch (const CallableException &e) {
        erreur = e.message();
    } catch (const std::exception &e) {
        erreur = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    busy_ = false;
    if (!erreur.isEmpty())
        error_ = erreur;
    refresh();
}

void DeleteAccountScreen::_sendCode()
{
    if (busy_)
        return;
    async::fireAndForget(_run([this, self = QPointer<DeleteAccountScreen>(this)] { return envoyerCode(self); }), kTag);
}

QCoro::Task<void> DeleteAccountScreen::envoyerCode(QPointer<DeleteAccountScreen> self)
{
    const DataDeletionRepository depot(contexte_.client);
    const DemandeSuppression demande = co_await depot.requestCode();
    if (!self)
        co_return;
    maskedEmail_ = demande.maskedEmail;
    expiresInMinutes_ = demande.expiresInMinutes;
    montrer(Step::code);
}

void DeleteAccountScreen::_checkCodeLocally()
{
    if (busy_)
        return;
    if (codeField_->text().trimmed().size() >= 6) {
        error_.clear();
        montrer(Step::finalConfirm);
    } else {
        error_ = kCodeTropCourt;
        refresh();
    }
}

void DeleteAccountScreen::_delete()
{
    if (busy_ || !motConfirme())
        return;
    async::fireAndForget(_run([this, self = QPointer<DeleteAccountScreen>(this)] { return supprimer(self); }), kTag);
}

QCoro::Task<void> DeleteAccountScreen::supprimer(QPointer<DeleteAccountScreen> self)
{
    const DataDeletionRepository depot(contexte_.client);
    const auto arreter = contexte_.arreterNotifications;
    const auto deconnecter = contexte_.deconnecter;
    co_await depot.confirm(codeField_->text());
    // The account is gone on the server: this device leaves the session even
    // when the page was closed meanwhile.
    log::line(kTag, QStringLiteral("compte et données supprimés par le serveur"));
    if (arreter)
        co_await arreter();
    Navigateur *racine = Navigateur::racine();
    QWidget *messager = racine;
    if (self) {
        if (!messager)
            messager = window();
        // Closing the pages deletes this one: nothing of it is used after.
        if (Navigateur *n = Navigateur::de(self))
            n->retourALaRacine();
    }
    if (deconnecter)
        deconnecter();
    if (messager)
        MessagerAuPremierPlan::afficher(messager, BarreMessage::succes(kSupprime, kDureeMessageMs));
}

} // namespace kovra
