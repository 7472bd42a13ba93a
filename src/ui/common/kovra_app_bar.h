#pragma once
// The top bar of the screens: the screen's title over the name of the
// current workspace, the screen's own action buttons, an optional tab bar
// under the title row, and a back arrow when the screen was opened on top of
// another one. Inside the home shell's bar (EcranDeBarre) it never shows a
// back arrow and ends its actions with the navigation menu, so one screen
// class serves both as a tab and as a pushed page.
//
//   auto *bar = new KovraAppBar(QStringLiteral("Stock"));
//   bar->setActions({boutonFiltre});
//   bar->setRetour(standalone);   // or leave it unset
//   layout->addWidget(bar);
//
// The logo shows before the title when the back arrow shows or the window is
// narrow. The workspace name follows the workspace controller of the session.
#include <QFrame>
#include <QList>
#include <QPointer>
#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QTabBar;
class QToolButton;
class QVBoxLayout;

namespace kovra {

class KovraLogo;

class KovraAppBar : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kHauteur = 56;
    static constexpr int kTailleLogo = 34;

    explicit KovraAppBar(const QString &titre, QWidget *parent = nullptr);

    void setTitre(const QString &titre);
    QString titre() const;
    // The screen's own actions, in display order (the bar takes them).
    void setActions(const QList<QWidget *> &actions);
    // Tabs under the title row (the bar takes it; none: remove).
    void setBottom(QTabBar *tabs);
    QTabBar *bottom() const { return bottom_; }
    // Whether to show the back arrow; unset: when the page can be closed.
    void setRetour(std::optional<bool> retour);
    // What the back arrow does; default: asks the page's navigator to close
    // the page (which the page may refuse).
    void setActionRetour(std::function<void()> action) { actionRetour_ = std::move(action); }

    // The back-arrow decision outside the bar: `retour` when given, else
    // whether `context` sits on a page that its navigator can close.
    static bool retourVisible(const QWidget *context, std::optional<bool> retour);

    // What the bar shows now (for the screens and tests that read it).
    bool flecheVisible() const;
    bool logoVisible() const;
    QString nomEspace() const;
    // The actions as laid out, the navigation menu included.
    QList<QWidget *> actionsAffichees() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void actualiser();
    void actualiserNomEspace();

    std::optional<bool> retour_;
    std::function<void()> actionRetour_;
    QList<QPointer<QWidget>> actions_;
    QPointer<QWidget> menuAjoute_;
    QTabBar *bottom_ = nullptr;
    QVBoxLayout *colonne_ = nullptr;
    QWidget *rangee_ = nullptr;
    QHBoxLayout *actionsLayout_ = nullptr;
    QToolButton *fleche_ = nullptr;
    KovraLogo *logo_ = nullptr;
    QLabel *titre_ = nullptr;
    QLabel *espace_ = nullptr;
    QMetaObject::Connection suiviEspace_;
};

} // namespace kovra
