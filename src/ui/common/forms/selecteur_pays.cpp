#include "ui/common/forms/selecteur_pays.h"

#include "theme/kovra_theme.h"
#include "ui/common/forms/form_icons.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace kovra {

namespace {

constexpr int kLargeurMax = 440;
constexpr int kHauteurLigne = 44;

// One row: flag, French name, and "+code" in semi-bold on the right.
class DelegatePays : public QStyledItemDelegate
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
        const QRect r = option.rect;
        if (option.state & QStyle::State_Selected)
            p->fillRect(r, c.primaryContainer);
        else if (option.state & QStyle::State_MouseOver)
            p->fillRect(r, QColor(c.onSurface.red(), c.onSurface.green(), c.onSurface.blue(), 14));
        const QColor texte = (option.state & QStyle::State_Selected) ? c.onPrimaryContainer : c.onSurface;

        QFont drapeau = option.font;
        drapeau.setPointSizeF(drapeau.pointSizeF() * 1.4);
        p->setFont(drapeau);
        p->setPen(texte);
        const QRect zoneDrapeau(r.left() + 14, r.top(), 34, r.height());
        p->drawText(zoneDrapeau, Qt::AlignVCenter | Qt::AlignLeft, index.data(PaysModel::DrapeauRole).toString());

        QFont gras = option.font;
        gras.setWeight(QFont::DemiBold);
        const QString code = QStringLiteral("+") + index.data(PaysModel::IndicatifRole).toString();
        const int largeurCode = QFontMetrics(gras).horizontalAdvance(code);
        p->setFont(gras);
        const QRect zoneCode(r.right() - 14 - largeurCode, r.top(), largeurCode, r.height());
        p->drawText(zoneCode, Qt::AlignVCenter | Qt::AlignRight, code);

        p->setFont(option.font);
        const QRect zoneNom(zoneDrapeau.right() + 8, r.top(), zoneCode.left() - zoneDrapeau.right() - 16, r.height());
        p->drawText(zoneNom, Qt::AlignVCenter | Qt::AlignLeft,
                    QFontMetrics(option.font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                         zoneNom.width()));
        p->restore();
    }
};

} // namespace

void PaysModel::setPays(QList<Pays> pays)
{
    beginResetModel();
    pays_ = std::move(pays);
    endResetModel();
}

int PaysModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(pays_.size());
}

QVariant PaysModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= pays_.size())
        return {};
    const Pays &p = pays_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return p.nom;
    case Qt::AccessibleTextRole:
        return QString(p.nom + QStringLiteral(" +") + p.indicatif);
    case IsoRole:
        return p.iso;
    case IndicatifRole:
        return p.indicatif;
    case DrapeauRole:
        return p.drapeau();
    default:
        return {};
    }
}

SelecteurPays::SelecteurPays(const Pays &actuel, QWidget *parent)
    : QDialog(parent)
    , actuel_(actuel)
{
    setWindowTitle(QStringLiteral("Choisir le pays"));
    const ThemeColors &c = KovraTheme::current();

    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(16, 16, 16, 12);
    colonne->setSpacing(10);

    recherche_ = new QLineEdit(this);
    recherche_->setPlaceholderText(QStringLiteral("Pays ou indicatif (ex. Congo, 243)"));
    recherche_->addAction(formIcon(FormIcon::Recherche, 20, c.onSurfaceVariant), QLineEdit::LeadingPosition);
    recherche_->setClearButtonEnabled(true);
    colonne->addWidget(recherche_);

    pile_ = new QStackedWidget(this);
    modele_ = new PaysModel(this);
    liste_ = new QListView(pile_);
    liste_->setModel(modele_);
    liste_->setItemDelegate(new DelegatePays(liste_));
    liste_->setUniformItemSizes(true);
    liste_->setMouseTracking(true);
    liste_->setFrameShape(QFrame::NoFrame);
    liste_->setSelectionMode(QAbstractItemView::SingleSelection);
    liste_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    vide_ = new QLabel(kAucun, pile_);
    vide_->setAlignment(Qt::AlignCenter);
    vide_->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(c.onSurfaceVariant)));
    pile_->addWidget(liste_);
    pile_->addWidget(vide_);
    colonne->addWidget(pile_, 1);

    auto *boutons = new QHBoxLayout();
    boutons->addStretch();
    auto *annuler = new QPushButton(QStringLiteral("Annuler"), this);
    annuler->setProperty("kovraRole", QStringLiteral("text"));
    boutons->addWidget(annuler);
    colonne->addLayout(boutons);

    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(recherche_, &QLineEdit::textChanged, this, &SelecteurPays::filtrer);
    connect(liste_, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            choisir(modele_->pays().at(index.row()));
    });
    connect(liste_, &QListView::activated, this, [this](const QModelIndex &index) {
        if (index.isValid())
            choisir(modele_->pays().at(index.row()));
    });

    const QScreen *ecran = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const int hauteurMax = ecran ? int(ecran->availableGeometry().height() * 0.8) : 640;
    setMaximumSize(kLargeurMax, hauteurMax);
    resize(kLargeurMax, std::min(560, hauteurMax));
    filtrer(QString());
    recherche_->setFocus();
}

bool SelecteurPays::aucunResultat() const
{
    return pile_->currentWidget() == vide_;
}

void SelecteurPays::choisir(const Pays &pays)
{
    choix_ = pays;
    accept();
}

void SelecteurPays::filtrer(const QString &requete)
{
    modele_->setPays(chercherPays(requete));
    pile_->setCurrentWidget(modele_->rowCount() == 0 ? static_cast<QWidget *>(vide_) : liste_);
    const QList<Pays> &pays = modele_->pays();
    for (qsizetype i = 0; i < pays.size(); ++i) {
        if (pays.at(i).iso == actuel_.iso) {
            const QModelIndex index = modele_->index(int(i));
            liste_->setCurrentIndex(index);
            if (requete.isEmpty())
                liste_->scrollTo(index, QAbstractItemView::PositionAtCenter);
            break;
        }
    }
}

} // namespace kovra
