#pragma once
// The observable state of the session: who is signed in, in which workspace
// and with which role, and the watch that keeps that session in step with
// the server.
//
// Sign-in: e-mail and password; the workspace and role come from the token's
// claims, else users/<uid>, else the cached profile. A copy of them is kept
// in the preferences ("auth_uid", "auth_tenant", "auth_role", "auth_name",
// "auth_email", "auth_barre") so that the next start opens at once, offline.
//
// Session watch: the workspace user document tenants/<t>/users/<uid> rebuilds
// the AppUser when its useful part changes, re-checks the role, obeys
// revocations ("sessionsRevoquees") by a forced close that also wipes the
// workspace's local conversations, ends a dead cached session, renews the
// identity token when the server refuses a read, and resumes a cached session
// without the password through the device session. An operator may open a
// session as another user and come back.
//
// Every change of the public state is followed by changed(), except where a
// step says otherwise. Account operations answer nothing on success or a
// French error text; they never throw.
#include "models/app_user.h"
#include "platform/backend/auth.h"
#include "utils/subscription.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

namespace kovra {

namespace backend {
class Firestore;
class DocumentSnapshot;
} // namespace backend

enum class AuthStatus { unknown, signedOut, signingIn, signedIn };

// Waits and clock of the controller; tests shorten the waits and move the
// clock. The thresholds measured on the clock (25 s of refusals, 30 s
// between silent resumes, 5 s between renewals) are fixed.
struct AuthTimings
{
    int watchdogMs = 25000;             // start-up watchdog
    int resolutionUnitMs = 1000;        // resolution retries wait 2^min(n,4) units
    int verificationMs = 20000;         // verification of a cached session
    int claimsLimitMs = 8000;           // token claims at resolution
    int serverReadLimitMs = 8000;       // users/<uid> from the server
    int roleTokenLimitMs = 8000;        // fresh token of the role check
    int revocationPatienceMs = 3000;    // token claims of the revocation check
    int empruntPatienceMs = 5000;       // token claims of the "signed in as" check
    int renewalLimitMs = 12000;         // fresh token after a refusal
    int silentResumeDelayMs = 5000;     // wait before a silent resume
    int silentResumeSignInMs = 15000;   // custom-token sign-in of a silent resume
    int switchSignInMs = 20000;         // custom-token sign-in of a switch of account
    std::function<qint64()> nowMs;      // milliseconds since 1970; empty: the system clock
};

class AuthController : public QObject
{
    Q_OBJECT
public:
    static inline const QString kCleUid = QStringLiteral("auth_uid");
    static inline const QString kCleTenant = QStringLiteral("auth_tenant");
    static inline const QString kCleRole = QStringLiteral("auth_role");
    static inline const QString kCleNom = QStringLiteral("auth_name");
    static inline const QString kCleEmail = QStringLiteral("auth_email");
    static inline const QString kCleBarre = QStringLiteral("auth_barre");
    static inline const QString kPrefixeRevocationVue = QStringLiteral("auth_revocation_vue_");

    static inline const QString kMessageDelaiDemarrage =
        QStringLiteral("Le service a mis trop de temps à répondre. Vérifiez la connexion, puis connectez-vous.");
    static inline const QString kMessageSansEntreprise =
        QStringLiteral("Ce compte n'est rattaché à aucune entreprise. Contactez votre administrateur.");
    static inline const QString kMessageReseauConnexion =
        QStringLiteral("Connexion impossible. Vérifiez votre réseau et réessayez.");
    static inline const QString kMessageSessionExpiree =
        QStringLiteral("Votre session a expiré sur cet appareil. Reconnectez-vous — vos données restent en place.");
    static inline const QString kMessageServeurInjoignable =
        QStringLiteral("Impossible de joindre le serveur. Réessayez avec du réseau.");

    // Follow-ups that keep workspace lists in the model while a session is
    // open (payment modes, currencies); restarted by every session opening and
    // cancelled by every close.
    using SuivisDuModele = std::function<void(const QString &tenantId, SubscriptionBag &bag)>;

    // Bound to the application's backend (BackendServices::current() at
    // creation; without one, only the cached session can open). Starts at once.
    explicit AuthController(AuthTimings timings = {}, QObject *parent = nullptr);
    ~AuthController() override;

    // Public state.
    AuthStatus status() const { return status_; }
    const std::optional<AppUser> &user() const { return user_; }
    const std::optional<QString> &error() const { return error_; }
    bool sessionConfirmee() const { return sessionConfirmee_; }
    bool enEmprunt() const { return enEmprunt_; }
    const QStringList &barreRetenue() const { return barreRetenue_; }

    // The outcome is read from status() and error().
    QCoro::Task<void> signIn(QString email, QString password);
    QCoro::Task<void> signOut();
    QCoro::Task<std::optional<QString>> sendPasswordReset(QString email);
    QCoro::Task<std::optional<QString>> updatePassword(QString current, QString nouveau);
    QCoro::Task<std::optional<QString>> updateDisplayName(QString name);
    // A fresh identity token, then the session resolved again.
    QCoro::Task<void> reloadProfile();
    void retenirLaBarre(const QStringList &keys);

    // Closes the user's sessions on his other devices.
    QCoro::Task<std::optional<QString>> fermerMesAutresSessions(QString motif = QStringLiteral("deconnexion"));
    // An operator opens a session as the user of that e-mail, and comes back.
    QCoro::Task<std::optional<QString>> seConnecterEnTantQue(QString email);
    QCoro::Task<std::optional<QString>> revenirAMonCompte();

    // Cancels the authentication subscription, the account watch and the timers.
    void dispose();

    void setSuivisDuModele(SuivisDuModele suivis) { suivisDuModele_ = std::move(suivis); }

    // Forgets the profile cached in the preferences, so that the next
    // controller opens on the sign-in screen (the device's session was lost).
    static void oublierLeProfilEnCache();

    // The message of a close reason.
    static QString messageDeFermeture(const QString &motif);
    // The message of a sign-in error code.
    static QString messagePourCode(const QString &code);
    // The part of a user document that matters for the AppUser: bookkeeping
    // fields, timestamps and dates left out; lists and maps as "|"-joined texts.
    static QVariantMap partUtile(const QVariantMap &document);
    // Whether a cached session is dead: no authentication user, a user, at
    // least 8 refusals, the first one at least 25 s old.
    static bool sessionMorte(bool aUnUtilisateurAuth, qint64 depuisPremierRefusMs, int refus, bool aUnUser);

Q_SIGNALS:
    void changed();
    // A switch of account asks the application's navigator to go back to its
    // first page.
    void retourPremierePage();

private:
    struct Profil
    {
        QString tenantId;
        QString role;
    };

    qint64 now() const;
    void notifier() { Q_EMIT changed(); }
    void setStatus(AuthStatus s);

    // Sign-in half.
    void ouvrirDepuisLeDisque();
    void verifierDemarrage();
    void onAuthChanged(const std::optional<backend::AuthUser> &authUser);
    std::optional<Profil> cachedProfile(const QString &uid) const;
    QCoro::Task<void> resoudre(backend::AuthUser authUser, bool dejaOuverte);
    void replanifierResolution();
    void ouvrirSession(const backend::AuthUser &authUser, const QString &tenantId, const QString &role);
    void fermerSession();
    QCoro::Task<void> clearCachedProfile();
    void effacerProfilEnCache();
    static bool toujoursConnecte(const QPointer<AuthController> &self, const QString &uid);
    static bool memeSessionEnCache(const QPointer<AuthController> &self, const QString &uid);
    void cacheProfile(const QString &uid, const QString &tenantId, const QString &role,
                      const std::optional<QString> &name = std::nullopt,
                      const std::optional<QString> &email = std::nullopt);
    std::optional<backend::AuthUser> authUser() const;

    // Session watch half.
    void watchProfile(const QString &tenantId, const QString &uid);
    void onProfileSnapshot(const QString &uid, const backend::DocumentSnapshot &snapshot);
    QCoro::Task<void> verifierLeRole(QString uid);
    void acquitter(const QString &uid, const QVariant &revocation);
    QCoro::Task<void> verifierRevocation(QString uid, QVariantMap revocation);
    QCoro::Task<void> fermerDeForce(QString motif);
    QCoro::Task<void> surRefusServeur();
    void noterRefusServeur();
    QCoro::Task<void> renouveler();
    QCoro::Task<void> renouvelerUneFois();
    void replanifierVerification();
    QCoro::Task<void> repriseSilencieuse();
    QCoro::Task<void> lireEmprunt();
    QCoro::Task<std::optional<QString>> basculerVers(QString jeton);
    QCoro::Task<std::optional<QString>> connexionComme(QString fonction, QVariantMap data);
    void reinitialiserRefus();

    AuthTimings timings_;
    QPointer<backend::Auth> auth_;
    backend::Firestore *firestore_ = nullptr;
    QMetaObject::Connection authSub_;
    bool disposed_ = false;

    // Public state.
    AuthStatus status_ = AuthStatus::unknown;
    std::optional<AppUser> user_;
    std::optional<QString> error_;
    bool sessionConfirmee_ = false;
    bool enEmprunt_ = false;
    QStringList barreRetenue_;

    // Timers.
    QTimer watchdog_;
    QTimer resolutionTimer_;
    int resolutionRetries_ = 0;
    QTimer verificationTimer_;

    // Flags.
    bool signOutFlag_ = false;
    bool freshSignIn_ = false;
    bool ownClose_ = false;

    // Account watch.
    Subscription profileSub_;
    SubscriptionBag suivis_;
    SuivisDuModele suivisDuModele_;
    QString watchedUid_;
    QVariantMap lastProfile_;
    std::optional<QVariantMap> lastUseful_;
    bool documentSeen_ = false;

    // Guards.
    bool forcedCloseGuard_ = false;
    bool roleCheckGuard_ = false;
    bool resumeGuard_ = false;
    std::optional<qint64> lastResumeAttemptMs_;

    // Refusals and renewal.
    int refusals_ = 0;
    std::optional<qint64> firstRefusalMs_;
    struct Renouvellement;
    std::shared_ptr<Renouvellement> pendingRenewal_;
    std::optional<qint64> lastRenewalMs_;
};

} // namespace kovra
