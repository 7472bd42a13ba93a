#pragma once
// The standard header of a form sheet, placed first in the sheet's column:
// a drag handle, the title (bold, two lines at most), an optional subtitle
// (smaller, in the hint colour, two lines at most), optional extra actions
// and a close button "Fermer" that does what the sheet's cross does.
//
//   colonne->addWidget(new SheetHeader(QStringLiteral("Nouveau client"),
//                                      QStringLiteral("Les champs marqués * sont requis")));
//
// A sheet that shows this header usually opens with `closeButton = false`
// (the header has its own close button).
#include <QMargins>
#include <QWidget>

class QHBoxLayout;
class QToolButton;

namespace kovra {

class TexteLimite;

// The small rounded bar that says a sheet can be dragged.
class PoigneeSheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHauteur = 22;
    explicit PoigneeSheet(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

class SheetHeader : public QWidget
{
    Q_OBJECT
public:
    static inline const QMargins kMargesParDefaut = QMargins(20, 10, 8, 4);

    explicit SheetHeader(QString titre, QString sousTitre = {}, QList<QWidget *> actions = {},
                         QMargins marges = kMargesParDefaut, QWidget *parent = nullptr);

    TexteLimite *titre() const { return titre_; }
    TexteLimite *sousTitre() const { return sousTitre_; }
    QToolButton *boutonFermer() const { return fermer_; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void appliquerCouleurs();

    TexteLimite *titre_ = nullptr;
    TexteLimite *sousTitre_ = nullptr;
    QToolButton *fermer_ = nullptr;
};

} // namespace kovra
