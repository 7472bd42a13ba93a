#pragma once
// The clients directory the conversation list opens from its menu ("Mes
// clients" for a commercial user, else "Clients"). Its pages come from the
// server function "listDirectoryContacts" (50 by name key, the server
// deciding by role how far the list reaches and saying so with `scoped`);
// a search of 2 characters or more, 350 ms after the last keystroke, reads
// the device's full-text index first (80 rows, a commercial user's own
// customers only) and asks the server (80) only when the device knows no
// match. A tap opens the customer's conversation, taking an unassigned
// customer for the user first; a commercial user tapping a customer another
// agent follows gets the record sheet instead, with the field actions
// (cash a sale, contract, intervention, pro-forma, WhatsApp).
#include "ui/contacts/contact_annuaire.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class QListView;
class QPushButton;

namespace kovra {

class AppUser;
class CorpsListeContacts;
class KovraAppBar;
class KovraSearchField;

class ModeleAnnuaire : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, PiedRole };
    using QAbstractListModel::QAbstractListModel;
    void setContacts(const QList<ContactAnnuaire> &contacts, bool pied);
    const QList<ContactAnnuaire> &contacts() const { return contacts_; }
    bool aUnPied() const { return pied_; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<ContactAnnuaire> contacts_;
    bool pied_ = false;
};

class DelegueAnnuaire : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

struct AnnuaireTimings
{
    int rechercheMs = 350;
};

// One field action of the record sheet.
struct ActionTerrain
{
    QString cle; // "encaisser", "contrat", "intervention", "proforma", "whatsapp"
    QString libelle;
    QString icone;
};
// The field actions a user may take for a customer (none without a user).
QList<ActionTerrain> actionsTerrain(const AppUser *user, const QString &telephone);

class ClientsDirectoryScreen : public QWidget
{
    Q_OBJECT
public:
    using Ouvrir = std::function<void(const QString &conversationId)>;
    static constexpr int kPage = 50;
    static constexpr int kLimiteRecherche = 80;
    static constexpr int kMargeDefilement = 400;

    ClientsDirectoryScreen(QString tenantId, QString titre, bool peutCreer, Ouvrir ouvrir,
                           AnnuaireTimings timings = {}, QWidget *parent = nullptr);
    ~ClientsDirectoryScreen() override;

    QCoro::Task<void> chargerPageSuivante();
    QCoro::Task<void> lancerRecherche();
    QCoro::Task<void> ouvrirContact(ContactAnnuaire contact);
    QCoro::Task<void> enregistrerContact();
    // The record sheet of a customer another agent follows.
    QCoro::Task<void> fiche(ContactAnnuaire contact);
    // Runs one field action for the customer.
    QCoro::Task<void> agir(QString cle, ContactAnnuaire contact);

    QString etat() const; // "chargement", "liste", "vide" or "erreur"
    QString ligneCompte() const;
    QString messageVide() const;
    QString erreur() const { return erreur_.value_or(QString()); }
    bool portefeuille() const { return portefeuille_; }
    bool aEncore() const { return aEncore_; }
    bool enRecherche() const { return enRecherche_; }
    const QList<ContactAnnuaire> &charges() const { return charges_; }
    const std::optional<QList<ContactAnnuaire>> &resultats() const { return resultats_; }
    int appelsServeur() const { return appelsServeur_; }

    KovraAppBar *appBar() const { return bar_; }
    KovraSearchField *recherche() const { return recherche_; }
    QListView *vue() const { return vue_; }
    ModeleAnnuaire *modele() const { return modele_; }
    QPushButton *boutonEnregistrer() const { return enregistrer_; }
    QPushButton *boutonReessayer() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<std::optional<QList<ContactAnnuaire>>> chercherEnLocal(QString requete);
    void surRecherche(const QString &texte);
    void surDefilement();
    void actualiser();
    void placerBouton();
    QList<ContactAnnuaire> listeAffichee() const;

    QString tenantId_;
    bool peutCreer_ = false;
    Ouvrir ouvrir_;
    AnnuaireTimings timings_;

    QString requete_;
    QList<ContactAnnuaire> charges_;
    std::optional<QString> curseur_;
    bool aEncore_ = true;
    bool chargement_ = false;
    bool premierChargement_ = true;
    bool portefeuille_ = false;
    std::optional<QString> erreur_;
    std::optional<QList<ContactAnnuaire>> resultats_;
    bool enRecherche_ = false;
    quint64 generation_ = 0;
    quint64 generationListe_ = 0;
    int appelsServeur_ = 0;
    QTimer minuteur_;

    KovraAppBar *bar_ = nullptr;
    KovraSearchField *recherche_ = nullptr;
    CorpsListeContacts *corps_ = nullptr;
    QListView *vue_ = nullptr;
    ModeleAnnuaire *modele_ = nullptr;
    QPushButton *enregistrer_ = nullptr;
};

} // namespace kovra
