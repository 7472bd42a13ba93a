#pragma once
// The two layouts of the home shell (home_shell.h): the wide one (rail,
// divider, tab area; the chat tab as list and conversation side by side) and
// the narrow one (the tabs in an indexed stack under a floating bottom bar;
// an open conversation over the whole window). The shell owns the state and
// calls reconstruire() when its visible tabs change and afficher() when the
// selection, the badges or the open conversation change.
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QStackedLayout;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace kovra {

class BoutonOnglet;
class HomeShell;

// The conversation area of the chat tab: the open conversation's screen,
// rebuilt when another conversation is selected. The conversation screen
// comes with its own module; until then its stand-in names the contact.
QWidget *ecranConversation(const QString &conversationId, const QString &nom, bool retour,
                           std::function<void()> actionRetour);

// The wide layout's empty conversation area.
class ConversationVide : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kTexte = QStringLiteral("Sélectionnez une conversation pour commencer.");
    explicit ConversationVide(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

class VueLarge : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kLargeurRail = 100;

    explicit VueLarge(HomeShell *shell);

    void reconstruire();
    void afficher();

    QList<BoutonOnglet *> destinations() const { return boutons_; }
    QToolButton *ajout() const { return ajout_; }
    QWidget *ecran() const { return ecran_; }
    // The conversation shown beside the list ("" for the empty area).
    const QString &conversationAffichee() const { return conversation_; }

private:
    QWidget *construireChat();
    void afficherConversation();

    HomeShell *shell_;
    QVBoxLayout *rail_ = nullptr;
    QVBoxLayout *zone_ = nullptr;
    QList<BoutonOnglet *> boutons_;
    QToolButton *ajout_ = nullptr;
    QPointer<QWidget> ecran_;
    int ongletAffiche_ = -1;
    QStackedLayout *conversationPile_ = nullptr;
    QPointer<QWidget> conversationEcran_;
    QString conversation_;
};

class VueEtroite : public QWidget
{
    Q_OBJECT
public:
    explicit VueEtroite(HomeShell *shell);

    void reconstruire();
    void afficher();

    QList<BoutonOnglet *> destinations() const { return boutons_; }
    BoutonOnglet *plus() const { return plus_; }
    QToolButton *ajout() const { return ajout_; }
    QWidget *ecran() const;
    QWidget *barre() const { return barre_; }
    // The screens built so far, by tab index.
    const QHash<int, QWidget *> &construits() const { return construits_; }
    bool conversationPleine() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placer();

    HomeShell *shell_;
    QStackedLayout *modes_ = nullptr;
    QWidget *onglets_ = nullptr;
    QStackedWidget *pile_ = nullptr;
    QWidget *barre_ = nullptr;
    QHBoxLayout *barreLayout_ = nullptr;
    QList<BoutonOnglet *> boutons_;
    BoutonOnglet *plus_ = nullptr;
    QToolButton *ajout_ = nullptr;
    QHash<int, QWidget *> construits_;
    QList<int> ordrePile_;
    QPointer<QWidget> conversationEcran_;
    QString conversation_;
};

} // namespace kovra
