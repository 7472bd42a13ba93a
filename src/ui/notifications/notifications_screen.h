#pragma once
// "Notifications": the in-app notices addressed to the signed-in user
// (tickets, expenses to approve, orders, documents, reminders, alerts),
// newest first, read through BoiteNotifications. Chips filter the unread
// ones; a click (or the notice's open button) marks it read and, when it
// leads somewhere (NotificationService::ouvrable), closes the screen and
// hands its data to NotificationService::ouvrirDonnees; a long press (or the
// context menu) turns it back to unread or read; the app bar's double check
// marks them all read. The row "À relancer aujourd'hui" at the top opens the
// follow-ups due today, counted by whoever pushes the screen (the bell).
#include "models/notification_boite.h"
#include "utils/subscription.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QListView;
class QPushButton;
class QStackedLayout;
class QTimer;

namespace kovra {

class KovraAppBar;
struct AideEcran;

extern const AideEcran kAideNotifications;

class NotificationsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { NotificationRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    void setNotifications(QList<NotificationBoite> notices);
    void setNonLuesSeulement(bool seulement);
    bool nonLuesSeulement() const { return nonLuesSeulement_; }
    const NotificationBoite &notification(int row) const { return visibles_.at(row); }
    // The notice shown with this id, if any.
    std::optional<NotificationBoite> parId(const QString &id) const;
    const QList<NotificationBoite> &visibles() const { return visibles_; }

private:
    void filtrer();

    QList<NotificationBoite> toutes_;
    QList<NotificationBoite> visibles_;
    bool nonLuesSeulement_ = false;
};

class NotificationDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit NotificationDelegate(std::function<QDateTime()> maintenant, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The glyph of a notice's type, and its time as the list shows it.
    static QString icone(const QString &type);
    static QString heure(const std::optional<QDateTime> &le, const QDateTime &maintenant);
    // Where the open button of a row lies (empty when the notice leads nowhere).
    QRect zoneBouton(const QStyleOptionViewItem &option, const NotificationBoite &n) const;

private:
    std::function<QDateTime()> maintenant_;
};

class NotificationsScreen : public QWidget
{
    Q_OBJECT
public:
    NotificationsScreen(int relancesDuJour, std::function<void()> ouvrirRelances, QWidget *parent = nullptr);
    ~NotificationsScreen() override;

    NotificationsModel *model() const { return model_; }
    QListView *vue() const { return vue_; }
    KovraAppBar *appBar() const { return barre_; }
    QPushButton *puceToutes() const { return toutes_; }
    QPushButton *puceNonLues() const { return nonLues_; }
    QPushButton *ligneRelances() const { return relances_; }
    QLabel *texteVide() const { return vide_; }
    // What the list shows: "chargement", "vide" or "liste".
    QString etat() const;

    // The row actions.
    void ouvrir(const NotificationBoite &notice);
    void basculer(const NotificationBoite &notice);
    void toutMarquerLu();

    // Tests: the clock of the times shown.
    void setMaintenant(std::function<QDateTime()> maintenant) { maintenant_ = std::move(maintenant); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void surListe(QList<NotificationBoite> notices);
    void actualiser();
    void actualiserPuces();

    std::function<void()> ouvrirRelances_;
    std::function<QDateTime()> maintenant_;
    bool recu_ = false;
    Subscription flux_;
    KovraAppBar *barre_ = nullptr;
    QPushButton *toutes_ = nullptr;
    QPushButton *nonLues_ = nullptr;
    QPushButton *relances_ = nullptr;
    QStackedLayout *pile_ = nullptr;
    QLabel *vide_ = nullptr;
    QListView *vue_ = nullptr;
    NotificationsModel *model_ = nullptr;
    NotificationDelegate *delegue_ = nullptr;
    QTimer *appuiLong_ = nullptr;
    QString appuye_; // the notice under a press still held
    bool appuiLongFait_ = false;
};

} // namespace kovra
