#include "ui/conversation/fiche/section_produits_suivis.h"

#include "data/produits_suivis_repository.h"
#include "theme/kovra_theme.h"
#include "ui/common/attente_fermeture.h"
#include "ui/common/cadre_dialogue.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/icones.h"
#include "ui/common/typo.h"
#include "ui/conversation/fiche/elements_fiche.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("FICHE");

void vider(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            delete w;
        delete item;
    }
}

QPushButton *boutonTexte(const QString &texte, const QString &icone)
{
    auto *b = new QPushButton(texte);
    b->setProperty("kovraRole", QStringLiteral("text"));
    b->setCursor(Qt::PointingHandCursor);
    b->setIcon(Icones::icone(icone, KovraTheme::current().primary));
    return b;
}

} // namespace

ServicesProduitsSuivis ServicesProduitsSuivis::complets() const
{
    ServicesProduitsSuivis s = *this;
    if (!s.lire)
        s.lire = [](QString tenantId) { return ProduitsSuivisRepository(std::move(tenantId)).lire(); };
    if (!s.enregistrer)
        s.enregistrer = [](QString tenantId, QList<ProduitSuivi> produits) {
            return ProduitsSuivisRepository(std::move(tenantId)).enregistrer(std::move(produits));
        };
    if (!s.choisirProduit)
        s.choisirProduit = [](QWidget *contexte, OptionsPicker options) {
            return ProductPickerSheet::choisir(contexte, std::move(options));
        };
    if (!s.aujourdhui)
        s.aujourdhui = [] { return QDate::currentDate(); };
    return s;
}

// ------------------------------------------------------------------- Section

SectionProduitsSuivis::SectionProduitsSuivis(QString tenantId, QMap<QString, QString> possede, bool peutChoisir,
                                             std::function<void(QMap<QString, QString>)> surChangement,
                                             ServicesProduitsSuivis services, QWidget *parent)
    : QWidget(parent), tenantId_(std::move(tenantId)), possede_(std::move(possede)), peutChoisir_(peutChoisir),
      surChangement_(std::move(surChangement)), services_(services.complets())
{
    setObjectName(QStringLiteral("sectionProduitsSuivis"));
    colonne_ = new QVBoxLayout(this);
    colonne_->setContentsMargins(0, 0, 0, 0);
    colonne_->setSpacing(0);
    redessiner();
    charger(this, services_, tenantId_);
}

QCoro::Task<void> SectionProduitsSuivis::charger(QPointer<SectionProduitsSuivis> self, ServicesProduitsSuivis services,
                                                 QString tenantId)
{
    QList<ProduitSuivi> produits;
    try {
        auto lecture = services.lire(tenantId);
        produits = co_await std::move(lecture);
    } catch (const std::exception &e) {
        log::line(kTag, QStringLiteral("Produits suivis illisibles : %1").arg(QString::fromUtf8(e.what())));
    }
    if (!self)
        co_return;
    self->produits_ = std::move(produits);
    self->charge_ = true;
    self->redessiner();
    Q_EMIT self->listeChargee();
}

void SectionProduitsSuivis::setPossede(QMap<QString, QString> possede)
{
    possede_ = std::move(possede);
    redessiner();
}

void SectionProduitsSuivis::redessiner()
{
    choisir_ = nullptr;
    vider(colonne_);
    const bool rien = produits_.isEmpty() && !peutChoisir_;
    setVisible(!rien);
    if (rien)
        return;
    colonne_->addSpacing(6);
    for (const ProduitSuivi &p : produits_) {
        const QString depuis = possede_.value(p.id);
        auto *ligne = new LigneInterrupteur(QStringLiteral("📦 Possède ") + p.nom,
                                            depuis.isEmpty() ? QStringLiteral("Se coche automatiquement quand on le lui facture")
                                                             : QStringLiteral("Depuis le ") + depuis,
                                            !depuis.trimmed().isEmpty(), true);
        ligne->setProperty("produitId", p.id);
        connect(ligne, &LigneInterrupteur::bascule, this, [this, p](bool on) { basculer(p, on); });
        colonne_->addWidget(ligne);
    }
    if (peutChoisir_) {
        choisir_ = boutonTexte(produits_.isEmpty() ? QStringLiteral("Suivre des produits chez les clients…")
                                                   : QStringLiteral("Choisir les produits suivis…"),
                               QStringLiteral("tune"));
        choisir_->setObjectName(QStringLiteral("choisirProduitsSuivis"));
        connect(choisir_, &QPushButton::clicked, this, [this] { async::fireAndForget(choisir(), kTag); });
        colonne_->addWidget(choisir_, 0, Qt::AlignLeft);
    }
}

void SectionProduitsSuivis::basculer(const ProduitSuivi &produit, bool on)
{
    QMap<QString, QString> copie = possede_;
    copie.insert(produit.id,
                 possedeApresBascule(possede_, produit.id, on, services_.aujourdhui().toString(QStringLiteral("yyyy-MM-dd"))));
    if (surChangement_)
        surChangement_(copie);
}

QCoro::Task<void> SectionProduitsSuivis::choisir()
{
    QPointer<SectionProduitsSuivis> self(this);
    auto dialogue = ChoixProduitsSuivis::choisir(this, tenantId_, produits_, services_);
    std::optional<QList<ProduitSuivi>> liste = co_await std::move(dialogue);
    if (!liste || !self)
        co_return;
    self->produits_ = std::move(*liste);
    self->redessiner();
}

// -------------------------------------------------------------------- Dialog

ChoixProduitsSuivis::ChoixProduitsSuivis(QString tenantId, QList<ProduitSuivi> produits,
                                         ServicesProduitsSuivis services, QWidget *parent)
    : QDialog(parent), tenantId_(std::move(tenantId)), l_(std::move(produits)), services_(services.complets())
{
    setObjectName(QStringLiteral("choixProduitsSuivis"));
    setWindowTitle(QStringLiteral("Produits suivis chez les clients"));
    setMinimumSize(460, 440);
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(24, 20, 24, 16);
    colonne->setSpacing(10);
    auto *titre = new QLabel(QStringLiteral("Produits suivis chez les clients"), this);
    titre->setFont(policeDeTaille(titre->font(), 18, QFont::DemiBold));
    titre->setWordWrap(true);
    colonne->addWidget(titre);
    auto *texte = new QLabel(
        QStringLiteral("Chaque fiche client dira s'il possède ces produits. La case se coche toute seule à la facture."),
        this);
    texte->setWordWrap(true);
    colonne->addWidget(texte);
    lignes_ = new QVBoxLayout;
    lignes_->setSpacing(0);
    colonne->addLayout(lignes_);
    ajouter_ = boutonTexte(QStringLiteral("Ajouter un produit"), QStringLiteral("add"));
    ajouter_->setObjectName(QStringLiteral("ajouterProduit"));
    connect(ajouter_, &QPushButton::clicked, this, [this] { async::fireAndForget(ajouter(), kTag); });
    colonne->addWidget(ajouter_, 0, Qt::AlignLeft);
    colonne->addStretch(1);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *annuler = new QPushButton(QStringLiteral("Annuler"), this);
    annuler->setObjectName(QStringLiteral("annuler"));
    annuler->setProperty("kovraRole", QStringLiteral("text"));
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(annuler);
    enregistrer_ = new QPushButton(QStringLiteral("Enregistrer"), this);
    enregistrer_->setObjectName(QStringLiteral("enregistrer"));
    enregistrer_->setProperty("kovraRole", QStringLiteral("raised"));
    connect(enregistrer_, &QPushButton::clicked, this, [this] { async::fireAndForget(enregistrer(), kTag); });
    actions->addWidget(enregistrer_);
    colonne->addLayout(actions);
    redessiner();
}

void ChoixProduitsSuivis::redessiner()
{
    vider(lignes_);
    if (l_.isEmpty()) {
        auto *vide = new QLabel(QStringLiteral("Aucun produit suivi"));
        vide->setObjectName(QStringLiteral("aucunProduit"));
        vide->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(couleurIndice())));
        vide->setContentsMargins(0, 6, 0, 6);
        lignes_->addWidget(vide);
    }
    for (const ProduitSuivi &p : l_) {
        auto *ligne = new QWidget;
        ligne->setObjectName(QStringLiteral("ligneProduitSuivi"));
        ligne->setProperty("produitId", p.id);
        auto *h = new QHBoxLayout(ligne);
        h->setContentsMargins(0, 2, 0, 2);
        auto *icone = new QLabel;
        icone->setPixmap(Icones::pixmap(QStringLiteral("inventory_2"), 20, couleurIndice(), devicePixelRatioF()));
        h->addWidget(icone);
        auto *nom = new QLabel(p.nom);
        nom->setWordWrap(true);
        h->addWidget(nom, 1);
        auto *croix = new QToolButton;
        croix->setObjectName(QStringLiteral("nePlusSuivre"));
        croix->setToolTip(QStringLiteral("Ne plus suivre"));
        croix->setAutoRaise(true);
        croix->setIcon(Icones::icone(QStringLiteral("close")));
        const QString id = p.id;
        connect(croix, &QToolButton::clicked, this, [this, id] { retirer(id); });
        h->addWidget(croix);
        lignes_->addWidget(ligne);
    }
    enregistrer_->setEnabled(!enregistrement_);
}

void ChoixProduitsSuivis::retirer(const QString &id)
{
    l_.removeIf([&id](const ProduitSuivi &p) { return p.id == id; });
    redessiner();
}

QCoro::Task<void> ChoixProduitsSuivis::ajouter()
{
    QPointer<ChoixProduitsSuivis> self(this);
    OptionsPicker options;
    options.tenantId = tenantId_;
    options.titre = QStringLiteral("Produit à suivre");
    options.sousTitre = QStringLiteral("La fiche de chaque client dira s'il le possède");
    options.offrirTout = false;
    options.servicesAussi = true;
    auto choix = services_.choisirProduit(this, options);
    const std::optional<ChoixProduit> produit = co_await std::move(choix);
    if (!self || !produit || produit->id.isEmpty())
        co_return;
    for (const ProduitSuivi &p : self->l_)
        if (p.id == produit->id)
            co_return;
    self->l_.append(ProduitSuivi{produit->id, produit->name});
    self->redessiner();
}

QCoro::Task<void> ChoixProduitsSuivis::enregistrer()
{
    if (enregistrement_)
        co_return;
    QPointer<ChoixProduitsSuivis> self(this);
    enregistrement_ = true;
    enregistrer_->setEnabled(false);
    std::exception_ptr echec;
    const QList<ProduitSuivi> liste = l_;
    try {
        auto ecriture = services_.enregistrer(tenantId_, liste);
        co_await std::move(ecriture);
    } catch (...) {
        echec = std::current_exception();
    }
    if (!self)
        co_return;
    self->enregistrement_ = false;
    self->enregistrer_->setEnabled(true);
    if (echec) {
        auto dialogue = afficherErreur(self.data(), echec, QStringLiteral("Produits suivis non enregistrés"));
        co_await std::move(dialogue);
        co_return;
    }
    self->resultat_ = liste;
    self->accept();
}

QCoro::Task<std::optional<QList<ProduitSuivi>>> ChoixProduitsSuivis::choisir(QPointer<QWidget> contexte,
                                                                           QString tenantId,
                                                                           QList<ProduitSuivi> produits,
                                                                           ServicesProduitsSuivis services)
{
    QWidget *fenetre = contexte ? contexte->window() : nullptr;
    auto *dialogue = new ChoixProduitsSuivis(std::move(tenantId), std::move(produits), std::move(services), fenetre);
    dialogue->setWindowModality(Qt::WindowModal);
    QPointer<ChoixProduitsSuivis> garde(dialogue);
    dialogue->open();
    auto fermeture = attendreFermeture(dialogue);
    co_await std::move(fermeture);
    // Gone with its window: nothing was chosen.
    if (!garde)
        co_return std::nullopt;
    std::optional<QList<ProduitSuivi>> resultat = garde->resultat();
    garde->deleteLater();
    co_return resultat;
}

} // namespace kovra
