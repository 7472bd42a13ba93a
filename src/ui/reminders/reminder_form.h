#pragma once
// The sheet in which a user programs one reminder for the contact of one
// conversation: the channel (offered by the workspace's modules and the
// contact's e-mail), the due time (tomorrow 09:00 at first), and what is to
// be done or sent, with an approved template for WhatsApp. "Programmer"
// calls ReminderRepository::save; the sheet closes with true once the server
// has it, and shows the refusal in red otherwise, every input kept. The form
// checks nothing itself: the server decides.
//
//   ReminderForm::ouvrir(this, conversationId);            // conversation menu
//   bool fait = co_await ReminderForm::afficher(this, conversation, services);
//
// What it reaches outside comes through ServicesRelances: the workspace (the
// session's by default), its record (modules), the clock, the template list
// and the repository; tests give their own.
#include "data/reminder_repository.h"
#include "models/app_user.h"
#include "models/conversation.h"
#include "models/tenant.h"
#include "models/whatsapp_template.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace kovra {

class Horloge;
class KovraSheet;

struct ServicesRelances
{
    std::optional<AppUser> user; // none: the signed-in user
    QString tenantId;          // empty: the user's
    std::optional<Tenant> tenant; // used when tenantDonne: the record given (none: not loaded)
    bool tenantDonne = false;  // false: the session's record, followed live
    Horloge *horloge = nullptr; // none: the system clock
    std::function<QCoro::Task<QList<WhatsAppTemplate>>()> modeles; // none: TemplateRepository
    std::shared_ptr<ReminderRepository> depot; // none: one for the workspace

    // The same with every empty member filled from the session.
    ServicesRelances complets() const;
    QDateTime maintenant() const;
};

class ReminderForm : public QWidget
{
    Q_OBJECT
public:
    // Opens the sheet for a conversation found in the session's inbox state
    // (the identifier alone when it is not loaded); on success tells
    // "Rappel programmé ⏰". Null without a workspace.
    static KovraSheet *ouvrir(QWidget *contexte, const QString &conversationId, ServicesRelances services = {});
    // The sheet; true once the reminder is programmed.
    static QCoro::Task<bool> afficher(QPointer<QWidget> contexte, Conversation conversation,
                                      ServicesRelances services = {});

    ReminderForm(Conversation conversation, ServicesRelances services, QWidget *parent = nullptr);

    // Channels offered now, in order.
    QList<ReminderChannel> canauxOfferts() const;
    ReminderChannel canal() const { return canal_; }
    void choisirCanal(ReminderChannel canal);
    const QDateTime &echeance() const { return echeance_; }
    void setEcheance(const QDateTime &echeance);
    // Tomorrow (now + 24 h) at 09:00.
    static QDateTime echeanceParDefaut(const QDateTime &maintenant);
    // The picked date at the picked time, 09:00 without one.
    static QDateTime echeanceChoisie(const QDate &date, std::optional<QTime> heure);
    // "08/10/2026 à 10h00".
    static QString formatEcheance(const QDateTime &t);
    // The confirmation's second lines: "Awa — 08/10/2026 à 10h00" and the
    // channel's label.
    static QString detailProgramme(const QString &contact, const QDateTime &echeance, ReminderChannel canal);
    const Conversation &conversation() const { return conversation_; }

    void choisirModele(int index); // -1: free message
    std::optional<WhatsAppTemplate> modele() const { return modele_; }
    QList<QLineEdit *> champsVariables() const { return variables_; }

    // What "Programmer" sends.
    RelanceAProgrammer relance() const;
    QCoro::Task<void> programmer();

    QLineEdit *objet() const { return objet_; }
    QPlainTextEdit *note() const { return note_; }
    QPlainTextEdit *message() const { return message_; }
    QLabel *libelleMessage() const { return libelleMessage_; }
    QLabel *texteErreur() const { return erreur_; }
    QPushButton *bouton() const { return bouton_; }
    QComboBox *listeModeles() const { return listeModeles_; }
    QLabel *apercu() const { return apercu_; }
    bool modelesEnChargement() const { return chargementModeles_; }
    QRadioButton *radio(ReminderChannel canal) const;

Q_SIGNALS:
    void programmee();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> chargerModeles();
    void choisirDate();
    void actualiser();
    void actualiserModeles();
    void actualiserApercu();
    std::optional<Tenant> tenantCourant() const;

    Conversation conversation_;
    ServicesRelances services_;
    ReminderChannel canal_ = ReminderChannel::manual;
    QDateTime echeance_;
    bool enregistrement_ = false;
    QList<WhatsAppTemplate> modeles_;
    bool chargementModeles_ = false;
    bool modelesCharges_ = false;
    QString erreurModeles_;
    std::optional<WhatsAppTemplate> modele_;
    QList<QLineEdit *> variables_;

    QButtonGroup *canaux_ = nullptr;
    QList<QWidget *> blocsCanal_;
    QLabel *echeanceTexte_ = nullptr;
    QWidget *blocNote_ = nullptr;
    QPlainTextEdit *note_ = nullptr;
    QWidget *blocObjet_ = nullptr;
    QLineEdit *objet_ = nullptr;
    QWidget *blocModeles_ = nullptr;
    QVBoxLayout *colonneModeles_ = nullptr;
    QComboBox *listeModeles_ = nullptr;
    QLabel *apercu_ = nullptr;
    QLabel *libelleMessage_ = nullptr;
    QLabel *aideMessage_ = nullptr;
    QWidget *blocMessage_ = nullptr;
    QPlainTextEdit *message_ = nullptr;
    QLabel *erreur_ = nullptr;
    QPushButton *bouton_ = nullptr;
};

} // namespace kovra
