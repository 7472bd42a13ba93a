#include "ui/templates/graphique_analytique.h"

#include "theme/kovra_theme.h"
#include "ui/common/typo.h"
#include "ui/reminders/puces_relances.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QGraphicsLayout>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>

#include <cmath>
#include <limits>

namespace kovra {

namespace analytique {

int sommetEchelle(int m)
{
    if (m <= 5)
        return 5;
    qint64 b = 1;
    while (b * 10 <= m)
        b *= 10;
    for (const qint64 candidat : {b, 2 * b, qint64(std::llround(2.5 * double(b))), 5 * b, 10 * b})
        if (candidat >= m)
            return int(std::min<qint64>(candidat, std::numeric_limits<int>::max()));
    return m;
}

QList<int> graduations(int sommet)
{
    QList<int> valeurs;
    for (int j = 0; j <= 2; ++j)
        valeurs.append(int(std::lround(double(sommet) / 2.0 * j)));
    return valeurs;
}

QList<int> indicesDates(int n)
{
    if (n <= 0)
        return {};
    if (n == 1)
        return {0};
    QList<int> indices{0};
    for (int i : {n / 2, n - 1})
        if (!indices.contains(i))
            indices.append(i);
    return indices;
}

QString libelleDate(const QDateTime &jour)
{
    const QDate d = jour.date();
    return QStringLiteral("%1/%2").arg(d.day()).arg(d.month(), 2, 10, QLatin1Char('0'));
}

} // namespace analytique

QList<SerieJournaliere> GraphiqueJournalier::seriesModele()
{
    return {{QStringLiteral("Envoyés"), analytique::kEnvoyes, [](const TemplateDailyPoint &p) { return qint64(p.sent); }},
            {QStringLiteral("Délivrés"), analytique::kDelivres,
             [](const TemplateDailyPoint &p) { return qint64(p.delivered); }},
            {QStringLiteral("Lus"), analytique::kLus, [](const TemplateDailyPoint &p) { return qint64(p.read); }}};
}

GraphiqueJournalier::GraphiqueJournalier(QList<TemplateDailyPoint> points, QWidget *parent)
    : GraphiqueJournalier(seriesModele(), std::move(points), parent)
{
}

GraphiqueJournalier::GraphiqueJournalier(QList<SerieJournaliere> series, QList<TemplateDailyPoint> points,
                                         QWidget *parent)
    : QWidget(parent), series_(std::move(series))
{
    setObjectName(QStringLiteral("graphiqueJournalier"));
    setMinimumHeight(kHauteur);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    setPoints(std::move(points));
}

void GraphiqueJournalier::setPoints(QList<TemplateDailyPoint> points)
{
    points_ = std::move(points);
    qint64 m = 1;
    for (const TemplateDailyPoint &p : points_)
        for (const SerieJournaliere &s : series_)
            m = std::max(m, s.valeur(p));
    sommet_ = analytique::sommetEchelle(int(std::min<qint64>(m, std::numeric_limits<int>::max())));
    dates_.clear();
    for (int i : analytique::indicesDates(int(points_.size())))
        dates_.append(analytique::libelleDate(points_.at(i).start));
    construire();
}

QList<QPointF> GraphiqueJournalier::serie(int i) const
{
    QList<QPointF> out;
    if (i < 0 || i >= series_.size())
        return out;
    for (qsizetype k = 0; k < points_.size(); ++k)
        out.append(QPointF(qreal(k), qreal(series_.at(i).valeur(points_.at(k)))));
    return out;
}

QStringList GraphiqueJournalier::libellesGraduations() const
{
    QStringList out;
    for (int v : analytique::graduations(sommet_))
        out.append(QString::number(v));
    return out;
}

QColor GraphiqueJournalier::couleurSerie(int i) const
{
    return i >= 0 && i < series_.size() ? series_.at(i).couleur : QColor();
}

void GraphiqueJournalier::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        construire();
}

void GraphiqueJournalier::construire()
{
    delete vue_;
    vue_ = nullptr;
    delete vide_;
    vide_ = nullptr;
    const ThemeColors &c = KovraTheme::current();
    if (points_.isEmpty()) {
        auto *l = new QLabel(QStringLiteral("Aucun point sur cette période."));
        l->setObjectName(QStringLiteral("aucunPoint"));
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(c.onSurfaceVariant)));
        vide_ = l;
        layout()->addWidget(l);
        return;
    }

    auto *chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundVisible(false);
    // Room on the right for the last day's label, on top for the scale's.
    chart->setMargins(QMargins(0, 10, 18, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setBackgroundRoundness(0);
    chart->setAnimationOptions(QChart::NoAnimation);

    QFont petite = policeDeTaille(font(), 12);
    const int n = int(points_.size());

    auto *axeY = new QCategoryAxis;
    axeY->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axeY->setStartValue(-0.0001 * sommet_);
    for (int v : analytique::graduations(sommet_))
        axeY->append(QString::number(v), v);
    axeY->setRange(0, sommet_);
    axeY->setLineVisible(false);
    axeY->setGridLinePen(QPen(c.divider, 1));
    axeY->setLabelsFont(petite);
    axeY->setLabelsBrush(c.onSurfaceVariant);
    chart->addAxis(axeY, Qt::AlignLeft);

    auto *axeX = new QCategoryAxis;
    axeX->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    const qreal gauche = n == 1 ? -1.0 : 0.0;
    const qreal droite = n == 1 ? 1.0 : qreal(n - 1);
    axeX->setStartValue(gauche - 0.0001);
    const QList<int> indices = analytique::indicesDates(n);
    for (int k = 0; k < indices.size(); ++k)
        axeX->append(dates_.at(k), indices.at(k));
    axeX->setRange(gauche, droite);
    axeX->setLineVisible(false);
    axeX->setGridLineVisible(false);
    axeX->setLabelsFont(petite);
    axeX->setLabelsBrush(c.onSurfaceVariant);
    chart->addAxis(axeX, Qt::AlignBottom);

    // In the given order: the last lies on top.
    for (int s = 0; s < series_.size(); ++s) {
        auto *serie = new QLineSeries;
        serie->setName(series_.at(s).libelle);
        QPen stylo(series_.at(s).couleur, 2);
        stylo.setJoinStyle(Qt::RoundJoin);
        stylo.setCapStyle(Qt::RoundCap);
        serie->setPen(stylo);
        serie->setPointsVisible(true);
        serie->setMarkerSize(4);
        serie->replace(this->serie(s));
        chart->addSeries(serie);
        serie->attachAxis(axeX);
        serie->attachAxis(axeY);
    }

    auto *vue = new QChartView(chart);
    vue->setObjectName(QStringLiteral("vueGraphique"));
    vue->setRenderHint(QPainter::Antialiasing);
    vue->setFrameShape(QFrame::NoFrame);
    vue->setStyleSheet(QStringLiteral("background: transparent;"));
    vue->setFixedHeight(kHauteur);
    vue_ = vue;
    layout()->addWidget(vue);
}

LegendeAnalytique::LegendeAnalytique(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("legendeAnalytique"));
    auto *flux = new FluxPuces(this, 16);
    const struct
    {
        const char *texte;
        QColor couleur;
    } entrees[] = {{"Envoyés", analytique::kEnvoyes}, {"Délivrés", analytique::kDelivres}, {"Lus", analytique::kLus}};
    for (const auto &e : entrees) {
        auto *entree = new QWidget;
        auto *h = new QHBoxLayout(entree);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(5);
        QPixmap carre(QSize(10, 10) * devicePixelRatioF());
        carre.setDevicePixelRatio(devicePixelRatioF());
        carre.fill(Qt::transparent);
        {
            QPainter p(&carre);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(e.couleur);
            p.drawRoundedRect(QRectF(0, 0, 10, 10), 3, 3);
        }
        auto *pastille = new QLabel;
        pastille->setPixmap(carre);
        h->addWidget(pastille);
        auto *libelle = new QLabel(QString::fromUtf8(e.texte));
        libelle->setFont(policeDeTaille(libelle->font(), 16)); // 12 points
        h->addWidget(libelle);
        flux->addWidget(entree);
    }
}

} // namespace kovra
