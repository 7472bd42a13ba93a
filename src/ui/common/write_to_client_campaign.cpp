// The campaign sheet for a list of clients shown by another screen: one
// approved template to the distinct numbers in one "broadcastTemplate"
// call, or one e-mail to the distinct addresses through "sendEmailCampaign".
#include "data/callable_client.h"
#include "data/template_repository.h"
#include "models/number_fields.h"
#include "theme/kovra_theme.h"
#include "ui/common/choix_modele_approuve.h"
#include "ui/common/decoration_champ.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/icones.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/common/write_to_client_sheet.h"
#include "ui/templates/envoi_commun.h"
#include "utils/async.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("CAMPAGNE");
const QString kWa = QStringLiteral("wa");
const QString kEmail = QStringLiteral("email");
const QColor kOrange(0xEF, 0x6C, 0x00);

int entierDe(const QVariantMap &m, const QString &cle)
{
    const QVariant v = m.value(cle);
    return fields::isNumber(v) ? fields::wholePart(v) : 0;
}

} // namespace

CampaignSheet::CampaignSheet(QString audienceLabel, QList<WriteTarget> targets, QWidget *parent)
    : QWidget(parent),
      audienceLabel_(std::move(audienceLabel)),
      numeros_(WriteToClient::numeros(targets)),
      adresses_(WriteToClient::adresses(targets))
{
    setObjectName(QStringLiteral("campagneListe"));
    construire();
    actualiser();
}

void CampaignSheet::construire()
{
    const ThemeColors &c = KovraTheme::current();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(20, 4, 20, 20);
    col->setSpacing(10);
    auto *titre = new QLabel(QStringLiteral("Campagne vers cette liste"));
    titre->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    col->addWidget(titre);
    auto *audience = texteAide(audienceLabel_);
    audience->setObjectName(QStringLiteral("audience"));
    col->addWidget(audience);

    refus_ = new QLabel(QStringLiteral("Aucun canal ouvert — activez WhatsApp ou l'e-mail dans les Réglages."));
    refus_->setObjectName(QStringLiteral("aucunCanal"));
    refus_->setWordWrap(true);
    refus_->setAlignment(Qt::AlignCenter);
    refus_->setProperty("kovraRole", QStringLiteral("emptyText"));
    col->addWidget(refus_);

    formulaire_ = new QWidget;
    auto *f = new QVBoxLayout(formulaire_);
    f->setContentsMargins(0, 0, 0, 0);
    f->setSpacing(10);
    segments_ = new DeuxSegments(kWa, QStringLiteral("WhatsApp"), kEmail, QStringLiteral("E-mail"));
    connect(segments_, &DeuxSegments::choisi, this, &CampaignSheet::choisirCanal);
    f->addWidget(segments_);

    auto *boite = new QFrame;
    boite->setObjectName(QStringLiteral("boiteDestinataires"));
    QColor fond = c.primary;
    fond.setAlphaF(0.07);
    boite->setStyleSheet(QStringLiteral("QFrame#boiteDestinataires { background: %1; border-radius: 10px; }")
                             .arg(fond.name(QColor::HexArgb)));
    auto *ligne = new QHBoxLayout(boite);
    ligne->setContentsMargins(12, 10, 12, 10);
    auto *groupe = new QLabel;
    groupe->setPixmap(Icones::icone(QStringLiteral("groups"), c.onSurfaceVariant).pixmap(22, 22));
    ligne->addWidget(groupe);
    compte_ = new QLabel;
    compte_->setObjectName(QStringLiteral("compteDestinataires"));
    compte_->setWordWrap(true);
    ligne->addWidget(compte_, 1);
    f->addWidget(boite);

    champsEmail_ = new QWidget;
    auto *e = new QVBoxLayout(champsEmail_);
    e->setContentsMargins(0, 0, 0, 0);
    e->setSpacing(6);
    objet_ = new QLineEdit;
    objet_->setObjectName(QStringLiteral("objet"));
    objet_->setMinimumHeight(36);
    connect(objet_, &QLineEdit::textChanged, this, [this] { actualiser(); });
    e->addWidget(decorationChamp(objet_, DecorationChamp(QStringLiteral("Objet"))));
    message_ = new QPlainTextEdit;
    message_->setObjectName(QStringLiteral("message"));
    message_->setTabChangesFocus(true);
    const int l = message_->fontMetrics().lineSpacing();
    message_->setMinimumHeight(4 * l + 14);
    message_->setMaximumHeight(10 * l + 14);
    connect(message_, &QPlainTextEdit::textChanged, this, [this] { actualiser(); });
    DecorationChamp decoMessage(QStringLiteral("Message"));
    decoMessage.aide = QStringLiteral("{nom} est remplacé par le nom du contact.");
    e->addWidget(decorationChamp(message_, decoMessage));
    f->addWidget(champsEmail_);

    champsWa_ = new QWidget;
    auto *w = new QVBoxLayout(champsWa_);
    w->setContentsMargins(0, 0, 0, 0);
    w->setSpacing(6);
    modeles_ = new ChoixModeleApprouve(QString(),
                                       QStringLiteral("Hors fenêtre de 24 h, Meta n'accepte qu'un modèle approuvé — une "
                                                      "campagne en passe toujours par là."),
                                       false);
    connect(modeles_, &ChoixModeleApprouve::change, this, &CampaignSheet::actualiser);
    connect(modeles_, &ChoixModeleApprouve::lu, this, &CampaignSheet::surModelesLus);
    w->addWidget(modeles_);
    f->addWidget(champsWa_);

    erreur_ = new QLabel;
    erreur_->setObjectName(QStringLiteral("erreurCampagne"));
    erreur_->setWordWrap(true);
    erreur_->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(BarreMessage::kRougeErreur)));
    f->addWidget(erreur_);
    bouton_ = new QPushButton;
    bouton_->setObjectName(QStringLiteral("lancerCampagne"));
    bouton_->setProperty("kovraRole", QStringLiteral("raised"));
    bouton_->setMinimumHeight(44);
    connect(bouton_, &QPushButton::clicked, this, [this] { async::fireAndForget(lancer(), kTag); });
    f->addWidget(bouton_);
    col->addWidget(formulaire_);
    col->addStretch(1);
}

int CampaignSheet::cible() const
{
    return canal_ == kEmail ? int(adresses_.size()) : int(numeros_.size());
}

void CampaignSheet::choisirCanal(const QString &canal)
{
    canal_ = canal;
    texteErreur_.clear();
    actualiser();
}

void CampaignSheet::choisirModele(std::optional<int> index)
{
    modeles_->choisir(index);
}





void CampaignSheet::surModelesLus(const QString &erreur)
{
    if (!erreur.isEmpty())
        texteErreur_ = erreur;
    actualiser();
}

bool CampaignSheet::pret() const
{
    if (envoi_ || cible() == 0)
        return false;
    if (canal_ == kEmail)
        return !objet_->text().trimmed().isEmpty() && !message_->toPlainText().trimmed().isEmpty();
    return modeles_->choisi().has_value();
}

void CampaignSheet::actualiser()
{
    const QStringList ouverts = WriteToClient::canauxOuverts(nullptr);
    if (!ouverts.isEmpty() && !ouverts.contains(canal_))
        canal_ = ouverts.first();
    refus_->setVisible(ouverts.isEmpty());
    formulaire_->setVisible(!ouverts.isEmpty());
    if (ouverts.isEmpty())
        return;
    segments_->setVisible(ouverts.size() == 2);
    segments_->setValeur(canal_);
    const bool wa = canal_ == kWa;
    if (cible() != 0)
        compte_->setText(QStringLiteral("%1 destinataire(s) — doublons retirés.").arg(cible()));
    else
        compte_->setText(wa ? QStringLiteral("Aucun numéro WhatsApp dans cette liste.")
                            : QStringLiteral("Aucun client de cette liste n'a d'adresse e-mail sur sa fiche."));
    champsWa_->setVisible(wa);
    champsEmail_->setVisible(!wa);
    erreur_->setText(texteErreur_);
    erreur_->setVisible(!texteErreur_.isEmpty());
    bouton_->setEnabled(pret());
    bouton_->setText(envoi_ ? QStringLiteral("Envoi en cours…")
                            : QStringLiteral("Envoyer à %1 destinataire(s)").arg(cible()));
    bouton_->setIcon(envoi_ ? QIcon() : Icones::icone(QStringLiteral("campaign"), Qt::white));
    if (wa)
        modeles_->demanderLesModeles();
}

QCoro::Task<void> CampaignSheet::lancer()
{
    if (!pret())
        co_return;
    envoi_ = true;
    texteErreur_.clear();
    actualiser();
    QPointer<CampaignSheet> self(this);
    const std::optional<QString> auteur = nomDeLExpediteur();
    std::exception_ptr echec;
    BarreMessage resultat;
    try {
        if (canal_ == kEmail) {
            QVariantList destinataires;
            for (const auto &[adresse, nom] : adresses_)
                destinataires.append(QVariantMap{{QStringLiteral("email"), adresse}, {QStringLiteral("name"), nom}});
            const QVariantMap data{{QStringLiteral("subject"), objet_->text().trimmed()},
                                   {QStringLiteral("body"), message_->toPlainText().trimmed()},
                                   {QStringLiteral("audienceLabel"), audienceLabel_},
                                   {QStringLiteral("recipients"), destinataires}};
            const CallableClient client;
            auto appel = client.call(QStringLiteral("sendEmailCampaign"), data);
            const QVariantMap reponse = co_await std::move(appel);
            const int envoyes = entierDe(reponse, QStringLiteral("sent"));
            const int echecs = entierDe(reponse, QStringLiteral("failed"));
            QString texte = QStringLiteral("Campagne envoyée à %1 destinataire(s).").arg(envoyes);
            if (echecs >= 1)
                texte += QStringLiteral(" %1 échec(s).").arg(echecs);
            resultat = BarreMessage::succes(texte, 4000);
            if (echecs != 0)
                resultat.fond = kOrange;
        } else {
            // The server sends one batch per call: the campaign goes on under
            // its id until nobody remains, and a press after a failure
            // continues it instead of starting the list again.
            const WhatsAppTemplate m = *modeles_->modele();
            BroadcastOptions o;
            o.phones = numeros_;
            o.header = m.headerText();
            o.footer = m.footerText();
            o.buttons = m.buttonLabels();
            o.campaignId = campagne_;
            int envoyes = envoyesCampagne_;
            for (;;) {
                auto lot = TemplateRepository().broadcast(m.name, m.language, m.bodyText(), auteur, o);
                const BroadcastResult r = co_await std::move(lot);
                envoyes += r.queued;
                if (r.remaining < 1)
                    break;
                if (!r.campaignId)
                    throw TemplateException(
                        QStringLiteral("Le serveur n'a pas indiqué la campagne : les %1 restants ne peuvent pas être "
                                       "envoyés d'ici.")
                            .arg(r.remaining));
                o.campaignId = r.campaignId;
                if (self) {
                    campagne_ = r.campaignId;
                    envoyesCampagne_ = envoyes;
                }
            }
            resultat = BarreMessage::succes(QStringLiteral("Modèle envoyé à %1 contact(s).").arg(envoyes), 4000);
        }
    } catch (...) {
        echec = std::current_exception();
    }
    if (!self)
        co_return;
    if (echec) {
        texteErreur_ = texteDeLEchec(echec);
        if (envoyesCampagne_ > 0)
            texteErreur_ = QStringLiteral("%1 contact(s) ont déjà reçu le modèle ; l'envoi s'est arrêté : %2 "
                                          "Appuyez de nouveau pour envoyer la suite.")
                               .arg(envoyesCampagne_)
                               .arg(texteErreur_);
        envoi_ = false;
        actualiser();
        co_return;
    }
    MessagerAuPremierPlan::afficher(this, resultat);
    KovraSheet::fermerDepuis(this);
}

} // namespace kovra
