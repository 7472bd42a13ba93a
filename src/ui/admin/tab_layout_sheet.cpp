#include "ui/admin/tab_layout_sheet.h"

#include "models/special_workspaces.h"
#include "state/barre_utilisateur.h"
#include "state/tenant_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/contexte_session.h"
#include "ui/common/icones.h"
#include "ui/common/kovra_sheet.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QColor kRouge(0xE4, 0x32, 0x2B);
constexpr int kRoleCle = Qt::UserRole;
constexpr int kRoleDescription = Qt::UserRole + 1;
constexpr int kRoleIcone = Qt::UserRole + 2;

QLabel *texte(const QString &t, int taille, bool gras = false, bool discret = false)
{
    auto *l = new QLabel(t);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setPixelSize(taille);
    if (gras)
        f.setWeight(QFont::DemiBold);
    l->setFont(f);
    if (discret) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, KovraTheme::current().onSurfaceVariant);
        l->setPalette(p);
    }
    return l;
}

// The order list: icon, short label (the first one bold, marked as the
// launch screen) and a remove cross at the end.
class DelegueOrdre : public QStyledItemDelegate
{
public:
    std::function<void(int)> retirer;

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {200, 40}; }

    static QRect croix(const QRect &r) { return QRect(r.right() - 36, r.top() + 4, 32, r.height() - 8); }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ThemeColors &c = KovraTheme::current();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect.adjusted(2, 2, -2, -2);
        p->setPen(QPen(c.divider));
        p->setBrush(c.surface);
        p->drawRoundedRect(r, 8, 8);
        const int dpr = int(option.widget ? option.widget->devicePixelRatioF() : 1.0);
        p->drawPixmap(r.left() + 10, r.center().y() - 10,
                      Icones::pixmap(QStringLiteral("drag_indicator"), 20, c.onSurfaceVariant, dpr));
        p->drawPixmap(r.left() + 34, r.center().y() - 10,
                      Icones::pixmap(index.data(kRoleIcone).toString(), 20, c.onSurface, dpr));
        QFont f = option.font;
        f.setPixelSize(14);
        QString libelle = index.data().toString();
        if (index.row() == 0) {
            f.setWeight(QFont::DemiBold);
            libelle += QStringLiteral("  · écran d'accueil");
        }
        p->setFont(f);
        p->setPen(c.onSurface);
        const QRect zone(r.left() + 62, r.top(), croix(r).left() - r.left() - 66, r.height());
        p->drawText(zone, Qt::AlignVCenter | Qt::AlignLeft,
                    QFontMetrics(f).elidedText(libelle, Qt::ElideRight, zone.width()));
        const QRect x = croix(r);
        p->drawPixmap(x.center().x() - 9, x.center().y() - 9,
                      Icones::pixmap(QStringLiteral("close"), 18, c.onSurfaceVariant, dpr));
        p->restore();
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *m = static_cast<QMouseEvent *>(event);
            if (croix(option.rect.adjusted(2, 2, -2, -2)).contains(m->position().toPoint()) && retirer) {
                retirer(index.row());
                return true;
            }
        }
        return false;
    }
};

// The available screens: a check box first, the icon, the long label and
// the description under it.
class DelegueDisponibles : public QStyledItemDelegate
{
public:
    std::function<void(const QString &)> basculer;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int largeur = qMax(200, option.rect.width() - 80);
        const QString d = index.data(kRoleDescription).toString();
        QFont f = option.font;
        f.setPixelSize(12);
        const int h = d.isEmpty() ? 0 : QFontMetrics(f).boundingRect(QRect(0, 0, largeur, 1000), Qt::TextWordWrap, d).height();
        return {200, 30 + h + 10};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ThemeColors &c = KovraTheme::current();
        const bool actif = index.flags().testFlag(Qt::ItemIsEnabled);
        const bool coche = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        p->save();
        const QRect r = option.rect;
        QStyleOptionButton caseOpt;
        caseOpt.rect = QRect(r.left() + 6, r.top() + 8, 18, 18);
        caseOpt.state = (coche ? QStyle::State_On : QStyle::State_Off) | (actif ? QStyle::State_Enabled : QStyle::State_None);
        QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &caseOpt, p, option.widget);
        const int dpr = int(option.widget ? option.widget->devicePixelRatioF() : 1.0);
        const QColor encre = actif ? c.onSurface : c.onSurfaceVariant;
        p->drawPixmap(r.left() + 34, r.top() + 7, Icones::pixmap(index.data(kRoleIcone).toString(), 20, encre, dpr));
        QFont f = option.font;
        f.setPixelSize(14);
        p->setFont(f);
        p->setPen(encre);
        const QRect zone(r.left() + 62, r.top() + 6, r.width() - 70, 22);
        p->drawText(zone, Qt::AlignVCenter | Qt::AlignLeft,
                    QFontMetrics(f).elidedText(index.data().toString(), Qt::ElideRight, zone.width()));
        const QString d = index.data(kRoleDescription).toString();
        if (!d.isEmpty()) {
            f.setPixelSize(12);
            p->setFont(f);
            p->setPen(c.onSurfaceVariant);
            p->drawText(QRect(r.left() + 62, r.top() + 30, r.width() - 70, r.height() - 32), Qt::TextWordWrap, d);
        }
        p->setPen(c.divider);
        p->drawLine(r.left() + 62, r.bottom(), r.right(), r.bottom());
        p->restore();
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &, const QModelIndex &index) override
    {
        if (event->type() == QEvent::MouseButtonRelease && index.flags().testFlag(Qt::ItemIsEnabled) && basculer) {
            basculer(index.data(kRoleCle).toString());
            return true;
        }
        return false;
    }
};

} // namespace

// The preview: one cell per key of the effective bar, the launch screen in red.
class ApercuBarre : public QWidget
{
public:
    QStringList cles;
    QString tenantId;

    QSize sizeHint() const override { return {300, 64}; }
    QSize minimumSizeHint() const override { return {120, 64}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeColors &c = KovraTheme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fond = c.primary;
        fond.setAlphaF(0.08);
        p.setPen(Qt::NoPen);
        p.setBrush(fond);
        p.drawRoundedRect(rect(), 12, 12);
        QList<OngletApp> cellules;
        for (const QString &cle : cles)
            if (const OngletApp *o = ongletParCle(cle))
                cellules.append(ongletDansLaMaison(*o, tenantId));
        if (cellules.isEmpty())
            return;
        const int largeur = width() / int(cellules.size());
        QFont f = font();
        f.setPixelSize(11);
        p.setFont(f);
        for (int i = 0; i < cellules.size(); ++i) {
            const QColor encre = cellules.at(i).cle == cles.first() ? kRouge : c.onSurfaceVariant;
            const QRect cellule(i * largeur, 0, largeur, height());
            p.drawPixmap(cellule.center().x() - 11, 10,
                         Icones::pixmap(cellules.at(i).icone, 22, encre, devicePixelRatioF()));
            p.setPen(encre);
            p.drawText(cellule.adjusted(2, 36, -2, -6), Qt::AlignHCenter | Qt::AlignTop,
                       QFontMetrics(f).elidedText(cellules.at(i).libelle, Qt::ElideRight, largeur - 4));
        }
    }
};

QList<OngletApp> TabLayoutSheet::proposables(const AppUser &compte, const QSet<QString> &modules)
{
    QList<OngletApp> out;
    for (const OngletApp &o : kOngletsApp()) {
        if (o.cle == kCleReglages || !o.visiblePour(&compte))
            continue;
        if (!o.module.isEmpty() && !modules.contains(o.module))
            continue;
        out.append(ongletDansLaMaison(o, compte.tenantId()));
    }
    return out;
}

QStringList TabLayoutSheet::choixInitial(const QStringList &cles, const QList<OngletApp> &proposables)
{
    QStringList out;
    for (const QString &cle : cles)
        for (const OngletApp &o : proposables)
            if (o.cle == cle) {
                out.append(cle);
                break;
            }
    return out;
}

QStringList TabLayoutSheet::basculer(QStringList choix, const QString &cle)
{
    const int i = choix.indexOf(cle);
    if (i >= 0)
        choix.removeAt(i);
    else if (choix.size() < kMaxChoix)
        choix.append(cle);
    return choix;
}

TabLayoutSheet::TabLayoutSheet(QStringList cles, AppUser compte, QString explication, QString titre,
                               QSet<QString> modules, bool peutEnvoyerWhatsapp, QWidget *parent)
    : QWidget(parent), compte_(std::move(compte)), modules_(std::move(modules)), peutEnvoyer_(peutEnvoyerWhatsapp)
{
    setObjectName(QStringLiteral("tabLayoutSheet"));
    proposables_ = proposables(compte_, modules_);
    choix_ = choixInitial(cles, proposables_);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(20, 16, 20, 16);
    v->setSpacing(8);
    v->addWidget(texte(titre, 17, true));
    v->addWidget(texte(explication.isEmpty() ? kExplicationParDefaut : explication, 13, false, true));

    apercu_ = new ApercuBarre;
    apercu_->setObjectName(QStringLiteral("apercuBarre"));
    apercu_->tenantId = compte_.tenantId();
    apercu_->setMinimumHeight(64);
    v->addWidget(apercu_);

    parDefaut_ = texte(QStringLiteral("Barre par défaut de son rôle — rien n'a été personnalisé."), 13, false, true);
    parDefaut_->setObjectName(QStringLiteral("texteParDefaut"));
    v->addWidget(parDefaut_);

    titreOrdre_ = texte(QStringLiteral("Ordre — glissez pour déplacer"), 14, true);
    v->addWidget(titreOrdre_);
    modeleOrdre_ = new QStandardItemModel(this);
    ordre_ = new QListView;
    ordre_->setObjectName(QStringLiteral("listeOrdre"));
    ordre_->setModel(modeleOrdre_);
    ordre_->setDragDropMode(QAbstractItemView::InternalMove);
    ordre_->setDefaultDropAction(Qt::MoveAction);
    ordre_->setMaximumHeight(220);
    ordre_->setFrameShape(QFrame::NoFrame);
    auto *delegueOrdre = new DelegueOrdre;
    delegueOrdre->setParent(ordre_);
    delegueOrdre->retirer = [this](int row) {
        if (row >= 0 && row < choix_.size())
            basculer(choix_.at(row));
    };
    ordre_->setItemDelegate(delegueOrdre);
    // A drop inserts the moved row then removes the old one: the order is read then.
    connect(modeleOrdre_, &QStandardItemModel::rowsRemoved, this, [this] { lireOrdre(); });
    v->addWidget(ordre_);

    v->addWidget(texte(QStringLiteral("Écrans disponibles"), 14, true));
    modeleDisponibles_ = new QStandardItemModel(this);
    disponibles_ = new QListView;
    disponibles_->setObjectName(QStringLiteral("listeDisponibles"));
    disponibles_->setModel(modeleDisponibles_);
    disponibles_->setFrameShape(QFrame::NoFrame);
    disponibles_->setResizeMode(QListView::Adjust);
    disponibles_->setUniformItemSizes(false);
    disponibles_->setMinimumHeight(160);
    auto *delegue = new DelegueDisponibles;
    delegue->setParent(disponibles_);
    delegue->basculer = [this](const QString &cle) { basculer(cle); };
    disponibles_->setItemDelegate(delegue);
    v->addWidget(disponibles_, 1);

    auto *reglages = new QWidget;
    auto *rh = new QHBoxLayout(reglages);
    rh->setContentsMargins(6, 4, 6, 4);
    for (const char *icone : {"lock", "settings"}) {
        auto *l = new QLabel;
        l->setPixmap(Icones::pixmap(QString::fromLatin1(icone), 18, KovraTheme::current().onSurfaceVariant,
                                    devicePixelRatioF()));
        rh->addWidget(l);
    }
    rh->addWidget(texte(QStringLiteral("Réglages — toujours à droite, et on ne peut pas l'ôter."), 13, false, true), 1);
    v->addWidget(reglages);

    auto *boutons = new QHBoxLayout;
    defaut_ = new QPushButton(QStringLiteral("Revenir au défaut"));
    defaut_->setObjectName(QStringLiteral("revenirAuDefaut"));
    defaut_->setProperty("kovraRole", QStringLiteral("text"));
    connect(defaut_, &QPushButton::clicked, this, &TabLayoutSheet::revenirAuDefaut);
    auto *enregistrer = new QPushButton(QStringLiteral("Enregistrer"));
    enregistrer->setObjectName(QStringLiteral("enregistrerBarre"));
    enregistrer->setProperty("kovraRole", QStringLiteral("raised"));
    enregistrer->setMinimumHeight(40);
    connect(enregistrer, &QPushButton::clicked, this, [this] { Q_EMIT enregistre(choix_); });
    boutons->addWidget(defaut_);
    boutons->addStretch(1);
    boutons->addWidget(enregistrer);
    v->addLayout(boutons);

    reconstruire();
}

QStringList TabLayoutSheet::apercu() const
{
    return ongletsEffectifs(&compte_, choix_, modules_, peutEnvoyer_);
}

void TabLayoutSheet::basculer(const QString &cle)
{
    choix_ = basculer(choix_, cle);
    reconstruire();
}

void TabLayoutSheet::deplacer(int de, int vers)
{
    if (de < 0 || de >= choix_.size() || vers < 0 || vers >= choix_.size() || de == vers)
        return;
    choix_.move(de, vers);
    reconstruire();
}

void TabLayoutSheet::revenirAuDefaut()
{
    choix_.clear();
    reconstruire();
}

void TabLayoutSheet::lireOrdre()
{
    if (enReconstruction_)
        return;
    QStringList lu;
    for (int i = 0; i < modeleOrdre_->rowCount(); ++i)
        lu.append(modeleOrdre_->item(i)->data(kRoleCle).toString());
    if (lu.size() == choix_.size() && lu != choix_) {
        choix_ = lu;
        QMetaObject::invokeMethod(this, [this] { reconstruire(); }, Qt::QueuedConnection);
    }
}

void TabLayoutSheet::reconstruire()
{
    enReconstruction_ = true;
    apercu_->cles = apercu();
    apercu_->update();
    parDefaut_->setVisible(choix_.isEmpty());
    titreOrdre_->setVisible(!choix_.isEmpty());
    ordre_->setVisible(!choix_.isEmpty());
    defaut_->setEnabled(!choix_.isEmpty());

    modeleOrdre_->clear();
    for (const QString &cle : choix_) {
        const OngletApp *o = nullptr;
        for (const OngletApp &p : proposables_)
            if (p.cle == cle)
                o = &p;
        auto *item = new QStandardItem(o ? o->libelle : cle);
        item->setData(cle, kRoleCle);
        item->setData(o ? o->icone : QString(), kRoleIcone);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        modeleOrdre_->appendRow(item);
    }
    ordre_->setFixedHeight(qMin(220, int(choix_.size()) * 40 + 4));

    const bool plein = choix_.size() >= kMaxChoix;
    modeleDisponibles_->clear();
    for (const OngletApp &o : proposables_) {
        auto *item = new QStandardItem(o.libelleListe());
        item->setData(o.cle, kRoleCle);
        item->setData(o.description, kRoleDescription);
        item->setData(o.icone, kRoleIcone);
        const bool coche = choix_.contains(o.cle);
        item->setData(coche ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        Qt::ItemFlags flags = Qt::ItemIsSelectable;
        if (coche || !plein)
            flags |= Qt::ItemIsEnabled;
        item->setFlags(flags);
        modeleDisponibles_->appendRow(item);
    }
    enReconstruction_ = false;
}

QCoro::Task<std::optional<QStringList>> TabLayoutSheet::ouvrir(QPointer<QWidget> contexte, QStringList cles,
                                                               AppUser compte, QString explication, QString titre,
                                                               const TenantController *tenant)
{
    if (!tenant)
        tenant = ContexteSession::instance().tenant();
    const QSet<QString> modules = modulesActifs(tenant);
    const bool peutEnvoyer = tenant && tenant->peutEnvoyerWhatsapp();
    SheetOptions options;
    options.isScrollControlled = true;
    options.useSafeArea = true;
    auto sheet = showKovraSheet(
        contexte.data(),
        [=](KovraSheet &s) {
            auto *f = new TabLayoutSheet(cles, compte, explication, titre, modules, peutEnvoyer);
            KovraSheet *ps = &s;
            connect(f, &TabLayoutSheet::enregistre, ps, [ps](const QStringList &choix) { ps->fermer(QVariant(choix)); });
            return f;
        },
        options);
    const std::optional<QVariant> valeur = co_await std::move(sheet);
    if (!valeur)
        co_return std::nullopt;
    co_return valeur->toStringList();
}

} // namespace kovra
