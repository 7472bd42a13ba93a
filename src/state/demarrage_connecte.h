#pragma once
// The work a signed-in home shell starts, in its fixed order and rhythm, so
// that the window is on screen at once and the heavy work follows:
//
// on creation      listeners on NotificationService's pending conversation
//                  and pending item, the lifecycle listener (back in the
//                  foreground: 2 s later, the locked-screen call check);
// after 1st frame  open a pending conversation, open a pending item, the
//                  mobile-money SMS hook, (3 s later) the locked-screen call
//                  check, team position reporting, the shell's scroll
//                  alignment, then the deferred start:
//   at once        database reachability watch, network probe,
//                  synchronisation, quick-reply cache, start-of-service prompt;
//   +600 ms        collection notices, the workspace's notification sound;
//   +900 ms        e-mail notices, the activity ping (not awaited);
//   +2 s           the default pipeline stages.
//
// Each delayed step first checks that the sequence is still running: a
// sign-out (arreter(), or the shell going away with its sequence) stops it.
// The steps themselves go through ServicesDemarrage (the application's
// services by default; tests record them) and the clock through Horloge.
// The class knows no widget: the shell gives it its hooks.
#include "models/app_user.h"
#include "utils/subscription.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace kovra {

class Horloge;

struct DemarrageTimings
{
    int encaissementsMs = 600; // after the deferred start's first steps
    int emailsMs = 900;        // after the collection notices
    int etapesMs = 2000;       // after the e-mail notices
    int batterieMs = 3000;     // after the first frame
    int repriseBatterieMs = 2000; // after coming back to the foreground
};

// The services the sequence starts. Each default calls the application's own.
class ServicesDemarrage
{
public:
    virtual ~ServicesDemarrage() = default;

    virtual void surveillerBase(const QString &tenantId);
    virtual void sonderReseau(const QString &tenantId);
    virtual void synchroniser(const QString &tenantId, const QString &uid);
    virtual void prechaufferReponses(const QString &tenantId);
    virtual void demarrerPriseDeService(const AppUser &user);
    virtual void arreterPriseDeService();
    virtual void demarrerSuiviPosition(const QString &tenantId, const QString &uid);
    virtual void arreterSuiviPosition();
    virtual Subscription veillerEncaissements(const QString &tenantId, const AppUser &user);
    virtual Subscription veillerSon(const QString &tenantId);
    virtual Subscription veillerEmails(const QString &tenantId);
    virtual void pingActivite();
    // The default pipeline stages belong to the sales pipeline; until it is
    // here the step only marks its place in the sequence.
    virtual void etapesParDefaut(const QString &tenantId);
    // Calls arriving on a locked screen: nothing to do on a desktop.
    virtual void verifierBatterie() {}
    // The mobile-money SMS reader exists only on phones.
    virtual void demarrerSmsPaiements(const AppUser &) {}

    static ServicesDemarrage &application();
};

class DemarrageConnecte : public QObject
{
    Q_OBJECT
public:
    // What the shell does itself.
    struct Crochets
    {
        std::function<void()> ouvrirConversation; // a pending conversation, if any
        std::function<void()> ouvrirElement;      // a pending item, if any
        std::function<void()> caler;              // the shell's alignment after its first frame
        std::function<void()> couperCompteurs;    // the badge watches, when the shell closes
    };

    // `utilisateur` reads the signed-in user at the time of each step.
    DemarrageConnecte(std::function<std::optional<AppUser>()> utilisateur, Crochets crochets,
                      QObject *parent = nullptr);
    ~DemarrageConnecte() override;

    // Tests: before creer().
    void setHorloge(Horloge *horloge) { horloge_ = horloge; }
    void setServices(ServicesDemarrage *services) { services_ = services; }
    void setTimings(const DemarrageTimings &timings) { timings_ = timings; }

    // The shell's creation: the listeners.
    void creer();
    // Once, after the shell's first frame.
    void apresPremiereImage();
    // The shell closes: stops what it started (not the reachability watch,
    // the network probe or the synchronisation, which sign-out stops).
    void arreter();

    bool enCours() const { return enCours_; }

private:
    Horloge &horloge() const;
    ServicesDemarrage &services() const;
    void demarrageDiffere();
    void plusTard(int ms, std::function<void()> fn);

    std::function<std::optional<AppUser>()> utilisateur_;
    Crochets crochets_;
    Horloge *horloge_ = nullptr;
    ServicesDemarrage *services_ = nullptr;
    DemarrageTimings timings_;
    bool enCours_ = false;
    bool premiereImageVue_ = false;

    QMetaObject::Connection cycleDeVie_;
    QMetaObject::Connection conversationEnAttente_;
    QMetaObject::Connection elementEnAttente_;
    Subscription encaissements_;
    Subscription son_;
    Subscription emails_;
    SubscriptionBag minuteurs_;
};

} // namespace kovra
