#pragma once
// Writing to clients from a screen that is not their conversation (a
// subscriber's record, the sales operations, the installed base):
// - `WriteToClient::show` opens the sheet for one client: on WhatsApp a free
//   message dropped into the client's conversation (through the chat
//   controller and the outbox) or an approved template sent to the number
//   ("broadcastTemplate"), or an e-mail ("sendEmailMessage");
// - `WriteToClient::campaign` opens the sheet for a list: one approved
//   template to the distinct numbers, or one e-mail to the distinct
//   addresses ("sendEmailCampaign", "{nom}" replaced by each name).
// A channel is offered when the workspace has its module (WhatsApp also
// before the workspace record is loaded) and, for one client, the client
// has the coordinate. Each sheet reports its outcome through the messenger
// and closes; a failure stays in its red line with everything typed, and a
// press while a send runs does nothing.
#include "models/whatsapp_template.h"
#include "ui/common/choix_modele_approuve.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kovra {

class DeuxSegments;
class ListeOptions;

// Whom to write to; made by the calling screens.
struct WriteTarget
{
    QString contactName;
    QString phone;          // digits as used for sending
    QString email;
    QString conversationId; // empty without a conversation

    bool hasEmail() const { return email.trimmed().contains(QLatin1Char('@')); }
    bool hasWhatsapp() const { return !phone.trimmed().isEmpty(); }
    bool canWrite() const { return hasWhatsapp() || hasEmail(); }
    // The name, else the address, else "+" and the number.
    QString label() const;
};

class WriteToClient
{
public:
    static QCoro::Task<void> show(QPointer<QWidget> contexte, WriteTarget target, QString sujetInitial = {},
                                  QString texteInitial = {});
    static QCoro::Task<void> campaign(QPointer<QWidget> contexte, QString audienceLabel, QList<WriteTarget> targets);

    // The distinct trimmed numbers, in their first order.
    static QStringList numeros(const QList<WriteTarget> &targets);
    // Address (trimmed, lower case) -> name (trimmed; a later target's wins),
    // in the order of first appearance; targets without "@" left out.
    static QList<QPair<QString, QString>> adresses(const QList<WriteTarget> &targets);

    // The channels open now, "wa" before "email": the WhatsApp module (or no
    // workspace record yet) and, for one client, a number; the e-mail
    // module of a loaded record and, for one client, an address.
    static QStringList canauxOuverts(const WriteTarget *target);
};

// The one-client sheet.
class WriteSheet : public QWidget
{
    Q_OBJECT
public:
    WriteSheet(WriteTarget target, QString sujetInitial, QString texteInitial, QWidget *parent = nullptr);

    QString canal() const { return canal_; }
    void choisirCanal(const QString &canal);
    void choisirModele(std::optional<int> index); // among the approved templates
    bool pret() const;
    QCoro::Task<void> envoyer();

    // What the tests read.
    QLabel *refus() const { return refus_; }
    DeuxSegments *segments() const { return segments_; }
    ChoixModeleApprouve *choixModele() const { return modeles_; }
    ListeOptions *listeModeles() const { return modeles_->liste(); }
    QLabel *indication() const { return modeles_->indication(); }
    QPlainTextEdit *message() const { return message_; }
    QLineEdit *objet() const { return objet_; }
    QList<QLineEdit *> variables() const { return modeles_->variables(); }
    QLabel *erreur() const { return erreur_; }
    QPushButton *bouton() const { return bouton_; }
    const QList<WhatsAppTemplate> &approuves() const { return modeles_->approuves(); }
    int chargements() const { return modeles_->chargements(); }
    bool chargement() const { return modeles_->chargement(); }

private:
    void construire();
    void actualiser();
    void surModelesLus(const QString &erreur);

    WriteTarget target_;
    QString canal_ = QStringLiteral("wa");
    bool envoi_ = false;
    QString texteErreur_;

    QLabel *refus_ = nullptr;
    QWidget *blocRefus_ = nullptr;
    QWidget *formulaire_ = nullptr;
    DeuxSegments *segments_ = nullptr;
    QWidget *champsWa_ = nullptr;
    QWidget *champsEmail_ = nullptr;
    ChoixModeleApprouve *modeles_ = nullptr;
    QWidget *blocMessage_ = nullptr;
    QPlainTextEdit *message_ = nullptr;
    QLineEdit *objet_ = nullptr;
    QLabel *erreur_ = nullptr;
    QPushButton *bouton_ = nullptr;
};

// The sheet for a list of clients.
class CampaignSheet : public QWidget
{
    Q_OBJECT
public:
    CampaignSheet(QString audienceLabel, QList<WriteTarget> targets, QWidget *parent = nullptr);

    QString canal() const { return canal_; }
    void choisirCanal(const QString &canal);
    void choisirModele(std::optional<int> index);
    int cible() const;
    bool pret() const;
    QCoro::Task<void> lancer();

    QLabel *refus() const { return refus_; }
    DeuxSegments *segments() const { return segments_; }
    QLabel *compte() const { return compte_; }
    ChoixModeleApprouve *choixModele() const { return modeles_; }
    ListeOptions *listeModeles() const { return modeles_->liste(); }
    QLabel *corps() const { return modeles_->corps(); }
    QPlainTextEdit *message() const { return message_; }
    QLineEdit *objet() const { return objet_; }
    QLabel *erreur() const { return erreur_; }
    QPushButton *bouton() const { return bouton_; }
    const QStringList &numeros() const { return numeros_; }
    const QList<QPair<QString, QString>> &adresses() const { return adresses_; }
    std::optional<QString> campagne() const { return campagne_; }
    int chargements() const { return modeles_->chargements(); }
    bool chargement() const { return modeles_->chargement(); }

private:
    void construire();
    void actualiser();
    void surModelesLus(const QString &erreur);

    QString audienceLabel_;
    QStringList numeros_;
    QList<QPair<QString, QString>> adresses_;
    QString canal_ = QStringLiteral("wa");
    bool envoi_ = false;
    QString texteErreur_;
    // A WhatsApp campaign under way after a failed batch.
    std::optional<QString> campagne_;
    int envoyesCampagne_ = 0;

    QLabel *refus_ = nullptr;
    QWidget *formulaire_ = nullptr;
    DeuxSegments *segments_ = nullptr;
    QLabel *compte_ = nullptr;
    QWidget *champsWa_ = nullptr;
    QWidget *champsEmail_ = nullptr;
    ChoixModeleApprouve *modeles_ = nullptr;
    QLineEdit *objet_ = nullptr;
    QPlainTextEdit *message_ = nullptr;
    QLabel *erreur_ = nullptr;
    QPushButton *bouton_ = nullptr;
};

} // namespace kovra
