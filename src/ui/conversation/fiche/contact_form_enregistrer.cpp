// The customer record form's stage field and its save.
#include "ui/conversation/fiche/contact_form.h"

#include "state/chat_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/forms/champ_telephone.h"
#include "ui/common/icones.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/common/typo.h"
#include "ui/conversation/fiche/elements_fiche.h"
#include "utils/async.h"
#include "utils/digits.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <stdexcept>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("FICHE");
const QColor kRougeEtape(0xE4, 0x32, 0x2B);

// A write started by the save: its failure is told on the root window, the
// form being closed by then.
QCoro::Task<void> signaler(QCoro::Task<void> ecriture, QString titre)
{
    std::exception_ptr echec;
    try {
        co_await std::move(ecriture);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec) {
        auto dialogue = afficherErreurRacine(echec, titre);
        co_await std::move(dialogue);
    }
}

QCoro::Task<void> migrer(QPointer<ChatController> chat, QPointer<QWidget> fenetre, QString conversationId,
                         ClientDetails fiche, std::optional<QString> nom)
{
    std::exception_ptr echec;
    std::optional<QString> nouveau;
    try {
        auto migration = chat->migratePhone(conversationId, fiche, nom);
        nouveau = co_await std::move(migration);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec) {
        auto dialogue = afficherErreurRacine(echec, QStringLiteral("Migration du numéro impossible"));
        co_await std::move(dialogue);
        co_return;
    }
    if (!nouveau)
        co_return;
    if (chat)
        chat->select(*nouveau);
    if (fenetre)
        MessagerAuPremierPlan::afficher(fenetre,
                                        BarreMessage::info(QStringLiteral("Conversation ouverte avec le nouveau numéro 📱"), 4000));
}

std::optional<QString> nonVide(const QString &s)
{
    return s.isEmpty() ? std::nullopt : std::optional<QString>(s);
}

} // namespace

// -------------------------------------------------------------- Stage field

QPushButton *ContactForm::creerChampEtape(bool immediat)
{
    champEtape_ = new QPushButton;
    champEtape_->setObjectName(QStringLiteral("champEtape"));
    champEtape_->setFlat(true);
    champEtape_->setCursor(Qt::PointingHandCursor);
    champEtape_->setStyleSheet(QStringLiteral("QPushButton#champEtape { border: none; text-align: left; padding: 0; }"));
    auto *ligne = new QHBoxLayout(champEtape_);
    ligne->setContentsMargins(0, 2, 0, 2);
    ligne->setSpacing(10);
    iconeEtape_ = new QLabel;
    ligne->addWidget(iconeEtape_);
    texteEtape_ = new QLabel;
    texteEtape_->setObjectName(QStringLiteral("texteEtape"));
    ligne->addWidget(texteEtape_, 1);
    auto *chevron = new QLabel;
    chevron->setPixmap(Icones::pixmap(QStringLiteral("chevron_right"), 22, couleurIndice(), devicePixelRatioF()));
    ligne->addWidget(chevron);
    for (QLabel *l : {iconeEtape_, texteEtape_, chevron})
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    champEtape_->setMinimumHeight(ligne->sizeHint().height() + 4);
    connect(champEtape_, &QPushButton::clicked, this, [this, immediat] { choisirEtape(immediat); });
    majChampEtape();
    return champEtape_;
}

void ContactForm::majChampEtape()
{
    if (!champEtape_)
        return;
    const bool dans = !stage_.isEmpty();
    const QColor c = dans ? kRougeEtape : couleurIndice();
    iconeEtape_->setPixmap(Icones::pixmap(dans ? QStringLiteral("timeline") : QStringLiteral("remove_circle_outline"), 20,
                                          c, devicePixelRatioF()));
    texteEtape_->setText(dans ? stage_ : QStringLiteral("Hors pipeline"));
    texteEtape_->setFont(policeDeTaille(font(), 14.5, dans ? QFont::DemiBold : QFont::Normal));
    texteEtape_->setStyleSheet(dans ? QString() : QStringLiteral("color: %1;").arg(KovraTheme::css(couleurIndice())));
}

void ContactForm::choisirEtape(bool immediat)
{
    const QString saisi = nom_ ? nom_->text().trimmed() : QString();
    const QString titre = saisi.isEmpty() ? conversation_.contactName : saisi;
    QPointer<ContactForm> self(this);
    StagePicker::show(
        this, titre, nonVide(stage_),
        [self, immediat](ChoixEtape choix) {
            if (self)
                self->appliquerEtape(choix, immediat);
        },
        tenantId_, stageNote_);
}

void ContactForm::appliquerEtape(const ChoixEtape &choix, bool immediat)
{
    stage_ = choix.stage.value_or(QString());
    lostReason_ = choix.lostReason;
    stageWon_ = choix.won;
    const QString note = choix.note.trimmed();
    stageNote_ = nonVide(note);
    stageChanged_ = true;
    majChampEtape();
    majObservation();
    if (immediat)
        etapeImmediate(this, services_.chat, conversation_.id, choix);
}

QCoro::Task<void> ContactForm::etapeImmediate(QPointer<ContactForm> self, QPointer<ChatController> chat,
                                              QString conversationId, ChoixEtape choix)
{
    std::exception_ptr echec;
    try {
        if (!chat)
            throw std::runtime_error("La messagerie n'est pas ouverte sur cet appareil.");
        const QString note = choix.note.trimmed();
        auto ecriture = chat->setStage(conversationId, choix.stage, choix.won, choix.lostReason, nonVide(note));
        co_await std::move(ecriture);
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec) {
        auto dialogue = afficherErreurRacine(echec, QStringLiteral("Étape non enregistrée"));
        co_await std::move(dialogue);
        co_return;
    }
    if (!self)
        co_return;
    const QString stage = choix.stage.value_or(QString());
    MessagerAuPremierPlan::afficher(self, BarreMessage::succes(stage.isEmpty()
                                                                   ? QStringLiteral("Contact sorti du pipeline ✅")
                                                                   : QStringLiteral("Étape enregistrée : %1 ✅").arg(stage),
                                                               2000));
}

// --------------------------------------------------------------------- Save

ClientDetails ContactForm::nouvelleFiche() const
{
    ClientDetails courante = conversation_.voravoda;
    if (services_.chat) {
        const std::optional<Conversation> ouverte = services_.chat->selected();
        if (ouverte && ouverte->id == conversation_.id)
            courante = ouverte->voravoda;
    }
    ClientDetails f = courante;
    f.entreprise = entreprise_->text().trimmed();
    f.telAppel = telAppel_->valeur().trimmed();
    f.telWhatsapp = telWhatsapp_->valeur().trimmed();
    f.adresse = adresse_->toPlainText().trimmed();
    f.email = email_->text().trimmed();
    f.rccm = rccm_->text().trimmed();
    f.idNat = idNat_->text().trimmed();
    f.numImpot = numImpot_->text().trimmed();
    const QString idm = idm_ ? idm_->text().trimmed() : conversation_.voravoda.idmClient.trimmed();
    f.idmClient = idm;
    f.secteur = secteurValeur_;
    if (idm.isEmpty())
        f.finAbonnement = fin_ ? fin_->text().trimmed() : conversation_.voravoda.finAbonnement.trimmed();
    else
        f.finAbonnement = courante.finAbonnement;
    f.hasTrukelPos = hasTrukelPos_;
    if (hasTrukelPos_) {
        const QString depuis = conversation_.voravoda.trukelPosSince.trimmed();
        f.trukelPosSince = depuis.isEmpty() ? services_.now().date().toString(QStringLiteral("yyyy-MM-dd")) : depuis;
    } else {
        f.trukelPosSince.clear();
    }
    f.possede = possede_;
    f.digestOptOut = !digest_;
    return f;
}

void ContactForm::soumettre()
{
    bool erreur = false;
    const bool nomVide = nom_->text().trimmed().isEmpty();
    erreurNom_->setVisible(nomVide);
    erreur = nomVide;
    // Each phone field shows its own message.
    if (!telAppel_->valider().isEmpty())
        erreur = true;
    if (!telWhatsapp_->valider().isEmpty())
        erreur = true;
    if (erreur) {
        MessagerAuPremierPlan::afficher(
            this, BarreMessage::erreur(QStringLiteral("Vérifiez les champs en rouge avant d'enregistrer."), 4000));
        return;
    }
    try {
        enregistrer();
    } catch (...) {
        async::fireAndForget(afficherErreur(this, std::current_exception(), QStringLiteral("Impossible d'enregistrer")),
                             kTag);
    }
}

void ContactForm::enregistrer()
{
    const QPointer<ChatController> chat = services_.chat;
    if (!chat)
        throw std::runtime_error("La messagerie n'est pas ouverte sur cet appareil : la fiche ne peut pas être écrite.");
    const QPointer<QWidget> fenetre = window();
    const ClientDetails fiche = nouvelleFiche();
    const QString nom = nom_->text().trimmed();
    const QString id = conversation_.id;

    async::fireAndForget(signaler(chat->updateContact(id, fiche, nom), QStringLiteral("Fiche non synchronisée")), kTag);
    if (city_ != conversation_.city.value_or(QString()))
        async::fireAndForget(signaler(chat->updateCity(id, nonVide(city_)), QStringLiteral("Succursale non synchronisée")),
                             kTag);
    if (stageChanged_)
        async::fireAndForget(signaler(chat->setStage(id, nonVide(stage_), stageWon_, lostReason_, stageNote_),
                                      QStringLiteral("Étape non enregistrée")),
                             kTag);
    if (isWorker_ != conversation_.worker)
        async::fireAndForget(signaler(chat->setWorker(id, isWorker_), QStringLiteral("Marquage équipe non synchronisé")),
                             kTag);
    const QString chiffres = asciiDigits(telWhatsapp_->valeur());
    if (chiffres.size() >= 8 && chiffres != id)
        async::fireAndForget(migrer(chat, fenetre, id, fiche, nonVide(nom)), kTag);

    Conversation apres = conversation_.withContact(fiche, nonVide(nom));
    if (stageChanged_)
        apres = apres.withStage(nonVide(stage_), lostReason_, stageNote_);
    resultat_ = std::move(apres);
    Q_EMIT enregistre();
}

} // namespace kovra
