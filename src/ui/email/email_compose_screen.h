#pragma once
// Writing an e-mail from the workspace's company address, in its least form
// until the mail screens arrive: recipients, copy, subject and text, the
// attachments the opener hands over, "Envoyer". Nothing typed is ever lost:
// the draft is saved 1.5 s after the last change, when the window is left
// (minimised, another one unfolded, closed or pushed out) and when the
// screen goes away; a failed send keeps it.
//
// It lives either inside a floating e-mail window (FenetresEmail), which it
// gives its state to through a capture callback, or as a full page pushed on
// the navigator, whose "Réduire" hands it to the windows. `open` decides.
// The signed-in writer comes from ContexteSession unless the services say
// otherwise (tests).
#include "data/courrier_repositories.h"
#include "ui/email/ecriture_email.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace kovra {

class KovraAppBar;

struct AuteurEmail
{
    QString tenantId;
    QString uid;
    QString nom;
};

struct ServicesCompose
{
    // The signed-in writer, none when nobody is signed in.
    std::function<std::optional<AuteurEmail>()> auteur;
    int autosaveMs = 1500;

    ServicesCompose completes() const;
};

class EmailComposeScreen : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kNote = QStringLiteral(
        "Tout est enregistré en brouillon pendant que vous écrivez : revenir en arrière ne perd jamais votre "
        "message.");
    static inline const QString kSansDestinataire = QStringLiteral("Indiquez au moins un destinataire.");

    // What an opener hands over; every field may stay empty.
    struct Ouverture
    {
        QString to;
        QString cc;
        QString subject;
        QString corps;
        QList<EmailAttachment> pieces;
        QString titre;
        QString conversationId;
        QString contactName;
        QString inReplyToId;
        // A saved draft to open again (its fields in the ones above).
        QString draftId;
    };

    // Unfolds the window that holds the draft, else opens the message in a
    // floating window for the signed-in account, else pushes the full page.
    static void open(QWidget *contexte, std::shared_ptr<EmailInboxRepository> depot, Ouverture ouverture,
                     ServicesCompose services = {});
    // "Brouillon" for a draft, else the given title, else "Répondre à <nom>"
    // (or "Répondre") for a reply, else "Nouveau message".
    static QString titrePour(const Ouverture &ouverture);
    // The record of a new message for the account.
    static EcritureEmail ecriturePour(const Ouverture &ouverture, std::shared_ptr<EmailInboxRepository> depot,
                                      const QString &cleCompte);

    // `enFenetre`: inside a floating window (no app bar; registers its
    // capture under the record's key).
    EmailComposeScreen(EcritureEmail ecriture, bool enFenetre, ServicesCompose services = {},
                       QWidget *parent = nullptr);
    ~EmailComposeScreen() override;

    // The state as typed now.
    EcritureEmail etat() const;
    const QString &cle() const { return ecriture_.cle; }
    bool enFenetre() const { return enFenetre_; }
    bool envoiEnCours() const { return envoi_; }
    bool termine() const { return termine_; }

    // Saves the draft when something changed since the last save.
    void sauverBrouillon();
    QCoro::Task<void> envoyer();
    // Full page: saves, hands the record to the windows as a minimised one
    // and closes the page.
    void reduire();

    QLineEdit *champA() const { return a_; }
    QLineEdit *champCc() const { return cc_; }
    QLineEdit *champObjet() const { return objet_; }
    QPlainTextEdit *champCorps() const { return corps_; }
    QPushButton *boutonEnvoyer() const { return envoyer_; }
    QToolButton *boutonReduire() const { return reduire_; }

Q_SIGNALS:
    // A draft write was started (tests wait on it).
    void brouillonEnregistre(const QString &draftId);
    void envoye(bool enFile);

private:
    void modifie();
    void actualiserBoutons();

    EcritureEmail ecriture_;
    bool enFenetre_;
    ServicesCompose services_;
    std::optional<AuteurEmail> auteur_;
    quint64 jeton_ = 0;
    QString draftId_;
    bool modifie_ = false;
    bool termine_ = false;
    bool envoi_ = false;
    QTimer autosave_;

    KovraAppBar *barre_ = nullptr;
    QToolButton *reduire_ = nullptr;
    QLineEdit *a_ = nullptr;
    QLineEdit *cc_ = nullptr;
    QLineEdit *objet_ = nullptr;
    QPlainTextEdit *corps_ = nullptr;
    QLabel *pieces_ = nullptr;
    QPushButton *envoyer_ = nullptr;
};

} // namespace kovra
