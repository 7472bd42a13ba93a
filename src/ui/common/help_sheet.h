#pragma once
// The application's panel of information and tools, reachable before and
// after sign-in: which application and version this is, the light or dark
// appearance, the user guide, terms of use, privacy policy and support
// address ("À propos"), the printer tools ("Outils"), and the publisher's
// team ("Notre équipe"). It needs no signed-in user nor workspace.
//
//   co_await HelpSheet::show(this, &app.theme());
#include "ui/common/forms/form_icons.h"

#include <QCoroTask>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QButtonGroup;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace kovra {

class PitchList;
class ThemeController;

// One tappable row of the sheet: icon, title, optional subtitle, and the
// outward arrow that marks a link. Primary rows are tinted and in the accent.
class LigneAction : public QWidget
{
    Q_OBJECT
public:
    LigneAction(FormIcon icone, const QString &titre, const QString &sousTitre, bool primaire, QWidget *parent = nullptr);

    const QString &titre() const { return titre_; }
    const QString &sousTitre() const { return sousTitre_; }
    bool primaire() const { return primaire_; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    FormIcon icone_;
    QString titre_;
    QString sousTitre_;
    bool primaire_;
    bool survol_ = false;
};

class HelpSheetContent : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kSousTitre = QStringLiteral("Messagerie WhatsApp Voravoda d'équipe");

    // `theme`: the application's theme controller (the selector follows it).
    explicit HelpSheetContent(ThemeController *theme, QWidget *parent = nullptr);

    QTabBar *onglets() const { return onglets_; }
    QStackedWidget *pages() const { return pages_; }
    QList<LigneAction *> actions() const;
    LigneAction *action(const QString &titre) const;
    QString ligneVersion() const;
    bool argumentsVisibles() const;
    // The appearance segment buttons: system, light, dark.
    QList<QAbstractButton *> segments() const;

    // The sheet opens at 62 % of its window's height.
    static constexpr double kPartHauteur = 0.62;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

    // Makes the "Notre équipe" tab's view (tests); by default the team of
    // the house workspace (NotreEquipeVue), read when the tab is shown.
    using FabriqueEquipe = std::function<QWidget *(QWidget *parent)>;
    static void setFabriqueEquipe(FabriqueEquipe fabrique);

Q_SIGNALS:
    // A page was opened from the sheet (the guide, the printer tools...).
    void pageOuverte(const QString &titre);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *construireAPropos();
    QWidget *construireOutils();
    QWidget *construireEquipe();
    void suivreTheme();
    void majArguments();
    void ouvrirPage(const QString &titre, const QString &chemin);
    void ecrireAuSupport();

    ThemeController *theme_ = nullptr;
    QTabBar *onglets_ = nullptr;
    QStackedWidget *pages_ = nullptr;
    QButtonGroup *apparence_ = nullptr;
    PitchList *arguments_ = nullptr;
    QWidget *version_ = nullptr;
};

class HelpSheet
{
public:
    // Opens the sheet over `context`'s window; ends when it is closed.
    static QCoro::Task<void> show(QWidget *context, ThemeController *theme);
};

} // namespace kovra
