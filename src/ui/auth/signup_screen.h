#pragma once
// The page on which a new firm creates its business account, pushed over the
// sign-in screen by its "Créer le compte entreprise" button. The form's five
// values go to "inscriptionDemanderCode"; the server sends a six-digit code
// and the code dialog (SaisieCodeDialog) confirms it with
// "inscriptionConfirmer" (or asks for another with "inscriptionRenvoyerCode").
// The confirmed code has created the account and its workspace: the page signs
// in with the e-mail and password just chosen, has the sign-in controller
// resolve the session again, and closes; the root view then shows the new
// workspace. Every failure ends in a French message on the page or in the
// dialog, and the form keeps what was typed.
#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>
#include <exception>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kovra {

class AuthController;
class ChampTelephone;
class IndicateurProgression;

class SignupScreen : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kTexteConditions =
        QStringLiteral("J'accepte les conditions d'utilisation et la politique de confidentialité de Kovra.");
    static inline const QString kConditions =
        QStringLiteral("Vous devez accepter les conditions d'utilisation pour continuer.");

    // `auth`: the controller that resolves the session after the sign-in
    // (none: the sign-in alone).
    explicit SignupScreen(AuthController *auth = nullptr, QWidget *parent = nullptr);
    ~SignupScreen() override;

    bool occupe() const { return occupe_; }
    QString erreur() const;

    // The page's French text of a failure of the submission.
    static QString messageDEchec(const std::exception_ptr &echec);
    // The form's rules: an error text, or empty.
    static QString verifierEntreprise(const QString &texte);
    static QString verifierNom(const QString &texte);
    static QString verifierEmail(const QString &texte);
    static QString verifierMotDePasse(const QString &texte);

    // Runs the submission (the "Créer mon espace" button).
    void soumettre();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static QCoro::Task<void> executer(QPointer<SignupScreen> self, QVariantMap donnees, QString email,
                                      QString motDePasse);
    bool validerLeFormulaire();
    void setOccupe(bool occupe);
    void setErreur(const QString &texte);
    void fermer();
    void appliquerCouleurs();

    QPointer<AuthController> auth_;
    bool occupe_ = false;
    bool masque_ = true;
    bool enCouleurs_ = false;
    QToolButton *retour_ = nullptr;
    QWidget *carte_ = nullptr;
    QLabel *titre_ = nullptr;
    QLabel *sousTitre_ = nullptr;
    QLineEdit *entreprise_ = nullptr;
    QLineEdit *nom_ = nullptr;
    QLineEdit *email_ = nullptr;
    QLineEdit *motDePasse_ = nullptr;
    QAction *oeil_ = nullptr;
    ChampTelephone *telephone_ = nullptr;
    QList<QLabel *> erreursChamps_;
    QList<QLabel *> libelles_;
    QCheckBox *accepte_ = nullptr;
    QLabel *libelleAccepte_ = nullptr;
    QLabel *note_ = nullptr;
    QLabel *erreur_ = nullptr;
    QPushButton *creer_ = nullptr;
    IndicateurProgression *roue_ = nullptr;
};

// Timings of the code dialog; tests tick it by hand.
struct DelaisSaisieCode
{
    int ticMs = 1000;
    int attenteSecondes = 60;
};

// The dialog that asks for the code sent by the server, built from the
// answer of "inscriptionDemanderCode". Closes with Accepted once the code is
// confirmed, Rejected on "Annuler".
class SaisieCodeDialog : public QDialog
{
    Q_OBJECT
public:
    static inline const QString kSixChiffres = QStringLiteral("Saisissez les six chiffres du code.");

    SaisieCodeDialog(QVariantMap reponse, QWidget *parent = nullptr, DelaisSaisieCode delais = {});

    // The text above the field, from the answer's channels.
    static QString texteEnvoi(const QVariantMap &reponse);

    bool occupe() const { return occupe_; }
    int attente() const { return attente_; }
    QString message() const;
    bool enErreur() const { return enErreur_; }
    QLineEdit *champCode() const { return code_; }

    void confirmer();
    void renvoyer();
    // One second of the countdown.
    void tic();

protected:
    void reject() override;

private:
    static QCoro::Task<void> executerConfirmation(QPointer<SaisieCodeDialog> self, QString ref, QString code);
    static QCoro::Task<void> executerRenvoi(QPointer<SaisieCodeDialog> self, QString ref);
    void demarrerAttente();
    void setOccupe(bool occupe);
    void setMessage(const QString &texte, bool erreur);
    void majBoutons();

    QString ref_;
    DelaisSaisieCode delais_;
    bool occupe_ = false;
    bool enErreur_ = false;
    int attente_ = 0;
    QTimer minuteur_;
    QLineEdit *code_ = nullptr;
    QLabel *message_ = nullptr;
    QPushButton *renvoyer_ = nullptr;
    QPushButton *annuler_ = nullptr;
    QPushButton *valider_ = nullptr;
    IndicateurProgression *roue_ = nullptr;
};

} // namespace kovra
