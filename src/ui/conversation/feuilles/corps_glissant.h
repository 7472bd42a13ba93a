#pragma once
// The body of a tall conversation sheet (interactive message, internal
// notes, report): its height is a share of the window's, it opens at a
// given share and its handle drags it between two bounds; let go well below
// the lower bound, it closes the sheet. The window's resizing keeps the
// share. Content goes into `colonne()`, under the handle.
//
//   auto *corps = new CorpsGlissant(0.75, 0.50, 0.95);
//   corps->colonne()->addWidget(zoneDefilante);
//   return corps->enveloppe(); // what the sheet's builder gives
//
// The sheet places its content again when the content's layout asks; the
// envelope is that content, so that every change of the body's height
// reaches the sheet.
#include <QWidget>
#include <optional>

class QVBoxLayout;

class QScrollArea;

namespace kovra {

class PoigneeSheet;

// A frameless vertical scroll area over `contenu` that shows the sheet's own
// colour, not the window's.
QScrollArea *zoneDefilanteDeFeuille(QWidget *contenu);

class CorpsGlissant : public QWidget
{
    Q_OBJECT
public:
    CorpsGlissant(double initiale, double minimum, double maximum, QWidget *parent = nullptr);

    QVBoxLayout *colonne() const { return colonne_; }
    // A plain widget holding the body, to be given to the sheet.
    QWidget *enveloppe();
    QWidget *poignee() const { return poignee_; }
    double part() const { return part_; }
    // Clamped to the bounds; the height follows at once.
    void setPart(double part);
    // The share a drag of `dy` pixels (down is positive) from `depart` gives,
    // unclamped; none without a window.
    std::optional<double> partApresGlisse(double depart, int dy) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    int hauteurFenetre() const;
    void ajuster();

    double minimum_;
    double maximum_;
    double part_;
    QWidget *poignee_ = nullptr;
    QVBoxLayout *colonne_ = nullptr;
    QWidget *fenetreSuivie_ = nullptr;
    std::optional<int> debut_;
    double partDebut_ = 0;
};

} // namespace kovra
