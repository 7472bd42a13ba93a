#pragma once
// "Historique d'achat": everything the customer of one conversation bought,
// invoice by invoice, newest first, as the server's "historiqueAchats"
// reports it (the embedded server does not compute it and answers
// "unavailable", which the screen shows with "Réessayer"). The agent narrows
// the list to a period and searches it; the summary counts the purchases
// listed and totals them per currency, never adding two currencies; a
// purchase opens its detail. Every amount is hidden when the answer's
// "montants" is exactly false. The list is a model and a painted delegate.
//
//   HistoriqueAchatsScreen::ouvrir(this, conversation.id, conversation.contactName);
#include "models/achat.h"
#include "ui/common/aide_ecran.h"
#include "ui/common/choix_plage_dates.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;

namespace kovra {

class KovraAppBar;
class KovraSearchField;

extern const AideEcran kAideHistoriqueAchats;

struct ServicesHistorique
{
    // Calls a server function with a wait limit (CallableClient).
    std::function<QCoro::Task<QVariantMap>(QString nom, QVariantMap donnees, std::optional<int> delaiMs)> appeler;
    ServicesHistorique complets() const;
};

class ModeleAchats : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { AchatRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    void setAchats(QList<Achat> achats);
    const QList<Achat> &achats() const { return achats_; }

private:
    QList<Achat> achats_;
};

// One card: "<nature> <number>" and the totals, the date, the chips
// (agent, provenance, amount still due) and the first three line names.
class DelegueAchat : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setMontants(bool montants) { montants_ = montants; }

    // The names of the first three lines, " …" after them when there are more.
    static QString resumeLignes(const Achat &achat);

private:
    bool montants_ = true;
};

class HistoriqueAchatsScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDelaiMs = 45000;

    HistoriqueAchatsScreen(QString conversationId, QString contactName, ServicesHistorique services = {},
                           QWidget *parent = nullptr);

    // Pushes the screen on the navigator of `contexte` (the root's when it
    // has none).
    static HistoriqueAchatsScreen *ouvrir(QWidget *contexte, const QString &conversationId,
                                          const QString &contactName, ServicesHistorique services = {});

    void charger();
    void setRequete(const QString &requete);
    void setPeriode(std::optional<PlageDates> periode);
    QCoro::Task<void> choisirPeriode();
    // Opens the detail sheet of a listed purchase.
    void ouvrirDetail(const Achat &achat);

    // What is listed now (period and query applied).
    QList<Achat> achatsListes() const;
    const std::optional<QList<Achat>> &achats() const { return achats_; }
    bool montants() const { return montants_; }
    const std::optional<QString> &erreur() const { return erreur_; }
    bool enChargement() const { return enChargement_; }
    // "chargement", "erreur", "vide" or "liste".
    QString etat() const;

    KovraAppBar *appBar() const { return bar_; }
    KovraSearchField *recherche() const { return recherche_; }
    QPushButton *boutonPeriode() const { return periode_; }
    QWidget *pucePeriode() const { return pucePeriode_; }
    QLabel *resume() const { return resume_; }
    QLabel *total() const { return total_; }
    QLabel *texteErreur() const { return texteErreur_; }
    QListView *vue() const { return vue_; }
    ModeleAchats *modele() const { return modele_; }

Q_SIGNALS:
    void charge();

protected:
    void changeEvent(QEvent *event) override;

private:
    static QCoro::Task<void> chargerAsync(QPointer<HistoriqueAchatsScreen> self, ServicesHistorique services,
                                          QString conversationId);
    void actualiser();

    QString conversationId_;
    QString contactName_;
    ServicesHistorique services_;
    std::optional<QList<Achat>> achats_;
    bool montants_ = true;
    int fiches_ = 1;
    std::optional<QString> erreur_;
    bool enChargement_ = false;
    QString requete_;
    std::optional<PlageDates> periodeChoisie_;

    KovraAppBar *bar_ = nullptr;
    QStackedWidget *pile_ = nullptr;
    QLabel *texteErreur_ = nullptr;
    KovraSearchField *recherche_ = nullptr;
    QPushButton *periode_ = nullptr;
    QWidget *pucePeriode_ = nullptr;
    QLabel *textePeriode_ = nullptr;
    QWidget *boiteResume_ = nullptr;
    QLabel *resume_ = nullptr;
    QLabel *total_ = nullptr;
    QStackedWidget *pileListe_ = nullptr;
    QListView *vue_ = nullptr;
    ModeleAchats *modele_ = nullptr;
    DelegueAchat *delegue_ = nullptr;
};

} // namespace kovra
