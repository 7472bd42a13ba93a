#pragma once
// The two account forms the users screen opens in a bottom sheet:
// `FormulaireCreationCompte` ("Nouveau compte": identity, initial password,
// role for administrators, the rights panels, "Créer le compte") and
// `FormulaireEditionCompte` ("Modifier le compte": the same from an account
// row, a new password only when typed, and only what differs from the row is
// sent). Both validate when sent, show each refusal under its field, disable
// their button with a ring while the request runs, announce success through
// the application's messenger and close their sheet; a refusal shows the
// error dialog and keeps every value. Neither writes a document: the account
// functions do, through AdminRepository.
#include "data/admin_repository.h"
#include "models/app_user.h"
#include "models/city.h"
#include "models/compte_equipe.h"
#include "models/droits_equipe.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kovra {

namespace backend {
class Firestore;
}
class IndicateurProgression;
class PanneauxDroits;

// What the forms need of the session; the session's by default.
struct ContexteComptes
{
    // The signed-in administrator (none: nobody signed in).
    std::function<std::optional<AppUser>()> utilisateur;
    // The workspace's real-estate module, its modules and WhatsApp state.
    std::function<bool(const QString &module)> aModule;
    std::function<QSet<QString>()> modules;
    std::function<bool()> peutEnvoyerWhatsapp;
    // The server-function client of the requests.
    std::function<CallableClient()> client;
    // The document database the users screen reads.
    std::function<backend::Firestore *()> base;
    // The workspace's branches (the forms keep an empty list on failure).
    std::function<QCoro::Task<QList<City>>(QString tenantId)> succursales;

    static ContexteComptes session();
};

class FormulaireCompte : public QWidget
{
    Q_OBJECT
public:
    ~FormulaireCompte() override;

    QLineEdit *champNom() const { return nom_; }
    QLineEdit *champEmail() const { return email_; }
    QLineEdit *champMotDePasse() const { return motDePasse_; }
    QComboBox *choixRole() const { return role_; }
    QComboBox *choixCivilite() const { return civilite_; }
    PanneauxDroits *panneaux() const { return panneaux_; }
    QPushButton *boutonEnvoyer() const { return envoyer_; }
    const QStringList &onglets() const { return tabs_; }
    QString role() const { return roleCourant_; }
    bool envoiEnCours() const { return sending_; }
    // The provisional account the tab chooser shows the screens of.
    AppUser compteProvisoire() const;

Q_SIGNALS:
    // The form's request ended (for tests): success or not.
    void envoiTermine(bool succes);

protected:
    struct Options
    {
        QString titre;
        QString sousTitre;
        QString libelleEmail;
        QString libelleMotDePasse;
        QString libelleBouton;
        QList<RoleCompte> roles; // empty: no role choice
        QString role;
        QString civilite;
        QString nom;
        QString email;
        QString idSuc;
        QString cityId;
        QStringList tabs;
        bool mineFirst = false;
        QHash<QString, bool> droits;
        bool ligneEmailModifiee = false; // the edit form's help line under the e-mail
    };
    FormulaireCompte(Options options, ContexteComptes contexte, QWidget *parent);

    // Validates every field, showing each refusal; false when one is refused.
    bool valider(bool emailStrict, bool motDePasseFacultatif);
    void setEnvoi(bool enCours);
    // Closes the sheet after a success message (or a plain one).
    void conclure(const QString &message, bool succes);
    virtual void surRole(const QString &role);
    virtual void surDroit(const QString &cle, bool valeur);
    virtual void envoyer() = 0;

    QCoro::Task<void> choisirOnglets();
    QCoro::Task<void> chargerSuccursales();
    QCoro::Task<void> chargerNumerosSerie();

    Options options_;
    ContexteComptes contexte_;
    QComboBox *civilite_ = nullptr;
    QLineEdit *nom_ = nullptr;
    QLabel *apercu_ = nullptr;
    QLineEdit *email_ = nullptr;
    QLabel *aideEmail_ = nullptr;
    QLineEdit *motDePasse_ = nullptr;
    QLineEdit *idSuc_ = nullptr;
    QComboBox *role_ = nullptr;
    QLabel *explicationRole_ = nullptr;
    PanneauxDroits *panneaux_ = nullptr;
    QPushButton *envoyer_ = nullptr;
    IndicateurProgression *anneau_ = nullptr;
    QLabel *erreurNom_ = nullptr;
    QLabel *erreurEmail_ = nullptr;
    QLabel *erreurMotDePasse_ = nullptr;
    QString roleCourant_;
    QStringList tabs_;
    ConditionsDroits conditions_;
    bool sending_ = false;
};

class FormulaireCreationCompte : public FormulaireCompte
{
    Q_OBJECT
public:
    explicit FormulaireCreationCompte(bool peutChoisirRole, ContexteComptes contexte = ContexteComptes::session(),
                                      QWidget *parent = nullptr);

    // The request the form would send now.
    NouveauCompte demande() const;

protected:
    void surRole(const QString &role) override;
    void envoyer() override;

private:
    QCoro::Task<void> creer();
};

class FormulaireEditionCompte : public FormulaireCompte
{
    Q_OBJECT
public:
    explicit FormulaireEditionCompte(CompteEquipe compte, ContexteComptes contexte = ContexteComptes::session(),
                                     QWidget *parent = nullptr);

    // The changes the form would send now, and the success message's list.
    ChangementsCompte changements() const;
    bool rienAEnregistrer() const;
    QString messageSucces() const;
    bool notification() const;

protected:
    void surRole(const QString &role) override;
    void surDroit(const QString &cle, bool valeur) override;
    void envoyer() override;

private:
    QHash<QString, bool> drapeauxInitiaux() const;
    QHash<QString, bool> drapeaux() const;
    QVariantMap etatInitial() const;
    QVariantMap etat() const;
    int nbDroitsChanges() const;
    bool notifParDefaut(const QString &role, bool relationClient, bool operations) const;
    void montrerNotifications();
    QCoro::Task<void> enregistrer();

    CompteEquipe compte_;
    bool notifInitiale_ = false;
    std::optional<bool> notifChoix_;
};

// Opens a form in the application's bottom sheet and waits for it to close.
QCoro::Task<void> ouvrirCreationCompte(QPointer<QWidget> contexte, ContexteComptes comptes = ContexteComptes::session());
QCoro::Task<void> ouvrirEditionCompte(QPointer<QWidget> contexte, CompteEquipe compte,
                                      ContexteComptes comptes = ContexteComptes::session());

} // namespace kovra
