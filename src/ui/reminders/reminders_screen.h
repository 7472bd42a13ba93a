#pragma once
// "Relances": the workspace's reminders in three tabs, "À venir" (pending,
// soonest first, the countdown redrawn every minute), "Envoyés" (done) and
// "Échecs / annulés" (failed, canceled, not done), each a live page of the
// ReminderRepository (200, 100 and 100 reminders, raised by 200 with
// "Charger plus" under the shared cap banner). The search ("Nom, numéro ou
// e-mail…") and the channel chips filter the three tabs; a "commercial" reads
// only the reminders assigned to him, any other non-administrator only those
// his branch scope allows. From a row: "Fait / Pas fait" (the closing sheet,
// with a report and a next time), "Annuler la relance" (reason dialog),
// "Ouvrir la conversation", and for an administrator on a closed reminder
// "Autres actions" (open, delete). "Programmer" picks a contact, then opens
// ReminderForm. A row whose server call runs shows a small ring instead of
// its buttons; every change shows through the live lists.
//
// The home shell shows it as the bar tab "relances" (no back arrow); the
// navigation menu pushes it as a page.
#include "models/app_user.h"
#include "models/city_scope.h"
#include "models/reminder.h"
#include "ui/reminders/reminder_form.h"
#include "utils/subscription.h"

#include <QAbstractListModel>
#include <QSet>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QListView;
class QPushButton;
class QStackedLayout;
class QStackedWidget;
class QTabBar;
class QTimer;

namespace kovra {

class BandeauPlafond;
class KovraAppBar;
class KovraSearchField;
struct AideEcran;

extern const AideEcran kAideRelances;

// "08/10 à 10:00", with "/2025" after the month when the year is not the current one.
QString horodatageRelance(const QDateTime &t, const QDateTime &maintenant);
// The status line of a row and its colour.
QString ligneStatutRelance(const Reminder &r, const QDateTime &maintenant);
QColor couleurStatutRelance(const Reminder &r, const QDateTime &maintenant);
// The detail line: channel, template, note, "→ " report (not for a canceled one).
QString ligneDetailRelance(const Reminder &r);

class ReminderListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { ReminderRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    void setRelances(QList<Reminder> relances);
    const QList<Reminder> &relances() const { return relances_; }

private:
    QList<Reminder> relances_;
};

// Which buttons a row shows, right to left.
enum class ActionRelance { Cloturer, Annuler, Ouvrir, Autres };

class ReminderDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    ReminderDelegate(std::function<QDateTime()> maintenant, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    void setAdmin(bool admin) { admin_ = admin; }
    void setOccupees(QSet<QString> ids) { occupees_ = std::move(ids); }
    void setAngle(int angle) { angle_ = angle; }

    QList<ActionRelance> actions(const Reminder &r) const;
    // The button under `pos` of a row drawn in `rect`, if any.
    std::optional<ActionRelance> actionEn(const QRect &rect, const Reminder &r, const QPoint &pos) const;
    static QRect zoneAction(const QRect &rect, int rang);

private:
    std::function<QDateTime()> maintenant_;
    bool admin_ = false;
    QSet<QString> occupees_;
    int angle_ = 0;
};

// One tab: its live page, filtered, with the cap banner and the empty states.
class ListeRelances : public QWidget
{
    Q_OBJECT
public:
    enum class Source { AVenir, Envoyes, NonEnvoyes };

    ListeRelances(Source source, QString texteVide, std::function<QDateTime()> maintenant, QWidget *parent = nullptr);

    Source source() const { return source_; }
    int taillePage() const { return taillePage_; }
    // "chargement", "erreur", "vide" or "liste".
    QString etat() const;
    QLabel *texteCentre() const { return texteCentre_; }
    BandeauPlafond *bandeau() const { return bandeau_; }
    QListView *vue() const { return vue_; }
    ReminderListModel *modele() const { return modele_; }
    ReminderDelegate *delegue() const { return delegue_; }

    void setRecues(std::optional<QList<Reminder>> recues);
    void setErreur(bool erreur);
    void setFiltres(QString recherche, std::optional<ReminderChannel> canal,
                    std::function<bool(const Reminder &)> portee);
    void setOccupees(const QSet<QString> &ids);
    void chargerPlus();
    void redessiner();

Q_SIGNALS:
    void pageAgrandie();
    void action(const kovra::Reminder &relance, kovra::ActionRelance action);
    void ouverte(const kovra::Reminder &relance);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void actualiser();

    Source source_;
    QString texteVide_;
    int taillePage_;
    std::optional<QList<Reminder>> recues_;
    bool erreur_ = false;
    QString recherche_;
    std::optional<ReminderChannel> canal_;
    std::function<bool(const Reminder &)> portee_;
    BandeauPlafond *bandeau_ = nullptr;
    QStackedLayout *pile_ = nullptr;
    QLabel *iconeCentre_ = nullptr;
    QLabel *texteCentre_ = nullptr;
    QListView *vue_ = nullptr;
    ReminderListModel *modele_ = nullptr;
    ReminderDelegate *delegue_ = nullptr;
};

class RemindersScreen : public QWidget
{
    Q_OBJECT
public:
    // `retour`: whether the app bar shows the back arrow (unset: when the page can close).
    explicit RemindersScreen(ServicesRelances services = {}, std::optional<bool> retour = std::nullopt,
                             QWidget *parent = nullptr);
    ~RemindersScreen() override;

    KovraAppBar *appBar() const { return barre_; }
    QTabBar *onglets() const { return onglets_; }
    KovraSearchField *recherche() const { return recherche_; }
    QList<QPushButton *> puces() const { return puces_; }
    ListeRelances *liste(int onglet) const { return listes_.value(onglet); }
    QPushButton *boutonProgrammer() const { return programmer_; }
    QLabel *texteSansEntreprise() const { return sansEntreprise_; }
    const QSet<QString> &occupees() const { return occupees_; }

    void setCanal(std::optional<ReminderChannel> canal);
    // The row actions, as the buttons run them.
    void agir(const Reminder &relance, ActionRelance action);
    void ouvrirConversation(const Reminder &relance);
    QCoro::Task<void> annuler(Reminder relance, QString motif);
    QCoro::Task<void> supprimer(Reminder relance);
    // "Programmer": the contact picker, then the form.
    QCoro::Task<void> creer();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void abonner(int onglet);
    void surPortee(CityScope portee);
    void appliquerFiltres();
    void armerMinute();
    void marquer(const QString &id, bool occupee);
    QCoro::Task<void> executer(QString id, QCoro::Task<void> travail);
    void dire(const QString &texte);

    ServicesRelances services_;
    std::optional<AppUser> user_;
    std::shared_ptr<ReminderRepository> depot_;
    std::optional<CityScope> portee_;
    QString recherche_texte_;
    std::optional<ReminderChannel> canal_;
    QSet<QString> occupees_;
    Subscription fluxPortee_;
    Subscription flux_[3];
    Subscription minute_;
    QTimer *anneau_ = nullptr;
    int angle_ = 0;

    KovraAppBar *barre_ = nullptr;
    QTabBar *onglets_ = nullptr;
    KovraSearchField *recherche_ = nullptr;
    QList<QPushButton *> puces_;
    QStackedWidget *pages_ = nullptr;
    QList<ListeRelances *> listes_;
    QPushButton *programmer_ = nullptr;
    QLabel *sansEntreprise_ = nullptr;
};

} // namespace kovra
