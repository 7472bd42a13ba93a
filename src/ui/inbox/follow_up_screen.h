#pragma once
// "À relancer aujourd'hui": the conversations whose follow-up plan has a
// step due today or late, read live from the local store (so it shows
// offline), earliest due first. A row opens its conversation (through the
// caller's `onOpen`, then the page closes), marks the step done (the next
// one is planned, or the plan ends after J+14), postpones it to tomorrow or
// stops the plan; each change is written locally first, so the row moves at
// once, and its message is shown once the document write is done. A red
// button sends one approved template to every due contact (RelanceAllSheet).
// The page is pushed by the notifications page that the list's bell opens.
#include "data/follow_up_repository.h"
#include "models/conversation.h"
#include "utils/subscription.h"

#include <QAbstractListModel>
#include <QSet>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QListView;
class QPushButton;
class QStackedLayout;
class QTimer;

namespace kovra {

class Horloge;
class KovraAppBar;
struct AideEcran;

extern const AideEcran kAideRelancesDuJour;

// "Relance J+3", "En retard · Relance J+7": a step's day (14 past the last).
int jourDeRelance(int stage);
// Due before the local midnight that began the day of `maintenantMs` (never without a due time).
bool relanceEnRetard(const Conversation &c, qint64 maintenantMs);
QString puceRelance(const Conversation &c, qint64 maintenantMs);
// "{n} relance{s} à traiter. Personnalisez chaque message — …"
QString bandeauRelances(int n);

class FollowUpModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { ConversationRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    void setConversations(QList<Conversation> conversations);
    const QList<Conversation> &conversations() const { return conversations_; }

private:
    QList<Conversation> conversations_;
};

class FollowUpDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum class Zone { Ligne, Faite, Menu };
    FollowUpDelegate(std::function<qint64()> maintenantMs, QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    static Zone zoneEn(const QRect &rect, const QPoint &pos);
    void setOccupees(QSet<QString> ids) { occupees_ = std::move(ids); }

private:
    std::function<qint64()> maintenantMs_;
    QSet<QString> occupees_;
};

class FollowUpScreen : public QWidget
{
    Q_OBJECT
public:
    // `onOpen`: opens a conversation in the caller's view (none: the home
    // shell's pending conversation). `tenantId`: the session's when empty.
    explicit FollowUpScreen(std::function<void(QString)> onOpen = {}, QString tenantId = {},
                            Horloge *horloge = nullptr, QWidget *parent = nullptr);

    KovraAppBar *appBar() const { return barre_; }
    QLabel *bandeau() const { return bandeau_; }
    QPushButton *boutonToutLeMonde() const { return toutLeMonde_; }
    QListView *vue() const { return vue_; }
    FollowUpModel *modele() const { return modele_; }
    QLabel *texteSansEntreprise() const { return sansEntreprise_; }
    // "chargement", "vide" or "liste".
    QString etat() const;

    // The row actions, as the buttons run them.
    void ouvrir(const Conversation &c);
    QCoro::Task<void> faite(Conversation c);
    QCoro::Task<void> reporter(Conversation c);
    QCoro::Task<void> arreter(Conversation c);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void surListe(QList<Conversation> liste);
    void menuLigne(const Conversation &c, const QPoint &global);
    QCoro::Task<void> executer(QString id, QCoro::Task<void> travail, QString message);

    std::function<void(QString)> onOpen_;
    Horloge *horloge_;
    std::unique_ptr<FollowUpRepository> depot_;
    Subscription flux_;
    QSet<QString> occupees_;
    KovraAppBar *barre_ = nullptr;
    QLabel *sansEntreprise_ = nullptr;
    QStackedLayout *pile_ = nullptr;
    QLabel *bandeau_ = nullptr;
    QPushButton *toutLeMonde_ = nullptr;
    QListView *vue_ = nullptr;
    FollowUpModel *modele_ = nullptr;
    FollowUpDelegate *delegue_ = nullptr;
};

} // namespace kovra
