#pragma once
// "What is still on this device, and will it arrive?": the send-all sheet.
// From top to bottom: the pieces the server refused (with a retry of them
// all), the pieces that keep failing, a headline with the number of pieces
// waiting, why nothing is lost, one row per kind, the waiting pieces one by
// one (a list: model and delegate), and the button that wakes the drain and
// follows the queue down to zero. Everything follows four watches of the
// outbox, so the sheet changes live as the drain sends or the server
// refuses pieces.
#include "db/tables.h"
#include "ui/outbox/outbox_ui.h"
#include "utils/subscription.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QMap>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

class QLabel;
class QListView;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace kovra {

class KovraSheet;

// The waiting pieces, newest first, each described as the withdrawal
// summary describes it.
class PiecesEnAttenteModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles { LocalIdRole = Qt::UserRole + 1, StatutRole, GenreRole };
    explicit PiecesEnAttenteModel(QObject *parent = nullptr);

    void setPieces(QList<db::OutboxRow> pieces);
    void setNoms(outbox_ui::NomsProduits noms);
    const QList<db::OutboxRow> &pieces() const { return pieces_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    void decrire();

    QList<db::OutboxRow> pieces_;
    QStringList descriptions_;
    outbox_ui::NomsProduits noms_;
};

// One waiting piece: its kind's icon, its description on two lines at
// most, "En cours d'envoi" or "En attente d'envoi", a chevron.
class PieceEnAttenteDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class ToutEnvoyerSheet : public QWidget
{
    Q_OBJECT
public:
    explicit ToutEnvoyerSheet(QString tenantId, QWidget *parent = nullptr);
    ~ToutEnvoyerSheet() override;

    // For the signed-in user's workspace; completes when the sheet closes.
    static QCoro::Task<void> ouvrir(QPointer<QWidget> contexte);
    static KovraSheet *ouvrirSheet(QWidget *contexte);

    // What the sheet shows now (tests, demonstration).
    int total() const;
    bool envoiEnCours() const { return envoi_; }
    int departEnvoi() const { return depart_; }
    QString titre() const;
    QStringList textes() const;
    QPushButton *boutonToutEnvoyer() const { return toutEnvoyer_; }
    QPushButton *boutonReessayerRefusees() const { return reessayerRefusees_; }
    QToolButton *boutonListe() const { return ouvrirListe_; }
    QListView *liste() const { return liste_; }
    PiecesEnAttenteModel *modele() const { return modele_; }
    QProgressBar *barre() const { return barre_; }

private:
    void construire();
    void construireRefusees(QVBoxLayout *colonne);
    void construireBloquees(QVBoxLayout *colonne);
    void construireListe();
    void toutEnvoyer();
    QCoro::Task<void> reessayerRefusees();
    QCoro::Task<void> chargerNoms();

    QString tenantId_;
    SubscriptionBag abonnements_;
    QList<db::OutboxRow> refusees_;
    QList<db::OutboxRow> bloquees_;
    QMap<QString, int> parGenre_;
    bool envoi_ = false;
    int depart_ = 0;

    QVBoxLayout *haut_ = nullptr; // rebuilt on every change
    QWidget *zoneListe_ = nullptr;
    QToolButton *ouvrirListe_ = nullptr;
    QListView *liste_ = nullptr;
    PiecesEnAttenteModel *modele_ = nullptr;
    QVBoxLayout *bas_ = nullptr; // rebuilt on every change
    QPushButton *toutEnvoyer_ = nullptr;
    QPushButton *reessayerRefusees_ = nullptr;
    QProgressBar *barre_ = nullptr;
};

} // namespace kovra
