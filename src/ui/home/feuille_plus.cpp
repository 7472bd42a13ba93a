#include "ui/home/feuille_plus.h"

#include "theme/kovra_theme.h"
#include "ui/common/icones.h"
#include "ui/home/bouton_onglet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace kovra {

QString sansAccent(const QString &texte)
{
    QString s = texte.toLower();
    for (QChar &c : s) {
        switch (c.unicode()) {
        case 0xE9: case 0xE8: case 0xEA: case 0xEB: c = QLatin1Char('e'); break;
        case 0xE0: case 0xE2: case 0xE4: c = QLatin1Char('a'); break;
        case 0xEE: case 0xEF: c = QLatin1Char('i'); break;
        case 0xF4: case 0xF6: c = QLatin1Char('o'); break;
        case 0xF9: case 0xFB: case 0xFC: c = QLatin1Char('u'); break;
        case 0xE7: c = QLatin1Char('c'); break;
        default: break;
        }
    }
    return s;
}

bool correspondSansAccent(const QString &texte, const QString &requete)
{
    return sansAccent(texte).contains(sansAccent(requete.trimmed()));
}

// ---------------------------------------------------------------- "Plus"

class ModeleTuiles : public QAbstractListModel
{
public:
    QList<FeuillePlus::Tuile> lignes;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(lignes.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= lignes.size())
            return {};
        const FeuillePlus::Tuile &t = lignes.at(index.row());
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return t.libelle;
        if (role == Qt::UserRole)
            return t.index;
        if (role == FeuillePlus::kRoleBadge)
            return t.badge;
        return {};
    }
    void remplacer(QList<FeuillePlus::Tuile> l)
    {
        beginResetModel();
        lignes = std::move(l);
        endResetModel();
    }
};

namespace {

class DelegueTuile : public QStyledItemDelegate
{
public:
    DelegueTuile(const ModeleTuiles *modele, QObject *parent) : QStyledItemDelegate(parent), modele_(modele) {}

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const FeuillePlus::Tuile &t = modele_->lignes.at(index.row());
        const ThemeColors &c = KovraTheme::current();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF r = option.rect;
        const QRectF pilule(r.center().x() - 26, r.top() + 8, 52, 32);
        if (t.courant) {
            QColor teinte = c.primary;
            teinte.setAlphaF(0.14f);
            p->setPen(Qt::NoPen);
            p->setBrush(teinte);
            p->drawRoundedRect(pilule, 16, 16);
        } else if (option.state & QStyle::State_MouseOver) {
            QColor teinte = c.onSurface;
            teinte.setAlphaF(0.06f);
            p->setPen(Qt::NoPen);
            p->setBrush(teinte);
            p->drawRoundedRect(pilule, 16, 16);
        }
        const QRectF icone(pilule.center().x() - 12, pilule.center().y() - 12, 24, 24);
        dessinerIconeBadgee(*p, icone, t.courant ? t.iconeChoisie : t.icone, t.courant ? c.primary : c.onSurfaceVariant,
                            t.badge);
        QFont f = option.font;
        f.setPixelSize(11);
        f.setWeight(t.courant ? QFont::Bold : QFont::Medium);
        p->setFont(f);
        p->setPen(t.courant ? c.primary : c.onSurface);
        const QRectF texte(r.left() + 4, pilule.bottom() + 4, r.width() - 8, p->fontMetrics().height() * 2 + 2);
        // Two lines at most, the second cut with an ellipsis.
        const QStringList mots = t.libelle.split(QLatin1Char(' '));
        QString l1;
        QString l2;
        for (const QString &mot : mots) {
            const QString essai = l1.isEmpty() ? mot : l1 + QLatin1Char(' ') + mot;
            if (l2.isEmpty() && p->fontMetrics().horizontalAdvance(essai) <= texte.width())
                l1 = essai;
            else
                l2 = l2.isEmpty() ? mot : l2 + QLatin1Char(' ') + mot;
        }
        if (l1.isEmpty()) {
            l1 = p->fontMetrics().elidedText(l2, Qt::ElideRight, int(texte.width()));
            l2.clear();
        }
        const qreal h = p->fontMetrics().height();
        p->drawText(QRectF(texte.left(), texte.top(), texte.width(), h), Qt::AlignHCenter, l1);
        if (!l2.isEmpty())
            p->drawText(QRectF(texte.left(), texte.top() + h, texte.width(), h), Qt::AlignHCenter,
                        p->fontMetrics().elidedText(l2, Qt::ElideRight, int(texte.width())));
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return QSize(80, 84); }

private:
    const ModeleTuiles *modele_;
};

QLineEdit *champRecherche(QWidget *parent)
{
    auto *champ = new QLineEdit(parent);
    champ->setObjectName(QStringLiteral("recherche"));
    champ->setPlaceholderText(FeuillePlus::kIndice);
    champ->setClearButtonEnabled(true);
    champ->addAction(Icones::icone(QStringLiteral("search")), QLineEdit::LeadingPosition);
    champ->setFixedHeight(40);
    return champ;
}

} // namespace

FeuillePlus::FeuillePlus(QList<Tuile> tuiles, QWidget *parent) : QWidget(parent), tuiles_(std::move(tuiles))
{
    setObjectName(QStringLiteral("feuillePlus"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 4, 12, 8);
    layout->setSpacing(8);
    if (tuiles_.size() > kSeuilRecherche) {
        recherche_ = champRecherche(this);
        connect(recherche_, &QLineEdit::textChanged, this, &FeuillePlus::filtrer);
        layout->addWidget(recherche_);
    }
    aucun_ = new QLabel(kAucun);
    aucun_->setObjectName(QStringLiteral("aucun"));
    aucun_->setProperty("kovraRole", QStringLiteral("emptyText"));
    aucun_->setAlignment(Qt::AlignCenter);
    layout->addWidget(aucun_);

    modele_ = new ModeleTuiles;
    modele_->setParent(this);
    grille_ = new QListView;
    grille_->setObjectName(QStringLiteral("grille"));
    grille_->setModel(modele_);
    grille_->setItemDelegate(new DelegueTuile(modele_, grille_));
    grille_->setViewMode(QListView::IconMode);
    grille_->setFlow(QListView::LeftToRight);
    grille_->setWrapping(true);
    grille_->setResizeMode(QListView::Adjust);
    grille_->setMovement(QListView::Static);
    grille_->setUniformItemSizes(true);
    grille_->setFrameShape(QFrame::NoFrame);
    grille_->setMouseTracking(true);
    grille_->setSelectionMode(QAbstractItemView::NoSelection);
    grille_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grille_->viewport()->installEventFilter(this);
    grille_->setContextMenuPolicy(Qt::NoContextMenu);
    layout->addWidget(grille_, 1);

    auto *separateur = new QFrame;
    separateur->setFrameShape(QFrame::HLine);
    layout->addWidget(separateur);
    auto *raccourcis = new QPushButton(Icones::icone(QStringLiteral("add")), QStringLiteral("Raccourcis de la barre"));
    raccourcis->setObjectName(QStringLiteral("raccourcisBarre"));
    raccourcis->setProperty("kovraRole", QStringLiteral("text"));
    connect(raccourcis, &QPushButton::clicked, this, [this] { Q_EMIT choisi(-1); });
    layout->addWidget(raccourcis, 0, Qt::AlignLeft);

    connect(grille_, &QListView::clicked, this, [this](const QModelIndex &i) {
        if (appuiSur_ == -2)
            return; // the press was a long one
        Q_EMIT choisi(i.data(Qt::UserRole).toInt());
    });
    appuiLong_ = new QTimer(this);
    appuiLong_->setSingleShot(true);
    appuiLong_->setInterval(500);
    connect(appuiLong_, &QTimer::timeout, this, [this] {
        const int ligne = appuiSur_;
        if (ligne < 0 || ligne >= modele_->lignes.size())
            return;
        const Tuile &t = modele_->lignes.at(ligne);
        if (!t.raccourci)
            return;
        appuiSur_ = -2;
        Q_EMIT choisi(-t.index - 2);
    });
    filtrer();
}

int FeuillePlus::colonnes(int largeur)
{
    if (largeur >= 600)
        return 6;
    if (largeur >= 440)
        return 5;
    return 4;
}

QList<int> FeuillePlus::listes() const
{
    QList<int> out;
    for (const Tuile &t : modele_->lignes)
        out.append(t.index);
    return out;
}

void FeuillePlus::setRecherche(const QString &texte)
{
    if (recherche_)
        recherche_->setText(texte);
}

void FeuillePlus::filtrer()
{
    const QString requete = recherche_ ? recherche_->text().trimmed() : QString();
    QList<Tuile> visibles;
    for (const Tuile &t : std::as_const(tuiles_)) {
        if (requete.isEmpty() || correspondSansAccent(t.libelle + QLatin1Char(' ') + t.nomComplet, requete))
            visibles.append(t);
    }
    modele_->remplacer(visibles);
    aucun_->setVisible(visibles.isEmpty());
    grille_->setVisible(!visibles.isEmpty());
}

void FeuillePlus::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int largeur = std::max(1, grille_->viewport()->width());
    const int n = colonnes(width());
    grille_->setGridSize(QSize(largeur / n, 84));
}

bool FeuillePlus::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == grille_->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto *m = static_cast<QMouseEvent *>(event);
            const QModelIndex i = grille_->indexAt(m->position().toPoint());
            appuiSur_ = i.isValid() ? i.row() : -1;
            if (m->button() == Qt::RightButton) {
                appuiLong_->stop();
                if (i.isValid() && modele_->lignes.at(i.row()).raccourci)
                    Q_EMIT choisi(-modele_->lignes.at(i.row()).index - 2);
                return true;
            }
            appuiLong_->start();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            appuiLong_->stop();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- Picker

class ModeleCandidats : public QAbstractListModel
{
public:
    SelecteurRaccourcis *selecteur = nullptr;
    QList<SelecteurRaccourcis::Candidat> lignes;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(lignes.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= lignes.size())
            return {};
        const SelecteurRaccourcis::Candidat &c = lignes.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
            return c.libelleLong.isEmpty() ? c.libelle : c.libelleLong;
        case Qt::DecorationRole:
            return Icones::icone(c.icone);
        case Qt::CheckStateRole:
            return selecteur->selection().contains(c.cle) ? Qt::Checked : Qt::Unchecked;
        case Qt::ToolTipRole:
            return c.description;
        case Qt::UserRole:
            return c.cle;
        default:
            return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
        if (selecteur->modifiable(lignes.at(index.row()).cle))
            f |= Qt::ItemIsEnabled;
        return f;
    }
    bool setData(const QModelIndex &index, const QVariant &, int role) override
    {
        if (role != Qt::CheckStateRole || !index.isValid())
            return false;
        selecteur->basculer(lignes.at(index.row()).cle);
        return true;
    }
    void remplacer(QList<SelecteurRaccourcis::Candidat> l)
    {
        beginResetModel();
        lignes = std::move(l);
        endResetModel();
    }
    void rafraichir()
    {
        if (!lignes.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(lignes.size()) - 1));
    }
};

QSize SelecteurRaccourcis::sizeHint() const
{
    const QWidget *fenetre = window();
    const int hauteur = fenetre && fenetre != this ? int(fenetre->height() * kPartHauteur) : 560;
    return {420, std::max(hauteur, 360)};
}

SelecteurRaccourcis::SelecteurRaccourcis(QList<Candidat> candidats, QStringList selection, int maximum, QWidget *parent)
    : QWidget(parent), candidats_(std::move(candidats)), selection_(std::move(selection)), maximum_(maximum)
{
    setObjectName(QStringLiteral("selecteurRaccourcis"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 4, 16, 12);
    layout->setSpacing(8);
    auto *titre = new QLabel(kTitre);
    titre->setObjectName(QStringLiteral("titre"));
    titre->setProperty("kovraRole", QStringLiteral("emptyTitle"));
    layout->addWidget(titre);
    sousTitre_ = new QLabel;
    sousTitre_->setObjectName(QStringLiteral("sousTitre"));
    sousTitre_->setProperty("kovraRole", QStringLiteral("emptyText"));
    layout->addWidget(sousTitre_);
    if (candidats_.size() > FeuillePlus::kSeuilRecherche) {
        recherche_ = champRecherche(this);
        connect(recherche_, &QLineEdit::textChanged, this, &SelecteurRaccourcis::filtrer);
        layout->addWidget(recherche_);
    }
    if (candidats_.isEmpty()) {
        auto *aucun = new QLabel(kAucun);
        aucun->setObjectName(QStringLiteral("aucun"));
        aucun->setProperty("kovraRole", QStringLiteral("emptyText"));
        layout->addWidget(aucun);
    }
    modele_ = new ModeleCandidats;
    modele_->setParent(this);
    modele_->selecteur = this;
    liste_ = new QListView;
    liste_->setObjectName(QStringLiteral("candidats"));
    liste_->setModel(modele_);
    liste_->setIconSize(QSize(22, 22));
    liste_->setUniformItemSizes(true);
    liste_->setSpacing(2);
    liste_->setFrameShape(QFrame::NoFrame);
    liste_->setVisible(!candidats_.isEmpty());
    connect(liste_, &QListView::clicked, this, [this](const QModelIndex &i) {
        basculer(i.data(Qt::UserRole).toString());
    });
    layout->addWidget(liste_, 1);

    auto *boutons = new QHBoxLayout;
    boutons->addStretch(1);
    auto *annuler = new QPushButton(QStringLiteral("Annuler"));
    annuler->setObjectName(QStringLiteral("annuler"));
    annuler->setProperty("kovraRole", QStringLiteral("text"));
    auto *enregistrer = new QPushButton(QStringLiteral("Enregistrer"));
    enregistrer->setObjectName(QStringLiteral("enregistrer"));
    enregistrer->setProperty("kovraRole", QStringLiteral("raised"));
    boutons->addWidget(annuler);
    boutons->addWidget(enregistrer);
    layout->addLayout(boutons);
    connect(annuler, &QPushButton::clicked, this, [this] { Q_EMIT termine(std::nullopt); });
    connect(enregistrer, &QPushButton::clicked, this, [this] { Q_EMIT termine(selection_); });
    filtrer();
}

QString SelecteurRaccourcis::sousTitre() const
{
    return QStringLiteral("%1 / %2 — ils se placent après vos onglets").arg(selection_.size()).arg(maximum_);
}

QStringList SelecteurRaccourcis::listes() const
{
    QStringList out;
    for (const Candidat &c : modele_->lignes)
        out.append(c.cle);
    return out;
}

bool SelecteurRaccourcis::modifiable(const QString &cle) const
{
    return selection_.contains(cle) || selection_.size() < maximum_;
}

void SelecteurRaccourcis::basculer(const QString &cle)
{
    if (selection_.contains(cle))
        selection_.removeAll(cle);
    else if (selection_.size() < maximum_)
        selection_.append(cle);
    else
        return;
    sousTitre_->setText(sousTitre());
    modele_->rafraichir();
}

void SelecteurRaccourcis::setRecherche(const QString &texte)
{
    if (recherche_)
        recherche_->setText(texte);
}

void SelecteurRaccourcis::filtrer()
{
    const QString requete = recherche_ ? recherche_->text().trimmed() : QString();
    QList<Candidat> visibles;
    for (const Candidat &c : std::as_const(candidats_)) {
        const bool choisi = selection_.contains(c.cle);
        if (requete.isEmpty() || choisi ||
            correspondSansAccent(c.libelleLong + QLatin1Char(' ') + c.libelle + QLatin1Char(' ') + c.description,
                                 requete))
            visibles.append(c);
    }
    modele_->remplacer(visibles);
    sousTitre_->setText(sousTitre());
}

} // namespace kovra
