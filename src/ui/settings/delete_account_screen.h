#pragma once
// The page on which the signed-in user removes his own account and personal
// data, in three steps: `explain` says what goes and what stays and has a
// code sent to the account's e-mail address ("requestDataDeletion"); `code`
// takes the six digits; `finalConfirm` asks for the word "SUPPRIMER" and
// then has the server delete ("confirmDataDeletion", which also checks the
// code). On success the device stops its notification watchers, every page
// above the first closes, the sign-out starts and the messenger says "Vos
// données ont été supprimées.". A failure stays on its step, its message in
// the step's error box; nothing is deleted on this device by the page
// itself, so nothing is said to be gone unless the server said so.
//
// The page takes what it uses of the session through ContexteSuppression;
// the application gives the session's (the default), tests their own.
#include "data/callable_client.h"
#include "data/data_deletion_repository.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kovra {

class Encart;
class IndicateurProgression;

struct ContexteSuppression
{
    CallableClient client;
    // The signed-in user's e-mail address (empty when none).
    std::function<QString()> email;
    // Stops the device's watchers and forgets its push registration.
    std::function<QCoro::Task<void>()> arreterNotifications;
    // Starts the sign-out (not waited for).
    std::function<void()> deconnecter;

    static ContexteSuppression session();
};

class DeleteAccountScreen : public QWidget
{
    Q_OBJECT
public:
    enum class Step { explain, code, finalConfirm };

    static constexpr int kDureeMessageMs = 6000;
    static inline const QString kTitre = QStringLiteral("Supprimer mes données");
    static inline const QString kMotDeConfirmation = QStringLiteral("SUPPRIMER");
    static inline const QString kCodeTropCourt = QStringLiteral("Le code comporte 6 chiffres.");
    static inline const QString kSupprime = QStringLiteral("Vos données ont été supprimées.");

    explicit DeleteAccountScreen(ContexteSuppression contexte = ContexteSuppression::session(),
                                 QWidget *parent = nullptr);
    ~DeleteAccountScreen() override;

    // What the page shows now (tests and screenshots read them).
    Step step() const { return step_; }
    bool busy() const { return busy_; }
    const QString &error() const { return error_; }
    const QString &maskedEmail() const { return maskedEmail_; }
    int expiresInMinutes() const { return expiresInMinutes_; }
    QLineEdit *codeField() const { return codeField_; }
    QLineEdit *wordField() const { return wordField_; }
    // The text of the step `code` that names the address and the lifetime.
    QString texteCode() const;
    // Whether the word typed allows the deletion.
    bool motConfirme() const;

    // The steps' actions, as their buttons run them.
    void _sendCode();
    void _checkCodeLocally();
    void _delete();
    void retour();

private:
    QCoro::Task<void> _run(std::function<QCoro::Task<void>()> action);
    QCoro::Task<void> envoyerCode(QPointer<DeleteAccountScreen> self);
    QCoro::Task<void> supprimer(QPointer<DeleteAccountScreen> self);
    void montrer(Step step);
    void refresh();
    QWidget *construireExplain();
    QWidget *construireCode();
    QWidget *construireFinalConfirm();

    ContexteSuppression contexte_;
    Step step_ = Step::explain;
    bool busy_ = false;
    QString error_;
    QString maskedEmail_;
    int expiresInMinutes_ = DemandeSuppression::kDureeParDefaut;

    QWidget *pages_[3] = {};
    Encart *erreurs_[3] = {};
    QLabel *texteEnvoi_ = nullptr;
    QLabel *texteCode_ = nullptr;
    QLineEdit *codeField_ = nullptr;
    QLineEdit *wordField_ = nullptr;
    QPushButton *envoyer_ = nullptr;
    IndicateurProgression *anneauEnvoi_ = nullptr;
    QPushButton *annuler_ = nullptr;
    QPushButton *continuer_ = nullptr;
    QPushButton *renvoyer_ = nullptr;
    QPushButton *retourCode_ = nullptr;
    QPushButton *supprimer_ = nullptr;
    IndicateurProgression *anneauSuppression_ = nullptr;
    QPushButton *retourFinal_ = nullptr;
};

} // namespace kovra
