#include "ui/inbox/add_contacts_sheet.h"

#include "data/resilient_reads.h"
#include "data/sector_repository.h"
#include "data/stage_repository.h"
#include "db/app_database.h"
#include "db/conversation_dao.h"
#include "models/house_workspace.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/firestore.h"
#include "platform/plugins/external_links.h"
#include "state/auth_controller.h"
#include "sync/sync_coordinator.h"
#include "theme/kovra_theme.h"
#include "ui/common/attente_fermeture.h"
#include "ui/common/contexte_session.h"
#include "ui/common/dialogue_confirmation.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/forms/champ_telephone.h"
#include "ui/common/icones.h"
#include "ui/common/messager_au_premier_plan.h"
#include "utils/app_folders.h"
#include "utils/async.h"
#include "utils/digits.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("CONTACT");

QLabel *texteGris(const QString &texte)
{
    auto *l = new QLabel(texte);
    l->setWordWrap(true);
    l->setProperty("kovraRole", QStringLiteral("emptyText"));
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

QLineEdit *champ(const QString &nom, const QString &libelle, const QString &aide = {})
{
    auto *c = new QLineEdit;
    c->setObjectName(nom);
    c->setPlaceholderText(aide.isEmpty() ? libelle : aide);
    c->setAccessibleName(libelle);
    c->setMinimumHeight(38);
    return c;
}

QWidget *etiquete(const QString &libelle, QWidget *contenu)
{
    auto *w = new QWidget;
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 4, 0, 4);
    col->setSpacing(4);
    auto *l = new QLabel(libelle);
    QFont f = l->font();
    f.setPixelSize(12);
    f.setWeight(QFont::Medium);
    l->setFont(f);
    col->addWidget(l);
    col->addWidget(contenu);
    return w;
}

// Capitalises the first letter of every word as the user types.
void majusculesAuxMots(QLineEdit *c)
{
    QObject::connect(c, &QLineEdit::textEdited, c, [c](const QString &t) {
        QString s = t;
        for (int i = 0; i < s.size(); ++i)
            if (s.at(i).isLetter() && (i == 0 || s.at(i - 1).isSpace()))
                s[i] = s.at(i).toUpper();
        if (s != t) {
            const int pos = c->cursorPosition();
            c->setText(s);
            c->setCursorPosition(pos);
        }
    });
}

QCoro::Task<QVariantMap> appelerFonction(QString nom, QVariantMap donnees)
{
    const CallableClient client;
    auto appel = client.call(std::move(nom), std::move(donnees));
    co_return co_await std::move(appel);
}

QCoro::Task<ResultatEnregistrement> enregistrerClient(QString phone, FicheClient fiche, bool overwrite)
{
    const ContactRepository depot{CallableClient()};
    auto appel = depot.enregistrerUnClient(std::move(phone), std::move(fiche), overwrite);
    co_return co_await std::move(appel);
}

std::optional<QString> nomOuChiffres(const QString &nom, const QString &chiffres)
{
    return nom.isEmpty() ? chiffres : nom;
}

QCoro::Task<std::optional<QString>> contactExistant(QString tenantId, QString chiffres)
{
    if (tenantId.isEmpty())
        co_return std::nullopt;
    try {
        auto lecture = SyncCoordinator::instance().db().db().read([tenantId, chiffres](db::Connection &c) {
            return db::ConversationDao::findIn(c, tenantId, chiffres);
        });
        const std::optional<db::ConversationRow> ligne = co_await std::move(lecture);
        if (ligne)
            co_return nomOuChiffres(ligne->contactName, chiffres);
    } catch (...) {
        // The server's copy answers below.
    }
    try {
        backend::Firestore *base = backend::BackendServices::current().firestore;
        if (!base)
            co_return std::nullopt;
        auto lecture = safeGetDoc(base->doc(QStringLiteral("tenants/%1/conversations/%2").arg(tenantId, chiffres)));
        const backend::DocumentSnapshot doc = co_await std::move(lecture);
        if (!doc.exists())
            co_return std::nullopt;
        const QVariant nom = backend::mapToVariant(doc.data()).value(QStringLiteral("contactName"));
        co_return nomOuChiffres(nom.typeId() == QMetaType::QString ? nom.toString() : QString(), chiffres);
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<FichierChoisi>> choisirFichierSysteme(QWidget *contexte)
{
    auto *d = new QFileDialog(contexte ? contexte->window() : nullptr, QStringLiteral("Choisir un fichier de contacts"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setFileMode(QFileDialog::ExistingFile);
    d->setNameFilter(QStringLiteral("Contacts (*.csv *.xlsx *.xls)"));
    auto choisi = std::make_shared<QString>();
    QObject::connect(d, &QFileDialog::fileSelected, d, [choisi](const QString &f) { *choisi = f; });
    d->open();
    const int code = co_await attendreFermeture(d);
    if (code != QDialog::Accepted || choisi->isEmpty())
        co_return std::nullopt;
    QFile f(*choisi);
    if (!f.open(QIODevice::ReadOnly))
        co_return std::nullopt;
    co_return FichierChoisi{QFileInfo(*choisi).fileName(), f.readAll()};
}

QCoro::Task<QStringList> secteursDe(QString tenantId)
{
    if (tenantId.isEmpty())
        co_return {};
    const SectorRepository depot(tenantId);
    try {
        auto graines = depot.ensureDefaults();
        co_await std::move(graines);
    } catch (...) {
    }
    auto lecture = depot.fetch();
    co_return co_await std::move(lecture);
}

QCoro::Task<QStringList> etapesDe(QString tenantId)
{
    QStringList out;
    if (tenantId.isEmpty())
        co_return out;
    auto lecture = StageRepository(tenantId).fetch();
    const QList<SaleStage> etapes = co_await std::move(lecture);
    for (const SaleStage &e : etapes)
        out.append(e.name);
    co_return out;
}

QString cheminZomt(const QString &tenantId)
{
    return QStringLiteral("tenants/%1/automations/zomt").arg(tenantId);
}

QCoro::Task<bool> lireReglageZomt(QString tenantId)
{
    backend::Firestore *base = backend::BackendServices::current().firestore;
    if (!base)
        co_return false;
    auto lecture = safeGetDoc(base->doc(cheminZomt(tenantId)));
    const backend::DocumentSnapshot doc = co_await std::move(lecture);
    const QVariant v = backend::mapToVariant(doc.data()).value(QStringLiteral("autoRefresh"));
    co_return v.typeId() == QMetaType::Bool && v.toBool();
}

QCoro::Task<void> ecrireReglageZomt(QString tenantId, bool valeur)
{
    backend::Firestore *base = backend::BackendServices::current().firestore;
    if (!base)
        throw std::runtime_error("La base de données n'est pas disponible sur cet appareil.");
    auto ecriture = base->doc(cheminZomt(tenantId))
                        .set(backend::mapFromVariant(QVariantMap{{QStringLiteral("autoRefresh"), valeur}}), true);
    co_await std::move(ecriture);
}

QCoro::Task<bool> confirmerMiseAJourDialogue(QPointer<QWidget> contexte, QString nom)
{
    auto question = confirmer(contexte, QStringLiteral("Contact déjà enregistré"),
                              QStringLiteral("Le numéro saisi appartient déjà à « %1 ». Voulez-vous mettre à jour sa "
                                             "fiche avec les informations que vous venez de saisir ?\n\nLes champs "
                                             "laissés vides ne seront pas effacés.")
                                  .arg(nom),
                              QStringLiteral("Mettre à jour"), false, QStringLiteral("Ne rien changer"));
    co_return co_await std::move(question);
}

int entier(const QVariantMap &m, const char *cle)
{
    return int(m.value(QString::fromLatin1(cle)).toDouble());
}

SheetBuilder constructeur(QString mode, ServicesContacts services)
{
    return [mode = std::move(mode), services = std::move(services)](KovraSheet &sheet) -> QWidget * {
        return new AddContactsSheet(&sheet, mode, services);
    };
}

} // namespace

ServicesContacts ServicesContacts::application()
{
    ServicesContacts s;
    s.appeler = appelerFonction;
    s.enregistrer = enregistrerClient;
    s.existant = contactExistant;
    s.choisirFichier = choisirFichierSysteme;
    s.secteurs = secteursDe;
    s.etapes = etapesDe;
    s.lireAutoRefresh = lireReglageZomt;
    s.ecrireAutoRefresh = ecrireReglageZomt;
    s.confirmerMiseAJour = confirmerMiseAJourDialogue;
    return s;
}

QString AddContactsSheet::noticeInvalides(int n)
{
    if (n <= 0)
        return {};
    return QStringLiteral(" — %1 fiche(s) importée(s) sans numéro valide : corrigez leur numéro WhatsApp dans la fiche "
                          "(tuile rouge « Numéro invalide »).")
        .arg(n);
}

QString AddContactsSheet::texteImport(int created, int updated, int invalid)
{
    return QStringLiteral("%1 ajouté(s), %2 mis à jour ✅").arg(created).arg(updated) + noticeInvalides(invalid);
}

QCoro::Task<void> AddContactsSheet::show(QPointer<QWidget> contexte, QString initialMode, ServicesContacts services)
{
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    auto feuille = showKovraSheet(contexte, constructeur(std::move(initialMode), std::move(services)), options);
    co_await std::move(feuille);
}

AddContactsSheet::AddContactsSheet(KovraSheet *sheet, QString initialMode, ServicesContacts services, QWidget *parent)
    : QWidget(parent), sheet_(sheet), services_(std::move(services)), mode_(std::move(initialMode))
{
    setObjectName(QStringLiteral("addContactsSheet"));
    const ServicesContacts defaut = ServicesContacts::application();
    const auto completer = [](auto &membre, const auto &valeur) {
        if (!membre)
            membre = valeur;
    };
    completer(services_.appeler, defaut.appeler);
    completer(services_.enregistrer, defaut.enregistrer);
    completer(services_.existant, defaut.existant);
    completer(services_.choisirFichier, defaut.choisirFichier);
    completer(services_.secteurs, defaut.secteurs);
    completer(services_.etapes, defaut.etapes);
    completer(services_.lireAutoRefresh, defaut.lireAutoRefresh);
    completer(services_.ecrireAutoRefresh, defaut.ecrireAutoRefresh);
    completer(services_.confirmerMiseAJour, defaut.confirmerMiseAJour);

    auto *dehors = new QVBoxLayout(this);
    dehors->setContentsMargins(0, 0, 0, 0);
    auto *defile = new QScrollArea;
    defile->setFrameShape(QFrame::NoFrame);
    defile->setWidgetResizable(true);
    defile->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    dehors->addWidget(defile);
    auto *contenu = new QWidget;
    defile->setWidget(contenu);
    auto *col = new QVBoxLayout(contenu);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(8);

    auto *titre = new QLabel(QStringLiteral("Enregistrer des contacts"));
    QFont f = titre->font();
    f.setPixelSize(18);
    f.setWeight(QFont::Bold);
    titre->setFont(f);
    col->addWidget(titre);
    col->addWidget(texteGris(QStringLiteral("Les contacts sont ajoutés à Kovra et enregistrés dans le CRM.")));

    auto *ligneModes = new QHBoxLayout;
    ligneModes->setSpacing(0);
    segments_ = new QButtonGroup(this);
    struct Segment
    {
        const QString &valeur;
        const char *libelle;
        const char *icone;
    };
    const Segment segments[] = {{kManuel, "Manuel", "person_add"},
                                {kFichier, "Excel", "upload_file"},
                                {kAbonnes, "Abonnés ZOMT", "cloud_download"}};
    for (const Segment &s : segments) {
        if (s.valeur == kAbonnes && !droitAbonnes())
            continue;
        auto *b = new QPushButton(Icones::icone(QString::fromLatin1(s.icone)), QString::fromUtf8(s.libelle));
        b->setObjectName(QStringLiteral("mode_") + s.valeur);
        b->setCheckable(true);
        b->setProperty("kovraRole", QStringLiteral("segment"));
        b->setProperty("mode", s.valeur);
        b->setMinimumHeight(36);
        segments_->addButton(b);
        ligneModes->addWidget(b, 1);
        const QString valeur = s.valeur;
        connect(b, &QPushButton::clicked, this, [this, valeur] { setMode(valeur); });
    }
    col->addLayout(ligneModes);

    pages_ = new QStackedWidget;
    auto *manuel = new QWidget;
    construireManuel(manuel);
    pages_->addWidget(manuel);
    auto *fichier = new QWidget;
    construireFichier(fichier);
    pages_->addWidget(fichier);
    auto *abonnes = new QWidget;
    construireAbonnes(abonnes);
    pages_->addWidget(abonnes);
    col->addWidget(pages_);

    enregistrer_ = new QPushButton;
    enregistrer_->setObjectName(QStringLiteral("enregistrerContacts"));
    enregistrer_->setProperty("kovraRole", QStringLiteral("filled"));
    enregistrer_->setMinimumHeight(44);
    connect(enregistrer_, &QPushButton::clicked, this,
            [this] { async::fireAndForget(enregistrer(), kTag); });
    col->addWidget(enregistrer_);
    col->addStretch(1);

    if (!modesOfferts().contains(mode_))
        mode_ = kManuel;
    setMode(mode_);
    chargerAuDemarrage();
}

QString AddContactsSheet::tenantId() const
{
    const AuthController *a = ContexteSession::instance().auth();
    return a && a->user() ? a->user()->tenantId() : QString();
}

bool AddContactsSheet::sectionZomt() const
{
    return house::isHouse(tenantId());
}

bool AddContactsSheet::droitAbonnes() const
{
    const AuthController *a = ContexteSession::instance().auth();
    const AppUser *u = a && a->user() ? &*a->user() : nullptr;
    return u && house::isHouse(u->tenantId()) && (u->isAdmin() || u->canSubscription());
}

QStringList AddContactsSheet::modesOfferts() const
{
    QStringList out{kManuel, kFichier};
    if (droitAbonnes())
        out.append(kAbonnes);
    return out;
}

void AddContactsSheet::construireManuel(QWidget *page)
{
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(0, 8, 0, 0);
    col->setSpacing(2);
    whatsapp_ = new ChampTelephone(ChampTelephone::Options{.format = FormatTelephone::Chiffres,
                                                           .libelle = QStringLiteral("Numéro WhatsApp"),
                                                           .aide = {},
                                                           .requis = false,
                                                           .validator = {}});
    whatsapp_->setObjectName(QStringLiteral("champWhatsapp"));
    col->addWidget(whatsapp_);
    nom_ = champ(QStringLiteral("champNom"), QStringLiteral("Nom du contact"));
    majusculesAuxMots(nom_);
    col->addWidget(etiquete(QStringLiteral("Nom du contact"), nom_));
    entreprise_ = champ(QStringLiteral("champEntreprise"), QStringLiteral("Nom de l'entreprise"),
                        QStringLiteral("Kin Market SARL"));
    majusculesAuxMots(entreprise_);
    col->addWidget(etiquete(QStringLiteral("Nom de l'entreprise"), entreprise_));
    secteur_ = new QComboBox;
    secteur_->setObjectName(QStringLiteral("choixSecteur"));
    secteur_->setMinimumHeight(38);
    col->addWidget(etiquete(QStringLiteral("Secteur d'activité"), secteur_));
    blocEtape_ = new QWidget;
    auto *colEtape = new QVBoxLayout(blocEtape_);
    colEtape->setContentsMargins(0, 0, 0, 0);
    etape_ = new QComboBox;
    etape_->setObjectName(QStringLiteral("choixEtape"));
    etape_->setMinimumHeight(38);
    colEtape->addWidget(etiquete(QStringLiteral("Étape de vente"), etape_));
    colEtape->addWidget(texteGris(QStringLiteral("Où en est ce prospect ? Alimente l'entonnoir et les objectifs.")));
    blocEtape_->hide();
    col->addWidget(blocEtape_);
    telAppel_ = new ChampTelephone(ChampTelephone::Options{.format = FormatTelephone::Chiffres,
                                                           .libelle = QStringLiteral("Téléphone d'appel"),
                                                           .aide = {},
                                                           .requis = false,
                                                           .validator = {}});
    telAppel_->setObjectName(QStringLiteral("champTelAppel"));
    col->addWidget(telAppel_);
    email_ = champ(QStringLiteral("champEmail"), QStringLiteral("Email"));
    email_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    col->addWidget(etiquete(QStringLiteral("Email"), email_));
    adresse_ = champ(QStringLiteral("champAdresse"), QStringLiteral("Adresse"));
    col->addWidget(etiquete(QStringLiteral("Adresse"), adresse_));

    zomt_ = new QWidget;
    zomt_->setObjectName(QStringLiteral("sectionZomt"));
    auto *colZomt = new QVBoxLayout(zomt_);
    colZomt->setContentsMargins(0, 8, 0, 0);
    auto *entete = new QLabel(QStringLiteral("Abonnement ZOMT"));
    QFont f = entete->font();
    f.setWeight(QFont::DemiBold);
    entete->setFont(f);
    colZomt->addWidget(entete);
    auto *ligne = new QHBoxLayout;
    idm_ = champ(QStringLiteral("champIdm"), QStringLiteral("Idm client"));
    idm_->setInputMethodHints(Qt::ImhDigitsOnly);
    ligne->addWidget(etiquete(QStringLiteral("Idm client"), idm_), 1);
    finAbonnement_ = champ(QStringLiteral("champFinAbonnement"), QStringLiteral("Fin d'abonnement"),
                           QStringLiteral("AAAA-MM-JJ"));
    finAbonnement_->setReadOnly(true);
    QAction *date = finAbonnement_->addAction(Icones::icone(QStringLiteral("calendar_today")), QLineEdit::TrailingPosition);
    connect(date, &QAction::triggered, this, [this, date] {
        if (!finAbonnement_->text().isEmpty()) {
            finAbonnement_->clear();
            date->setIcon(Icones::icone(QStringLiteral("calendar_today")));
            date->setToolTip({});
            return;
        }
        auto *d = new QDialog(window());
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->setWindowTitle(QStringLiteral("Fin d'abonnement"));
        auto *c = new QVBoxLayout(d);
        auto *cal = new QCalendarWidget;
        const int an = QDate::currentDate().year();
        cal->setDateRange(QDate(an - 5, 1, 1), QDate(an + 6, 1, 1));
        const QDate actuelle = QDate::fromString(finAbonnement_->text(), QStringLiteral("yyyy-MM-dd"));
        cal->setSelectedDate(actuelle.isValid() ? actuelle : QDate::currentDate());
        c->addWidget(cal);
        QPointer<QLineEdit> champFin(finAbonnement_);
        connect(cal, &QCalendarWidget::activated, d, [d, champFin, date](const QDate &jour) {
            if (champFin) {
                champFin->setText(jour.toString(QStringLiteral("yyyy-MM-dd")));
                date->setIcon(Icones::icone(QStringLiteral("clear")));
                date->setToolTip(QStringLiteral("Effacer la date"));
            }
            d->accept();
        });
        d->open();
    });
    ligne->addWidget(etiquete(QStringLiteral("Fin d'abonnement"), finAbonnement_), 1);
    colZomt->addLayout(ligne);
    montant_ = champ(QStringLiteral("champMontant"), QStringLiteral("Montant d'abonnement (USD / mois)"),
                     QStringLiteral("12"));
    colZomt->addWidget(etiquete(QStringLiteral("Montant d'abonnement (USD / mois)"), montant_));
    zomt_->setVisible(sectionZomt());
    col->addWidget(zomt_);
}

void AddContactsSheet::construireFichier(QWidget *page)
{
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(0, 8, 0, 0);
    col->setSpacing(8);
    auto *modele = new QPushButton(Icones::icone(QStringLiteral("download")), QStringLiteral("Télécharger le modèle Excel"));
    modele->setObjectName(QStringLiteral("telechargerModele"));
    modele->setProperty("kovraRole", QStringLiteral("outlined"));
    connect(modele, &QPushButton::clicked, this, [this] { async::fireAndForget(telechargerModele(), kTag); });
    col->addWidget(modele);
    fichier_ = new QPushButton(Icones::icone(QStringLiteral("upload")), QStringLiteral("Choisir un fichier (CSV / XLSX)"));
    fichier_->setObjectName(QStringLiteral("choisirFichier"));
    fichier_->setProperty("kovraRole", QStringLiteral("outlined"));
    connect(fichier_, &QPushButton::clicked, this, [this] { async::fireAndForget(choisirFichier(), kTag); });
    col->addWidget(fichier_);
    detectes_ = new QLabel;
    detectes_->setObjectName(QStringLiteral("contactsDetectes"));
    QFont f = detectes_->font();
    f.setWeight(QFont::DemiBold);
    detectes_->setFont(f);
    detectes_->hide();
    col->addWidget(detectes_);
    etapeImport_ = new QComboBox;
    etapeImport_->setObjectName(QStringLiteral("etapeImport"));
    etapeImport_->setMinimumHeight(38);
    etapeImport_->hide();
    col->addWidget(etapeImport_);
    invalides_ = new QCheckBox(QStringLiteral("Importer les fiches au numéro invalide (à corriger)"));
    invalides_->setObjectName(QStringLiteral("garderInvalides"));
    invalides_->setChecked(true);
    col->addWidget(invalides_);
    col->addWidget(texteGris(QStringLiteral("Elles sont créées avec la mention « Numéro invalide » et le numéro lu tel "
                                            "quel. Aucun message WhatsApp ne leur est envoyé tant que leur numéro n'a "
                                            "pas été corrigé.")));
    col->addWidget(texteGris(QStringLiteral(
        "Le numéro WhatsApp identifie le contact : indiquez-le sur chaque ligne. Sans numéro valable, la fiche est tout "
        "de même créée si l'option ci-dessus est cochée, puis signalée pour correction. Colonnes reconnues : Nom, "
        "Entreprise, Téléphone d'appel, Email, Adresse, Secteur, Étape de vente, Idm client, Fin abonnement "
        "(AAAA-MM-JJ ou JJ/MM/AAAA). Une cellule vide reste vide : rien d'existant n'est effacé. Sans ligne "
        "d'en-tête, seuls le numéro et le nom sont devinés.")));
}

void AddContactsSheet::construireAbonnes(QWidget *page)
{
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(0, 8, 0, 0);
    col->setSpacing(8);
    col->addWidget(texteGris(QStringLiteral(
        "Importe tous les abonnés ZOMT : les fiches au statut Client sont placées à l'étape gagnante du pipeline, les "
        "autres à l'étape Prospects ZOMT. Chaque fiche reçoit son idm, sa date de fin et son montant d'abonnement, "
        "l'entreprise, le secteur, l'adresse et l'e-mail. Relançable sans risque : une fiche existante est complétée, "
        "jamais écrasée par du vide, et une étape déjà posée n'est pas déplacée.")));
    invalidesAbonnes_ = new QCheckBox(QStringLiteral("Importer les fiches au numéro invalide (à corriger)"));
    invalidesAbonnes_->setChecked(true);
    connect(invalidesAbonnes_, &QCheckBox::toggled, invalides_, &QCheckBox::setChecked);
    connect(invalides_, &QCheckBox::toggled, invalidesAbonnes_, &QCheckBox::setChecked);
    col->addWidget(invalidesAbonnes_);
    importer_ = new QPushButton;
    importer_->setObjectName(QStringLiteral("importerAbonnes"));
    importer_->setProperty("kovraRole", QStringLiteral("filled"));
    importer_->setMinimumHeight(44);
    connect(importer_, &QPushButton::clicked, this, [this] { async::fireAndForget(importerAbonnes(), kTag); });
    col->addWidget(importer_);
    rafraichir_ = new QPushButton;
    rafraichir_->setObjectName(QStringLiteral("actualiserInfos"));
    rafraichir_->setProperty("kovraRole", QStringLiteral("outlined"));
    connect(rafraichir_, &QPushButton::clicked, this, [this] { async::fireAndForget(actualiserInfos(), kTag); });
    col->addWidget(rafraichir_);
    auto_ = new QCheckBox(QStringLiteral("Actualisation automatique (toutes les 48 h)"));
    auto_->setObjectName(QStringLiteral("autoRefresh"));
    connect(auto_, &QCheckBox::clicked, this, [this](bool v) { async::fireAndForget(setAutoRefresh(v), kTag); });
    col->addWidget(auto_);
    col->addWidget(texteGris(QStringLiteral("Entreprise, adresse, e-mail et téléphone d'appel sont resynchronisés "
                                            "depuis ZOMT toutes les 48 heures.")));
}

void AddContactsSheet::chargerAuDemarrage()
{
    const QString tenant = tenantId();
    QPointer<AddContactsSheet> moi(this);
    const auto secteurs = [](QPointer<AddContactsSheet> moi, ServicesContacts s, QString t) -> QCoro::Task<void> {
        try {
            auto lecture = s.secteurs(t);
            const QStringList noms = co_await std::move(lecture);
            if (!moi)
                co_return;
            moi->secteur_->clear();
            moi->secteur_->addItem(QString(), QString());
            for (const QString &n : noms)
                moi->secteur_->addItem(n, n);
        } catch (...) {
        }
    };
    const auto etapes = [](QPointer<AddContactsSheet> moi, ServicesContacts s, QString t) -> QCoro::Task<void> {
        try {
            auto lecture = s.etapes(t);
            const QStringList noms = co_await std::move(lecture);
            if (!moi || noms.isEmpty())
                co_return;
            moi->etape_->clear();
            moi->etape_->addItem(QStringLiteral("— Hors pipeline —"), QString());
            moi->etapeImport_->clear();
            moi->etapeImport_->addItem(QStringLiteral("Selon la colonne « Étape de vente » du fichier"), QString());
            for (const QString &n : noms) {
                moi->etape_->addItem(n, n);
                moi->etapeImport_->addItem(QStringLiteral("Tous → %1").arg(n), n);
            }
            moi->blocEtape_->show();
            moi->etapeImport_->show();
        } catch (...) {
        }
    };
    const auto zomt = [](QPointer<AddContactsSheet> moi, ServicesContacts s, QString t) -> QCoro::Task<void> {
        try {
            auto lecture = s.lireAutoRefresh(t);
            const bool v = co_await std::move(lecture);
            if (moi) {
                moi->autoRefresh_ = v;
                moi->actualiser();
            }
        } catch (...) {
        }
    };
    async::fireAndForget(secteurs(moi, services_, tenant), kTag);
    async::fireAndForget(etapes(moi, services_, tenant), kTag);
    if (droitAbonnes())
        async::fireAndForget(zomt(moi, services_, tenant), kTag);
}

void AddContactsSheet::setMode(const QString &mode)
{
    if (!modesOfferts().contains(mode))
        return;
    mode_ = mode;
    for (QAbstractButton *b : segments_->buttons())
        b->setChecked(b->property("mode").toString() == mode);
    pages_->setCurrentIndex(mode == kManuel ? 0 : mode == kFichier ? 1 : 2);
    actualiser();
}

void AddContactsSheet::actualiser()
{
    enregistrer_->setVisible(mode_ != kAbonnes);
    enregistrer_->setText(saving_ ? QStringLiteral("Enregistrement…") : QStringLiteral("Enregistrer"));
    enregistrer_->setIcon(Icones::icone(saving_ ? QStringLiteral("hourglass_top") : QStringLiteral("save"), Qt::white));
    enregistrer_->setEnabled(!saving_ && (mode_ != kFichier || !contacts_.isEmpty()));
    fichier_->setText(nomFichier_ ? *nomFichier_ : QStringLiteral("Choisir un fichier (CSV / XLSX)"));
    detectes_->setVisible(!contacts_.isEmpty());
    detectes_->setText(QStringLiteral("%1 contact(s) détecté(s).").arg(contacts_.size()));
    importer_->setText(importing_ ? QStringLiteral("Import en cours…") : QStringLiteral("Importer les abonnés ZOMT"));
    importer_->setIcon(Icones::icone(importing_ ? QStringLiteral("hourglass_top") : QStringLiteral("cloud_download"),
                                     Qt::white));
    importer_->setEnabled(!importing_);
    rafraichir_->setText(refreshing_ ? QStringLiteral("Actualisation en cours…")
                                     : QStringLiteral("🔄 Actualiser les infos entreprise depuis ZOMT"));
    rafraichir_->setEnabled(!refreshing_ && !importing_);
    auto_->setChecked(autoRefresh_);
}

void AddContactsSheet::dire(const QString &texte, int dureeMs, bool succes)
{
    MessagerAuPremierPlan::afficher(this, succes ? BarreMessage::succes(texte, dureeMs) : BarreMessage::info(texte, dureeMs));
}

void AddContactsSheet::fermer()
{
    if (sheet_)
        sheet_->fermer();
}

QCoro::Task<void> AddContactsSheet::enregistrer()
{
    QPointer<AddContactsSheet> moi(this);
    if (saving_)
        co_return;
    if (mode_ == kFichier) {
        if (contacts_.isEmpty())
            co_return;
        saving_ = true;
        actualiser();
        QVariantList liste;
        for (const ContactImporte &c : std::as_const(contacts_))
            liste.append(c.toMap());
        QVariantMap charge{{QStringLiteral("contacts"), liste},
                           {QStringLiteral("overwrite"), overwrite_},
                           {QStringLiteral("keepInvalid"), invalides_->isChecked()}};
        const QString etape = etapeImport_->currentData().toString();
        if (!etape.isEmpty())
            charge.insert(QStringLiteral("assignStage"), etape);
        try {
            auto appel = services_.appeler(QStringLiteral("importContacts"), charge);
            const QVariantMap r = co_await std::move(appel);
            if (!moi)
                co_return;
            const int invalides = entier(r, "invalid");
            moi->dire(texteImport(entier(r, "created"), entier(r, "updated"), invalides), invalides > 0 ? 10000 : 4000,
                      true);
            moi->saving_ = false;
            moi->fermer();
        } catch (...) {
            if (!moi)
                co_return;
            moi->dire(QStringLiteral("Échec : ") + messageErreur(std::current_exception()));
            moi->saving_ = false;
            moi->actualiser();
        }
        co_return;
    }

    const QString chiffres = asciiDigits(whatsapp_->valeur());
    if (chiffres.size() < 8) {
        dire(QStringLiteral("Numéro invalide."));
        co_return;
    }
    auto recherche = services_.existant(tenantId(), chiffres);
    const std::optional<QString> existant = co_await std::move(recherche);
    if (!moi)
        co_return;
    if (existant) {
        auto question = services_.confirmerMiseAJour(QPointer<QWidget>(moi.data()), *existant);
        const bool oui = co_await std::move(question);
        if (!moi || !oui)
            co_return;
        overwrite_ = true;
    }
    saving_ = true;
    actualiser();
    FicheClient fiche;
    fiche.name = nom_->text().trimmed();
    fiche.entreprise = entreprise_->text().trimmed();
    fiche.telAppel = telAppel_->valeur().trimmed();
    fiche.email = email_->text().trimmed();
    fiche.adresse = adresse_->text().trimmed();
    fiche.secteur = secteur_->currentData().toString();
    fiche.stage = etape_->currentData().toString();
    fiche.idmClient = idm_->text().trimmed();
    fiche.finAbonnement = finAbonnement_->text().trimmed();
    fiche.montantAbonnement = montant_->text().trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    try {
        auto envoi = services_.enregistrer(chiffres, fiche, overwrite_);
        const ResultatEnregistrement r = co_await std::move(envoi);
        if (!moi)
            co_return;
        moi->dire(r.enFile ? QStringLiteral("Client enregistré sur cet appareil ⏳ — il partira au retour du réseau.")
                           : QStringLiteral("%1 ajouté(s), %2 mis à jour ✅").arg(r.created).arg(r.updated),
                  4000, true);
        moi->saving_ = false;
        moi->fermer();
    } catch (...) {
        if (!moi)
            co_return;
        moi->dire(QStringLiteral("Échec : ") + messageErreur(std::current_exception()));
        moi->saving_ = false;
        moi->actualiser();
    }
}

QCoro::Task<void> AddContactsSheet::choisirFichier()
{
    QPointer<AddContactsSheet> moi(this);
    auto choix = services_.choisirFichier(this);
    const std::optional<FichierChoisi> fichier = co_await std::move(choix);
    if (!moi || !fichier || fichier->octets.isEmpty())
        co_return;
    const int point = int(fichier->nom.lastIndexOf(QLatin1Char('.')));
    const QString extension = point >= 0 ? fichier->nom.mid(point + 1) : QString();
    try {
        auto lecture = ContactRepository::lisFichierEnArriere(fichier->octets, extension);
        QList<ContactImporte> contacts = co_await std::move(lecture);
        if (!moi)
            co_return;
        moi->contacts_ = std::move(contacts);
        moi->nomFichier_ = fichier->nom;
        moi->actualiser();
    } catch (...) {
        if (moi)
            moi->dire(QStringLiteral("Fichier illisible."));
    }
}

QCoro::Task<void> AddContactsSheet::telechargerModele()
{
    QPointer<AddContactsSheet> moi(this);
    try {
        const QString chemin = AppFolders::documentsDir() + QStringLiteral("/kovra_modele_contacts.xlsx");
        QSaveFile f(chemin);
        if (!f.open(QIODevice::WriteOnly))
            throw std::runtime_error(f.errorString().toStdString());
        f.write(ContactRepository::buildTemplateXlsx());
        if (!f.commit())
            throw std::runtime_error(f.errorString().toStdString());
        dire(QStringLiteral("Modèle enregistré : %1").arg(chemin));
        ExternalLinks::open(QUrl::fromLocalFile(chemin));
    } catch (const std::exception &e) {
        if (moi)
            dire(QStringLiteral("Modèle indisponible : %1").arg(QString::fromUtf8(e.what())));
    }
    co_return;
}

QCoro::Task<void> AddContactsSheet::importerAbonnes()
{
    QPointer<AddContactsSheet> moi(this);
    if (importing_)
        co_return;
    importing_ = true;
    actualiser();
    std::exception_ptr echec;
    try {
        auto appel = services_.appeler(QStringLiteral("importSubscribers"),
                                       {{QStringLiteral("keepInvalid"), invalides_->isChecked()}});
        const QVariantMap r = co_await std::move(appel);
        QString texte = QStringLiteral("Abonnés importés : %1 créé(s), %2 mis à jour, %3 client(s)")
                            .arg(entier(r, "created"))
                            .arg(entier(r, "updated"))
                            .arg(entier(r, "clients"));
        if (entier(r, "skipped") > 0)
            texte += QStringLiteral(", %1 ignoré(s)").arg(entier(r, "skipped"));
        texte += QLatin1Char('.') + noticeInvalides(entier(r, "invalid"));
        if (moi) {
            moi->dire(texte, 10000, true);
            moi->importing_ = false;
            moi->fermer();
        }
    } catch (...) {
        echec = std::current_exception();
    }
    if (!echec)
        co_return;
    if (moi) {
        moi->importing_ = false;
        moi->actualiser();
    }
    auto erreur = afficherErreurRacine(echec);
    co_await std::move(erreur);
}

QCoro::Task<void> AddContactsSheet::actualiserInfos()
{
    QPointer<AddContactsSheet> moi(this);
    if (refreshing_)
        co_return;
    refreshing_ = true;
    actualiser();
    std::exception_ptr echec;
    try {
        auto appel = services_.appeler(QStringLiteral("refreshZomtInfo"), {});
        const QVariantMap r = co_await std::move(appel);
        if (moi)
            moi->dire(QStringLiteral("Infos entreprise actualisées : %1 fiche(s) rapprochée(s), %2 mise(s) à jour.")
                          .arg(entier(r, "matched"))
                          .arg(entier(r, "updated")),
                      8000, true);
    } catch (...) {
        echec = std::current_exception();
    }
    if (moi) {
        moi->refreshing_ = false;
        moi->actualiser();
    }
    if (echec) {
        auto erreur = afficherErreurRacine(echec);
        co_await std::move(erreur);
    }
}

QCoro::Task<void> AddContactsSheet::setAutoRefresh(bool valeur)
{
    QPointer<AddContactsSheet> moi(this);
    autoRefresh_ = valeur;
    actualiser();
    try {
        auto ecriture = services_.ecrireAutoRefresh(tenantId(), valeur);
        co_await std::move(ecriture);
    } catch (...) {
        if (moi) {
            moi->autoRefresh_ = !valeur;
            moi->actualiser();
            moi->dire(QStringLiteral("Réglage non enregistré : ") + messageErreur(std::current_exception()));
        }
    }
}

} // namespace kovra
