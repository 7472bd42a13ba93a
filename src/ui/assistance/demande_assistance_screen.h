#pragma once
// The page on which any signed-in user writes to the operator's support team:
// the nature of the request (a problem, a commercial question, a suggestion)
// and a few words. "ticketDemandeKovra" turns it into a ticket and answers its
// number, which then replaces the form. One opening of the page is one
// request: its token ("tu") goes with every send, so a second press, or a new
// press after a failure that reached the server, opens no second ticket.
// The page also offers a voice or video call to the support when the call
// service runs for a workspace other than the operator's own.
#include "ui/common/aide_ecran.h"

#include <QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <functional>

class QButtonGroup;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace kovra {

class ChampTexteLong;
class KovraAppBar;

// What the page reaches outside; tests give their own.
struct ServicesAssistance
{
    // A server function; default: the application's CallableClient.
    std::function<QCoro::Task<QVariantMap>(const QString &nom, const QVariantMap &data)> appeler;
    // The workspace the call service runs for (empty: stopped, or no call
    // service in this build, and no call is offered).
    std::function<QString()> espaceDesAppels;
    // Places a call to the support, video or voice.
    std::function<void(bool video)> appelerLeSupport;
};

extern const AideEcran kAideAssistance;

class DemandeAssistanceScreen : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kTropCourt = QStringLiteral("Décrivez votre demande en quelques mots.");

    explicit DemandeAssistanceScreen(ServicesAssistance services = {}, QWidget *parent = nullptr);

    // "<milliseconds since 1970><random integer below 2^30>", both in decimal.
    static QString nouveauJeton();
    // The hint under the nature's choice.
    static QString indication(const QString &nature);

    const QString &jeton() const { return jeton_; }
    const QString &nature() const { return nature_; }
    const QString &numero() const { return numero_; }
    bool occupe() const { return occupe_; }
    bool confirmationAffichee() const;

    void choisirNature(const QString &nature);
    void envoyer();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    static constexpr int kLargeurLibellesACote = 400;
    static QCoro::Task<void> executer(QPointer<DemandeAssistanceScreen> self, QVariantMap data);
    QWidget *construireFormulaire();
    QWidget *construireConfirmation();
    void appliquerCouleurs();
    void setOccupe(bool occupe);

    ServicesAssistance services_;
    QString jeton_;
    QString nature_ = QStringLiteral("assistance");
    QString numero_;
    bool occupe_ = false;
    KovraAppBar *bar_ = nullptr;
    QStackedWidget *pile_ = nullptr;
    QWidget *segments_ = nullptr;
    QButtonGroup *natures_ = nullptr;
    QLabel *indication_ = nullptr;
    ChampTexteLong *demande_ = nullptr;
    QPushButton *envoyer_ = nullptr;
    QProgressBar *progression_ = nullptr;
    QLabel *confirmation_ = nullptr;
};

} // namespace kovra
