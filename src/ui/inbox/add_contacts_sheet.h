#pragma once
// "Enregistrer des contacts": the sheet with which a user records customers
// as WhatsApp contacts, each one a conversation of the inbox and a record
// of the CRM. Three modes: one contact typed by hand (with a duplicate
// check against the number, and the offline queue of
// ContactRepository::enregistrerUnClient), many read from a CSV or XLSX
// file and sent in one "importContacts" call, and, in the house workspace
// for administrators and holders of the subscription right, the ZOMT
// subscribers ("importSubscribers", "refreshZomtInfo", the 48-hour
// refresh switch of tenants/<t>/automations/zomt).
//
// What it reaches outside goes through ServicesContacts, so that tests give
// their own; the sheet closes itself after a successful save or import.
#include "data/contact_repository.h"
#include "ui/common/kovra_sheet.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace kovra {

class ChampTelephone;
class IndicateurProgression;

struct FichierChoisi
{
    QString nom;
    QByteArray octets;
};

struct ServicesContacts
{
    std::function<QCoro::Task<QVariantMap>(QString nom, QVariantMap donnees)> appeler;
    std::function<QCoro::Task<ResultatEnregistrement>(QString phone, FicheClient fiche, bool overwrite)> enregistrer;
    // The name to show for an existing contact of these digits, or none.
    std::function<QCoro::Task<std::optional<QString>>(QString tenantId, QString chiffres)> existant;
    std::function<QCoro::Task<std::optional<FichierChoisi>>(QWidget *contexte)> choisirFichier;
    // The sectors (after seeding the defaults) and the stage names.
    std::function<QCoro::Task<QStringList>(QString tenantId)> secteurs;
    std::function<QCoro::Task<QStringList>(QString tenantId)> etapes;
    std::function<QCoro::Task<bool>(QString tenantId)> lireAutoRefresh;
    std::function<QCoro::Task<void>(QString tenantId, bool valeur)> ecrireAutoRefresh;
    std::function<QCoro::Task<bool>(QPointer<QWidget> contexte, QString nom)> confirmerMiseAJour;

    static ServicesContacts application();
};

class AddContactsSheet : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kManuel = QStringLiteral("manual");
    static inline const QString kFichier = QStringLiteral("file");
    static inline const QString kAbonnes = QStringLiteral("abonnes");

    AddContactsSheet(KovraSheet *sheet, QString initialMode = kManuel, ServicesContacts services = {},
                     QWidget *parent = nullptr);

    static QCoro::Task<void> show(QPointer<QWidget> contexte, QString initialMode = kManuel,
                                  ServicesContacts services = {});

    // Texts of the results.
    static QString noticeInvalides(int n);
    static QString texteImport(int created, int updated, int invalid);

    QString mode() const { return mode_; }
    void setMode(const QString &mode);
    QStringList modesOfferts() const;
    bool sectionZomt() const;

    QCoro::Task<void> enregistrer();
    QCoro::Task<void> choisirFichier();
    QCoro::Task<void> importerAbonnes();
    QCoro::Task<void> actualiserInfos();
    QCoro::Task<void> setAutoRefresh(bool valeur);
    QCoro::Task<void> telechargerModele();

    // Parts, for tests.
    ChampTelephone *champWhatsapp() const { return whatsapp_; }
    QLineEdit *champNom() const { return nom_; }
    QLineEdit *champEntreprise() const { return entreprise_; }
    QComboBox *choixSecteur() const { return secteur_; }
    QComboBox *choixEtape() const { return etape_; }
    QComboBox *choixEtapeImport() const { return etapeImport_; }
    QCheckBox *garderInvalides() const { return invalides_; }
    QPushButton *boutonEnregistrer() const { return enregistrer_; }
    QLabel *detectes() const { return detectes_; }
    const QList<ContactImporte> &contactsFichier() const { return contacts_; }
    bool overwrite() const { return overwrite_; }
    bool enregistrement() const { return saving_; }

private:
    void construireManuel(QWidget *page);
    void construireFichier(QWidget *page);
    void construireAbonnes(QWidget *page);
    void actualiser();
    void dire(const QString &texte, int dureeMs = 4000, bool succes = false);
    void fermer();
    void chargerAuDemarrage();
    QString tenantId() const;
    bool droitAbonnes() const;

    QPointer<KovraSheet> sheet_;
    ServicesContacts services_;
    QString mode_;
    bool overwrite_ = false;
    bool saving_ = false;
    bool importing_ = false;
    bool refreshing_ = false;
    bool autoRefresh_ = false;
    QList<ContactImporte> contacts_;
    std::optional<QString> nomFichier_;

    QButtonGroup *segments_ = nullptr;
    QStackedWidget *pages_ = nullptr;
    ChampTelephone *whatsapp_ = nullptr;
    QLineEdit *nom_ = nullptr;
    QLineEdit *entreprise_ = nullptr;
    QComboBox *secteur_ = nullptr;
    QWidget *blocEtape_ = nullptr;
    QComboBox *etape_ = nullptr;
    ChampTelephone *telAppel_ = nullptr;
    QLineEdit *email_ = nullptr;
    QLineEdit *adresse_ = nullptr;
    QWidget *zomt_ = nullptr;
    QLineEdit *idm_ = nullptr;
    QLineEdit *finAbonnement_ = nullptr;
    QLineEdit *montant_ = nullptr;
    QPushButton *fichier_ = nullptr;
    QLabel *detectes_ = nullptr;
    QComboBox *etapeImport_ = nullptr;
    QCheckBox *invalides_ = nullptr;
    QCheckBox *invalidesAbonnes_ = nullptr;
    QPushButton *importer_ = nullptr;
    QPushButton *rafraichir_ = nullptr;
    QCheckBox *auto_ = nullptr;
    QPushButton *enregistrer_ = nullptr;
};

} // namespace kovra
