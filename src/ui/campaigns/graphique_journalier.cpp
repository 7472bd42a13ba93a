#include "ui/campaigns/graphique_journalier.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QScatterSeries>
#include <QVBoxLayout>
#include <cmath>

namespace kovra {

namespace graphique {

qint64 echelleMax(qint64 m)
{
    if (m <= 5)
        return 5;
    qint64 p = 1;
    while (p <= m / 10)
        p *= 10;
    for (double facteur : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        const auto candidat = qint64(std::round(facteur * double(p)));
        if (candidat >= m)
            return candidat;
    }
    return 10 * p;
}

QList<qint64> lignesGrille(qint64 maximum)
{
    QList<qint64> out;
    for (int j = 0; j < 3; ++j)
        out.append(qint64(std::round(double(maximum) / 2.0 * j)));
    return out;
}

QList<int> indicesDates(int n)
{
    QList<int> out;
    if (n <= 0)
        return out;
    for (int i : {0, n / 2, n - 1})
        if (!out.contains(i))
            out.append(i);
    return out;
}

} // namespace graphique

namespace {

const QColor kGrisTexte(0x9E, 0x9E, 0x9E);

QColor grille()
{
    QColor c(0x80, 0x80, 0x80);
    c.setAlphaF(0.2);
    return c;
}

} // namespace

GraphiqueJournalier::GraphiqueJournalier(QList<SerieJournaliere> series, QWidget *parent)
    : QWidget(parent), series_(std::move(series))
{
    setObjectName(QStringLiteral("graphiqueJournalier"));
    setFixedHeight(kHauteur);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    chart_ = new QChart;
    chart_->legend()->hide();
    chart_->setBackgroundVisible(false);
    chart_->setPlotAreaBackgroundVisible(false);
    // Room on the right for the last date, centred on the last point.
    chart_->setMargins(QMargins(0, 4, 18, 0));
    chart_->layout()->setContentsMargins(0, 0, 0, 0);
    chart_->setAnimationOptions(QChart::NoAnimation);
    vue_ = new QChartView(chart_);
    vue_->setRenderHint(QPainter::Antialiasing);
    vue_->setFrameShape(QFrame::NoFrame);
    vue_->setStyleSheet(QStringLiteral("background: transparent;"));
    vue_->setAttribute(Qt::WA_TranslucentBackground);
    layout->addWidget(vue_);
}

void GraphiqueJournalier::setPoints(const QList<TemplateDailyPoint> &points)
{
    points_ = points;
    reconstruire();
}

void GraphiqueJournalier::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        reconstruire();
}

void GraphiqueJournalier::reconstruire()
{
    chart_->removeAllSeries();
    for (QAbstractAxis *axe : chart_->axes())
    {
        chart_->removeAxis(axe);
        delete axe;
    }
    const int n = int(points_.size());
    qint64 m = 1;
    for (const TemplateDailyPoint &p : points_)
        for (const SerieJournaliere &s : series_)
            m = qMax(m, s.valeur(p));
    maximum_ = graphique::echelleMax(m);
    if (n == 0)
        return;

    QFont petite = font();
    petite.setPixelSize(9);
    const auto axe = [&](Qt::Alignment ou) {
        auto *a = new QCategoryAxis;
        a->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        a->setLabelsFont(petite);
        a->setLabelsColor(kGrisTexte);
        a->setLineVisible(false);
        a->setGridLinePen(QPen(grille(), 1));
        a->setTruncateLabels(false);
        chart_->addAxis(a, ou);
        return a;
    };
    // The first label sits on the start value only when a category ends there.
    const double marge = double(maximum_) * 1e-4;
    QCategoryAxis *axeY = axe(Qt::AlignLeft);
    axeY->setStartValue(-marge);
    for (qint64 v : graphique::lignesGrille(maximum_))
        axeY->append(QString::number(v), double(v));
    axeY->setRange(-marge, double(maximum_));

    QCategoryAxis *axeX = axe(Qt::AlignBottom);
    axeX->setGridLineVisible(false);
    const double debut = n == 1 ? -1.0 : 0.0;
    const double fin = n == 1 ? 1.0 : double(n - 1);
    axeX->setStartValue(debut - 1e-4);
    for (int i : graphique::indicesDates(n))
        axeX->append(points_.at(i).start.toLocalTime().toString(QStringLiteral("d/MM")), n == 1 ? 0.0 : double(i));
    axeX->setRange(debut, fin);

    for (const SerieJournaliere &s : series_) {
        auto *points = new QScatterSeries;
        points->setMarkerShape(QScatterSeries::MarkerShapeCircle);
        points->setMarkerSize(5);
        points->setColor(s.couleur);
        points->setBorderColor(s.couleur);
        auto *ligne = new QLineSeries;
        QPen trait(s.couleur, 2);
        trait.setJoinStyle(Qt::RoundJoin);
        trait.setCapStyle(Qt::RoundCap);
        ligne->setPen(trait);
        ligne->setName(s.libelle);
        for (int i = 0; i < n; ++i) {
            const QPointF pt(n == 1 ? 0.0 : double(i), double(s.valeur(points_.at(i))));
            points->append(pt);
            ligne->append(pt);
        }
        for (QAbstractSeries *serie : {static_cast<QAbstractSeries *>(points), static_cast<QAbstractSeries *>(ligne)}) {
            chart_->addSeries(serie);
            serie->attachAxis(axeX);
            serie->attachAxis(axeY);
        }
    }
}

QStringList GraphiqueJournalier::libellesValeurs() const
{
    for (QAbstractAxis *a : chart_->axes(Qt::Vertical))
        if (auto *c = qobject_cast<QCategoryAxis *>(a))
            return c->categoriesLabels();
    return {};
}

QStringList GraphiqueJournalier::libellesDates() const
{
    for (QAbstractAxis *a : chart_->axes(Qt::Horizontal))
        if (auto *c = qobject_cast<QCategoryAxis *>(a))
            return c->categoriesLabels();
    return {};
}

} // namespace kovra
