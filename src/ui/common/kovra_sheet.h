#pragma once
// The application's modal bottom sheet: a panel that rises from the bottom
// of the window over a dimmed screen, with a close cross at its top right
// (unless asked otherwise), closed by the cross, Escape, a tap on the dimmed
// screen or a drag downwards (when allowed), or by its content with a value:
//
//   std::optional<QVariant> choix = co_await showKovraSheet(this, [](KovraSheet &sheet) {
//       auto *contenu = new QWidget;
//       auto *colonne = new QVBoxLayout(contenu);
//       colonne->addWidget(new SheetHeader(QStringLiteral("Choisir un client")));
//       auto *ok = new QPushButton(QStringLiteral("Valider"));
//       QObject::connect(ok, &QPushButton::clicked, &sheet, [&sheet] { sheet.fermer(42); });
//       colonne->addWidget(ok);
//       return contenu;
//   });
//
// A caller that is not a coroutine uses KovraSheet::ouvrir and listens to
// `fermee`. Sheets stack: a sheet opened from a sheet covers it. The message
// windows and dialogs open above every sheet.
#include <QColor>
#include <QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

namespace kovra {

class KovraSheet;

struct SheetOptions
{
    std::optional<QColor> backgroundColor; // none: the theme's surface
    bool closeButton = true;
    bool enableDrag = true;         // a drag downwards closes it
    bool isDismissible = true;      // a tap on the dimmed screen and Escape close it
    bool isScrollControlled = false; // false: at most 9/16 of the window's height
    std::optional<int> shape;       // radius of the top corners; none: the theme's
    std::optional<bool> showDragHandle; // none: the theme's (no handle)
    bool useSafeArea = false;       // kept for callers; a desktop window has no unsafe area
};

using SheetBuilder = std::function<QWidget *(KovraSheet &sheet)>;

class KovraSheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal kDecalageSansPoignee = 23.1;
    static constexpr int kLargeurMax = 640;
    static constexpr int kRayonParDefaut = 20;

    // Opens a sheet over the window of `contexte` (the root window when
    // null). Null when there is no window to open it on.
    static KovraSheet *ouvrir(QWidget *contexte, const SheetBuilder &builder, const SheetOptions &options = {});
    ~KovraSheet() override;

    // The sheet holding `w`, or null.
    static KovraSheet *de(const QWidget *w);
    // What the close buttons do: the focus is taken away, then the sheet
    // holding `w` is closed without a value; outside a sheet, the dialog
    // holding `w` is rejected. False when there was nothing to close.
    static bool fermerDepuis(QWidget *w);

    // Closes the sheet with a value (nothing: dismissed).
    void fermer(std::optional<QVariant> valeur = std::nullopt);

    const SheetOptions &options() const { return options_; }
    QWidget *contenu() const { return contenu_; }
    // The panel that holds the content (and the cross).
    QWidget *panneau() const { return panneau_; }
    QWidget *boutonFermer() const { return croix_; }
    bool ferme() const { return ferme_; }

Q_SIGNALS:
    // Emitted once, before the sheet goes away.
    void fermee(const QVariant &valeur, bool avecValeur);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    KovraSheet(QWidget *hote, const SheetOptions &options);
    void placer();
    bool avecPoignee() const;

    SheetOptions options_;
    QWidget *panneau_ = nullptr;
    QWidget *contenu_ = nullptr;
    QWidget *croix_ = nullptr;
    QPointer<QWidget> focusAvant_;
    bool ferme_ = false;
    // Dragging the panel down.
    std::optional<int> debutGlisse_;
    int glisse_ = 0;

    friend class PanneauSheet;
};

// Opens the sheet and gives the value it was closed with, or nothing when
// it was dismissed (or could not open).
QCoro::Task<std::optional<QVariant>> showKovraSheet(QWidget *contexte, SheetBuilder builder, SheetOptions options = {});

} // namespace kovra
