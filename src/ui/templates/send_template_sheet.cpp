#include "ui/templates/send_template_sheet.h"

#include "state/auth_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/attente_fermeture.h"
#include "ui/common/champs_cote.h"
#include "ui/common/contexte_session.h"
#include "ui/common/decoration_champ.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/conversation/feuilles/corps_glissant.h"
#include "ui/templates/audience_preview_dialog.h"
#include "ui/templates/envoi_commun.h"
#include "ui/templates/send_template_rules.h"
#include "ui/templates/send_template_stage_dropdown.h"
#include "utils/async.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("MODELES");
const QColor kOrange(0xEF, 0x6C, 0x00);
constexpr int kParPage = 10;

// The date and time dialog: a calendar from now to a year ahead and the
// hour, local time, seconds 0.
QCoro::Task<std::optional<QDateTime>> choisirMomentSysteme(QWidget *contexte, QDateTime proposition)
{
    if (!contexte)
        co_return std::nullopt;
    auto *d = new QDialog(contexte->window());
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowModality(Qt::ApplicationModal);
    d->setWindowTitle(QStringLiteral("Date et heure de l'envoi"));
    auto *colonne = new QVBoxLayout(d);
    auto *calendrier = new QCalendarWidget;
    calendrier->setLocale(QLocale(QLocale::French, QLocale::France));
    const QDate aujourdhui = QDateTime::currentDateTime().date();
    calendrier->setMinimumDate(aujourdhui);
    calendrier->setMaximumDate(aujourdhui.addDays(365));
    calendrier->setSelectedDate(proposition.date());
    colonne->addWidget(calendrier);
    auto *heure = new QTimeEdit(QTime(proposition.time().hour(), proposition.time().minute()));
    heure->setDisplayFormat(QStringLiteral("HH:mm"));
    colonne->addWidget(heure);
    auto *boutons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    boutons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Valider"));
    boutons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuler"));
    colonne->addWidget(boutons);
    auto choix = std::make_shared<std::optional<QDateTime>>();
    QObject::connect(boutons, &QDialogButtonBox::accepted, d, [d, calendrier, heure, choix] {
        *choix = QDateTime(calendrier->selectedDate(), QTime(heure->time().hour(), heure->time().minute()));
        d->accept();
    });
    QObject::connect(boutons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    d->open();
    co_await attendreFermeture(d);
    co_return *choix;
}

QLabel *intertitre(const QString &texte)
{
    auto *l = new QLabel(texte);
    l->setStyleSheet(QStringLiteral("font-weight: 600;"));
    return l;
}

QLineEdit *champ(const QString &nom, const QString &indication)
{
    auto *c = new QLineEdit;
    c->setObjectName(nom);
    c->setPlaceholderText(indication);
    c->setMinimumHeight(36);
    return c;
}

} // namespace

ServicesEnvoiModele &ServicesEnvoiModele::application()
{
    static ServicesEnvoiModele s = [] {
        ServicesEnvoiModele d;
        d.choisirFichier = ServicesContacts::application().choisirFichier;
        d.choisirMoment = choisirMomentSysteme;
        d.horloge = &Horloge::systeme();
        return d;
    }();
    return s;
}

SendTemplateSheet::SendTemplateSheet(ModeleAEnvoyerFeuille modele, QWidget *parent)
    : QWidget(parent), modele_(std::move(modele)), services_(ServicesEnvoiModele::application())
{
    setObjectName(QStringLiteral("feuilleEnvoiModele"));
    if (!services_.horloge)
        services_.horloge = &Horloge::systeme();
    stage_ = modele_.initialStage;
    construire();
    actualiser();
    async::fireAndForget(chargerEtapes(), kTag);
    async::fireAndForget(chargerSuccursales(), kTag);
    async::fireAndForget(actualiserCibles(), kTag);
}

SendTemplateSheet::~SendTemplateSheet() = default;

void SendTemplateSheet::construire()
{
    const ThemeColors &c = KovraTheme::current();
    auto *contenu = new QWidget;
    auto *col = new QVBoxLayout(contenu);
    col->setContentsMargins(20, 4, 20, 20);
    col->setSpacing(10);

    auto *titre = new QLabel(QStringLiteral("Envoyer « %1 »").arg(modele_.name));
    titre->setObjectName(QStringLiteral("titreEnvoi"));
    titre->setWordWrap(true);
    titre->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    col->addWidget(titre);

    segments_ = new DeuxSegments(QStringLiteral("contacts"), QStringLiteral("Contacts existants"),
                                 QStringLiteral("fichier"), QStringLiteral("Depuis un fichier"));
    connect(segments_, &DeuxSegments::choisi, this,
            [this](const QString &v) { choisirMode(v == QLatin1String("fichier")); });
    col->addWidget(segments_);

    // File mode.
    blocFichier_ = new QWidget;
    auto *f = new QVBoxLayout(blocFichier_);
    f->setContentsMargins(0, 0, 0, 0);
    fichier_ = new QPushButton(Icones::icone(QStringLiteral("upload_file")), QString());
    fichier_->setObjectName(QStringLiteral("choisirFichier"));
    fichier_->setProperty("kovraRole", QStringLiteral("outlined"));
    fichier_->setMinimumHeight(40);
    connect(fichier_, &QPushButton::clicked, this, [this] { async::fireAndForget(choisirFichier(), kTag); });
    f->addWidget(fichier_);
    col->addWidget(blocFichier_);

    // Contacts mode.
    blocContacts_ = new QWidget;
    auto *k = new QVBoxLayout(blocContacts_);
    k->setContentsMargins(0, 0, 0, 0);
    k->setSpacing(8);
    etapes_ = new StageDropdown(stages_, stage_, QStringLiteral("Tous les contacts"), std::nullopt,
                                [this](const std::optional<QString> &e) {
                                    stage_ = e;
                                    async::fireAndForget(actualiserCibles(), kTag);
                                });
    etapes_->setObjectName(QStringLiteral("filtreEtape"));
    k->addWidget(etapes_);
    succursales_ = new StageDropdown(cities_, city_, QStringLiteral("Toutes les succursales"),
                                     QStringLiteral("Succursale (optionnel)"), [this](const std::optional<QString> &s) {
                                         city_ = s;
                                         async::fireAndForget(actualiserCibles(), kTag);
                                     });
    succursales_->setObjectName(QStringLiteral("filtreSuccursale"));
    k->addWidget(succursales_);
    aucuneSuccursale_ = texteAide(QStringLiteral("Aucune succursale définie — Réglages → Succursales."));
    aucuneSuccursale_->setObjectName(QStringLiteral("aucuneSuccursale"));
    k->addWidget(aucuneSuccursale_);
    minDaysCtrl_ = champ(QStringLiteral("ageMin"), QString());
    maxDaysCtrl_ = champ(QStringLiteral("ageMax"), QString());
    for (QLineEdit *a : {minDaysCtrl_, maxDaysCtrl_}) {
        a->setInputMethodHints(Qt::ImhDigitsOnly);
        connect(a, &QLineEdit::textEdited, this, [this] { surAge(); });
    }
    k->addWidget(new ChampsCote(decorationChamp(minDaysCtrl_, DecorationChamp(QStringLiteral("Depuis ≥ (jours)"))),
                                decorationChamp(maxDaysCtrl_, DecorationChamp(QStringLiteral("Jusqu'à ≤ (jours)"))), 1, 300));
    k->addWidget(texteAide(QStringLiteral("Contacts arrivés depuis au moins / au plus N jours, comptés depuis leur "
                                     "enregistrement dans Kovra. Laissez vide pour ne pas filtrer.")));
    boutonApercu_ = new QPushButton(Icones::icone(QStringLiteral("visibility")),
                                    QStringLiteral("Aperçu des destinataires"));
    boutonApercu_->setObjectName(QStringLiteral("apercuDestinataires"));
    boutonApercu_->setProperty("kovraRole", QStringLiteral("text"));
    connect(boutonApercu_, &QPushButton::clicked, this, [this] {
        async::fireAndForget(AudiencePreviewDialog::show(this, !stage_, QStringLiteral("whatsapp"), city_,
                                                         maxJours(), minJours(),
                                                         stage_ ? std::optional<QStringList>(QStringList{*stage_})
                                                                : std::nullopt),
                             kTag);
    });
    k->addWidget(boutonApercu_, 0, Qt::AlignLeft);
    col->addWidget(blocContacts_);

    etiquette_ = new StageDropdown(stages_, tagStage_, QStringLiteral("Ne pas changer d'étape"),
                                   QStringLiteral("Placer les destinataires à l'étape… (optionnel)"),
                                   [this](const std::optional<QString> &e) {
                                       tagStage_ = e;
                                       oublierLot();
                                       actualiser();
                                   });
    etiquette_->setObjectName(QStringLiteral("etapeAPlacer"));
    col->addWidget(etiquette_);

    if (modele_.variableCount >= 1) {
        col->addWidget(intertitre(QStringLiteral("Variables du modèle")));
        for (int i = 1; i <= modele_.variableCount; ++i) {
            QLineEdit *v = champ(QStringLiteral("variable%1").arg(i), QString());
            vars_.append(v);
            col->addWidget(decorationChamp(v, DecorationChamp(QStringLiteral("Variable {{%1}}").arg(i))));
        }
    }

    // The count box.
    auto *boite = new QFrame;
    boite->setObjectName(QStringLiteral("boiteCompte"));
    QColor fond = c.primary;
    fond.setAlphaF(0.07);
    boite->setStyleSheet(QStringLiteral("QFrame#boiteCompte { background: %1; border-radius: 10px; }")
                             .arg(fond.name(QColor::HexArgb)));
    auto *b = new QVBoxLayout(boite);
    b->setContentsMargins(12, 10, 12, 10);
    anneau_ = new IndicateurProgression(20);
    b->addWidget(anneau_, 0, Qt::AlignCenter);
    compte_ = new QLabel;
    compte_->setObjectName(QStringLiteral("texteCompte"));
    compte_->setWordWrap(true);
    compte_->setStyleSheet(QStringLiteral("font-weight: 600;"));
    b->addWidget(compte_);
    detail_ = texteAide(QString());
    detail_->setObjectName(QStringLiteral("texteDetail"));
    b->addWidget(detail_);
    col->addWidget(boite);

    // The local preview, ten rows a page.
    blocApercu_ = new QWidget;
    auto *a = new QVBoxLayout(blocApercu_);
    a->setContentsMargins(0, 0, 0, 0);
    a->addWidget(intertitre(QStringLiteral("Aperçu")));
    noteApercu_ = texteAide(QString());
    noteApercu_->setObjectName(QStringLiteral("noteApercu"));
    a->addWidget(noteApercu_);
    lignes_ = new QListWidget;
    lignes_->setObjectName(QStringLiteral("lignesApercu"));
    lignes_->setFrameShape(QFrame::NoFrame);
    lignes_->setSelectionMode(QAbstractItemView::NoSelection);
    lignes_->setFocusPolicy(Qt::NoFocus);
    lignes_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lignes_->setStyleSheet(QStringLiteral("QListWidget { background: transparent; } QListWidget::item { padding: 3px 0; }"));
    a->addWidget(lignes_);
    auto *pages = new QHBoxLayout;
    precedent_ = new QPushButton(QStringLiteral("Précédent"));
    precedent_->setObjectName(QStringLiteral("apercuPrecedent"));
    precedent_->setProperty("kovraRole", QStringLiteral("text"));
    suivant_ = new QPushButton(QStringLiteral("Suivant"));
    suivant_->setObjectName(QStringLiteral("apercuSuivant"));
    suivant_->setProperty("kovraRole", QStringLiteral("text"));
    textePage_ = new QLabel;
    textePage_->setAlignment(Qt::AlignCenter);
    pages->addWidget(precedent_);
    pages->addWidget(textePage_, 1);
    pages->addWidget(suivant_);
    a->addLayout(pages);
    connect(precedent_, &QPushButton::clicked, this, [this] {
        --page_;
        montrerPageApercu();
    });
    connect(suivant_, &QPushButton::clicked, this, [this] {
        ++page_;
        montrerPageApercu();
    });
    col->addWidget(blocApercu_);

    col->addWidget(sectionProgramme());

    blocLot_ = new QWidget;
    auto *l = new QVBoxLayout(blocLot_);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    batchCtrl_ = champ(QStringLiteral("tailleLot"), QString());
    batchCtrl_->setText(QStringLiteral("300"));
    batchCtrl_->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(batchCtrl_, &QLineEdit::textChanged, this, [this] { actualiser(); });
    DecorationChamp decoLot(QStringLiteral("Nombre à envoyer par lot"));
    decoLot.aide = QStringLiteral("Entre 1 et 500 (300 par défaut).");
    l->addWidget(decorationChamp(batchCtrl_, decoLot));
    progression_ = new QLabel;
    progression_->setObjectName(QStringLiteral("progressionLot"));
    progression_->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(KovraTheme::css(BarreMessage::kVertSucces)));
    l->addWidget(progression_);
    col->addWidget(blocLot_);

    envoyer_ = new QPushButton;
    envoyer_->setObjectName(QStringLiteral("envoyerModele"));
    envoyer_->setProperty("kovraRole", QStringLiteral("raised"));
    envoyer_->setMinimumHeight(44);
    connect(envoyer_, &QPushButton::clicked, this, [this] { async::fireAndForget(envoyer(), kTag); });
    col->addWidget(envoyer_);
    col->addStretch(1);

    auto *corps = new CorpsGlissant(0.85, 0.50, 0.95, this);
    corps->colonne()->addWidget(zoneDefilanteDeFeuille(contenu));
    auto *racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->addWidget(corps);
}

QWidget *SendTemplateSheet::sectionProgramme()
{
    const ThemeColors &c = KovraTheme::current();
    auto *cadre = new QFrame;
    cadre->setObjectName(QStringLiteral("sectionProgramme"));
    cadre->setStyleSheet(QStringLiteral("QFrame#sectionProgramme { border: 1px solid %1; border-radius: 10px; }")
                             .arg(KovraTheme::css(c.outline)));
    auto *col = new QVBoxLayout(cadre);
    col->setContentsMargins(12, 8, 12, 10);
    auto *ligne = new QHBoxLayout;
    auto *horloge = new QLabel;
    horloge->setPixmap(Icones::icone(QStringLiteral("schedule"), c.onSurfaceVariant).pixmap(20, 20));
    ligne->addWidget(horloge);
    ligne->addWidget(new QLabel(QStringLiteral("Programmer l'envoi")), 1);
    programme_ = new QCheckBox;
    programme_->setObjectName(QStringLiteral("programmerEnvoi"));
    programme_->setToolTip(QStringLiteral("Programmer l'envoi"));
    connect(programme_, &QCheckBox::toggled, this, [this](bool on) {
        schedule_ = on;
        actualiser();
    });
    ligne->addWidget(programme_);
    col->addLayout(ligne);

    detailsProgramme_ = new QWidget;
    auto *d = new QVBoxLayout(detailsProgramme_);
    d->setContentsMargins(0, 4, 0, 0);
    boutonMoment_ = new QPushButton(Icones::icone(QStringLiteral("event")), QString());
    boutonMoment_->setObjectName(QStringLiteral("choisirMoment"));
    boutonMoment_->setProperty("kovraRole", QStringLiteral("outlined"));
    connect(boutonMoment_, &QPushButton::clicked, this, [this] { async::fireAndForget(choisirMoment(), kTag); });
    d->addWidget(boutonMoment_);
    auto *libelle = new QLabel(QStringLiteral("Répétition"));
    d->addWidget(libelle);
    repetition_ = new QComboBox;
    repetition_->setObjectName(QStringLiteral("repetition"));
    repetition_->addItem(QStringLiteral("Une seule fois"), QStringLiteral("none"));
    repetition_->addItem(QStringLiteral("Chaque jour"), QStringLiteral("daily"));
    repetition_->addItem(QStringLiteral("Chaque semaine"), QStringLiteral("weekly"));
    repetition_->addItem(QStringLiteral("Chaque mois"), QStringLiteral("monthly"));
    connect(repetition_, &QComboBox::activated, this, [this] {
        const QString v = repetition_->currentData().toString();
        repeat_ = v.isEmpty() ? QStringLiteral("none") : v;
    });
    d->addWidget(repetition_);
    avertissement_ = new QLabel(QStringLiteral("Les filtres de succursale et d'ancienneté ne s'appliquent qu'à l'envoi "
                                               "immédiat : un envoi programmé toucherait toute l'étape."));
    avertissement_->setObjectName(QStringLiteral("avertissementProgramme"));
    avertissement_->setWordWrap(true);
    avertissement_->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(kOrange)));
    d->addWidget(avertissement_);
    col->addWidget(detailsProgramme_);
    return cadre;
}

std::optional<int> SendTemplateSheet::minJours() const
{
    return envoi_modele::jours(minDaysCtrl_->text());
}

std::optional<int> SendTemplateSheet::maxJours() const
{
    return envoi_modele::jours(maxDaysCtrl_->text());
}

void SendTemplateSheet::setMoment(std::optional<QDateTime> moment)
{
    sendAt_ = std::move(moment);
    actualiser();
}

void SendTemplateSheet::choisirMode(bool fichier)
{
    fromFile_ = fichier;
    async::fireAndForget(actualiserCibles(), kTag);
}

void SendTemplateSheet::surAge()
{
    debounce_ = services_.horloge->apres(services_.delaiAgeMs, [self = QPointer<SendTemplateSheet>(this)] {
        if (self)
            async::fireAndForget(self->actualiserCibles(), kTag);
    });
}

void SendTemplateSheet::oublierLot()
{
    campaignId_.reset();
    remaining_ = 0;
    sent_ = 0;
}

void SendTemplateSheet::actualiser()
{
    segments_->setValeur(fromFile_ ? QStringLiteral("fichier") : QStringLiteral("contacts"));
    blocFichier_->setVisible(fromFile_);
    blocContacts_->setVisible(!fromFile_);
    fichier_->setText(importedPhones_.isEmpty() ? QStringLiteral("Choisir un fichier (CSV / XLSX)")
                                         : QStringLiteral("%1 numéro(s) importé(s)").arg(importedPhones_.size()));
    succursales_->setVisible(!cities_.isEmpty());
    const AuthController *auth = ContexteSession::instance().auth();
    const bool administrateur = auth && auth->user() && auth->user()->isAdmin();
    aucuneSuccursale_->setVisible(cities_.isEmpty() && administrateur);

    anneau_->setVisible(counting_);
    compte_->setVisible(!counting_);
    if (fromFile_)
        compte_->setText(QStringLiteral("%1 contact(s) recevront le modèle.").arg(filtered_));
    else
        compte_->setText(QStringLiteral("Total : %1 · Recevront : %2").arg(total_).arg(net_));
    const bool detail = !counting_ && !fromFile_ && (lost_ > 0 || workers_ > 0 || noDate_ > 0);
    detail_->setVisible(detail);
    detail_->setText(envoi_modele::ligneDetail(filtered_, lost_, workers_, noDate_, ageActif(), net_));

    blocApercu_->setVisible(!preview_.isEmpty());
    noteApercu_->setVisible(!fromFile_ && preview_.size() < filtered_);
    noteApercu_->setText(QStringLiteral("Aperçu des %1 premiers sur %2 — l'envoi part à tous.")
                             .arg(preview_.size())
                             .arg(filtered_));
    montrerPageApercu();

    detailsProgramme_->setVisible(schedule_);
    boutonMoment_->setText(sendAt_ ? QLocale(QLocale::French, QLocale::France)
                                         .toString(*sendAt_, QStringLiteral("ddd d MMM · HH:mm"))
                                   : QStringLiteral("Choisir date et heure"));
    avertissement_->setVisible(!fromFile_ && (city_ || ageActif()));
    blocLot_->setVisible(!schedule_);
    progression_->setVisible(campaignId_ && remaining_ > 0);
    progression_->setText(QStringLiteral("%1 envoyé(s) — %2 restant(s)").arg(sent_).arg(remaining_));

    envoi_modele::EtatBouton e;
    e.envoi = sending_;
    e.programmation = schedule_;
    e.modeFichier = fromFile_;
    e.affiches = filtered_;
    e.net = net_;
    e.momentChoisi = sendAt_.has_value();
    e.restants = remaining_;
    e.tailleLot = envoi_modele::tailleLot(batchCtrl_->text());
    envoyer_->setEnabled(envoi_modele::boutonActif(e));
    envoyer_->setText(envoi_modele::libelleBouton(e));
    envoyer_->setIcon(sending_ ? QIcon()
                             : Icones::icone(schedule_ ? QStringLiteral("schedule_send") : QStringLiteral("send"),
                                             Qt::white));
}

void SendTemplateSheet::montrerPageApercu()
{
    const int pages = std::max<int>(1, int((preview_.size() + kParPage - 1) / kParPage));
    page_ = std::clamp(page_, 0, pages - 1);
    lignes_->clear();
    const int debut = page_ * kParPage;
    for (int i = debut; i < std::min<int>(debut + kParPage, int(preview_.size())); ++i)
        lignes_->addItem(preview_.at(i).nom + QStringLiteral("\n+") + preview_.at(i).telephone);
    lignes_->setFixedHeight(std::max(1, lignes_->count()) * (lignes_->sizeHintForRow(0) > 0 ? lignes_->sizeHintForRow(0) : 40) + 4);
    textePage_->setText(QStringLiteral("%1 / %2").arg(page_ + 1).arg(pages));
    precedent_->setEnabled(page_ >= 1);
    suivant_->setEnabled(page_ < pages - 1);
}

namespace {

SheetOptions optionsFeuille()
{
    SheetOptions options;
    options.closeButton = false;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    options.backgroundColor = KovraTheme::current().dark ? QColor(0x11, 0x1B, 0x21) : QColor(Qt::white);
    return options;
}

SheetBuilder constructeur(ModeleAEnvoyerFeuille modele)
{
    return [modele = std::move(modele)](KovraSheet &) -> QWidget * { return new SendTemplateSheet(modele); };
}

} // namespace

KovraSheet *SendTemplateSheet::ouvrir(QWidget *contexte, ModeleAEnvoyerFeuille modele)
{
    return KovraSheet::ouvrir(contexte, constructeur(std::move(modele)), optionsFeuille());
}

QCoro::Task<void> SendTemplateSheet::show(QPointer<QWidget> contexte, QString bodyText, QStringList buttonLabels,
                                          std::optional<QString> footerText, std::optional<QString> headerText,
                                          QString language, QString name, QString tenantId, int variableCount,
                                          std::optional<QString> initialStage)
{
    ModeleAEnvoyerFeuille m;
    m.tenantId = std::move(tenantId);
    m.name = std::move(name);
    m.language = std::move(language);
    m.variableCount = variableCount;
    m.initialStage = std::move(initialStage);
    m.bodyText = std::move(bodyText);
    m.headerText = std::move(headerText);
    m.footerText = std::move(footerText);
    m.buttonLabels = std::move(buttonLabels);
    auto feuille = showKovraSheet(contexte, constructeur(std::move(m)), optionsFeuille());
    co_await std::move(feuille);
}

} // namespace kovra
