#pragma once
// Two short dialogs of the house workspace that put a fact about the
// customer of the open conversation on record, each ending in one call of a
// server function of the same name (what the server does with it is its
// own business; the embedded server does not offer them and answers
// "unavailable", told in the error dialog "Non enregistré"):
// - prospectionConsentement: the prospect agrees to prospection messages
//   (through which channel, in which words) or objects to them;
// - versionAppConstatee: the version of the application found on the
//   customer's device and what was done about it.
// Nothing is sent when the dialog is cancelled or dismissed, nothing is
// retried or queued, nothing is shown on success.
#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace kovra {

// Calls a server function (CallableClient when empty).
using AppelServeur = std::function<QCoro::Task<QVariantMap>(QString nom, QVariantMap donnees)>;

struct CanalProspection
{
    const char *valeur;
    const char *libelle;
};
inline constexpr CanalProspection kCanauxProspection[] = {
    {"whatsapp", "WhatsApp"},         {"appel", "Appel"},           {"email", "E-mail"},
    {"formulaire", "Formulaire d’un site"}, {"en_personne", "En personne"}, {"sms", "SMS"},
};

// {"conversationId", "action"} and, for "consentement" only, "canal" and
// the trimmed "termes".
QVariantMap donneesProspection(const QString &conversationId, const QString &action, const QString &canal,
                               const QString &termes);

class DialogueProspection : public QDialog
{
    Q_OBJECT
public:
    DialogueProspection(const QString &nom, QWidget *parent = nullptr);

    QString action() const { return action_; }
    QString canal() const { return canal_; }
    QString termes() const;
    void choisirAction(const QString &action);
    void choisirCanal(int index);

    QPushButton *boutonAccepte() const { return accepte_; }
    QPushButton *boutonOppose() const { return oppose_; }
    QComboBox *champCanal() const { return canalChamp_; }
    QPlainTextEdit *champTermes() const { return termesChamp_; }
    QLabel *texteOpposition() const { return opposition_; }
    QPushButton *boutonEnregistrer() const { return enregistrer_; }

private:
    void actualiser();

    QString action_ = QStringLiteral("consentement");
    QString canal_ = QStringLiteral("whatsapp");
    QPushButton *accepte_ = nullptr;
    QPushButton *oppose_ = nullptr;
    QWidget *blocConsentement_ = nullptr;
    QComboBox *canalChamp_ = nullptr;
    QPlainTextEdit *termesChamp_ = nullptr;
    QLabel *opposition_ = nullptr;
    QPushButton *enregistrer_ = nullptr;
};

class DialogueVersionApp : public QDialog
{
    Q_OBJECT
public:
    explicit DialogueVersionApp(QWidget *parent = nullptr);

    // The data map of the call, from the fields as they are now.
    QVariantMap donnees(const QString &conversationId) const;

    QLineEdit *appareil() const { return appareil_; }
    QLineEdit *version() const { return version_; }
    QCheckBox *exportFait() const { return export_; }
    QCheckBox *miseAJour() const { return miseAJour_; }
    QLineEdit *nouvelleVersion() const { return nouvelle_; }
    QWidget *blocNouvelleVersion() const { return blocNouvelle_; }
    QCheckBox *correctionHeure() const { return heure_; }
    QPushButton *boutonEnregistrer() const { return enregistrer_; }

private:
    QLineEdit *appareil_ = nullptr;
    QLineEdit *version_ = nullptr;
    QCheckBox *export_ = nullptr;
    QCheckBox *miseAJour_ = nullptr;
    QWidget *blocNouvelle_ = nullptr;
    QLineEdit *nouvelle_ = nullptr;
    QCheckBox *heure_ = nullptr;
    QPushButton *enregistrer_ = nullptr;
};

// `nom`: the record's trimmed company, else the contact name.
QCoro::Task<void> prospectionConsentement(QPointer<QWidget> contexte, QString conversationId, QString nom,
                                          AppelServeur appeler = {});
QCoro::Task<void> versionAppConstatee(QPointer<QWidget> contexte, QString conversationId, AppelServeur appeler = {});

} // namespace kovra
