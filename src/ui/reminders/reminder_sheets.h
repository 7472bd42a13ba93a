#pragma once
// The sheets and dialogs of the reminders screen: closing a pending reminder
// (report, next time, "Fait" / "Pas fait"), cancelling one (optional
// reason), the administrator's actions on a closed one, and the contact
// picker that starts a new reminder.
#include "data/reminder_repository.h"
#include "models/conversation.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QDialog;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QStackedLayout;

namespace kovra {

class KovraSheet;
class KovraSearchField;

// "Fait / Pas fait": the closing sheet of one pending reminder.
class FeuilleCloture : public QWidget
{
    Q_OBJECT
public:
    struct Choix
    {
        const char *libelle;
        std::optional<qint64> dureeMs; // none: no next time
    };
    static const QList<Choix> &choix();

    static KovraSheet *ouvrir(QWidget *contexte, const Reminder &relance, std::shared_ptr<ReminderRepository> depot,
                              std::function<QDateTime()> maintenant);

    FeuilleCloture(Reminder relance, std::shared_ptr<ReminderRepository> depot, std::function<QDateTime()> maintenant,
                   QWidget *parent = nullptr);

    // The chip is shown selected (none and none, or within 2 minutes of now + its span).
    bool selectionnee(int rang) const;
    void choisir(int rang);
    const std::optional<QDateTime> &prochaine() const { return prochaine_; }
    QCoro::Task<void> soumettre(bool fait);

    QPlainTextEdit *compteRendu() const { return compteRendu_; }
    QLabel *texteErreur() const { return erreur_; }
    QPushButton *boutonFait() const { return fait_; }
    QPushButton *boutonPasFait() const { return pasFait_; }
    QList<QPushButton *> puces() const { return puces_; }

Q_SIGNALS:
    void terminee();

private:
    void actualiser();

    Reminder relance_;
    std::shared_ptr<ReminderRepository> depot_;
    std::function<QDateTime()> maintenant_;
    std::optional<QDateTime> prochaine_;
    bool enCours_ = false;
    QPlainTextEdit *compteRendu_ = nullptr;
    QLabel *erreur_ = nullptr;
    QPushButton *fait_ = nullptr;
    QPushButton *pasFait_ = nullptr;
    QList<QPushButton *> puces_;
};

// "Annuler cette relance ?": calls `surConfirmation` with the trimmed reason.
QDialog *ouvrirAnnulationRelance(QWidget *contexte, std::function<void(QString)> surConfirmation);

// The administrator's sheet on a closed reminder.
KovraSheet *ouvrirMenuRelance(QWidget *contexte, std::function<void()> ouvrirConversation,
                              std::function<void()> supprimer);

class ContactsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { ConversationRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    void setContacts(QList<Conversation> contacts);
    const QList<Conversation> &contacts() const { return contacts_; }

private:
    QList<Conversation> contacts_;
};

// Searches at every keystroke (an answer overtaken by a newer search is
// dropped) and closes with the conversation tapped.
class ContactPicker : public QWidget
{
    Q_OBJECT
public:
    using Recherche = std::function<QCoro::Task<QList<Conversation>>(QString)>;

    static QCoro::Task<std::optional<Conversation>> choisir(QPointer<QWidget> contexte, Recherche chercher);

    explicit ContactPicker(Recherche chercher, QWidget *parent = nullptr);

    KovraSearchField *champ() const { return champ_; }
    ContactsModel *modele() const { return modele_; }
    QListView *vue() const { return vue_; }
    QLabel *texte() const { return texte_; }
    // "chargement", "erreur", "vide" or "liste".
    QString etat() const;
    void rechercher(const QString &texte);

Q_SIGNALS:
    void choisi(const kovra::Conversation &conversation);

private:
    QCoro::Task<void> lancer(quint64 generation, QString texte);

    Recherche chercher_;
    quint64 generation_ = 0;
    KovraSearchField *champ_ = nullptr;
    QStackedLayout *pile_ = nullptr;
    QLabel *texte_ = nullptr;
    QListView *vue_ = nullptr;
    ContactsModel *modele_ = nullptr;
};

} // namespace kovra
