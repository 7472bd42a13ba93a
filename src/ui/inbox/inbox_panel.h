#pragma once
// The list of customer WhatsApp conversations with which an agent works the
// inbox: the app bar (user's name; notification bell, search toggle and the
// list's menu), the embedder's header, the search block (search field and
// filter chips, hidden while scrolling down and pinned hidden by the
// toggle, "discussions_filtres_masques"), the list (one painted row per
// conversation, paged as the user scrolls, a footer row while more can
// come) and, while the user picks several conversations, the selection
// header and the bulk actions bar.
//
// Everything the list shows (rows, filters, paging, counts) lives in the
// session's ChatController, which the panel reads and drives; the panel
// keeps only its presentation: the block's visibility, the selection, and
// the pipeline's stages (live from StageRepository) with the stage names
// met on conversations. The home shell's chat tab and DiscussionsScreen
// embed it.
#include "models/sale_stage.h"
#include "ui/inbox/crochets_discussions.h"
#include "utils/subscription.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QListView;
class QMenu;
class QModelIndex;
class QPropertyAnimation;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace kovra {

class AppUser;
class BarreFiltres;
class ChatController;
class ClocheNotifications;
class ConversationListModel;
class KovraAppBar;
class KovraSearchField;
class IndicateurProgression;
class PiedListe;

class InboxPanel : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kPrefFiltresMasques = QStringLiteral("discussions_filtres_masques");
    static constexpr int kSeuilMasquage = 60;
    static constexpr int kSeuilPage = 300;
    static constexpr int kDureeBloc = 200;

    struct Options
    {
        // Shown between the app bar and the search block, outside selection.
        QWidget *header = nullptr;
        bool showBack = false;
        // What opening a row does (default: the chat state selects it).
        OuvrirConversation onOpen;
        // The reference time of the rows' stamps.
        QDateTime now = QDateTime::currentDateTime();
    };

    explicit InboxPanel(QWidget *parent = nullptr);
    explicit InboxPanel(Options options, QWidget *parent = nullptr);
    ~InboxPanel() override;

    // What the panel reads and drives (the session's, at the time of the call).
    ChatController *chat() const;

    // Presentation state.
    bool filtresVisibles() const { return filtresVisibles_; }
    bool filtresEpingles() const { return filtresEpingles_; }
    bool selectionMode() const { return selectionMode_; }
    const QStringList &selection() const { return selection_; }
    const QStringList &etapesPipeline() const { return etapesPipeline_; }
    const QSet<QString> &etapesGagnees() const { return etapesGagnees_; }
    const QSet<QString> &etapesVues() const { return etapesVues_; }
    // The stage names the chips show.
    QStringList etapesAffichees() const;
    const OuvrirConversation &onOpen() const { return onOpen_; }

    // Actions of the rows and of the app bar (also what tests press).
    void ouvrirLigne(const QString &conversationId);
    void appuiLong(const QString &conversationId);
    void basculerFiltres();
    void surPuce(const QString &cle);
    void choisirMenu(const QString &cle);
    void rafraichir();
    QCoro::Task<void> confirmerSuppression(QString conversationId);

    // Selection mode and the bulk actions.
    void entrerSelection(const std::optional<QString> &premiere = std::nullopt);
    void quitterSelection();
    void basculerTout();
    QCoro::Task<void> groupeNonLue();
    QCoro::Task<void> groupeAssigner();
    QCoro::Task<void> groupeEtape();
    QCoro::Task<void> groupeStatut();

    // Parts, for the screens and tests that read them.
    KovraAppBar *appBar() const { return bar_; }
    QWidget *enteteSelection() const { return entete_; }
    QLabel *compteSelection() const { return compteSelection_; }
    QPushButton *boutonTout() const { return tout_; }
    QWidget *barreActions() const { return barreActions_; }
    QList<QToolButton *> actionsGroupees() const { return actions_; }
    QToolButton *boutonFiltres() const { return basculeFiltres_; }
    QToolButton *boutonMenu() const { return menu_; }
    ClocheNotifications *cloche() const { return cloche_; }
    QWidget *blocRecherche() const { return bloc_; }
    KovraSearchField *recherche() const { return recherche_; }
    BarreFiltres *barreFiltres() const { return filtres_; }
    QListView *vue() const { return vue_; }
    ConversationListModel *model() const { return model_; }
    QLabel *texteVide() const { return vide_; }
    PiedListe *pied() const { return pied_; }
    QMenu *menuDiscussions() const { return menuDiscussions_; }
    // The keys the menu offers now, in order.
    QStringList clesMenu() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void suivreSession();
    void actualiser();
    void actualiserBarre();
    void actualiserRecherche();
    void actualiserFiltres();
    void actualiserSelection();
    void actualiserPied();
    void afficherBloc(bool visible, bool anime = true);
    void surDefilement(int valeur);
    void appliquerFiltreParDefaut();
    void remonter();
    void viderRecherche();
    void construireMenu();
    void menuContextuel(const QPoint &pos);
    const AppUser *user() const;
    QString tenantId() const;
    static QCoro::Task<void> finirGroupe(QPointer<InboxPanel> self, QString message, int dureeMs);

    Options options_;
    OuvrirConversation onOpen_;
    QPointer<ChatController> chat_;
    QMetaObject::Connection suiviChat_;
    QList<QMetaObject::Connection> suivis_;
    Subscription etapes_;
    QString tenantSuivi_;

    bool filtresVisibles_ = true;
    bool filtresEpingles_ = false;
    QStringList etapesPipeline_;
    QSet<QString> etapesGagnees_;
    QSet<QString> etapesVues_;
    bool selectionMode_ = false;
    QStringList selection_;
    bool filtreParDefautApplique_ = false;
    int dernierDefilement_ = 0;

    QStackedWidget *haut_ = nullptr;
    KovraAppBar *bar_ = nullptr;
    ClocheNotifications *cloche_ = nullptr;
    QToolButton *basculeFiltres_ = nullptr;
    QToolButton *menu_ = nullptr;
    QMenu *menuDiscussions_ = nullptr;
    QWidget *entete_ = nullptr;
    QLabel *compteSelection_ = nullptr;
    QPushButton *tout_ = nullptr;
    QWidget *bloc_ = nullptr;
    QPropertyAnimation *animation_ = nullptr;
    KovraSearchField *recherche_ = nullptr;
    IndicateurProgression *rechercheEnCours_ = nullptr;
    BarreFiltres *filtres_ = nullptr;
    QListView *vue_ = nullptr;
    ConversationListModel *model_ = nullptr;
    QLabel *vide_ = nullptr;
    QPointer<PiedListe> pied_;
    QWidget *barreActions_ = nullptr;
    QList<QToolButton *> actions_;
    QTimer *appuiLong_ = nullptr;
    QString appuye_;
    bool appuiLongFait_ = false;
};

// The footer row of the list: a progress ring while more loads, the
// ceiling's two lines, or "Charger la suite"; under it "{n} sur {total}"
// when the filter's total is known and larger.
class PiedListe : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kTextePlafond =
        QStringLiteral("Les 400 discussions les plus récentes sont affichées.\nUtilisez la recherche pour retrouver "
                       "une fiche plus ancienne.");

    explicit PiedListe(QWidget *parent = nullptr);
    void actualiser(const ChatController &chat, int lignes);
    // "chargement", "plafond" or "suite".
    QString etat() const { return etat_; }
    QPushButton *boutonSuite() const { return suite_; }
    QLabel *ligneTotal() const { return total_; }
    QLabel *textePlafond() const { return plafond_; }

Q_SIGNALS:
    void chargerSuite();

private:
    QString etat_;
    IndicateurProgression *attente_ = nullptr;
    QLabel *plafond_ = nullptr;
    QPushButton *suite_ = nullptr;
    QLabel *total_ = nullptr;
};

} // namespace kovra
