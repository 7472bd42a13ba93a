#pragma once
// The line chart of daily template statistics (Qt Charts): one line per
// series with a dot on each day, over a scale that ends on a round value
// (`echelleMax`) with three grid lines, and the dates of the first, middle
// and last days under it ("d/MM"). A single day sits in the middle. The
// campaign detail draws sent, delivered, read and clicked; any screen that
// charts TemplateDailyPoint values can give its own series.
#include "models/template_analytics.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QChart;
class QChartView;

namespace kovra {

namespace graphique {
// The top of the scale for a largest value m: 5 up to 5; otherwise, with P
// the largest power of ten not above m, the first of P, 2P, 2.5P (rounded),
// 5P, 10P that is at least m (6 -> 10, 23 -> 25, 26 -> 50, 101 -> 200).
qint64 echelleMax(qint64 m);
// The values of the three grid lines: 0, round(M / 2), M (0, 3, 5 for 5).
QList<qint64> lignesGrille(qint64 maximum);
// The indices of the points that carry a date: 0, n / 2 and n - 1, each once.
QList<int> indicesDates(int n);
} // namespace graphique

struct SerieJournaliere
{
    QString libelle;
    QColor couleur;
    std::function<qint64(const TemplateDailyPoint &)> valeur;
};

class GraphiqueJournalier : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHauteur = 200;

    explicit GraphiqueJournalier(QList<SerieJournaliere> series, QWidget *parent = nullptr);

    void setPoints(const QList<TemplateDailyPoint> &points);
    const QList<TemplateDailyPoint> &points() const { return points_; }
    qint64 maximum() const { return maximum_; }
    // The labels of the axes as drawn (tests).
    QStringList libellesValeurs() const;
    QStringList libellesDates() const;
    QChart *chart() const { return chart_; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void reconstruire();

    QList<SerieJournaliere> series_;
    QList<TemplateDailyPoint> points_;
    qint64 maximum_ = 5;
    QChartView *vue_ = nullptr;
    QChart *chart_ = nullptr;
};

} // namespace kovra
