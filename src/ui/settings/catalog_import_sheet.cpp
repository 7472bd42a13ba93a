#include "ui/settings/catalog_import_sheet.h"

#include "data/category_repository.h"
#include "data/city_repository.h"
#include "services/import/catalog_import.h"
#include "theme/kovra_theme.h"
#include "ui/common/attente_fermeture.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/common/rangement_fichier.h"
#include "ui/common/typo.h"
#include "ui/settings/encart.h"
#include "ui/stock/stock_ouverture_sheet.h"
#include "utils/async.h"
#include "utils/log.h"
#include "utils/worker_thread.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("IMPORT CATALOGUE");

QLabel *texte(const QString &t, qreal taille = 13.5, int poids = -1)
{
    auto *l = new QLabel(t);
    l->setWordWrap(true);
    l->setFont(policeDeTaille(l->font(), taille, poids));
    return l;
}

QLabel *discret(const QString &t)
{
    QLabel *l = texte(t, 12.5);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, KovraTheme::current().onSurfaceVariant);
    l->setPalette(p);
    return l;
}

// A numbered step: its number in a red badge, then its title, its
// explanation and its control.
QWidget *etape(const QString &numero, const QString &titre, const QString &explication, QWidget *action)
{
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    auto *pastille = new QLabel(numero);
    pastille->setFixedSize(28, 28);
    pastille->setAlignment(Qt::AlignCenter);
    pastille->setFont(policeDeTaille(pastille->font(), 13.5, QFont::Bold));
    pastille->setStyleSheet(QStringLiteral("QLabel { color: %1; background-color: %2; border-radius: 14px; }")
                                .arg(KovraTheme::css(Encart::kRouge), KovraTheme::css(QColor(0xE4, 0x32, 0x2B, 0x26))));
    h->addWidget(pastille, 0, Qt::AlignTop);
    auto *v = new QVBoxLayout;
    v->setSpacing(4);
    v->addWidget(texte(titre, 14.5, QFont::DemiBold));
    v->addWidget(discret(explication));
    auto *ligne = new QHBoxLayout;
    ligne->addWidget(action);
    ligne->addStretch(1);
    v->addLayout(ligne);
    h->addLayout(v, 1);
    return w;
}

// The new categories, one rounded chip each, wrapped to the width.
class PucesCategories : public QWidget
{
public:
    explicit PucesCategories(QStringList noms) : noms_(std::move(noms))
    {
        setObjectName(QStringLiteral("nouvellesCategories"));
        setFont(policeDeTaille(font(), 13));
        QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
        p.setHeightForWidth(true);
        setSizePolicy(p);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largeur) const override { return placer(largeur).second; }
    QSize sizeHint() const override { return {400, heightForWidth(400)}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor violet = Encart::kViolet;
        QColor fond = violet;
        fond.setAlphaF(0.10);
        for (const auto &[rect, nom] : placer(width()).first) {
            p.setPen(Qt::NoPen);
            p.setBrush(fond);
            p.drawRoundedRect(rect, rect.height() / 2.0, rect.height() / 2.0);
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(rect, Qt::AlignCenter, nom);
        }
    }

private:
    std::pair<QList<std::pair<QRectF, QString>>, int> placer(int largeur) const
    {
        const QFontMetrics fm(font());
        const int h = fm.height() + 12;
        QList<std::pair<QRectF, QString>> out;
        int x = 0, y = 0;
        for (const QString &nom : noms_) {
            const QString court = fm.elidedText(nom, Qt::ElideRight, std::max(60, largeur - 24));
            const int w = fm.horizontalAdvance(court) + 24;
            if (x > 0 && x + w > largeur) {
                x = 0;
                y += h + 6;
            }
            out.append({QRectF(x, y, w, h), court});
            x += w + 6;
        }
        return {out, noms_.isEmpty() ? 0 : y + h};
    }

    QStringList noms_;
};

// A scroll area as tall as its content for the width it is given, so that
// the sheet's height follows the content up to the window's.
class DefilementAuContenu : public QScrollArea
{
public:
    bool hasHeightForWidth() const override { return widget() != nullptr; }
    int heightForWidth(int largeur) const override
    {
        QWidget *w = widget();
        if (!w)
            return QScrollArea::heightForWidth(largeur);
        // The section of the plan changes under it: no cached answer.
        if (QLayout *l = w->layout())
            l->invalidate();
        return w->hasHeightForWidth() ? w->heightForWidth(largeur) : w->sizeHint().height();
    }
    QSize sizeHint() const override
    {
        return widget() ? QSize(widget()->sizeHint().width(), heightForWidth(width())) : QScrollArea::sizeHint();
    }
};

QCoro::Task<std::optional<FichierChoisi>> choisirClasseurSysteme(QWidget *contexte)
{
    auto *d = new QFileDialog(contexte ? contexte->window() : nullptr, QStringLiteral("Choisir un classeur Excel"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setFileMode(QFileDialog::ExistingFile);
    d->setNameFilter(QStringLiteral("Classeur Excel (*.xlsx *.xls)"));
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

// The opening-stock sheet's answer is not used.
QCoro::Task<void> poserStockOuverture(QPointer<QWidget> contexte, QString tenantId)
{
    co_await StockOuvertureSheet::ouvrir(contexte, tenantId);
}

QString texteEchec(const std::exception &e)
{
    if (const auto *i = dynamic_cast<const ImportInterrompu *>(&e))
        return i->message();
    if (const auto *i = dynamic_cast<const import::FichierIlisible *>(&e))
        return i->message();
    return messageErreur(e);
}

} // namespace

ServicesImportCatalogue &ServicesImportCatalogue::application()
{
    static ServicesImportCatalogue s = [] {
        ServicesImportCatalogue d;
        d.choisirFichier = choisirClasseurSysteme;
        return d;
    }();
    return s;
}

QCoro::Task<std::optional<bool>> CatalogImportSheet::ouvrir(QPointer<QWidget> contexte, CatalogRepository depot)
{
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    auto feuille = showKovraSheet(contexte, [depot, contexte](KovraSheet &sheet) {
        return new CatalogImportSheet(&sheet, depot, contexte);
    }, options);
    const std::optional<QVariant> valeur = co_await std::move(feuille);
    if (valeur && valeur->toBool())
        co_return true;
    co_return std::nullopt;
}

CatalogImportSheet::CatalogImportSheet(KovraSheet *sheet, CatalogRepository depot, QPointer<QWidget> contexte,
                                       QWidget *parent)
    : QWidget(parent)
    , sheet_(sheet)
    , depot_(std::move(depot))
    , contexte_(std::move(contexte))
{
    setObjectName(QStringLiteral("catalogImportSheet"));
    auto *dehors = new QVBoxLayout(this);
    dehors->setContentsMargins(0, 0, 0, 0);
    auto *defile = new DefilementAuContenu;
    defile_ = defile;
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    defile->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    defile->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    defile->viewport()->setAutoFillBackground(false);
    auto *corps = new QWidget;
    corps->setAutoFillBackground(false);
    auto *c = new QVBoxLayout(corps);
    c->setContentsMargins(22, 18, 22, 20);
    c->setSpacing(14);

    auto *titre = texte(kTitre, 19, QFont::Bold);
    titre->setObjectName(QStringLiteral("titreImport"));
    c->addWidget(titre);
    c->addWidget(discret(QStringLiteral(
        "Reprenez votre catalogue déjà tenu ailleurs, depuis un classeur Excel. Les produits et les services se "
        "distinguent par la colonne « Type », et les catégories nommées dans le fichier se créent toutes seules.")));

    modele_ = new QPushButton(Icones::icone(QStringLiteral("download")), QStringLiteral("Modèle Excel"));
    modele_->setObjectName(QStringLiteral("boutonModele"));
    modele_->setProperty("kovraRole", QStringLiteral("outlined"));
    modele_->setCursor(Qt::PointingHandCursor);
    connect(modele_, &QPushButton::clicked, this, &CatalogImportSheet::_modele);
    c->addWidget(etape(QStringLiteral("1"), QStringLiteral("Téléchargez le modèle"),
                       QStringLiteral("Il contient les colonnes attendues, quatre exemples et un mode d'emploi en "
                                      "seconde feuille."),
                       modele_));

    fichier_ = new QPushButton(Icones::icone(QStringLiteral("upload_file")), QStringLiteral("Parcourir…"));
    fichier_->setObjectName(QStringLiteral("boutonFichier"));
    fichier_->setProperty("kovraRole", QStringLiteral("outlined"));
    fichier_->setCursor(Qt::PointingHandCursor);
    connect(fichier_, &QPushButton::clicked, this, &CatalogImportSheet::_choisir);
    c->addWidget(etape(QStringLiteral("2"), QStringLiteral("Choisissez votre fichier"),
                       QStringLiteral("Vous pouvez déplacer ou retirer des colonnes : elles sont reconnues par leur "
                                      "nom, pas par leur position."),
                       fichier_));

    travail_ = new QWidget;
    travail_->setObjectName(QStringLiteral("travail"));
    auto *tv = new QVBoxLayout(travail_);
    tv->setContentsMargins(0, 0, 0, 0);
    tv->setSpacing(4);
    travailTexte_ = discret({});
    progression_ = new QProgressBar;
    progression_->setRange(0, 1000);
    progression_->setTextVisible(false);
    progression_->setFixedHeight(6);
    tv->addWidget(travailTexte_);
    tv->addWidget(progression_);
    travail_->setVisible(false);
    c->addWidget(travail_);

    erreur_ = new Encart(Encart::kRouge, QStringLiteral("error_outline"), {}, true);
    erreur_->setObjectName(QStringLiteral("erreurImport"));
    c->addWidget(erreur_);

    section_ = new QWidget;
    section_->setObjectName(QStringLiteral("sectionPlan"));
    sectionColonne_ = new QVBoxLayout(section_);
    sectionColonne_->setContentsMargins(0, 0, 0, 0);
    sectionColonne_->setSpacing(12);
    c->addWidget(section_);

    importer_ = new QPushButton(QStringLiteral("Importer"));
    importer_->setObjectName(QStringLiteral("boutonImporter"));
    importer_->setProperty("kovraRole", QStringLiteral("raised"));
    importer_->setIcon(Icones::icone(QStringLiteral("file_upload"), Qt::white));
    importer_->setMinimumHeight(46);
    importer_->setCursor(Qt::PointingHandCursor);
    auto *bh = new QHBoxLayout(importer_);
    bh->setContentsMargins(16, 0, 0, 0);
    anneau_ = new IndicateurProgression(18);
    anneau_->setCouleur(Qt::white);
    anneau_->setVisible(false);
    bh->addWidget(anneau_, 0, Qt::AlignLeft | Qt::AlignVCenter);
    bh->addStretch(1);
    connect(importer_, &QPushButton::clicked, this, &CatalogImportSheet::_importer);
    c->addWidget(importer_);
    c->addStretch(1);

    defile->setWidget(corps);
    dehors->addWidget(defile);
    refresh();
    async::fireAndForget(_lireVilles(), kTag);
}

CatalogImportSheet::~CatalogImportSheet() = default;

QCoro::Task<void> CatalogImportSheet::_lireVilles()
{
    QPointer<CatalogImportSheet> self(this);
    const CityRepository villes(depot_.tenantId());
    std::optional<QList<City>> lues;
    try {
        lues = co_await villes.fetch();
    } catch (const std::exception &e) {
        log::failure(kTag, QStringLiteral("succursales illisibles, import sans choix de succursale"),
                     QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    villesLues_ = true;
    if (lues) {
        branches_ = *lues;
        checkedBranches_.clear();
        for (const City &v : branches_)
            checkedBranches_.insert(v.cityId);
    }
    refresh();
}

void CatalogImportSheet::setBusy(bool busy, const QString &travail)
{
    busy_ = busy;
    travailTexte_->setText(travail);
    progression_->setValue(0);
    travail_->setVisible(busy && !travail.isEmpty());
    refresh();
}

void CatalogImportSheet::avancer(int pourMille) { progression_->setValue(std::clamp(pourMille, 0, 1000)); }

void CatalogImportSheet::_choisir()
{
    if (!busy_)
        async::fireAndForget(lire(QPointer<CatalogImportSheet>(this)), kTag);
}

QCoro::Task<void> CatalogImportSheet::lire(QPointer<CatalogImportSheet> self)
{
    const ServicesImportCatalogue services = ServicesImportCatalogue::application();
    if (!services.choisirFichier)
        co_return;
    auto choix = services.choisirFichier(this);
    const std::optional<FichierChoisi> fichier = co_await std::move(choix);
    if (!self || !fichier || fichier->octets.isEmpty() || busy_)
        co_return;
    error_.clear();
    setBusy(true, QStringLiteral("Lecture de « %1 »…").arg(fichier->nom));
    const CatalogRepository depot = depot_;
    auto lu = std::make_shared<std::atomic<int>>(0);
    QTimer suivi;
    connect(&suivi, &QTimer::timeout, this, [this, lu] { avancer(lu->load()); });
    suivi.start(100);
    std::optional<PlanImport> plan;
    QString erreur;
    try {
        const QByteArray octets = fichier->octets;
        auto analyse = async::onWorkerThread<import::AnalyseCatalogue>(
            [octets, lu] { return import::analyserCatalogue(octets, [lu](int p) { lu->store(p); }); });
        const import::AnalyseCatalogue a = co_await std::move(analyse);
        auto actifs = depot.fetchActive();
        const QList<CatalogItem> articles = co_await std::move(actifs);
        auto categories = CategoryRepository(depot.tenantId()).fetch(true);
        const QList<Categorie> toutes = co_await std::move(categories);
        plan = import::planifierImport(a, toutes, articles);
    } catch (const std::exception &e) {
        erreur = QStringLiteral("Fichier illisible : ") + texteEchec(e);
    }
    if (!self)
        co_return;
    suivi.stop();
    if (plan) {
        fileName_ = fichier->nom;
        plan_ = std::move(plan);
        log::line(kTag, QStringLiteral("« %1 » : %2 à ajouter, %3 à mettre à jour, %4 ligne(s) ignorée(s)")
                            .arg(fileName_)
                            .arg(plan_->aCreer.size())
                            .arg(plan_->aMettreAJour.size())
                            .arg(plan_->messages.size()));
    } else {
        error_ = erreur;
    }
    setBusy(false);
}

PlanImport CatalogImportSheet::_planPourLesSuccursales(const PlanImport &plan, const QList<City> &branches,
                                                       const QSet<QString> &checkedBranches, bool applyToExisting)
{
    if (branches.size() <= 1)
        return plan;
    QStringList masques;
    for (const City &v : branches)
        if (!checkedBranches.contains(v.cityId))
            masques.append(v.cityId);
    if (masques.isEmpty() && !applyToExisting)
        return plan;
    PlanImport p = plan;
    for (CatalogItem &i : p.aCreer)
        i.masqueDans = masques;
    if (applyToExisting)
        for (CatalogItem &i : p.aMettreAJour)
            i.masqueDans = masques;
    return p;
}

QString CatalogImportSheet::texteBouton(const std::optional<PlanImport> &plan)
{
    if (!plan || plan->vide())
        return QStringLiteral("Importer");
    return QStringLiteral("Importer %1 référence(s)").arg(plan->aCreer.size() + plan->aMettreAJour.size());
}

QString CatalogImportSheet::texteSucces(const ResultatImportCatalogue &r, int categories)
{
    QString t = QStringLiteral("%1 ajouté(s), %2 mis à jour").arg(r.crees).arg(r.majs);
    if (categories > 0)
        t += QStringLiteral(", %1 catégorie(s) créée(s)").arg(categories);
    return t + QLatin1Char('.');
}

void CatalogImportSheet::_importer()
{
    if (busy_ || !plan_ || plan_->vide())
        return;
    if (branches_.size() >= 2 && checkedBranches_.isEmpty())
        return;
    async::fireAndForget(ecrire(QPointer<CatalogImportSheet>(this)), kTag);
}

QCoro::Task<void> CatalogImportSheet::ecrire(QPointer<CatalogImportSheet> self)
{
    const CatalogRepository depot = depot_;
    const QPointer<QWidget> contexte = contexte_;
    KovraSheet *sheet = sheet_;
    error_.clear();
    setBusy(true, QStringLiteral("Écriture du catalogue…"));
    QString erreur;
    std::optional<ResultatImportCatalogue> resultat;
    PlanImport aEcrire;
    try {
        // The new items get their document ids once: a run stopped part-way
        // and run again writes the same documents rather than doubles.
        plan_ = depot.identifierCreations(*plan_);
        aEcrire = _planPourLesSuccursales(*plan_, branches_, checkedBranches_, applyToExisting_);
        const int total = int(aEcrire.aCreer.size() + aEcrire.aMettreAJour.size());
        auto ecriture = depot.appliquerImport(aEcrire, [self, total](int ecrits) {
            if (self && total > 0)
                self->avancer(int(1000LL * ecrits / total));
        });
        resultat = co_await std::move(ecriture);
    } catch (const std::exception &e) {
        erreur = texteEchec(e);
    }
    if (!self)
        co_return;
    if (!resultat) {
        log::line(kTag, QStringLiteral("import arrêté : %1").arg(erreur));
        error_ = erreur;
        setBusy(false);
        co_return;
    }
    const int categories = int(aEcrire.categoriesACreer.size());
    int aPoser = 0;
    for (const QList<CatalogItem> *liste : {&aEcrire.aCreer, &aEcrire.aMettreAJour})
        for (const CatalogItem &i : *liste)
            if (i.isProduct() && i.qte >= 1)
                ++aPoser;
    const QString tenantId = depot.tenantId();
    log::line(kTag, QStringLiteral("%1 article(s) ajouté(s), %2 mis à jour").arg(resultat->crees).arg(resultat->majs));
    busy_ = false;
    if (sheet)
        sheet->fermer(true);
    MessagerAuPremierPlan::afficher(contexte, BarreMessage::succes(texteSucces(*resultat, categories)));
    if (aPoser > 0)
        async::fireAndForget(poserStockOuverture(contexte, tenantId), kTag);
}

void CatalogImportSheet::_modele()
{
    if (!busy_)
        async::fireAndForget(ranger(QPointer<CatalogImportSheet>(this)), kTag);
}

QCoro::Task<void> CatalogImportSheet::ranger(QPointer<CatalogImportSheet> self)
{
    error_.clear();
    setBusy(true);
    QString erreur;
    try {
        const QByteArray octets = import::construireModeleCatalogue();
        auto rangement = rangerFichier(this, octets, kNomModele);
        const ResultatRangement r = co_await std::move(rangement);
        if (self)
            annoncerRangement(self, r, QStringLiteral("Modèle"));
    } catch (const std::exception &e) {
        erreur = QStringLiteral("Modèle indisponible : ") + texteEchec(e);
    }
    if (!self)
        co_return;
    error_ = erreur;
    setBusy(false);
}

void CatalogImportSheet::cocher(const QString &cityId, bool coche)
{
    if (coche)
        checkedBranches_.insert(cityId);
    else
        checkedBranches_.remove(cityId);
    refresh();
}

void CatalogImportSheet::toutCocher(bool coche)
{
    checkedBranches_.clear();
    if (coche)
        for (const City &v : branches_)
            checkedBranches_.insert(v.cityId);
    refresh();
}

void CatalogImportSheet::setApplyToExisting(bool on)
{
    applyToExisting_ = on;
    refresh();
}

QWidget *CatalogImportSheet::_choixSuccursales()
{
    auto *boite = new QFrame;
    boite->setObjectName(QStringLiteral("choixSuccursales"));
    boite->setStyleSheet(QStringLiteral("QFrame#choixSuccursales { border: 1px solid %1; border-radius: 12px; }")
                             .arg(KovraTheme::css(KovraTheme::current().outline)));
    auto *v = new QVBoxLayout(boite);
    v->setContentsMargins(14, 10, 14, 12);
    v->setSpacing(6);
    auto *tete = new QHBoxLayout;
    auto *icone = new QLabel;
    icone->setPixmap(Icones::pixmap(QStringLiteral("store"), 20, palette().color(QPalette::WindowText), devicePixelRatioF()));
    tete->addWidget(icone);
    tete->addWidget(texte(QStringLiteral("Où ces articles se vendront"), 14.5, QFont::DemiBold), 1);
    const bool tous = checkedBranches_.size() == branches_.size();
    auto *bascule = new QPushButton(tous ? QStringLiteral("Tout décocher") : QStringLiteral("Tout cocher"));
    bascule->setObjectName(QStringLiteral("boutonToutCocher"));
    bascule->setProperty("kovraRole", QStringLiteral("text"));
    bascule->setEnabled(!busy_);
    connect(bascule, &QPushButton::clicked, this, [this, tous] { QTimer::singleShot(0, this, [this, tous] { toutCocher(!tous); }); });
    tete->addWidget(bascule);
    v->addLayout(tete);
    v->addWidget(discret(QStringLiteral(
        "Un fichier ne connaît pas vos succursales. Décochez celles qui ne vendent pas ces articles — leur stock et "
        "leur historique ne bougent pas, et c'est réversible.")));
    for (const City &ville : branches_) {
        auto *case_ = new QCheckBox(ville.name);
        case_->setObjectName(QStringLiteral("succursale_") + ville.cityId);
        case_->setChecked(checkedBranches_.contains(ville.cityId));
        case_->setEnabled(!busy_);
        const QString id = ville.cityId;
        connect(case_, &QCheckBox::toggled, this, [this, id](bool on) {
            QTimer::singleShot(0, this, [this, id, on] { cocher(id, on); });
        });
        v->addWidget(case_);
    }
    if (checkedBranches_.isEmpty()) {
        auto *rouge = texte(QStringLiteral("Au moins une succursale doit rester cochée : importer des articles "
                                           "invendables partout revient à ne rien importer."));
        rouge->setObjectName(QStringLiteral("aucuneSuccursale"));
        QPalette p = rouge->palette();
        p.setColor(QPalette::WindowText, Encart::kRouge);
        rouge->setPalette(p);
        v->addWidget(rouge);
    }
    if (!plan_->aMettreAJour.isEmpty() && !checkedBranches_.isEmpty()) {
        auto *trait = new QFrame;
        trait->setFrameShape(QFrame::HLine);
        v->addWidget(trait);
        auto *existants = new QCheckBox(QStringLiteral("Appliquer aussi aux %1 référence(s) déjà en place")
                                            .arg(plan_->aMettreAJour.size()));
        existants->setObjectName(QStringLiteral("appliquerAuxExistants"));
        existants->setChecked(applyToExisting_);
        existants->setEnabled(!busy_);
        connect(existants, &QCheckBox::toggled, this, [this](bool on) {
            QTimer::singleShot(0, this, [this, on] { setApplyToExisting(on); });
        });
        v->addWidget(existants);
        auto *sous = discret(QStringLiteral("Décoché, leur disponibilité actuelle est conservée — un import ne "
                                            "reconfigure pas ce que vous avez réglé à la main."));
        sous->setContentsMargins(26, 0, 0, 0);
        v->addWidget(sous);
    }
    return boite;
}

void CatalogImportSheet::refresh()
{
    modele_->setEnabled(!busy_);
    fichier_->setEnabled(!busy_);
    fichier_->setText(fileName_.isEmpty() ? QStringLiteral("Parcourir…") : fileName_);
    erreur_->setTexte(error_);
    erreur_->setVisible(!error_.isEmpty());
    importer_->setText(texteBouton(plan_));
    importer_->setEnabled(!busy_ && plan_ && !plan_->vide());
    anneau_->setVisible(busy_);
    importer_->setIcon(busy_ ? QIcon() : Icones::icone(QStringLiteral("file_upload"), Qt::white));

    // The plan's section is rebuilt whole: it holds at most a few dozen widgets.
    while (QLayoutItem *item = sectionColonne_->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    section_->setVisible(plan_.has_value());
    if (!plan_) {
        QTimer::singleShot(0, defile_, [d = defile_] { d->updateGeometry(); });
        return;
    }
    const PlanImport &p = *plan_;
    auto *c = sectionColonne_;
    QTimer::singleShot(0, defile_, [d = defile_] { d->updateGeometry(); });
    c->addWidget(texte(QStringLiteral("Ce qui sera écrit"), 15.5, QFont::Bold));
    auto *compteurs = new QWidget;
    // Two a row: four side by side do not fit the sheet's width.
    auto *grille = new QGridLayout(compteurs);
    grille->setContentsMargins(0, 0, 0, 0);
    grille->setSpacing(8);
    QList<Compteur *> liste = {
        new Compteur(int(p.aCreer.size()), QStringLiteral("à ajouter"), Encart::kVert),
        new Compteur(int(p.aMettreAJour.size()), QStringLiteral("à mettre à jour"), Encart::kBleu),
        new Compteur(int(p.categoriesACreer.size()), QStringLiteral("catégorie(s) créée(s)"), Encart::kViolet)};
    if (!p.messages.isEmpty())
        liste.append(new Compteur(int(p.messages.size()), QStringLiteral("ligne(s) ignorée(s)"), Encart::kRouge));
    for (int i = 0; i < liste.size(); ++i)
        grille->addWidget(liste.at(i), i / 2, i % 2);
    grille->setColumnStretch(2, 1);
    compteurs->setObjectName(QStringLiteral("compteurs"));
    c->addWidget(compteurs);

    if (branches_.size() >= 2)
        c->addWidget(_choixSuccursales());

    if (p.colonneQuantiteAbsente()) {
        auto *e = new Encart(Encart::kOrange, QStringLiteral("inventory_2"),
                             QStringLiteral("Aucune colonne de QUANTITÉ n'a été reconnue : vos articles arriveront sans "
                                            "stock, et il faudra le saisir ensuite. Si votre fichier en a une, "
                                            "renommez-la « Stock », « Quantite » ou « Qte » et réimportez — c'est "
                                            "quelques secondes contre des heures de saisie."),
                             true);
        e->setObjectName(QStringLiteral("bandeauQuantite"));
        c->addWidget(e);
    } else {
        auto *e = new Encart(Encart::kVert, QStringLiteral("inventory_2"),
                             QStringLiteral("La colonne des quantités a été reconnue. Après l'import, Kovra proposera "
                                            "de les poser comme stock d'ouverture sur la succursale de votre choix.\n\n") +
                                 QString::fromUtf8("\u26A0\uFE0F") +
                                 QStringLiteral(" Les quantités sont retenues EN DÉTAIL — en pièces, bouteilles, kilos "
                                                ": l’unité de base. Si certains articles se vendent aussi en gros "
                                                "(casier, carton, sac), ouvrez leur fiche après l’import et réglez « "
                                                "Vente au détail » : unité de vente, contenu, unité de détail. Le "
                                                "stock, lui, est déjà dans la bonne unité."),
                             true);
        e->setObjectName(QStringLiteral("bandeauQuantite"));
        c->addWidget(e);
    }
    if (p.colonneTypeAbsente) {
        auto *e = new Encart(Encart::kOrange, QStringLiteral("category"),
                             QStringLiteral("Votre fichier n'a pas de colonne « Type » : tout sera repris comme PRODUIT. "
                                            "Ajoutez la colonne si vous vendez aussi des services — un service pris "
                                            "pour un produit fait bouger un stock qui n'existe pas."),
                             true);
        e->setObjectName(QStringLiteral("bandeauType"));
        c->addWidget(e);
    }
    if (!p.categoriesACreer.isEmpty()) {
        c->addWidget(texte(QStringLiteral("Nouvelles catégories"), 14, QFont::DemiBold));
        QStringList noms;
        for (const Categorie &cat : p.categoriesACreer)
            noms.append(cat.name);
        c->addWidget(new PucesCategories(noms));
    }
    if (!p.messages.isEmpty()) {
        auto *e = new Encart(Encart::kRouge, QStringLiteral("report_gmailerrorred"),
                             QStringLiteral("Ces lignes ne seront pas importées. Le reste le sera quand même — "
                                            "corrigez-les et réimportez le fichier, les articles déjà passés seront "
                                            "mis à jour, pas dédoublés."),
                             true);
        e->setObjectName(QStringLiteral("bandeauLignes"));
        QStringList lignes;
        for (int i = 0; i < std::min<qsizetype>(kMessagesMontres, p.messages.size()); ++i)
            lignes.append(QStringLiteral("• ") + p.messages.at(i));
        if (p.messages.size() > kMessagesMontres)
            lignes.append(QStringLiteral("… et %1 autre(s).").arg(p.messages.size() - kMessagesMontres));
        auto *liste = texte(lignes.join(QLatin1Char('\n')), 13);
        liste->setObjectName(QStringLiteral("lignesIgnorees"));
        liste->setTextInteractionFlags(Qt::TextSelectableByMouse);
        e->ajouter(liste);
        c->addWidget(e);
    }
    c->addWidget(discret(QStringLiteral(
        "Les photos, les prix saisis à l'écran et les colonnes absentes de votre fichier ne sont jamais effacés.")));
}

} // namespace kovra
