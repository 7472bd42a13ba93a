#include "ui/flottantes/flottantes_communs.h"

#include "theme/kovra_theme.h"
#include "ui/common/kovra_sheet.h"

#include <QChildEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace kovra {

namespace {

// A sheet open on the window (one closing is still there until deleted).
bool sheetOuverte(QWidget *hote)
{
    for (const KovraSheet *s : hote->findChildren<KovraSheet *>(Qt::FindDirectChildrenOnly))
        if (!s->ferme())
            return true;
    return false;
}

} // namespace

CoucheFlottante::CoucheFlottante(QWidget *hote, int rang) : QWidget(hote), rang_(rang)
{
    setObjectName(QStringLiteral("coucheFlottante"));
    setGeometry(hote->rect());
    hote->installEventFilter(this);
    hide();
}

CoucheFlottante::~CoucheFlottante() = default;

void CoucheFlottante::releverLesCouches(QWidget *hote)
{
    QList<CoucheFlottante *> couches = hote->findChildren<CoucheFlottante *>(Qt::FindDirectChildrenOnly);
    std::stable_sort(couches.begin(), couches.end(),
                     [](const CoucheFlottante *a, const CoucheFlottante *b) { return a->rang() < b->rang(); });
    for (CoucheFlottante *c : couches)
        c->raise();
}

void CoucheFlottante::replacer()
{
    if (replacementPrevu_)
        return;
    replacementPrevu_ = true;
    QMetaObject::invokeMethod(this, &CoucheFlottante::replacerMaintenant, Qt::QueuedConnection);
}

void CoucheFlottante::replacerMaintenant()
{
    replacementPrevu_ = false;
    if (QWidget *hote = parentWidget())
        setGeometry(hote->rect());
    const QRegion zone = placer();
    if (zone.isEmpty()) {
        hide();
        return;
    }
    setMask(zone);
    if (isHidden()) {
        show();
        if (!sheetOuverte(parentWidget()))
            releverLesCouches(parentWidget());
    }
}

bool CoucheFlottante::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize) {
            replacerMaintenant();
        } else if (event->type() == QEvent::ChildAdded) {
            // A sheet opened meanwhile stays above the windows it was opened
            // from; any other newcomer goes below them.
            QObject *enfant = static_cast<QChildEvent *>(event)->child();
            if (enfant != this && !qobject_cast<CoucheFlottante *>(enfant))
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        if (parentWidget() && !sheetOuverte(parentWidget()))
                            releverLesCouches(parentWidget());
                    },
                    Qt::QueuedConnection);
        }
    }
    return QWidget::eventFilter(watched, event);
}

CarteFlottante::CarteFlottante(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("carteFlottante"));
    setAttribute(Qt::WA_StyledBackground, false);
    forme_.setDuration(kDureeFormeMs);
    connect(&forme_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        rayonBas_ = v.toReal();
        update();
    });
}

void CarteFlottante::setCoinsBasArrondis(bool arrondis)
{
    const qreal cible = arrondis ? kRayon : 0;
    if (forme_.state() == QAbstractAnimation::Running ? forme_.endValue().toReal() == cible : rayonBas_ == cible)
        return;
    forme_.stop();
    if (!isVisible()) {
        rayonBas_ = cible;
        return;
    }
    forme_.setStartValue(rayonBas_);
    forme_.setEndValue(cible);
    forme_.start();
}

void CarteFlottante::setHauteurTitre(int hauteur)
{
    hauteurTitre_ = hauteur;
    update();
}

void CarteFlottante::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF carte = QRectF(rect()).adjusted(kOmbre, kOmbre, -kOmbre, -kOmbre);
    auto contour = [&](const QRectF &r) {
        QPainterPath chemin;
        const qreal h = kRayon;
        const qreal b = std::min<qreal>(rayonBas_, r.height() / 2);
        chemin.moveTo(r.left(), r.top() + h);
        chemin.arcTo(QRectF(r.left(), r.top(), 2 * h, 2 * h), 180, -90);
        chemin.lineTo(r.right() - h, r.top());
        chemin.arcTo(QRectF(r.right() - 2 * h, r.top(), 2 * h, 2 * h), 90, -90);
        chemin.lineTo(r.right(), r.bottom() - b);
        if (b > 0)
            chemin.arcTo(QRectF(r.right() - 2 * b, r.bottom() - 2 * b, 2 * b, 2 * b), 0, -90);
        chemin.lineTo(r.left() + b, r.bottom());
        if (b > 0)
            chemin.arcTo(QRectF(r.left(), r.bottom() - 2 * b, 2 * b, 2 * b), 270, -90);
        chemin.closeSubpath();
        return chemin;
    };
    // A soft shadow of elevation 16: rings of falling opacity, lower than
    // the card.
    p.setPen(Qt::NoPen);
    for (int i = kOmbre; i >= 1; --i) {
        p.setBrush(QColor(0, 0, 0, int(4 + (kOmbre - i) * 1.2)));
        p.drawPath(contour(carte.adjusted(-i * 0.8, -i * 0.4, i * 0.8, i * 1.1)));
    }
    const QPainterPath forme = contour(carte);
    const ThemeColors &theme = KovraTheme::current();
    p.setBrush(theme.background);
    // On a dark page the shadow barely shows: a thin edge marks the card.
    if (theme.dark)
        p.setPen(QPen(theme.divider, 1));
    p.drawPath(forme);
    p.setPen(Qt::NoPen);
    if (hauteurTitre_ > 0) {
        p.setClipPath(forme);
        p.fillRect(QRectF(carte.left(), carte.top(), carte.width(), hauteurTitre_), kAccentFlottant);
    }
}

BulleFlottante::BulleFlottante(int diametre, QWidget *parent) : QWidget(parent), diametre_(diametre)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    long_.setSingleShot(true);
    long_.setInterval(kAppuiLongMs);
    connect(&long_, &QTimer::timeout, this, [this] {
        longFait_ = true;
        Q_EMIT appuiLong();
    });
}

void BulleFlottante::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    longFait_ = false;
    long_.start();
}

void BulleFlottante::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    long_.stop();
    const bool appui = !longFait_ && rect().contains(event->position().toPoint());
    longFait_ = false;
    // Last: a receiver may remove this bubble.
    if (appui)
        Q_EMIT appuye();
}

void BulleFlottante::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        Q_EMIT appuye();
    else if (event->key() == Qt::Key_Delete)
        Q_EMIT appuiLong();
    else
        QWidget::keyPressEvent(event);
}

VoileFlottant::VoileFlottant(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("voileFlottant"));
}

void VoileFlottant::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, int(0.35 * 255)));
}

void VoileFlottant::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    Q_EMIT touche();
}

} // namespace kovra
