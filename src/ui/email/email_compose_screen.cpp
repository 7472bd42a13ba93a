#include "ui/email/email_compose_screen.h"

#include "state/auth_controller.h"
#include "ui/common/contexte_session.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/icones.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/common/navigateur.h"
#include "ui/flottantes/fenetres_email.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("EMAIL");

std::optional<AuteurEmail> auteurDeLaSession()
{
    AuthController *auth = ContexteSession::instance().auth();
    if (!auth || !auth->user() || auth->user()->tenantId().isEmpty())
        return std::nullopt;
    const AppUser &u = *auth->user();
    return AuteurEmail{u.tenantId(), u.uid(), u.displayName()};
}

QCoro::Task<void> ecrireBrouillon(std::shared_ptr<EmailInboxRepository> depot, BrouillonEmail brouillon)
{
    const QString id = brouillon.draftId;
    try {
        auto ecriture = depot->saveDraft(std::move(brouillon));
        co_await std::move(ecriture);
    } catch (const std::exception &e) {
        log::failure(kTag, QStringLiteral("brouillon %1 non enregistré").arg(id), QString::fromUtf8(e.what()));
    }
}

QLineEdit *champ(const QString &nom, const QString &indication)
{
    auto *c = new QLineEdit;
    c->setObjectName(nom);
    c->setPlaceholderText(indication);
    c->setClearButtonEnabled(true);
    return c;
}

} // namespace

ServicesCompose ServicesCompose::completes() const
{
    ServicesCompose s = *this;
    if (!s.auteur)
        s.auteur = auteurDeLaSession;
    return s;
}

QString EmailComposeScreen::titrePour(const Ouverture &o)
{
    if (!o.draftId.isEmpty())
        return QStringLiteral("Brouillon");
    if (!o.titre.isEmpty())
        return o.titre;
    if (!o.inReplyToId.isEmpty())
        return o.contactName.isEmpty() ? QStringLiteral("Répondre") : QStringLiteral("Répondre à ") + o.contactName;
    return QStringLiteral("Nouveau message");
}

EcritureEmail EmailComposeScreen::ecriturePour(const Ouverture &o, std::shared_ptr<EmailInboxRepository> depot,
                                               const QString &cleCompte)
{
    EcritureEmail e;
    e.cle = EcritureEmail::nouvelleCle();
    e.session = cleCompte;
    e.titre = titrePour(o);
    e.to = o.to;
    e.cc = o.cc;
    e.subject = o.subject;
    e.body = o.corps;
    e.attachments = o.pieces;
    e.draftId = o.draftId;
    e.conversationId = o.conversationId;
    e.contactName = o.contactName;
    e.inReplyToId = o.inReplyToId;
    e.depot = std::move(depot);
    return e;
}

void EmailComposeScreen::open(QWidget *contexte, std::shared_ptr<EmailInboxRepository> depot, Ouverture ouverture,
                              ServicesCompose services)
{
    services = services.completes();
    FenetresEmail &fenetres = FenetresEmail::instance();
    if (const std::optional<EcritureEmail> tenue = fenetres.parBrouillon(ouverture.draftId)) {
        fenetres.deplier(tenue->cle);
        return;
    }
    const std::optional<AuteurEmail> auteur = services.auteur();
    const QString compte = auteur ? EcritureEmail::cleCompte(auteur->tenantId, auteur->uid) : QString();
    EcritureEmail ecriture = ecriturePour(ouverture, std::move(depot), compte);
    // Only a new record's dirty state matters: an opener's prefilled text
    // is worth a draft as soon as it is left.
    if (auteur && fenetres.ouvrirFenetre(ecriture))
        return;
    if (Navigateur *n = Navigateur::de(contexte))
        n->pousser(new EmailComposeScreen(std::move(ecriture), false, services));
}

EmailComposeScreen::EmailComposeScreen(EcritureEmail ecriture, bool enFenetre, ServicesCompose services,
                                       QWidget *parent)
    : QWidget(parent), ecriture_(std::move(ecriture)), enFenetre_(enFenetre), services_(services.completes())
{
    setObjectName(QStringLiteral("emailComposeScreen"));
    auteur_ = services_.auteur();
    draftId_ = ecriture_.draftId;
    // An opener's prefilled message (a reply, a client's address) is kept
    // as soon as it is left, like anything typed.
    modifie_ = ecriture_.aDuContenu() && draftId_.isEmpty();

    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    if (!enFenetre_) {
        barre_ = new KovraAppBar(ecriture_.titre);
        barre_->setRetour(true);
        reduire_ = new QToolButton;
        reduire_->setObjectName(QStringLiteral("reduireEmail"));
        reduire_->setIcon(Icones::icone(QStringLiteral("minimize")));
        reduire_->setToolTip(QStringLiteral("Réduire — continuer à travailler"));
        reduire_->setAutoRaise(true);
        connect(reduire_, &QToolButton::clicked, this, &EmailComposeScreen::reduire);
        const bool memeCompte = auteur_ && FenetresEmail::instance().compteCourant() ==
                                               EcritureEmail::cleCompte(auteur_->tenantId, auteur_->uid);
        reduire_->setVisible(memeCompte);
        barre_->setActions({reduire_});
        colonne->addWidget(barre_);
    }

    auto *corpsPage = new QWidget;
    auto *page = new QVBoxLayout(corpsPage);
    page->setContentsMargins(14, 10, 14, 10);
    page->setSpacing(8);
    auto *formulaire = new QGridLayout;
    formulaire->setHorizontalSpacing(10);
    formulaire->setVerticalSpacing(6);
    a_ = champ(QStringLiteral("champA"), QStringLiteral("adresse@exemple.com"));
    cc_ = champ(QStringLiteral("champCc"), QStringLiteral("Copie (facultatif)"));
    objet_ = champ(QStringLiteral("champObjet"), QStringLiteral("Objet du message"));
    int rang = 0;
    for (auto [libelle, champ] : {std::pair{QStringLiteral("À"), a_}, std::pair{QStringLiteral("Cc"), cc_},
                                   std::pair{QStringLiteral("Objet"), objet_}}) {
        auto *l = new QLabel(libelle);
        l->setBuddy(champ);
        formulaire->addWidget(l, rang, 0, Qt::AlignLeft | Qt::AlignVCenter);
        formulaire->addWidget(champ, rang++, 1);
    }
    page->addLayout(formulaire);
    corps_ = new QPlainTextEdit;
    corps_->setObjectName(QStringLiteral("champCorps"));
    corps_->setPlaceholderText(QStringLiteral("Votre message…"));
    page->addWidget(corps_, 1);
    pieces_ = new QLabel;
    pieces_->setObjectName(QStringLiteral("piecesEmail"));
    pieces_->setWordWrap(true);
    page->addWidget(pieces_);
    auto *note = new QLabel(kNote);
    note->setObjectName(QStringLiteral("noteBrouillon"));
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignCenter);
    QFont petite = note->font();
    petite.setPixelSize(11);
    note->setFont(petite);
    note->setForegroundRole(QPalette::PlaceholderText);
    page->addWidget(note);
    envoyer_ = new QPushButton(QStringLiteral("Envoyer"));
    envoyer_->setObjectName(QStringLiteral("boutonEnvoyerEmail"));
    envoyer_->setProperty("kovraRole", QStringLiteral("raised"));
    envoyer_->setIcon(Icones::icone(QStringLiteral("send"), Qt::white));
    page->addWidget(envoyer_, 0, Qt::AlignRight);
    colonne->addWidget(corpsPage, 1);

    a_->setText(ecriture_.to);
    cc_->setText(ecriture_.cc);
    objet_->setText(ecriture_.subject);
    corps_->setPlainText(ecriture_.body);
    QStringList noms;
    for (const EmailAttachment &p : ecriture_.attachments)
        noms.append(p.name);
    pieces_->setText(noms.isEmpty() ? QString() : QStringLiteral("Pièces jointes : ") + noms.join(QStringLiteral(", ")));
    pieces_->setVisible(!noms.isEmpty());

    autosave_.setSingleShot(true);
    autosave_.setInterval(services_.autosaveMs);
    connect(&autosave_, &QTimer::timeout, this, &EmailComposeScreen::sauverBrouillon);
    for (QLineEdit *c : {a_, cc_, objet_})
        connect(c, &QLineEdit::textEdited, this, &EmailComposeScreen::modifie);
    connect(corps_, &QPlainTextEdit::textChanged, this, &EmailComposeScreen::modifie);
    connect(a_, &QLineEdit::textChanged, this, &EmailComposeScreen::actualiserBoutons);
    connect(envoyer_, &QPushButton::clicked, this,
            [this] { async::fireAndForget(envoyer(), kTag); });
    actualiserBoutons();

    if (enFenetre_) {
        jeton_ = FenetresEmail::instance().inscrire(ecriture_.cle, [this] {
            autosave_.stop();
            sauverBrouillon();
            return etat();
        });
    }
    // Where the user writes first: the recipients when there are none, else
    // the text.
    (a_->text().trimmed().isEmpty() ? static_cast<QWidget *>(a_) : corps_)->setFocus();
}

EmailComposeScreen::~EmailComposeScreen()
{
    if (enFenetre_)
        FenetresEmail::instance().desinscrire(ecriture_.cle, jeton_);
    autosave_.stop();
    // A window dropped because another account signed in goes without a
    // save; anything else keeps what was typed.
    const bool memeCompte =
        !enFenetre_ || FenetresEmail::instance().compteCourant() == std::optional<QString>(ecriture_.session);
    if (memeCompte)
        sauverBrouillon();
}

EcritureEmail EmailComposeScreen::etat() const
{
    EcritureEmail e = ecriture_;
    e.to = a_->text();
    e.cc = cc_->text();
    e.subject = objet_->text();
    e.body = corps_->toPlainText();
    e.draftId = draftId_;
    return e;
}

void EmailComposeScreen::modifie()
{
    if (termine_)
        return;
    modifie_ = true;
    autosave_.start();
}

void EmailComposeScreen::actualiserBoutons()
{
    envoyer_->setEnabled(!envoi_ && !termine_);
    if (reduire_)
        reduire_->setEnabled(!envoi_);
}

void EmailComposeScreen::sauverBrouillon()
{
    autosave_.stop();
    if (termine_ || !modifie_ || !ecriture_.depot || !auteur_)
        return;
    const EcritureEmail e = etat();
    if (!e.aDuContenu())
        return;
    // The id is taken before the write, so that a window captured now
    // already knows its draft.
    if (draftId_.isEmpty())
        draftId_ = ecriture_.depot->nouvelIdBrouillon();
    modifie_ = false;
    BrouillonEmail b;
    b.attachments = e.attachments;
    b.to = e.to.trimmed();
    b.cc = e.cc.trimmed();
    b.bcc = e.bcc.trimmed();
    b.subject = e.subject.trimmed();
    b.body = e.body;
    b.byName = auteur_->nom;
    b.uid = auteur_->uid;
    b.contactName = e.contactName;
    b.conversationId = e.conversationId;
    b.inReplyToId = e.inReplyToId;
    b.draftId = draftId_;
    async::fireAndForget(ecrireBrouillon(ecriture_.depot, std::move(b)), kTag);
    Q_EMIT brouillonEnregistre(draftId_);
}

QCoro::Task<void> EmailComposeScreen::envoyer()
{
    QPointer<EmailComposeScreen> self(this);
    if (envoi_ || termine_ || !ecriture_.depot)
        co_return;
    if (a_->text().trimmed().isEmpty()) {
        co_await afficherErreur(self.data(), kSansDestinataire, QStringLiteral("Envoi impossible"));
        co_return;
    }
    // The draft exists before the send: a refusal leaves it in the drafts.
    modifie_ = true;
    sauverBrouillon();
    envoi_ = true;
    actualiserBoutons();
    const EcritureEmail e = etat();
    EnvoiEmail envoi;
    envoi.attachments = e.attachments;
    envoi.to = e.to;
    envoi.cc = e.cc;
    envoi.bcc = e.bcc;
    envoi.subject = e.subject;
    envoi.body = e.body;
    envoi.brouillonId = e.draftId;
    envoi.contactName = e.contactName;
    envoi.conversationId = e.conversationId;
    envoi.inReplyToId = e.inReplyToId;
    const std::shared_ptr<EmailInboxRepository> depot = ecriture_.depot;
    std::exception_ptr echec;
    bool enFile = false;
    try {
        auto tache = depot->send(std::move(envoi));
        enFile = co_await std::move(tache);
    } catch (...) {
        echec = std::current_exception();
    }
    if (!self)
        co_return;
    envoi_ = false;
    if (echec) {
        actualiserBoutons();
        co_await afficherErreur(self.data(), echec, QStringLiteral("Envoi impossible"));
        co_return;
    }
    termine_ = true;
    actualiserBoutons();
    const QString cle = ecriture_.cle;
    MessagerAuPremierPlan::afficher(
        self.data(), enFile ? BarreMessage::info(QStringLiteral("E-mail mis en file d'envoi : il partira dès que le "
                                                                "serveur le prendra en charge."),
                                                 5000)
                            : BarreMessage::succes(QStringLiteral("E-mail envoyé.")));
    Q_EMIT envoye(enFile);
    if (enFenetre_) {
        FenetresEmail::instance().fermer(cle);
    } else if (Navigateur *n = Navigateur::de(self.data())) {
        if (n->pageDe(self.data()) == n->pageCourante())
            n->demanderRetour();
    }
}

void EmailComposeScreen::reduire()
{
    if (envoi_ || enFenetre_)
        return;
    modifie_ = modifie_ || etat().aDuContenu();
    sauverBrouillon();
    EcritureEmail e = etat();
    termine_ = true; // saved just now; the page's going does not save again
    FenetresEmail::instance().reduire(e);
    if (Navigateur *n = Navigateur::de(this))
        n->demanderRetour();
}

} // namespace kovra
