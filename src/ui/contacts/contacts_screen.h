#pragma once
// "Clients", the home shell's contacts tab: every contact of the workspace
// (one per customer conversation) by name, read from the local store
// through ChatController in pages of 50 as the user scrolls (the next page
// asked within 400 px of the end, never two at once, a failed page asked
// again by the next scroll or "Réessayer"). A query of 2 characters or more
// shows the loaded contacts that match at once, then, 300 ms after the last
// keystroke, ChatController::listContacts widens it (an overtaken answer is
// dropped by its generation). A wide window shows a table, a narrow one
// cards, both over one ModeleContacts. From a contact: its conversation
// (the open callback), the record form (CrochetsContacts::ficheClient), the
// purchase history; "Ajouter" opens the contact-adding sheet and restarts
// the list; the menu reaches the records without a branch.
#include "models/conversation.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class QTableView;
class QToolButton;

namespace kovra {

class ChatController;
class CorpsListeContacts;
class IndicateurProgression;
class KovraAppBar;
class KovraSearchField;
class ModeleContacts;

struct ContactsTimings
{
    int rechercheMs = 300;
};

class ContactsScreen : public QWidget
{
    Q_OBJECT
public:
    using OuvrirContact = std::function<void(const Conversation &)>;
    static constexpr int kMargeDefilement = 400;
    static constexpr int kLimiteRecherche = 300;

    // `chat`: none takes the session's (ContexteSession).
    explicit ContactsScreen(OuvrirContact ouvrir, ContactsTimings timings = {}, ChatController *chat = nullptr,
                            QWidget *parent = nullptr);
    ~ContactsScreen() override;

    // The callback the home shell gives: the conversation selected with its
    // row, then the chat tab.
    static OuvrirContact ouvrirDansLeShell();

    QCoro::Task<void> chargerPageSuivante();
    QCoro::Task<void> lancerRecherche();
    QCoro::Task<void> modifier(Conversation contact);
    QCoro::Task<void> ajouter();

    // What the screen shows: "chargement", "liste", "vide" or "erreur";
    // and, with "liste", "table" or "cartes".
    QString etat() const;
    QString forme() const;
    QString ligneCompte() const;
    QString messageVide() const;
    QString erreur() const { return erreur_.value_or(QString()); }
    const QList<Conversation> &charges() const { return charges_; }
    const std::optional<QList<Conversation>> &resultats() const { return resultats_; }
    bool aEncore() const { return aEncore_; }
    bool enRecherche() const { return enRecherche_; }
    bool chargementPage() const { return chargementPage_; }
    int pagesDemandees() const { return pagesDemandees_; }
    bool peutModifier() const { return peutModifier_; }
    bool peutCreer() const { return peutCreer_; }

    ModeleContacts *modele() const { return modele_; }
    QTableView *table() const { return table_; }
    QListView *cartes() const { return cartes_; }
    KovraSearchField *recherche() const { return recherche_; }
    KovraAppBar *appBar() const { return bar_; }
    QPushButton *boutonAjouter() const { return ajouter_; }
    QPushButton *boutonReessayer() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<void> chargerEtapesGagnees();
    void surRecherche(const QString &texte);
    void surDefilement();
    void choisirMenu(const QString &cle);
    void actualiser();
    void choisirForme();
    void ajusterColonnes();
    void placerBouton();
    QList<Conversation> listeAffichee() const;
    void remplacer(const Conversation &contact);
    void cliquer(QWidget *viewport, const QPoint &pos);

    OuvrirContact ouvrir_;
    ContactsTimings timings_;
    QPointer<ChatController> chat_;
    QString tenantId_;
    bool peutModifier_ = false;
    bool peutCreer_ = false;

    QString requete_;
    QList<Conversation> charges_;
    std::optional<QString> curseur_;
    bool aEncore_ = true;
    bool chargementPage_ = false;
    bool premierChargement_ = true;
    std::optional<QString> erreur_;
    std::optional<QList<Conversation>> resultats_;
    bool enRecherche_ = false;
    quint64 generation_ = 0;
    quint64 generationListe_ = 0;
    int pagesDemandees_ = 0;
    QSet<QString> gagnees_;
    QTimer minuteur_;

    ModeleContacts *modele_ = nullptr;
    KovraAppBar *bar_ = nullptr;
    KovraSearchField *recherche_ = nullptr;
    CorpsListeContacts *corps_ = nullptr;
    QStackedWidget *formes_ = nullptr;
    QWidget *pageTable_ = nullptr;
    QTableView *table_ = nullptr;
    IndicateurProgression *anneauTable_ = nullptr;
    QListView *cartes_ = nullptr;
    QPushButton *ajouter_ = nullptr;
};

} // namespace kovra
