#pragma once
// The content of the customer record sheet (ContactSheet): the header with
// the quick actions (WhatsApp, call, e-mail), then either the editable form
// or, for users who may not edit records, a read-only view (with the stage
// still changeable, at once, for those who may set it); the record block
// closes both.
//
// The editable form keeps its values in its own state until "Enregistrer":
// the name must not be blank and the phone fields must be acceptable, then
// the record, the branch, the stage, the staff flag and a new WhatsApp
// number are handed to the inbox state, none waiting for another, and the
// sheet closes with the conversation as saved. Each write that fails later
// is told on the root window under its own title; the others stand. Fields
// the form does not show (place, coordinates, synchronisation time...) are
// carried over from the freshest record the inbox state holds.
#include "models/client_details.h"
#include "models/conversation.h"
#include "ui/conversation/fiche/services_fiche.h"
#include "ui/inbox/stage_picker.h"

#include <QCoroTask>
#include <QDate>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace kovra {

class ChampTelephone;
class ContactDetailsBlock;
class LigneCliquable;
class LigneInterrupteur;
class SectionProduitsSuivis;

class ContactForm : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kModuleResume =
        QStringLiteral("Suivi du parc installé, revenus récurrents, résumés et rapports");

    ContactForm(Conversation conversation, QString tenantId, ServicesFiche services, QWidget *parent = nullptr);
    ~ContactForm() override;

    bool editable() const { return editable_; }
    bool maisonMere() const;
    // The outcome once saved (the sheet closes with it).
    const std::optional<Conversation> &resultat() const { return resultat_; }

    // "Enregistrer": checks the fields, then starts the writes and closes.
    void soumettre();
    // The record the save would write.
    ClientDetails nouvelleFiche() const;
    // The stage field's tap; `immediat` in the read-only view.
    void choisirEtape(bool immediat);
    // What the stage picker hands back.
    void appliquerEtape(const ChoixEtape &choix, bool immediat);
    // The subscription end field's tap (a date picker unless locked), and
    // what the picker hands back.
    void choisirFinAbonnement();
    void setFinAbonnement(const QDate &date);
    // The sector and branch choices offered now.
    QStringList optionsSecteur() const;
    QStringList optionsSuccursale() const;

    QString etape() const { return stage_; }
    std::optional<QString> noteEtape() const { return stageNote_; }
    bool etapeChangee() const { return stageChanged_; }
    const QMap<QString, QString> &possede() const { return possede_; }

    QLineEdit *nom() const { return nom_; }
    QLabel *erreurNom() const { return erreurNom_; }
    QLineEdit *entreprise() const { return entreprise_; }
    QComboBox *secteur() const { return secteur_; }
    QComboBox *succursale() const { return succursale_; }
    QPushButton *champEtape() const { return champEtape_; }
    ChampTelephone *telAppel() const { return telAppel_; }
    ChampTelephone *telWhatsapp() const { return telWhatsapp_; }
    QLineEdit *email() const { return email_; }
    QPlainTextEdit *adresse() const { return adresse_; }
    QLineEdit *rccm() const { return rccm_; }
    QLineEdit *idNat() const { return idNat_; }
    QLineEdit *numImpot() const { return numImpot_; }
    LigneInterrupteur *membreEquipe() const { return employe_; }
    SectionProduitsSuivis *produitsSuivis() const { return produits_; }
    LigneInterrupteur *trukelPos() const { return trukel_; }
    LigneInterrupteur *resumeDuSoir() const { return resume_; }
    LigneCliquable *autresNumeros() const { return autresNumeros_; }
    QLineEdit *idmClient() const { return idm_; }
    QLineEdit *finAbonnement() const { return fin_; }
    QToolButton *boutonFin() const { return boutonFin_; }
    QLabel *suitZomt() const { return suitZomt_; }
    QPushButton *boutonEnregistrer() const { return enregistrer_; }
    QWidget *actionsRapides() const { return actions_; }
    QLabel *observation() const { return observation_; }
    ContactDetailsBlock *bloc() const { return bloc_; }

Q_SIGNALS:
    // Saved: the sheet closes with `resultat()`.
    void enregistre();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *entete();
    void vueLectureSeule(QVBoxLayout *colonne);
    void formulaire(QVBoxLayout *colonne);
    QPushButton *creerChampEtape(bool immediat);
    void majChampEtape();
    void majObservation();
    void majFin();
    void remplirSecteurs();
    void remplirSuccursales();
    void ouvrirLien(const QUrl &url);
    void enregistrer();
    static QCoro::Task<void> chargerListes(QPointer<ContactForm> self, ServicesFiche services, QString tenantId);
    static QCoro::Task<void> etapeImmediate(QPointer<ContactForm> self, QPointer<ChatController> chat,
                                            QString conversationId, ChoixEtape choix);

    Conversation conversation_;
    QString tenantId_;
    ServicesFiche services_;
    std::optional<AppUser> user_;
    bool editable_ = true;
    std::optional<Conversation> resultat_;

    QString secteurValeur_;
    QString city_;
    QString stage_;
    std::optional<QString> stageNote_;
    std::optional<QString> lostReason_;
    bool stageWon_ = false;
    bool stageChanged_ = false;
    bool isWorker_ = false;
    bool hasTrukelPos_ = false;
    QMap<QString, QString> possede_;
    bool digest_ = true;
    QStringList sectorNames_;
    QStringList cityNames_;

    QWidget *actions_ = nullptr;
    QLabel *observation_ = nullptr;
    QLineEdit *nom_ = nullptr;
    QLabel *erreurNom_ = nullptr;
    QLineEdit *entreprise_ = nullptr;
    QComboBox *secteur_ = nullptr;
    QComboBox *succursale_ = nullptr;
    QPushButton *champEtape_ = nullptr;
    QLabel *iconeEtape_ = nullptr;
    QLabel *texteEtape_ = nullptr;
    ChampTelephone *telAppel_ = nullptr;
    ChampTelephone *telWhatsapp_ = nullptr;
    QLineEdit *email_ = nullptr;
    QPlainTextEdit *adresse_ = nullptr;
    QLineEdit *rccm_ = nullptr;
    QLineEdit *idNat_ = nullptr;
    QLineEdit *numImpot_ = nullptr;
    LigneInterrupteur *employe_ = nullptr;
    SectionProduitsSuivis *produits_ = nullptr;
    LigneInterrupteur *trukel_ = nullptr;
    LigneInterrupteur *resume_ = nullptr;
    LigneCliquable *autresNumeros_ = nullptr;
    QLineEdit *idm_ = nullptr;
    QLineEdit *fin_ = nullptr;
    QToolButton *boutonFin_ = nullptr;
    QLabel *suitZomt_ = nullptr;
    QPushButton *enregistrer_ = nullptr;
    ContactDetailsBlock *bloc_ = nullptr;
};

} // namespace kovra
