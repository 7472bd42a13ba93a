#pragma once
// The main window of a signed-in user. It holds the user's tabs (the bar
// keys that the user's rights, role and workspace give, then the user's own
// shortcuts), shows each tab's screen under the EcranDeBarre marker, and
// lays itself out in one of two ways: on a wide window (Responsive) a rail on
// the left with the tab's screen beside it, on a narrow one a floating bottom
// bar of at most five destinations with a "Plus" sheet for the rest. On the
// chat tab of a wide window the conversation list and the open conversation
// sit side by side; on a narrow one an open conversation takes the window.
//
// It reads the session's AuthController, TenantController and, through
// ContexteSession, the user's ChatController. A tab is its index in
// ordreDesCles() (ui/home/ecrans_onglets.h). On a wide window only the
// selected tab's screen exists; on a narrow one the bar tabs, the shown tab
// and the tabs opened before are built and keep their state while hidden.
//
// After its first frame the shell runs the signed-in start-up
// (DemarrageConnecte): it opens what a notice left pending (a conversation on
// the chat tab, an item as a pushed page) and keeps the tab badges from
// CompteursOnglets and the inbox's counters (setBadge() sets one by hand).
//
// ConseillerShell is the adviser's own shell in its least form; CongeGate
// holds back a user on leave (no leave record is read yet).
#include "data/raccourcis_barre.h"
#include "state/auth_controller.h"
#include "state/tenant_controller.h"
#include "utils/subscription.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace kovra {

class BoutonOnglet;
class ChatController;
class CompteursOnglets;
class FeuillePlus;
class SelecteurRaccourcis;
class ConnectionBanner;
class DemarrageConnecte;
class VueEtroite;
class VueLarge;

class HomeShell : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kLargeurPanneau = 380;
    static constexpr int kMaxDestinations = 5;
    static constexpr int kHauteurBarre = 58;
    static inline const QString kInfobulleRaccourcis = QStringLiteral("Raccourcis de la barre");

    // A destination of the rail, the bar or the "Plus" sheet.
    struct Destination
    {
        QString icone;
        QString libelle;
        QString iconeChoisie;
    };

    HomeShell(AuthController &auth, TenantController &tenant, QWidget *parent = nullptr);
    ~HomeShell() override;

    // The state of the tabs.
    int onglet() const { return onglet_; }
    const QSet<int> &ouverts() const { return ouverts_; }
    const QStringList &raccourcis() const { return raccourcis_; }
    QStringList clesBarre() const;
    QStringList clesRaccourcis() const;
    const QList<int> &visibleTabs() const { return visibles_; }
    int nbBase() const { return nbBase_; }
    Destination dest(int index) const;
    bool large() const { return large_; }

    // Selects a tab; with `clearOnChat`, choosing the chat tab also closes
    // the open conversation.
    void select(int index, bool clearOnChat = false);
    // Moves the selection to the first visible tab when the selected one is
    // not visible.
    void caler();
    // The back action; false when not handled (the application may leave).
    bool reculer();
    // Opens a conversation from another tab (the contacts): selects it and
    // goes to the chat tab.
    void openConversation(const QString &conversationId);

    // The count shown on a tab (0 until the badge watches set it).
    int badgeFor(int index) const { return badges_.value(index, 0); }
    void setBadge(const QString &cle, int compte);
    CompteursOnglets *compteurs() const { return compteurs_; }

    // What a notice left pending in NotificationService: the conversation is
    // selected on the chat tab, the item opens as a pushed page. Each pending
    // value is cleared once acted on.
    void ouvrirConversationEnAttente();
    void ouvrirElementEnAttente();

    // The shortcuts: the "Plus" sheet (narrow bar, the overflow tabs), the
    // picker and the removal of one shortcut.
    void ouvrirPlus();
    void choisirRaccourcis();
    void retirerRaccourci(const QString &cle);
    // Sets the shortcuts shown now (the picker's choice, the store's value).
    void setRaccourcis(const QStringList &cles);
    // The sheets' contents and what their answers do (the sheets show them).
    FeuillePlus *construireFeuillePlus() const;
    void surResultatPlus(int valeur);
    // None without a signed-in user.
    SelecteurRaccourcis *construireSelecteur() const;
    void surChoixRaccourcis(const std::optional<QStringList> &selection);
    // Removes a shortcut without asking (after the confirmation).
    void retirerSansDemander(const QString &cle);

    // What is on screen (for the start-up, the benchmark and the tests).
    QWidget *ecranOnglet() const;
    QList<BoutonOnglet *> destinationsAffichees() const;
    BoutonOnglet *destinationPlus() const;
    QWidget *boutonRaccourcis() const;
    // The overflow of the narrow bar: the visible tabs from the fifth on when
    // there are more than five, else none.
    QList<int> debordement() const;

    // The signed-in start-up this shell runs after its first frame.
    DemarrageConnecte *demarrage() const { return demarrage_; }

Q_SIGNALS:
    // After the shell's first frame.
    void premiereImage();
    // The back action found nothing to do on the chat tab.
    void quitterDemande();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    DemarrageConnecte *demarrage_ = nullptr;
    friend class VueLarge;
    friend class VueEtroite;

    const AppUser *user() const;
    ChatController *chat() const;
    bool espaceConnu() const;
    bool barreFiable() const;
    QStringList clesPour() const;
    void construire();
    void barreAChange();
    void brancherRaccourcis();
    void suivreChat();
    void appliquerMode();
    void afficher();
    void demarrageDiffere();
    void majBadges();

    QPointer<AuthController> auth_;
    QPointer<TenantController> tenant_;
    QPointer<ChatController> chat_;
    QMetaObject::Connection suiviChat_;
    ConnectionBanner *banner_ = nullptr;
    QStackedLayout *pile_ = nullptr;
    VueLarge *vueLarge_ = nullptr;
    VueEtroite *vueEtroite_ = nullptr;

    int onglet_ = 0;
    QSet<int> ouverts_;
    QStringList raccourcis_;
    QString derniereCleUtilisateur_;
    QString derniereBarre_;
    QList<int> visibles_;
    int nbBase_ = 0;
    bool large_ = false;
    bool modeChoisi_ = false;
    bool demarre_ = false;
    QHash<int, int> badges_;
    CompteursOnglets *compteurs_ = nullptr;
    Subscription raccourcisSub_;
};

// The common least form of a signed-in window: the workspace's name, who is
// signed in, and "Se déconnecter", under the connection banner.
class SignedInPanel : public QWidget
{
    Q_OBJECT
public:
    SignedInPanel(AuthController &auth, TenantController &tenant, const QString &sousTitre,
                  QWidget *parent = nullptr);

    ConnectionBanner *banner() const { return banner_; }

private:
    void refresh();

    QPointer<AuthController> auth_;
    QPointer<TenantController> tenant_;
    ConnectionBanner *banner_ = nullptr;
    QLabel *workspace_ = nullptr;
    QLabel *user_ = nullptr;
    QPushButton *signOut_ = nullptr;
};

class ConseillerShell : public SignedInPanel
{
    Q_OBJECT
public:
    ConseillerShell(AuthController &auth, TenantController &tenant, QWidget *parent = nullptr);
};

// Shows the leave screen to a user on leave now, else its child; no leave
// record is read yet, so it shows its child.
class CongeGate : public QWidget
{
    Q_OBJECT
public:
    explicit CongeGate(QWidget *child, QWidget *parent = nullptr);
    QWidget *child() const { return child_; }

private:
    QWidget *child_ = nullptr;
};

} // namespace kovra
