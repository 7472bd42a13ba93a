#include "ui/conversation/fil/liste_messages.h"

#include "services/transferts.h"
#include "theme/kovra_theme.h"
#include "ui/common/icones.h"
#include "ui/conversation/fil/delegue_fil.h"
#include "ui/conversation/fil/envoi_en_cours.h"
#include "ui/conversation/fil/modele_fil.h"

#include <QApplication>
#include <QPainter>

#include <QContextMenuEvent>
#include <QListView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace kovra {

QString libelleNouveaux(int nouveaux)
{
    if (nouveaux <= 0)
        return {};
    return nouveaux >= 100 ? QStringLiteral("99+") : QString::number(nouveaux);
}

namespace {

// The jump-to-bottom button: a raised circle with a downward arrow and, when
// messages arrived meanwhile, their count on a red badge at its corner.
class BoutonSaut : public QToolButton
{
public:
    static constexpr int kDiametre = 42;
    explicit BoutonSaut(QWidget *parent) : QToolButton(parent)
    {
        setFixedSize(kDiametre + 8, kDiametre + 8);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ThemeColors &c = KovraTheme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF cercle(2, 6, kDiametre, kDiametre);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, c.dark ? 110 : 45));
        p.drawEllipse(cercle.translated(0, 1.5));
        p.setBrush(underMouse() ? c.inputFill : c.surface);
        p.drawEllipse(cercle);
        Icones::dessiner(p, cercle.adjusted(10, 10, -10, -10), QStringLiteral("keyboard_arrow_down"), c.onSurface);
        if (text().isEmpty())
            return;
        QFont f = font();
        f.setPixelSize(10);
        f.setBold(true);
        p.setFont(f);
        const int largeur = std::max(18, QFontMetrics(f).horizontalAdvance(text()) + 8);
        const QRectF badge(width() - largeur, 0, largeur, 18);
        p.setBrush(QColor(0xE4322B));
        p.drawRoundedRect(badge, 9, 9);
        p.setPen(Qt::white);
        p.drawText(badge, Qt::AlignCenter, text());
    }
};

} // namespace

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

    saut_ = new BoutonSaut(this);
    saut_->setObjectName(QStringLiteral("saut-en-bas"));
    saut_->setToolTip(QStringLiteral("Aller aux derniers messages"));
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

    // Media messages being sent: redrawn at each progress event, and while
    // a ring spins.
    rotation_ = new QTimer(this);
    rotation_->setInterval(40);
    connect(rotation_, &QTimer::timeout, vue_->viewport(), qOverload<>(&QWidget::update));
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(modele_, signal, this, &ListeMessages::suivreEnvois);
    connect(modele_, &QAbstractItemModel::modelReset, this, &ListeMessages::suivreEnvois);
    connect(modele_, &QAbstractItemModel::dataChanged, this, &ListeMessages::suivreEnvois);
    connect(&Transferts::instance(), &Transferts::changed, this, [this] {
        if (!envoisEnCours_)
            return;
        suivreEnvois();
        vue_->viewport()->update();
    });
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
    saut_->setText(libelleNouveaux(nouveaux_));
    // The circle 12 px from the right and bottom edges (the badge overhangs it).
    saut_->move(width() - saut_->width() + 2 - 12, height() - saut_->height() + 2 - 12);
    saut_->update();
    saut_->raise();
}

void ListeMessages::suivreEnvois()
{
    bool envois = false, tourne = false;
    for (const Message &m : modele_->messages()) {
        if (!montreEnvoiEnCours(m))
            continue;
        envois = true;
        tourne = tourne || !etatEnvoi(m).avancement;
    }
    envoisEnCours_ = envois;
    if (tourne && isVisible())
        rotation_->start();
    else
        rotation_->stop();
}

void ListeMessages::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (envoisEnCours_)
        suivreEnvois();
}

void ListeMessages::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    rotation_->stop();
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
        if (!reponduPendantGlisse_ && d.x() > kPartGlisse * vue_->viewport()->width() && std::abs(d.y()) < 32) {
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
        const Message *m = index.isValid() ? modele_->message(index.row()) : nullptr;
        if (!index.isValid()) {
            // A tap on the thread outside any row: the composer lets the keyboard go.
            if (QWidget *focus = QApplication::focusWidget(); focus && focus->window() == window())
                focus->clearFocus();
            break;
        }
        if (!m)
            break;
        const DelegueFil::Geometrie g = delegue_->geometrie(vue_->visualRect(index), *modele_, *m);
        if (montreEnvoiEnCours(*m) && g.media.isValid()) {
            const CibleEnvoi cible = cibleEnvoi(g.media, etatEnvoi(*m), e->position().toPoint());
            if (cible != CibleEnvoi::aucune) {
                appuyerEnvoi(cible, *m, annulerEnvoi ? std::function<void()>([this, mm = *m] { annulerEnvoi(mm); })
                                                     : std::function<void()>());
                return true;
            }
        }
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
