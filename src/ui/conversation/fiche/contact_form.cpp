#include "ui/conversation/fiche/contact_form.h"

#include "models/house_workspace.h"
#include "platform/plugins/external_links.h"
#include "theme/kovra_theme.h"
#include "ui/common/champs_cote.h"
#include "ui/common/decoration_champ.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/forms/champ_telephone.h"
#include "ui/common/icones.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/libelle_coupe.h"
#include "ui/common/typo.h"
#include "ui/conversation/actions/elements_actions.h"
#include "ui/conversation/actions/feuille_action_client.h"
#include "ui/conversation/fiche/contact_details_block.h"
#include "ui/conversation/fiche/elements_fiche.h"
#include "ui/conversation/fiche/section_produits_suivis.h"
#include "ui/email/ecrire_email.h"
#include "utils/async.h"
#include "utils/digits.h"
#include "utils/log.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("FICHE");
const QColor kVertWhatsapp(0x25, 0xD3, 0x66);
const QColor kBleuAppel(0x00, 0x57, 0xB8);
const QColor kBrunEmail(0xB5, 0x65, 0x1D);

QString chiffresWhatsapp(const Conversation &c)
{
    const QString d = asciiDigits(c.voravoda.telWhatsapp);
    return d.size() >= 8 ? d : asciiDigits(c.id);
}

QString chiffresAppel(const Conversation &c)
{
    const QString d = asciiDigits(c.voravoda.telAppel);
    return d.size() >= 8 ? d : chiffresWhatsapp(c);
}

QPushButton *actionRonde(const QString &libelle, const QString &icone, const QColor &couleur)
{
    auto *b = new QPushButton(libelle);
    b->setCursor(Qt::PointingHandCursor);
    b->setIcon(Icones::icone(icone, couleur));
    b->setIconSize(QSize(18, 18));
    QColor fond = couleur;
    fond.setAlphaF(0.12f);
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 14px;"
                                    " padding: 6px 14px; font-weight: 600; }"
                                    "QPushButton:hover { background: %3; }")
                         .arg(KovraTheme::css(couleur), KovraTheme::css(fond),
                              KovraTheme::css(QColor(couleur.red(), couleur.green(), couleur.blue(), 56))));
    return b;
}

QLineEdit *champTexte(const QString &texte)
{
    auto *l = new QLineEdit(texte);
    l->setClearButtonEnabled(false);
    return l;
}

} // namespace

ContactForm::ContactForm(Conversation conversation, QString tenantId, ServicesFiche services, QWidget *parent)
    : QWidget(parent), conversation_(std::move(conversation)), tenantId_(std::move(tenantId)),
      services_(services.complets())
{
    setObjectName(QStringLiteral("contactForm"));
    user_ = services_.user();
    editable_ = !user_ || user_->isAdmin() || user_->canEditContact();

    const ClientDetails &v = conversation_.voravoda;
    secteurValeur_ = v.secteur;
    city_ = conversation_.city.value_or(QString());
    stage_ = conversation_.stage.value_or(QString());
    stageNote_ = conversation_.stageNote;
    isWorker_ = conversation_.worker;
    hasTrukelPos_ = v.hasTrukelPos;
    possede_ = v.possede;
    digest_ = !v.digestOptOut;

    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(20, 4, 20, 28);
    colonne->setSpacing(14);
    colonne->addWidget(entete());
    if (editable_)
        formulaire(colonne);
    else
        vueLectureSeule(colonne);
    colonne->addStretch(1);

    if (editable_)
        chargerListes(this, services_, tenantId_);
}

ContactForm::~ContactForm() = default;

bool ContactForm::maisonMere() const
{
    return house::isHouse(tenantId_);
}

// ------------------------------------------------------------------- Header

QWidget *ContactForm::entete()
{
    auto *bloc = new QWidget;
    bloc->setObjectName(QStringLiteral("enteteFiche"));
    auto *col = new QVBoxLayout(bloc);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);

    auto *ligne = new QHBoxLayout;
    ligne->setSpacing(8);
    auto *textes = new QVBoxLayout;
    textes->setSpacing(2);
    const QString nom = conversation_.contactName.trimmed();
    auto *titre = new LibelleCoupe(nom.isEmpty() ? QStringLiteral("Fiche du contact") : conversation_.contactName);
    titre->setObjectName(QStringLiteral("titreFiche"));
    titre->setFont(policeDeTaille(titre->font(), 19, QFont::DemiBold));
    textes->addWidget(titre);
    auto *telephone = new QLabel(conversation_.phone);
    telephone->setObjectName(QStringLiteral("telephoneFiche"));
    telephone->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(couleurIndice())));
    textes->addWidget(telephone);
    ligne->addLayout(textes, 1);
    auto *fermer = new QToolButton;
    fermer->setObjectName(QStringLiteral("fermerFiche"));
    fermer->setToolTip(QStringLiteral("Fermer"));
    fermer->setAutoRaise(true);
    fermer->setIcon(Icones::icone(QStringLiteral("close")));
    fermer->setIconSize(QSize(22, 22));
    connect(fermer, &QToolButton::clicked, this, [this] { KovraSheet::fermerDepuis(this); });
    ligne->addWidget(fermer, 0, Qt::AlignTop);
    col->addLayout(ligne);

    actions_ = new QWidget;
    actions_->setObjectName(QStringLiteral("actionsRapides"));
    auto *rangee = new QHBoxLayout(actions_);
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->setSpacing(8);
    const QString whatsapp = chiffresWhatsapp(conversation_);
    if (whatsapp.size() >= 8) {
        auto *b = actionRonde(QStringLiteral("WhatsApp"), QStringLiteral("chat"), kVertWhatsapp);
        b->setObjectName(QStringLiteral("actionWhatsapp"));
        connect(b, &QPushButton::clicked, this,
                [this, whatsapp] { ouvrirLien(QUrl(QStringLiteral("https://wa.me/") + whatsapp)); });
        rangee->addWidget(b);
    }
    const QString appel = chiffresAppel(conversation_);
    if (appel.size() >= 8) {
        auto *b = actionRonde(QStringLiteral("Appeler"), QStringLiteral("call"), kBleuAppel);
        b->setObjectName(QStringLiteral("actionAppeler"));
        connect(b, &QPushButton::clicked, this, [this, appel] { ouvrirLien(QUrl(QStringLiteral("tel:+") + appel)); });
        rangee->addWidget(b);
    }
    const QString adresse = conversation_.voravoda.email.trimmed();
    if (adresse.contains(QLatin1Char('@'))) {
        auto *b = actionRonde(QStringLiteral("E-mail"), QStringLiteral("email"), kBrunEmail);
        b->setObjectName(QStringLiteral("actionEmail"));
        connect(b, &QPushButton::clicked, this, [this, adresse] {
            async::fireAndForget(ecrireEmail(this, adresse, conversation_.contactName, conversation_.id), kTag);
        });
        rangee->addWidget(b);
    }
    rangee->addStretch(1);
    col->addWidget(actions_);
    return bloc;
}

void ContactForm::ouvrirLien(const QUrl &url)
{
    if (ExternalLinks::open(url))
        return;
    async::fireAndForget(afficherErreur(this,
                                        QStringLiteral("Aucune application de cet ordinateur n'ouvre « %1 ».")
                                            .arg(url.toString()),
                                        QStringLiteral("Impossible d'ouvrir")),
                         kTag);
}

// ---------------------------------------------------------- Read-only view

void ContactForm::vueLectureSeule(QVBoxLayout *colonne)
{
    auto *boite = boiteOmbree(
        QStringLiteral("🔒 Lecture seule — la modification des fiches est une tâche que l'administrateur attribue."));
    boite->setObjectName(QStringLiteral("lectureSeule"));
    colonne->addWidget(boite);
    if (user_ && (user_->isAdmin() || user_->canSetStage()))
        colonne->addWidget(decorationChamp(creerChampEtape(true), DecorationChamp(QStringLiteral("Étape de vente"))));
    bloc_ = new ContactDetailsBlock(conversation_, services_);
    colonne->addWidget(bloc_);
}

// ------------------------------------------------------------ Editable form

void ContactForm::formulaire(QVBoxLayout *colonne)
{
    const ClientDetails &v = conversation_.voravoda;

    observation_ = boiteOmbree(QString());
    observation_->setObjectName(QStringLiteral("observationEtape"));
    colonne->addWidget(observation_);
    majObservation();

    auto *blocNom = new QWidget;
    auto *colNom = new QVBoxLayout(blocNom);
    colNom->setContentsMargins(0, 0, 0, 0);
    colNom->setSpacing(4);
    nom_ = champTexte(conversation_.contactName);
    nom_->setObjectName(QStringLiteral("nomContact"));
    colNom->addWidget(decorationChamp(nom_, DecorationChamp(QStringLiteral("Nom du contact"))));
    erreurNom_ = new QLabel(QStringLiteral("Champ requis"));
    erreurNom_->setObjectName(QStringLiteral("erreurNom"));
    erreurNom_->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(KovraTheme::current().error)));
    erreurNom_->setFont(policeDeTaille(erreurNom_->font(), 12));
    erreurNom_->setVisible(false);
    colNom->addWidget(erreurNom_);
    colonne->addWidget(blocNom);

    entreprise_ = champTexte(v.entreprise);
    entreprise_->setObjectName(QStringLiteral("entreprise"));
    DecorationChamp dEntreprise(QStringLiteral("Nom de l'entreprise"));
    dEntreprise.exemple = QStringLiteral("Ex. : Boulangerie du Fleuve");
    colonne->addWidget(decorationChamp(entreprise_, dEntreprise));

    secteur_ = listeDeroulante(QStringLiteral("secteur"));
    secteur_->setPlaceholderText(QStringLiteral("Choisir un secteur"));
    connect(secteur_, &QComboBox::activated, this, [this](int i) { secteurValeur_ = secteur_->itemText(i); });
    DecorationChamp dSecteur(QStringLiteral("Secteur d'activité"));
    dSecteur.aide = QStringLiteral("Décide de l'explication adaptée à envoyer. La liste se règle dans Paramètres → "
                                   "Secteurs d'activité.");
    colonne->addWidget(decorationChamp(secteur_, dSecteur));
    remplirSecteurs();

    colonne->addWidget(decorationChamp(creerChampEtape(false), DecorationChamp(QStringLiteral("Étape de vente"))));

    succursale_ = listeDeroulante(QStringLiteral("succursale"));
    connect(succursale_, &QComboBox::activated, this,
            [this](int i) { city_ = i <= 0 ? QString() : succursale_->itemText(i); });
    colonne->addWidget(decorationChamp(succursale_, DecorationChamp(QStringLiteral("Succursale"))));
    remplirSuccursales();

    ChampTelephone::Options oAppel;
    oAppel.libelle = QStringLiteral("Téléphone d'appel");
    telAppel_ = new ChampTelephone(oAppel);
    telAppel_->setObjectName(QStringLiteral("telAppel"));
    telAppel_->setValeur(v.telAppel);
    colonne->addWidget(telAppel_);
    ChampTelephone::Options oWhatsapp;
    oWhatsapp.libelle = QStringLiteral("WhatsApp");
    telWhatsapp_ = new ChampTelephone(oWhatsapp);
    telWhatsapp_->setObjectName(QStringLiteral("telWhatsapp"));
    telWhatsapp_->setValeur(v.telWhatsapp.isEmpty() ? conversation_.phone : v.telWhatsapp);
    colonne->addWidget(telWhatsapp_);

    email_ = champTexte(v.email);
    email_->setObjectName(QStringLiteral("email"));
    email_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    colonne->addWidget(decorationChamp(email_, DecorationChamp(QStringLiteral("Email"))));

    adresse_ = new QPlainTextEdit(v.adresse);
    adresse_->setObjectName(QStringLiteral("adresse"));
    adresse_->setTabChangesFocus(true);
    adresse_->setFixedHeight(adresse_->fontMetrics().lineSpacing() * 2 + 18);
    colonne->addWidget(decorationChamp(adresse_, DecorationChamp(QStringLiteral("Adresse"))));

    rccm_ = champTexte(v.rccm);
    rccm_->setObjectName(QStringLiteral("rccm"));
    colonne->addWidget(decorationChamp(rccm_, DecorationChamp(QStringLiteral("RCCM (registre du commerce)"))));
    idNat_ = champTexte(v.idNat);
    idNat_->setObjectName(QStringLiteral("idNat"));
    numImpot_ = champTexte(v.numImpot);
    numImpot_->setObjectName(QStringLiteral("numImpot"));
    colonne->addWidget(new ChampsCote(decorationChamp(idNat_, DecorationChamp(QStringLiteral("Id. national"))),
                                      decorationChamp(numImpot_, DecorationChamp(QStringLiteral("Numéro impôt")))));

    employe_ = new LigneInterrupteur(QStringLiteral("👷 Membre de l'équipe"), QStringLiteral("Exclu des campagnes et relances"),
                                     isWorker_);
    employe_->setObjectName(QStringLiteral("membreEquipe"));
    connect(employe_, &LigneInterrupteur::bascule, this, [this](bool on) { isWorker_ = on; });
    colonne->addWidget(employe_);

    ServicesProduitsSuivis sp;
    sp.lire = services_.produitsSuivis;
    const ServicesFiche services = services_;
    sp.aujourdhui = [services] { return services.now().date(); };
    produits_ = new SectionProduitsSuivis(
        tenantId_, possede_, user_ && user_->isAdmin(),
        [this](QMap<QString, QString> possede) {
            possede_ = std::move(possede);
            // Rebuilt after the switch that called this has finished.
            QMetaObject::invokeMethod(
                this, [this] { produits_->setPossede(possede_); }, Qt::QueuedConnection);
        },
        sp);
    colonne->addWidget(produits_);

    if (maisonMere()) {
        trukel_ = new LigneInterrupteur(QStringLiteral("🧾 Possède TrukelPOS"),
                                        QStringLiteral("Se coche automatiquement quand on lui facture TrukelPOS"),
                                        hasTrukelPos_);
        trukel_->setObjectName(QStringLiteral("trukelPos"));
        connect(trukel_, &LigneInterrupteur::bascule, this, [this](bool on) { hasTrukelPos_ = on; });
        colonne->addWidget(trukel_);

        const auto sousTitreResume = [](bool on) {
            return on ? QStringLiteral("Reçoit le récapitulatif les soirs où il travaille")
                      : QStringLiteral("Désabonné — ne reçoit plus rien");
        };
        resume_ = new LigneInterrupteur(QStringLiteral("🌙 Résumé du soir"), sousTitreResume(digest_), digest_);
        resume_->setObjectName(QStringLiteral("resumeDuSoir"));
        connect(resume_, &LigneInterrupteur::bascule, this, [this, sousTitreResume](bool on) {
            digest_ = on;
            resume_->setSousTitre(sousTitreResume(on));
        });
        colonne->addWidget(resume_);

        if (user_ && user_->mayDigestNumbers()) {
            autresNumeros_ = new LigneCliquable;
            autresNumeros_->setObjectName(QStringLiteral("autresNumeros"));
            auto *l = new QHBoxLayout(autresNumeros_);
            l->setContentsMargins(0, 4, 0, 4);
            l->setSpacing(12);
            auto *signe = new QLabel(QStringLiteral("📞"));
            l->addWidget(signe);
            auto *t = new QVBoxLayout;
            t->setSpacing(1);
            auto *titre = new QLabel(QStringLiteral("Autres numéros du résumé"));
            titre->setFont(policeDeTaille(titre->font(), 14.5));
            t->addWidget(titre);
            auto *sous = new QLabel(QStringLiteral("Le second téléphone du gérant, celui du comptable…"));
            sous->setWordWrap(true);
            sous->setFont(policeDeTaille(sous->font(), 12.5));
            sous->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(couleurIndice())));
            t->addWidget(sous);
            l->addLayout(t, 1);
            auto *chevron = new QLabel;
            chevron->setPixmap(Icones::pixmap(QStringLiteral("chevron_right"), 22, couleurIndice(), devicePixelRatioF()));
            l->addWidget(chevron);
            for (QLabel *x : {signe, titre, sous, chevron})
                x->setAttribute(Qt::WA_TransparentForMouseEvents);
            connect(autresNumeros_, &LigneCliquable::clicked, this, [this] {
                // The digest numbers sheet comes with its module.
                async::fireAndForget(feuilleAVenir(this, QStringLiteral("Autres numéros du résumé"), kModuleResume), kTag);
            });
            colonne->addWidget(autresNumeros_);
        }

        colonne->addWidget(titreSectionFiche(QStringLiteral("Abonnement ZOMT")));
        auto *blocIdm = new QWidget;
        auto *colIdm = new QVBoxLayout(blocIdm);
        colIdm->setContentsMargins(0, 0, 0, 0);
        colIdm->setSpacing(4);
        idm_ = champTexte(v.idmClient);
        idm_->setObjectName(QStringLiteral("idmClient"));
        idm_->setInputMethodHints(Qt::ImhDigitsOnly);
        colIdm->addWidget(decorationChamp(idm_, DecorationChamp(QStringLiteral("Idm client (compte ZOMT)"))));
        auto *noteIdm = noteFiche(QStringLiteral("Les champs entreprise (nom, adresse, RCCM, impôt, abonnement…) se "
                                                 "recopient sur toutes les fiches portant cet idm."));
        colIdm->addWidget(noteIdm);
        connect(idm_, &QLineEdit::textChanged, this, &ContactForm::majFin);

        auto *blocFin = new QWidget;
        auto *colFin = new QVBoxLayout(blocFin);
        colFin->setContentsMargins(0, 0, 0, 0);
        colFin->setSpacing(4);
        fin_ = champTexte(v.finAbonnement);
        fin_->setObjectName(QStringLiteral("finAbonnement"));
        fin_->setReadOnly(true);
        fin_->setCursor(Qt::PointingHandCursor);
        fin_->installEventFilter(this);
        boutonFin_ = new QToolButton;
        boutonFin_->setObjectName(QStringLiteral("boutonFin"));
        boutonFin_->setAutoRaise(true);
        connect(boutonFin_, &QToolButton::clicked, this, [this] {
            if (!idm_->text().trimmed().isEmpty())
                return;
            if (fin_->text().isEmpty())
                choisirFinAbonnement();
            else
                fin_->clear(), majFin();
        });
        DecorationChamp dFin(QStringLiteral("Fin d'abonnement"));
        dFin.exemple = QStringLiteral("AAAA-MM-JJ");
        dFin.suffixe = boutonFin_;
        colFin->addWidget(decorationChamp(fin_, dFin));
        suitZomt_ = noteFiche(QStringLiteral("Suit ZOMT"));
        suitZomt_->setObjectName(QStringLiteral("suitZomt"));
        colFin->addWidget(suitZomt_);
        colonne->addWidget(new ChampsCote(blocIdm, blocFin));
        majFin();
    }

    colonne->addWidget(noteFiche(QStringLiteral(
        "Ces informations figurent sur les factures du client : les saisir ici évite de les redemander devant lui.")));

    enregistrer_ = new QPushButton(QStringLiteral("Enregistrer"));
    enregistrer_->setObjectName(QStringLiteral("enregistrerFiche"));
    enregistrer_->setProperty("kovraRole", QStringLiteral("raised"));
    enregistrer_->setMinimumHeight(44);
    connect(enregistrer_, &QPushButton::clicked, this, &ContactForm::soumettre);
    colonne->addWidget(enregistrer_);

    auto *separateur = new QFrame;
    separateur->setFrameShape(QFrame::HLine);
    separateur->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(KovraTheme::current().divider)));
    colonne->addWidget(separateur);
    bloc_ = new ContactDetailsBlock(conversation_, services_);
    colonne->addWidget(bloc_);
}

void ContactForm::majObservation()
{
    if (!observation_)
        return;
    const QString note = stageNote_.value_or(QString()).trimmed();
    observation_->setVisible(!note.isEmpty());
    observation_->setText(stage_.isEmpty() ? QStringLiteral("ℹ️ Observation : %1").arg(note)
                                           : QStringLiteral("ℹ️ Observation (%1) : %2").arg(stage_, note));
}

void ContactForm::majFin()
{
    if (!fin_)
        return;
    const bool suit = !idm_->text().trimmed().isEmpty();
    suitZomt_->setVisible(suit);
    fin_->setCursor(suit ? Qt::ArrowCursor : Qt::PointingHandCursor);
    QString icone;
    if (suit) {
        icone = QStringLiteral("lock");
        boutonFin_->setToolTip(QString());
    } else if (!fin_->text().isEmpty()) {
        icone = QStringLiteral("clear");
        boutonFin_->setToolTip(QStringLiteral("Effacer la date"));
    } else {
        icone = QStringLiteral("calendar_today");
        boutonFin_->setToolTip(QStringLiteral("Choisir la date"));
    }
    boutonFin_->setIcon(Icones::icone(icone, couleurIndice()));
}

bool ContactForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == fin_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        choisirFinAbonnement();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ContactForm::choisirFinAbonnement()
{
    if (!fin_ || !idm_->text().trimmed().isEmpty())
        return;
    const QDate aujourdhui = services_.now().date();
    QDate propose = QDate::fromString(fin_->text().trimmed(), Qt::ISODate);
    const QDate premier(aujourdhui.year() - 5, 1, 1);
    const QDate dernier(aujourdhui.year() + 6, 1, 1);
    if (!propose.isValid() || propose < premier || propose > dernier)
        propose = aujourdhui;
    auto *choix = new ChoixDateRappel(propose, premier, dernier, window());
    choix->setObjectName(QStringLiteral("choixFinAbonnement"));
    choix->setWindowTitle(QStringLiteral("Fin d'abonnement"));
    choix->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<ContactForm> self(this);
    connect(choix, &QDialog::accepted, this, [self, choix] {
        if (self)
            self->setFinAbonnement(choix->date());
    });
    choix->open();
}

void ContactForm::setFinAbonnement(const QDate &date)
{
    if (!fin_ || !date.isValid())
        return;
    fin_->setText(QStringLiteral("%1-%2-%3")
                      .arg(date.year(), 4, 10, QLatin1Char('0'))
                      .arg(date.month(), 2, 10, QLatin1Char('0'))
                      .arg(date.day(), 2, 10, QLatin1Char('0')));
    majFin();
}

// ------------------------------------------------------------ Choice lists

QCoro::Task<void> ContactForm::chargerListes(QPointer<ContactForm> self, ServicesFiche services, QString tenantId)
{
    try {
        auto secteurs = services.secteurs(tenantId);
        QStringList noms = co_await std::move(secteurs);
        if (!self)
            co_return;
        self->sectorNames_ = std::move(noms);
        self->remplirSecteurs();
    } catch (const std::exception &e) {
        log::line(kTag, QStringLiteral("Secteurs indisponibles : %1").arg(QString::fromUtf8(e.what())));
    }
    if (!self)
        co_return;
    try {
        auto villes = services.succursales(tenantId);
        QStringList noms = co_await std::move(villes);
        if (!self)
            co_return;
        self->cityNames_ = std::move(noms);
        self->remplirSuccursales();
    } catch (const std::exception &e) {
        log::line(kTag, QStringLiteral("Succursales indisponibles : %1").arg(QString::fromUtf8(e.what())));
    }
}

QStringList ContactForm::optionsSecteur() const
{
    QStringList out = sectorNames_;
    if (!secteurValeur_.isEmpty() && !out.contains(secteurValeur_))
        out.prepend(secteurValeur_);
    return out;
}

QStringList ContactForm::optionsSuccursale() const
{
    QStringList out = cityNames_;
    if (!city_.isEmpty() && !out.contains(city_))
        out.prepend(city_);
    return out;
}

void ContactForm::remplirSecteurs()
{
    if (!secteur_)
        return;
    const QSignalBlocker bloque(secteur_);
    secteur_->clear();
    secteur_->addItems(optionsSecteur());
    secteur_->setCurrentIndex(secteurValeur_.isEmpty() ? -1 : secteur_->findText(secteurValeur_));
}

void ContactForm::remplirSuccursales()
{
    if (!succursale_)
        return;
    const QSignalBlocker bloque(succursale_);
    succursale_->clear();
    succursale_->addItem(QStringLiteral("— Aucune —"));
    succursale_->addItems(optionsSuccursale());
    succursale_->setCurrentIndex(city_.isEmpty() ? 0 : std::max(0, succursale_->findText(city_)));
}

} // namespace kovra
