#include "ui/conversation/feuilles/corps_glissant.h"

#include "theme/kovra_theme.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/sheet_header.h"

#include <QEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace kovra {

QScrollArea *zoneDefilanteDeFeuille(QWidget *contenu)
{
    auto *zone = new QScrollArea;
    zone->setObjectName(QStringLiteral("zoneFeuille"));
    zone->setWidgetResizable(true);
    zone->setFrameShape(QFrame::NoFrame);
    zone->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The sheet's panel is drawn in the theme's surface colour.
    const QString fond = KovraTheme::current().surface.name();
    zone->setStyleSheet(QStringLiteral("QScrollArea#zoneFeuille, QScrollArea#zoneFeuille > QWidget#qt_scrollarea_viewport"
                                       " { background: %1; border: none; }")
                            .arg(fond));
    if (contenu->objectName().isEmpty())
        contenu->setObjectName(QStringLiteral("contenuFeuille"));
    contenu->setAttribute(Qt::WA_StyledBackground);
    contenu->setStyleSheet(QStringLiteral("QWidget#%1 { background: %2; }").arg(contenu->objectName(), fond));
    zone->setWidget(contenu);
    return zone;
}

namespace {
// Let go below this share of the lower bound, the sheet closes.
constexpr double kSeuilFermeture = 0.7;
} // namespace

CorpsGlissant::CorpsGlissant(double initiale, double minimum, double maximum, QWidget *parent)
    : QWidget(parent), minimum_(minimum), maximum_(maximum), part_(std::clamp(initiale, minimum, maximum))
{
    setObjectName(QStringLiteral("corpsGlissant"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    poignee_ = new PoigneeSheet(this);
    poignee_->setObjectName(QStringLiteral("poigneeGlissante"));
    poignee_->setCursor(Qt::SizeVerCursor);
    poignee_->setToolTip(QStringLiteral("Glisser pour agrandir ou réduire"));
    poignee_->installEventFilter(this);
    col->addWidget(poignee_);
    colonne_ = new QVBoxLayout;
    colonne_->setContentsMargins(0, 0, 0, 0);
    colonne_->setSpacing(0);
    col->addLayout(colonne_, 1);
    ajuster();
}

QWidget *CorpsGlissant::enveloppe()
{
    auto *contenu = new QWidget;
    contenu->setObjectName(QStringLiteral("enveloppeGlissante"));
    auto *col = new QVBoxLayout(contenu);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(this);
    return contenu;
}

int CorpsGlissant::hauteurFenetre() const
{
    // The sheet covers its window: the window's height is the sheet's.
    if (const QWidget *w = window(); w && w != this)
        return w->height();
    return 0;
}

void CorpsGlissant::setPart(double part)
{
    part_ = std::clamp(part, minimum_, maximum_);
    ajuster();
}

std::optional<double> CorpsGlissant::partApresGlisse(double depart, int dy) const
{
    const int h = hauteurFenetre();
    if (h <= 0)
        return std::nullopt;
    return depart - double(dy) / double(h);
}

void CorpsGlissant::ajuster()
{
    const int h = hauteurFenetre();
    // Before it has a window, a reasonable height for the first layout.
    const int voulue = h > 0 ? int(std::lround(part_ * h)) : 480;
    if (height() != voulue || minimumHeight() != voulue)
        setFixedHeight(voulue);
}

void CorpsGlissant::showEvent(QShowEvent *event)
{
    QWidget *fenetre = window();
    if (fenetre != fenetreSuivie_ && fenetre != this) {
        if (fenetreSuivie_)
            fenetreSuivie_->removeEventFilter(this);
        fenetreSuivie_ = fenetre;
        fenetreSuivie_->installEventFilter(this);
    }
    ajuster();
    QWidget::showEvent(event);
}

bool CorpsGlissant::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == fenetreSuivie_ && event->type() == QEvent::Resize) {
        ajuster();
        return false;
    }
    if (watched != poignee_)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton)
            return false;
        debut_ = int(e->globalPosition().y());
        partDebut_ = part_;
        return true;
    }
    case QEvent::MouseMove: {
        if (!debut_)
            return false;
        auto *e = static_cast<QMouseEvent *>(event);
        if (const auto p = partApresGlisse(partDebut_, int(e->globalPosition().y()) - *debut_))
            setPart(*p);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (!debut_)
            return false;
        auto *e = static_cast<QMouseEvent *>(event);
        const auto p = partApresGlisse(partDebut_, int(e->globalPosition().y()) - *debut_);
        debut_.reset();
        if (p && *p < minimum_ * kSeuilFermeture)
            KovraSheet::fermerDepuis(this);
        return true;
    }
    default:
        return false;
    }
}

} // namespace kovra
