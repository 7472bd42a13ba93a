#pragma once
// The workspace's activity journal, for its administrators: who did what and
// when, refusals and failures included, read from the server page by page
// ("journalLire", 200 entries, newest first). The screen chooses the period
// (six chips, a range of days picked in a calendar), the family of actions,
// the result and a search (sent 600 ms after the last keystroke); the list
// shows a count line, the entries under their day titles and "Charger plus"
// while older entries remain; an entry opens its detail. The operator
// ("super_admin") may read another workspace's journal, chosen in
// `ChoixEntreprise` (the server's list of workspaces, searched 400 ms after
// the last keystroke). The screen writes nothing.
//
// Reads are not queued behind one another: a change of filter during a read
// starts another, and only the answer of the newest read is shown, so that
// the list always matches the filters on screen.
#include "data/journal_repository.h"
#include "data/super_admin_repository.h"
#include "models/app_user.h"
#include "ui/common/choix_plage_dates.h"
#include "utils/horloge.h"
#include "utils/subscription.h"

#include <QAbstractListModel>
#include <QColor>
#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QToolButton;

namespace kovra {

class KovraSearchField;

// What the journal needs of the session; the session's by default. Tests
// give a hand-driven clock (the debounces and "now"), their calendar and
// their user.
struct ServicesJournal
{
    using ChoisirPlage = std::function<QCoro::Task<std::optional<PlageDates>>(
        QPointer<QWidget> contexte, BornesCalendrier bornes, std::optional<PlageDates> initiale)>;

    std::function<std::optional<AppUser>()> utilisateur;
    std::function<CallableClient()> client;
    Horloge *horloge = nullptr; // null: the system's
    ChoisirPlage choisirPlage;  // empty: choisirPlageDates
    int delaiRechercheMs = 600;
    int delaiEntrepriseMs = 400;

    static ServicesJournal session();
    Horloge &horlogeEffective() const { return horloge ? *horloge : Horloge::systeme(); }
};

// A value of a drop-down and its label.
struct ChoixFiltre
{
    QString valeur;
    QString libelle;
};

struct EntrepriseChoisie
{
    QString id;
    QString nom;
    bool operator==(const EntrepriseChoisie &) const = default;
};

// The journal's rows: the count line, day titles, entries, then "Charger
// plus" (older entries remain) or a gap.
class ModeleJournal : public QAbstractListModel
{
    Q_OBJECT
public:
    enum class Genre { Entete, Jour, Entree, Suite, Fin };
    static constexpr int kRoleGenre = Qt::UserRole;
    static constexpr int kRoleIndexLigne = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;
    void setLignes(const QList<LigneJournal> &lignes, qint64 suite);
    const QList<LigneJournal> &lignes() const { return lignes_; }
    Genre genre(int ligne) const;
    // The entry of a row (Entree rows only).
    const LigneJournal *entree(int ligne) const;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    struct Rangee
    {
        Genre genre;
        int index = -1; // the entry (Entree) or the first entry of the day (Jour)
    };
    QList<LigneJournal> lignes_;
    QList<Rangee> rangees_;
    QString entete_;
};

// "Autre entreprise": the operator picks a workspace among the server's list.
class ChoixEntreprise : public QDialog
{
    Q_OBJECT
public:
    ChoixEntreprise(ServicesJournal services, QWidget *parent = nullptr);
    ~ChoixEntreprise() override;

    // Opens the chooser over `contexte` and gives the row tapped, or nothing
    // when it is closed with "Fermer".
    static QCoro::Task<std::optional<EntrepriseChoisie>> choisir(QPointer<QWidget> contexte, ServicesJournal services);

    QLineEdit *champ() const { return champ_; }
    QListView *liste() const { return liste_; }
    QStandardItemModel *modele() const { return modele_; }
    bool chargement() const { return chargement_; }
    const std::optional<EntrepriseChoisie> &choix() const { return choix_; }
    void choisirLigne(int ligne);

private:
    void planifier();
    QCoro::Task<void> chercher();
    void setChargement(bool enCours);

    ServicesJournal services_;
    QLineEdit *champ_ = nullptr;
    QProgressBar *barre_ = nullptr;
    QListView *liste_ = nullptr;
    QStandardItemModel *modele_ = nullptr;
    bool chargement_ = false;
    quint64 generation_ = 0;
    Subscription minuterie_;
    std::optional<EntrepriseChoisie> choix_;
};

class JournalScreen : public QWidget
{
    Q_OBJECT
public:
    enum class Periode { aujourdhui, hier, semaine, mois, moisDernier, entre };

    static inline const QColor kRougeAutre = QColor(0xE4, 0x32, 0x2B);
    static inline const QColor kRouge700 = QColor(0xD3, 0x2F, 0x2F);
    static inline const QColor kOrange800 = QColor(0xEF, 0x6C, 0x00);

    explicit JournalScreen(ServicesJournal services = ServicesJournal::session(), QWidget *parent = nullptr);
    ~JournalScreen() override;

    // The catalogues, in display order.
    static const QList<Periode> &periodes();
    static QString libellePeriode(Periode p);
    static const QList<ChoixFiltre> &familles();
    static const QList<ChoixFiltre> &resultats();

    // The period's start (included) and end (excluded) at `maintenant` (local time).
    static std::pair<QDateTime, QDateTime> bornes(Periode periode, const std::optional<PlageDates> &plage,
                                                  const QDateTime &maintenant);
    // "dd/MM/yyyy" and "HH:mm", local time.
    static QString date(const QDateTime &t);
    static QString heure(const QDateTime &t);
    // "<n> action(s) · <p> personne(s)" (people told apart by name).
    static QString entete(const QList<LigneJournal> &lignes);
    // The row's second line and title colour (the default colour: invalid).
    static QString sousTitre(const LigneJournal &l);
    static QColor couleurTitre(const QString &resultat);
    // The detail's text.
    static QString texteDetail(const LigneJournal &l);

    // State (tests and the screenshots read it).
    Periode periode() const { return periode_; }
    const std::optional<PlageDates> &plage() const { return plage_; }
    const QString &categorie() const { return categorie_; }
    const QString &resultat() const { return resultat_; }
    const QString &recherche() const { return recherche_; }
    const QString &tenantId() const { return tenantId_; }
    const QString &tenantNom() const { return tenantNom_; }
    const QList<LigneJournal> &lignes() const { return lignes_; }
    qint64 suite() const { return suite_; }
    bool chargement() const { return chargement_; }
    const std::optional<QString> &erreur() const { return erreur_; }
    bool rechercheEnAttente() const { return minuterie_.active(); }

    // Widgets (tests drive them).
    QPushButton *puce(Periode p) const;
    QComboBox *choixFamille() const { return famille_; }
    QComboBox *choixResultat() const { return resultatChoix_; }
    KovraSearchField *champRecherche() const { return champ_; }
    QToolButton *boutonActualiser() const { return actualiser_; }
    QWidget *ligneEntreprise() const { return ligneEntreprise_; }
    QLabel *titreEntreprise() const { return titreEntreprise_; }
    QToolButton *boutonRevenir() const { return revenir_; }
    QPushButton *boutonAutreEntreprise() const { return autreEntreprise_; }
    QLabel *texteErreur() const { return erreurLabel_; }
    QListView *liste() const { return liste_; }
    ModeleJournal *modele() const { return modele_; }
    QPushButton *boutonChargerPlus() const;
    // The text shown in place of the list ("Aucune action"), empty otherwise.
    QString texteVide() const;
    bool attenteVisible() const;

    // What the chips, drop-downs, search field and buttons do.
    QCoro::Task<void> choisirPeriode(Periode p);
    void choisirFamille(int index);
    void choisirResultat(int index);
    void chercher(const QString &texte);
    QCoro::Task<void> lire(bool suite = false);
    QCoro::Task<void> choisirEntreprise();
    void revenirAMonEntreprise();
    // The detail dialog of an entry (opened, not waited for).
    QDialog *detail(const LigneJournal &l);

Q_SIGNALS:
    // A read ended (applied or dropped), for tests.
    void lectureTerminee();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void relire();
    void majEtat();
    void majPuces();
    void majEntreprise();
    void surClic(const QModelIndex &index);

    ServicesJournal services_;
    std::optional<AppUser> utilisateur_;

    Periode periode_ = Periode::aujourdhui;
    std::optional<PlageDates> plage_;
    QString categorie_;
    QString resultat_;
    QString recherche_;
    QString tenantId_;
    QString tenantNom_;
    QList<LigneJournal> lignes_;
    qint64 suite_ = 0;
    bool chargement_ = false;
    std::optional<QString> erreur_;
    Subscription minuterie_;
    quint64 generation_ = 0;
    bool premiereLecture_ = false;

    QToolButton *actualiser_ = nullptr;
    QWidget *ligneEntreprise_ = nullptr;
    QLabel *titreEntreprise_ = nullptr;
    QToolButton *revenir_ = nullptr;
    QPushButton *autreEntreprise_ = nullptr;
    QList<QPushButton *> puces_;
    QComboBox *famille_ = nullptr;
    QComboBox *resultatChoix_ = nullptr;
    KovraSearchField *champ_ = nullptr;
    QLabel *erreurLabel_ = nullptr;
    QStackedWidget *pages_ = nullptr;
    QWidget *attente_ = nullptr;
    QLabel *vide_ = nullptr;
    QListView *liste_ = nullptr;
    ModeleJournal *modele_ = nullptr;
    QPointer<QPushButton> chargerPlus_;
};

} // namespace kovra
