#pragma once
// The day-by-day chart of a template's statistics (and of a campaign's):
// messages sent, delivered and read as three lines with a dot on each day,
// on a scale rounded up to a readable top (5, 10, 20, 25, 50, 100...), three
// grid lines, and the first, middle and last days under the axis. Drawn
// with Qt Charts in the theme's colours; `LegendeAnalytique` is its legend,
// whose colours are also those of the figure cards. Clicks are never
// charted and never move the scale.
#include "models/template_analytics.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QStringList>
#include <QWidget>

namespace kovra {

namespace analytique {

inline const QColor kEnvoyes = QColor(0x60, 0x7D, 0x8B);
inline const QColor kDelivres = QColor(0x2E, 0x7D, 0x32);
inline const QColor kLus = QColor(0xE4, 0x32, 0x2B);

// The largest of 1 and every point's sent, delivered and read.
int maximum(const QList<TemplateDailyPoint> &points);
// 5 up to 5; above, the first of b, 2b, 2.5b, 5b, 10b (b the power of ten
// not above m) that is at least m.
int sommetEchelle(int m);
// The values of the three grid lines: 0, top / 2 rounded half away from
// zero, top.
QList<int> graduations(int sommet);
// The days labelled under the axis: 0; or 0, n / 2 and n - 1, each once.
QList<int> indicesDates(int n);
// "d/MM".
QString libelleDate(const QDateTime &jour);

} // namespace analytique

class GraphiqueJournalier : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHauteur = 200;

    explicit GraphiqueJournalier(QList<TemplateDailyPoint> points = {}, QWidget *parent = nullptr);

    void setPoints(QList<TemplateDailyPoint> points);
    const QList<TemplateDailyPoint> &points() const { return points_; }

    // What is charted (read by tests and by the screen's accessibility).
    int sommet() const { return sommet_; }
    // Series 0 (sent), 1 (delivered), 2 (read): x is the day's index.
    QList<QPointF> serie(int i) const;
    QStringList libellesDates() const { return dates_; }
    QStringList libellesGraduations() const;
    QColor couleurSerie(int i) const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void construire();

    QList<TemplateDailyPoint> points_;
    int sommet_ = 5;
    QStringList dates_;
    QWidget *vue_ = nullptr;
    QWidget *vide_ = nullptr;
};

// Three entries ("Envoyés", "Délivrés", "Lus") in a row that wraps.
class LegendeAnalytique : public QWidget
{
    Q_OBJECT
public:
    explicit LegendeAnalytique(QWidget *parent = nullptr);
};

} // namespace kovra
