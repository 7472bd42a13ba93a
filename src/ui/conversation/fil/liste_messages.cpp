#include "ui/conversation/fil/liste_messages.h"

#include "theme/kovra_theme.h"
#include "ui/common/icones.h"
#include "ui/conversation/fil/delegue_fil.h"
#include "ui/conversation/fil/modele_fil.h"

#include <QContextMenuEvent>
#include <QListView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace kovra {

ListeMessages::ListeMessages(ModeleFil *modele, QWidget *parent, TimingsFil timings)
    : QWidget(parent)
    , modele_(modele)
    , delegue_(new DelegueFil(this))
    , timings_(timings)
{
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    vue_ = new QListView(this);
    vue_->setObjectName(QStringLiteral("fil-messages"));
    vue_->setModel(modele_);
    vue_->setItemDelegate(delegue_);
    vue_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    vue_->verticalScrollBar()->setSingleStep(24);
    vue_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    vue_->setSelectionMode(QAbstractItemView::NoSelection);
    vue_->setFocusPolicy(Qt::NoFocus);
    vue_->setUniformItemSizes(false);
    vue_->setResizeMode(QListView::Adjust);
    vue_->setFrameShape(QFrame::NoFrame);
    vue_->setAutoFillBackground(true);
    QPalette pal = vue_->palette();
    pal.setColor(QPalette::Base, KovraTheme::current().background);
    vue_->setPalette(pal);
    vue_->viewport()->installEventFilter(this);
    vue_->viewport()->setMouseTracking(false);
    colonne->addWidget(vue_);

    saut_ = new QToolButton(this);
    saut_->setObjectName(QStringLiteral("saut-en-bas"));
    saut_->setToolTip(QStringLiteral("Aller aux derniers messages"));
    saut_->setIcon(Icones::icone(QStringLiteral("keyboard_double_arrow_down"), KovraTheme::current().onSurface));
    saut_->setIconSize({22, 22});
    saut_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    saut_->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 20px; padding: 8px;"
                                        " border: 1px solid %2; color: %3; font-weight: bold; }")
                             .arg(KovraTheme::css(KovraTheme::current().surface),
                                  KovraTheme::css(KovraTheme::current().outline),
                                  KovraTheme::css(KovraTheme::current().primary)));
    saut_->hide();
    connect(saut_, &QToolButton::clicked, this, &ListeMessages::allerEnBas);

    defilement_ = new QVariantAnimation(this);
    defilement_->setEasingCurve(QEasingCurve::InOutCubic);
    connect(defilement_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { vue_->verticalScrollBar()->setValue(v.toInt()); });

    appuiLong_ = new QTimer(this);
    appuiLong_->setSingleShot(true);
    connect(appuiLong_, &QTimer::timeout, this, [this] {
        if (indexAppui_.isValid())
            ouvrirActions(indexAppui_);
        appui_.reset();
    });
    finSurlignage_ = new QTimer(this);
    finSurlignage_->setSingleShot(true);
    connect(finSurlignage_, &QTimer::timeout, this, [this] { modele_->setSurligne(std::nullopt); });

    QScrollBar *barre = vue_->verticalScrollBar();
    connect(barre, &QScrollBar::valueChanged, this, &ListeMessages::surDefilement);
    connect(barre, &QScrollBar::rangeChanged, this, &ListeMessages::surPlage);

    // New messages at the bottom while the agent reads higher up: counted,
    // and what he reads stays in place.
    connect(modele_, &QAbstractItemModel::rowsAboutToBeInserted, this, [this](const QModelIndex &, int first, int) {
        if (first >= modele_->rowCount() && afficherSaut_) {
            garderLeHaut_ = true;
            valeurGardee_ = vue_->verticalScrollBar()->value();
        }
    });
    connect(modele_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
        if (garderLeHaut_ && last == modele_->rowCount() - 1) {
            for (int r = first; r <= last; ++r)
                nouveaux_ += modele_->message(r) ? 1 : 0;
            placerBouton();
        }
    });
    const auto listeChangee = [this] {
        const int n = int(modele_->messages().size());
        if (n != nbMessages_ || modele_->hasMore() != avaitPlus_)
            chargementDemande_ = false;
        nbMessages_ = n;
        avaitPlus_ = modele_->hasMore();
    };
    connect(modele_, &QAbstractItemModel::rowsInserted, this, listeChangee);
    connect(modele_, &QAbstractItemModel::rowsRemoved, this, listeChangee);
    connect(modele_, &QAbstractItemModel::modelReset, this, listeChangee);
}

ListeMessages::~ListeMessages() = default;

int ListeMessages::distanceDuBas() const
{
    const QScrollBar *b = vue_->verticalScrollBar();
    return b->maximum() - b->value();
}

void ListeMessages::surDefilement()
{
    const QScrollBar *b = vue_->verticalScrollBar();
    if (!garderLeHaut_)
        distanceGardee_ = b->maximum() - b->value();
    const bool montrer = distanceDuBas() > kSeuilSaut;
    if (montrer != afficherSaut_) {
        afficherSaut_ = montrer;
        if (!montrer)
            nouveaux_ = 0;
        placerBouton();
    }
    if (!modele_->hasMore() || chargementDemande_)
        return;
    if (b->maximum() > vue_->viewport()->height() && b->value() < kSeuilAnciens) {
        chargementDemande_ = true;
        if (surPlusAnciens)
            surPlusAnciens();
    }
}

void ListeMessages::surPlage(int, int max)
{
    QScrollBar *b = vue_->verticalScrollBar();
    if (garderLeHaut_) {
        garderLeHaut_ = false;
        b->setValue(valeurGardee_);
        distanceGardee_ = max - b->value();
    } else {
        // Rows above (older messages) or a new one at the bottom while at
        // the bottom: the distance from the bottom is what stays.
        b->setValue(max - distanceGardee_);
    }
    surDefilement();
}

void ListeMessages::allerEnBas()
{
    defilement_->stop();
    distanceGardee_ = 0;
    vue_->verticalScrollBar()->setValue(vue_->verticalScrollBar()->maximum());
}

bool ListeMessages::afficheLeMessage(const QString &id) const
{
    return isVisible() && modele_->ligneDuMessage(id) >= 0;
}

std::optional<QRect> ListeMessages::rectangleDuMessage(const QString &id) const
{
    const int ligne = modele_->ligneDuMessage(id);
    if (ligne < 0)
        return std::nullopt;
    const QRect r = vue_->visualRect(modele_->index(ligne));
    if (!r.isValid())
        return std::nullopt;
    return QRect(vue_->viewport()->mapTo(window(), r.topLeft()), r.size());
}

void ListeMessages::allerAuMessage(const QString &id)
{
    const int ligne = modele_->ligneDuMessage(id);
    if (ligne < 0)
        return;
    QScrollBar *b = vue_->verticalScrollBar();
    const QRect r = vue_->visualRect(modele_->index(ligne));
    const int cible = std::clamp(b->value() + r.top() - int(vue_->viewport()->height() * 0.3), 0, b->maximum());
    defilement_->stop();
    defilement_->setDuration(timings_.defilementMs);
    defilement_->setStartValue(b->value());
    defilement_->setEndValue(cible);
    defilement_->start();
    modele_->setSurligne(id);
    // A later highlight restarts the timer: an earlier one never clears it.
    finSurlignage_->start(timings_.surlignageMs);
}

void ListeMessages::placerBouton()
{
    saut_->setVisible(afficherSaut_);
    saut_->setText(nouveaux_ > 0 ? QString::number(nouveaux_) : QString());
    saut_->setToolButtonStyle(nouveaux_ > 0 ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    saut_->adjustSize();
    const int marge = 16;
    saut_->move(width() - saut_->width() - marge, height() - saut_->height() - marge);
    saut_->raise();
}

void ListeMessages::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    delegue_->oublierMesures();
    placerBouton();
}

void ListeMessages::ouvrirActions(const QModelIndex &index)
{
    const Message *m = modele_->message(index.row());
    if (!m || m->type == MessageType::system || !surActions)
        return;
    const QRect r = vue_->visualRect(index);
    surActions(*m, QRect(vue_->viewport()->mapTo(window(), r.topLeft()), r.size()));
}

bool ListeMessages::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != vue_->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ContextMenu: {
        auto *e = static_cast<QContextMenuEvent *>(event);
        ouvrirActions(vue_->indexAt(e->pos()));
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton)
            break;
        appui_ = e->position().toPoint();
        indexAppui_ = vue_->indexAt(*appui_);
        reponduPendantGlisse_ = false;
        appuiLong_->start(timings_.appuiLongMs);
        break;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (!appui_)
            break;
        const QPoint d = e->position().toPoint() - *appui_;
        if (d.manhattanLength() > 8)
            appuiLong_->stop();
        // A drag to the right answers the message.
        if (!reponduPendantGlisse_ && d.x() > 64 && std::abs(d.y()) < 32) {
            reponduPendantGlisse_ = true;
            if (const Message *m = modele_->message(indexAppui_.row()); m && surReponse)
                surReponse(*m);
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(event);
        const bool clic = appui_ && appuiLong_->isActive() && !reponduPendantGlisse_;
        appuiLong_->stop();
        appui_.reset();
        if (!clic || e->button() != Qt::LeftButton)
            break;
        const QModelIndex index = vue_->indexAt(e->position().toPoint());
        const Message *m = modele_->message(index.row());
        if (!m || !index.isValid())
            break;
        const DelegueFil::Geometrie g = delegue_->geometrie(vue_->visualRect(index), *modele_, *m);
        const std::optional<ModeleFil::Citation> cit = modele_->citation(*m);
        if (cit && cit->cibleId && g.citation.contains(e->position().toPoint())) {
            allerAuMessage(*cit->cibleId);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kovra
