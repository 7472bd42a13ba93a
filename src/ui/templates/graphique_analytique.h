#pragma once
// The day-by-day chart of template statistics: one line per series with a
// dot on each day, on a scale rounded up to a readable top (5, 10, 20, 25,
// 50, 100...) taken over the charted series only, three grid lines, and the
// first, middle and last days under the axis. Drawn with Qt Charts in the
// theme's colours. A template's chart shows sent, delivered and read
// (`seriesModele`: clicks are never charted and never move its scale); a
// campaign's detail gives its own series. `LegendeAnalytique` is the
// template chart's legend, whose colours are also those of the figure cards.
#include "models/template_analytics.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace kovra {

namespace analytique {

inline const QColor kEnvoyes = QColor(0x60, 0x7D, 0x8B);
inline const QColor kDelivres = QColor(0x2E, 0x7D, 0x32);
inline const QColor kLus = QColor(0xE4, 0x32, 0x2B);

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

    // Sent, delivered and read, in the colours of `analytique`.
    static QList<SerieJournaliere> seriesModele();

    explicit GraphiqueJournalier(QList<TemplateDailyPoint> points = {}, QWidget *parent = nullptr);
    GraphiqueJournalier(QList<SerieJournaliere> series, QList<TemplateDailyPoint> points, QWidget *parent = nullptr);

    void setPoints(QList<TemplateDailyPoint> points);
    const QList<TemplateDailyPoint> &points() const { return points_; }

    // What is charted (read by tests and by the screen's accessibility).
    int sommet() const { return sommet_; }
    // The points of series i (0 sent, 1 delivered, 2 read for a template):
    // x is the day's index.
    QList<QPointF> serie(int i) const;
    QStringList libellesDates() const { return dates_; }
    QStringList libellesGraduations() const;
    QColor couleurSerie(int i) const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void construire();

    QList<SerieJournaliere> series_;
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
