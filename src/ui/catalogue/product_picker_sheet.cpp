#include "ui/catalogue/product_picker_sheet.h"

#include "data/catalog_repository.h"
#include "theme/kovra_theme.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/kovra_search_field.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/sheet_header.h"

#include <QAbstractListModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace kovra {

namespace {

constexpr int kHauteurLigne = 58;
const QColor kVert(0x2E, 0x7D, 0x32);

using R = ProductPickerSheet::Role;
constexpr int NomRole = R::NomRole, LigneRole = R::LigneRole, IconeRole = R::IconeRole, InactifRole = R::InactifRole,
              CourantRole = R::CourantRole, IdRole = R::IdRole;

} // namespace

// The rows shown: the "all products" row when offered, then the items kept.
class ArticlesPickerModel : public QAbstractListModel
{
public:
    struct Ligne
    {
        QString id;
        QString nom;
        QString sousLigne;
        QString icone;
        bool inactif = false;
        bool courant = false;
    };

    void poser(QList<Ligne> lignes)
    {
        beginResetModel();
        lignes_ = std::move(lignes);
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(lignes_.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= lignes_.size())
            return {};
        const Ligne &l = lignes_.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
        case NomRole:
            return l.nom;
        case LigneRole:
            return l.sousLigne;
        case IconeRole:
            return l.icone;
        case InactifRole:
            return l.inactif;
        case CourantRole:
            return l.courant;
        case IdRole:
            return l.id;
        default:
            return {};
        }
    }
    const Ligne &ligne(int row) const { return lignes_.at(row); }

private:
    QList<Ligne> lignes_;
};

namespace {

// Icon, name on one line, the kind line under it, a green tick for the current item.
class DelegateArticle : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return {option.rect.width(), kHauteurLigne};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ThemeColors &c = KovraTheme::current();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect;
        if (option.state & QStyle::State_MouseOver)
            p->fillRect(r, QColor(c.onSurface.red(), c.onSurface.green(), c.onSurface.blue(), 14));
        const bool inactif = index.data(InactifRole).toBool();
        const QRectF zoneIcone(r.left() + 16, r.center().y() - 12, 24, 24);
        Icones::dessiner(*p, zoneIcone, index.data(IconeRole).toString(), inactif ? c.onSurfaceVariant : c.primary);

        const bool courant = index.data(CourantRole).toBool();
        const int droite = r.right() - (courant ? 48 : 16);
        if (courant)
            Icones::dessiner(*p, QRectF(r.right() - 40, r.center().y() - 12, 24, 24), QStringLiteral("check_circle"),
                             kVert);

        const int gauche = int(zoneIcone.right()) + 16;
        const int largeur = std::max(0, droite - gauche);
        QFont nom = option.font;
        nom.setWeight(QFont::Medium);
        p->setFont(nom);
        p->setPen(c.onSurface);
        const QRect zoneNom(gauche, r.top() + 9, largeur, QFontMetrics(nom).height());
        p->drawText(zoneNom, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(nom).elidedText(index.data(NomRole).toString(), Qt::ElideRight, largeur));

        QFont petit = option.font;
        petit.setPointSizeF(petit.pointSizeF() * 0.88);
        p->setFont(petit);
        p->setPen(c.onSurfaceVariant);
        const QRect zoneLigne(gauche, zoneNom.bottom() + 3, largeur, QFontMetrics(petit).height());
        p->drawText(zoneLigne, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(petit).elidedText(index.data(LigneRole).toString(), Qt::ElideRight, largeur));

        p->setPen(c.divider);
        p->drawLine(gauche, r.bottom(), r.right(), r.bottom());
        p->restore();
    }
};

} // namespace

ProductPickerSheet::ProductPickerSheet(OptionsPicker options, QWidget *parent)
    : QWidget(parent)
    , options_(std::move(options))
{
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 8);
    colonne->setSpacing(0);
    colonne->addWidget(new SheetHeader(options_.titre, options_.sousTitre));

    recherche_ = new KovraSearchField(
        [this](const QString &texte) {
            requete_ = texte.trimmed().toLower();
            filtrer();
        },
        QStringLiteral("Nom, code-barres, référence…"));
    colonne->addWidget(recherche_);

    pile_ = new QStackedWidget;
    auto *attente = new QWidget;
    auto *centre = new QVBoxLayout(attente);
    centre->addStretch();
    centre->addWidget(new IndicateurProgression(28), 0, Qt::AlignHCenter);
    centre->addStretch();
    pile_->addWidget(attente);

    modele_ = new ArticlesPickerModel;
    modele_->setParent(this);
    liste_ = new QListView;
    liste_->setModel(modele_);
    liste_->setItemDelegate(new DelegateArticle(liste_));
    liste_->setFrameShape(QFrame::NoFrame);
    liste_->setMouseTracking(true);
    liste_->setUniformItemSizes(true);
    liste_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    liste_->setSelectionMode(QAbstractItemView::NoSelection);
    liste_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    liste_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    connect(liste_, &QListView::clicked, this, &ProductPickerSheet::activer);
    connect(liste_, &QListView::activated, this, &ProductPickerSheet::activer);
    auto *contenu = new QWidget;
    auto *pileContenu = new QVBoxLayout(contenu);
    pileContenu->setContentsMargins(0, 0, 0, 0);
    pileContenu->setSpacing(0);
    pileContenu->addWidget(liste_, 1);

    vide_ = new QLabel;
    vide_->setAlignment(Qt::AlignCenter);
    vide_->setWordWrap(true);
    vide_->setContentsMargins(24, 24, 24, 24);
    vide_->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(KovraTheme::current().onSurfaceVariant)));
    pileContenu->addWidget(vide_, 1);
    pile_->addWidget(contenu);
    colonne->addWidget(pile_, 1);

    QTimer::singleShot(0, recherche_->champ(), [champ = recherche_->champ()] { champ->setFocus(); });

    if (!options_.tenantId.isEmpty()) {
        suivi_ = CatalogRepository(options_.tenantId)
                     .watch([this](QList<CatalogItem> articles) { afficherArticles(std::move(articles)); });
    }
}

ProductPickerSheet::~ProductPickerSheet() = default;

QAbstractItemModel *ProductPickerSheet::modele() const
{
    return modele_;
}

bool ProductPickerSheet::enChargement() const
{
    return !articles_.has_value();
}

void ProductPickerSheet::afficherArticles(QList<CatalogItem> articles)
{
    articles_ = std::move(articles);
    filtrer();
}

void ProductPickerSheet::filtrer()
{
    if (!articles_) {
        pile_->setCurrentIndex(0);
        return;
    }
    QList<ArticlesPickerModel::Ligne> lignes;
    if (options_.offrirTout) {
        ArticlesPickerModel::Ligne tout;
        tout.nom = QStringLiteral("Tous les produits");
        tout.sousLigne = QStringLiteral("Retirer le filtre");
        tout.icone = QStringLiteral("select_all");
        tout.courant = !options_.courant.has_value();
        lignes.append(tout);
    }
    int articlesGardes = 0;
    for (const CatalogItem &it : *articles_) {
        if (!options_.servicesAussi && !it.isProduct())
            continue;
        if (!requete_.isEmpty() && !it.searchIndex().contains(requete_))
            continue;
        QStringList morceaux{it.isProduct() ? QStringLiteral("Produit") : QStringLiteral("Service")};
        if (!it.active)
            morceaux << QStringLiteral("désactivé");
        if (!it.barcode.trimmed().isEmpty())
            morceaux << it.barcode.trimmed();
        ArticlesPickerModel::Ligne l;
        l.id = it.id;
        l.nom = it.name;
        l.sousLigne = morceaux.join(QStringLiteral(" · "));
        l.icone = it.isProduct() ? QStringLiteral("inventory_2") : QStringLiteral("build");
        l.inactif = !it.active;
        l.courant = options_.courant && options_.courant->id == it.id;
        lignes.append(l);
        ++articlesGardes;
    }
    const int lignesTout = options_.offrirTout ? 1 : 0;
    modele_->poser(std::move(lignes));
    pile_->setCurrentIndex(1);
    // With "all products" offered, its row stays above the message.
    liste_->setVisible(articlesGardes > 0 || lignesTout > 0);
    liste_->setMaximumHeight(articlesGardes == 0 ? lignesTout * kHauteurLigne + 2 : QWIDGETSIZE_MAX);
    vide_->setVisible(articlesGardes == 0);
    vide_->setText(requete_.isEmpty() ? QStringLiteral("Aucun produit au catalogue.")
                                      : QStringLiteral("Aucune référence ne correspond à « %1 ».").arg(requete_));
}

void ProductPickerSheet::activer(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const ArticlesPickerModel::Ligne &l = modele_->ligne(index.row());
    ChoixProduit choix{l.id, l.id.isEmpty() ? QString() : l.nom};
    Q_EMIT choisi(choix);
    if (KovraSheet *feuille = KovraSheet::de(this))
        feuille->fermer(QVariant::fromValue(QVariantMap{{QStringLiteral("id"), choix.id},
                                                        {QStringLiteral("name"), choix.name}}));
}

QCoro::Task<std::optional<ChoixProduit>> ProductPickerSheet::choisir(QWidget *contexte, OptionsPicker options)
{
    SheetOptions forme;
    forme.isScrollControlled = true;
    forme.closeButton = false; // the header has its own
    const int hauteur = contexte && contexte->window() ? int(contexte->window()->height() * 0.85) : 600;
    const std::optional<QVariant> valeur = co_await showKovraSheet(
        contexte,
        [options = std::move(options), hauteur](KovraSheet &) -> QWidget * {
            auto *feuille = new ProductPickerSheet(options);
            feuille->setMinimumHeight(hauteur);
            return feuille;
        },
        forme);
    if (!valeur)
        co_return std::nullopt;
    const QVariantMap m = valeur->toMap();
    co_return ChoixProduit{m.value(QStringLiteral("id")).toString(), m.value(QStringLiteral("name")).toString()};
}

} // namespace kovra
