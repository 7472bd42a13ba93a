#pragma once
// The contacts the agents reported from a conversation, for the people who
// handle them (administrators, holders of the ticket operations right): the
// 200 newest reports followed live, at first only those to handle (the
// filter button shows the handled ones too), each row with its state badge
// (red flag to handle, green check handled), contact, reason, note, author
// and date, and a menu that marks it handled or opens it again. The screen
// changes no row itself: the live list brings the new state back, so every
// open screen follows one handler's gesture.
#include "data/report_repository.h"
#include "utils/subscription.h"

#include <QAbstractListModel>
#include <QColor>
#include <QWidget>
#include <optional>

class QLabel;
class QListView;
class QMenu;
class QStackedWidget;
class QToolButton;

namespace kovra {

class ModeleSignalements : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setSignalements(QList<AppReport> signalements);
    const QList<AppReport> &signalements() const { return signalements_; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<AppReport> signalements_;
};

class ReportsScreen : public QWidget
{
    Q_OBJECT
public:
    static inline const QColor kRouge = QColor(0xE4, 0x32, 0x2B);
    static inline const QColor kVert = QColor(0x38, 0x8E, 0x3C);

    // `tenantId`: the signed-in user's workspace (empty: none).
    explicit ReportsScreen(QString tenantId, QWidget *parent = nullptr);
    ~ReportsScreen() override;

    // The row's texts (pure).
    static QString titre(const AppReport &r);
    // "« note »", empty for a blank note.
    static QString ligneNote(const AppReport &r);
    // "Signalé par <name> · dd/MM HH:mm · traité".
    static QString lignePar(const AppReport &r);
    static QString libelleAction(const AppReport &r);
    // Reports the screen shows for the filter (pure).
    static QList<AppReport> filtrer(const QList<AppReport> &tous, bool aTraiterSeulement);

    // State and widgets (tests and the screenshots read them).
    bool aTraiterSeulement() const { return aTraiterSeulement_; }
    void setATraiterSeulement(bool oui);
    bool recu() const { return recus_.has_value(); }
    ModeleSignalements *modele() const { return modele_; }
    QListView *liste() const { return liste_; }
    QToolButton *boutonFiltre() const { return filtre_; }
    QString texteVide() const;
    bool attenteVisible() const;
    // The row's menu, opened at `global` (returned for tests).
    QMenu *ouvrirMenu(int ligne, const QPoint &global);
    // What the menu's item does.
    QCoro::Task<void> action(AppReport signalement);

private:
    void reconstruire();

    ReportRepository depot_;
    Subscription flux_;
    std::optional<QList<AppReport>> recus_;
    bool aTraiterSeulement_ = true;

    QToolButton *filtre_ = nullptr;
    QStackedWidget *pages_ = nullptr;
    QWidget *attente_ = nullptr;
    QWidget *videPage_ = nullptr;
    QLabel *videTitre_ = nullptr;
    QListView *liste_ = nullptr;
    ModeleSignalements *modele_ = nullptr;
};

} // namespace kovra
