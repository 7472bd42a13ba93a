#include "state/auth_controller.h"

#include "data/callable_client.h"
#include "data/resilient_reads.h"
#include "models/number_fields.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/firestore.h"
#include "services/boot_trace.h"
#include "services/local_wipe_hook.h"
#include "services/session_appareil.h"
#include "services/texte_erreur.h"
#include "utils/async.h"
#include "utils/log.h"
#include "utils/preferences.h"

#include <QCoroSignal>
#include <QDate>
#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace kovra {

using backend::AuthUser;
using backend::BackendException;
using backend::DocumentSnapshot;

namespace {

const QString kTag = QStringLiteral("AUTH");
const QString kRoleParDefaut = QStringLiteral("agent");
const QString kNomParDefaut = QStringLiteral("Agent");
const QString kSuperAdmin = QStringLiteral("super_admin");
const QString kConnexionPar = QStringLiteral("connexionPar");
const QString kMessageReserveOperateur = QStringLiteral("Réservé au super administrateur, depuis son propre compte.");
const QString kMessagePasEnEmprunt = QStringLiteral("Cette session n'a pas été ouverte « en tant que ».");
const QString kMessageReponseIncomplete = QStringLiteral("Réponse du serveur incomplète. Réessayez.");
const QString kMessageBasculeEchouee =
    QStringLiteral("La connexion n'a pas abouti. Reconnectez-vous avec votre mot de passe.");
const QString kMessageNonConnecte = QStringLiteral("Non connecté.");

// Process-wide: which controller installed the refusal hook, so that only
// that one takes it away.
AuthController *g_proprietaireDuCrochet = nullptr;

QString avantArobase(const QString &email)
{
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    return at < 0 ? email : email.left(at);
}

QString texteOuVide(const QVariant &v)
{
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

bool estEntier(const QVariant &v)
{
    return fields::isNumber(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

// A stored time in milliseconds: a timestamp, or an integer taken as
// milliseconds; with `autresNombres`, any finite number as well.
std::optional<qint64> millis(const QVariant &v, bool autresNombres = false)
{
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        if (dt.isValid())
            return dt.toMSecsSinceEpoch();
        return std::nullopt;
    }
    if (estEntier(v))
        return v.toLongLong();
    if (autresNombres && fields::isNumber(v) && std::isfinite(v.toDouble()))
        return qint64(v.toDouble());
    return std::nullopt;
}

QString cleAcquit(const QString &uid)
{
    return AuthController::kPrefixeRevocationVue + uid;
}

QString cheminUtilisateur(const QString &uid)
{
    return QStringLiteral("users/") + uid;
}

QString cheminMembre(const QString &tenantId, const QString &uid)
{
    return QStringLiteral("tenants/") + tenantId + QStringLiteral("/users/") + uid;
}

QVariantMap requeteMotif(const QString &motif)
{
    QVariantMap data;
    data.insert(QStringLiteral("motif"), motif);
    return data;
}

QVariantMap requeteEmail(const QString &email)
{
    QVariantMap data;
    data.insert(QStringLiteral("email"), email);
    return data;
}

QVariantMap revocationAvec(const QVariant &a)
{
    QVariantMap r;
    r.insert(QStringLiteral("a"), a);
    return r;
}

// The close reason a renewal failure stands for; empty for the others.
QString motifDuRenouvellement(const QString &code)
{
    if (code == QLatin1String(backend::authcode::UserDisabled))
        return QStringLiteral("desactive");
    if (code == QLatin1String(backend::authcode::UserNotFound))
        return QStringLiteral("supprime");
    if (code == QLatin1String(backend::authcode::UserTokenExpired) || code == QLatin1String("invalid-user-token"))
        return QStringLiteral("deconnexion");
    return {};
}

QString texteDuMotif(const QVariantMap &revocation)
{
    const QVariant m = revocation.value(QStringLiteral("motif"));
    const QString texte = m.isValid() && !m.isNull() ? m.toString() : QString();
    return texte.isEmpty() ? QStringLiteral("deconnexion") : texte;
}

QCoro::Task<void> rien()
{
    co_return;
}

QCoro::Task<void> sansResultat(QCoro::Task<std::optional<QString>> tache)
{
    co_await std::move(tache);
}

// Signals the end of a renewal to the refused reads that joined it.
class FinDeRenouvellement : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void fini();
};

} // namespace

struct AuthController::Renouvellement
{
    FinDeRenouvellement signal;
    bool termine = false;
};

// ---------------------------------------------------------------------------
// Creation

AuthController::AuthController(AuthTimings timings, QObject *parent) : QObject(parent), timings_(std::move(timings))
{
    const backend::BackendServices &services = backend::BackendServices::current();
    auth_ = services.auth;
    firestore_ = services.firestore;

    watchdog_.setSingleShot(true);
    connect(&watchdog_, &QTimer::timeout, this, &AuthController::verifierDemarrage);
    resolutionTimer_.setSingleShot(true);
    connect(&resolutionTimer_, &QTimer::timeout, this, [this] {
        if (auto u = authUser())
            onAuthChanged(u);
    });
    verificationTimer_.setSingleShot(true);
    connect(&verificationTimer_, &QTimer::timeout, this, [this] {
        if (auto u = authUser())
            onAuthChanged(u);
        else if (user_)
            replanifierVerification();
    });

    QPointer<AuthController> self(this);
    g_proprietaireDuCrochet = this;
    setSurRefusServeur([self]() -> QCoro::Task<void> {
        if (self)
            return self->surRefusServeur();
        return rien();
    });

    ouvrirDepuisLeDisque();

    if (auth_) {
        authSub_ = connect(auth_, &backend::Auth::userChanged, this, [this] { onAuthChanged(authUser()); });
        // The sign-in service reports its state once on subscription.
        QTimer::singleShot(0, this, [this] {
            if (!disposed_)
                onAuthChanged(authUser());
        });
    }
    watchdog_.start(timings_.watchdogMs);
}

AuthController::~AuthController()
{
    dispose();
    if (g_proprietaireDuCrochet == this) {
        g_proprietaireDuCrochet = nullptr;
        setSurRefusServeur({});
    }
}

void AuthController::dispose()
{
    disposed_ = true;
    disconnect(authSub_);
    profileSub_.cancel();
    suivis_.clear();
    resolutionTimer_.stop();
    verificationTimer_.stop();
    watchdog_.stop();
}

qint64 AuthController::now() const
{
    return timings_.nowMs ? timings_.nowMs() : QDateTime::currentMSecsSinceEpoch();
}

void AuthController::setStatus(AuthStatus s)
{
    status_ = s;
}

std::optional<AuthUser> AuthController::authUser() const
{
    if (!auth_)
        return std::nullopt;
    return auth_->currentUser();
}

// ---------------------------------------------------------------------------
// Messages and pure rules

QString AuthController::messagePourCode(const QString &code)
{
    if (code == QLatin1String("invalid-email"))
        return QStringLiteral("Adresse email invalide.");
    if (code == QLatin1String("user-disabled"))
        return QStringLiteral("Ce compte a été désactivé.");
    if (code == QLatin1String("user-not-found") || code == QLatin1String("wrong-password") ||
        code == QLatin1String("invalid-credential"))
        return QStringLiteral("Email ou mot de passe incorrect.");
    if (code == QLatin1String("too-many-requests"))
        return QStringLiteral("Trop de tentatives. Réessayez dans quelques minutes.");
    if (code == QLatin1String("network-request-failed"))
        return QStringLiteral("Pas de connexion réseau.");
    return QStringLiteral("Échec de la connexion (") + code + QStringLiteral(").");
}

QString AuthController::messageDeFermeture(const QString &motif)
{
    if (motif == QLatin1String("mot_de_passe"))
        return QStringLiteral("Votre mot de passe a été changé par un administrateur. Connectez-vous avec le nouveau.");
    if (motif == QLatin1String("mot_de_passe_soi"))
        return QStringLiteral(
            "Le mot de passe de ce compte a été changé depuis un autre appareil. Connectez-vous avec le nouveau.");
    if (motif == QLatin1String("email"))
        return QStringLiteral("L'adresse de connexion de ce compte a été changée par un administrateur. Connectez-vous "
                              "avec la nouvelle adresse.");
    if (motif == QLatin1String("desactive"))
        return QStringLiteral("L'accès de ce compte a été retiré par l'administrateur de votre entreprise.");
    if (motif == QLatin1String("supprime"))
        return QStringLiteral("Ce compte n'existe plus.");
    return QStringLiteral("Ce compte a été déconnecté de tous ses appareils. Reconnectez-vous.");
}

QVariantMap AuthController::partUtile(const QVariantMap &document)
{
    static const QStringList tenue = {
        QStringLiteral("createdAt"),   QStringLiteral("updatedAt"), QStringLiteral("lastSeenAt"),
        QStringLiteral("lastActionAt"), QStringLiteral("fcmToken"),  QStringLiteral("fcmTokens"),
        QStringLiteral("pushTokens"),
    };
    QVariantMap utile;
    for (auto it = document.cbegin(); it != document.cend(); ++it) {
        const QVariant &v = it.value();
        if (tenue.contains(it.key()) || v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate)
            continue;
        if (v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList) {
            QStringList textes;
            for (const QVariant &e : v.toList())
                textes.append(e.toString());
            utile.insert(it.key(), textes.join(QLatin1Char('|')));
        } else if (v.typeId() == QMetaType::QVariantMap) {
            const QVariantMap m = v.toMap();
            QStringList entrees;
            for (auto e = m.cbegin(); e != m.cend(); ++e)
                entrees.append(e.key() + QLatin1Char('=') + e.value().toString());
            utile.insert(it.key(), entrees.join(QLatin1Char('|')));
        } else {
            utile.insert(it.key(), v);
        }
    }
    return utile;
}

bool AuthController::sessionMorte(bool aUnUtilisateurAuth, qint64 depuisPremierRefusMs, int refus, bool aUnUser)
{
    return !aUnUtilisateurAuth && aUnUser && refus >= 8 && depuisPremierRefusMs >= 25000;
}

// ---------------------------------------------------------------------------
// Cached profile

void AuthController::ouvrirDepuisLeDisque()
{
    if (user_)
        return;
    try {
        Preferences &prefs = Preferences::instance();
        const QString uid = prefs.getString(kCleUid);
        const QString tenantId = prefs.getString(kCleTenant);
        if (uid.isEmpty() || tenantId.isEmpty())
            return;
        const QStringList barre = prefs.getStringList(kCleBarre);
        QString nom = prefs.getString(kCleNom);
        if (nom.isEmpty())
            nom = kNomParDefaut;
        const QString email = prefs.getString(kCleEmail);
        QString role = prefs.getString(kCleRole);
        if (role.isEmpty())
            role = kRoleParDefaut;
        AppUser restored(uid, nom, email, tenantId, role);

        barreRetenue_ = barre;
        sessionConfirmee_ = false;
        user_ = std::move(restored);
        setStatus(AuthStatus::signedIn);
        BootTrace::instance().mark(BootTrace::kSessionOuverte);
        notifier();
        watchProfile(tenantId, uid);
    } catch (...) {
    }
}

std::optional<AuthController::Profil> AuthController::cachedProfile(const QString &uid) const
{
    try {
        Preferences &prefs = Preferences::instance();
        const QString tenantId = prefs.getString(kCleTenant);
        if (prefs.getString(kCleUid) != uid || tenantId.isEmpty())
            return std::nullopt;
        QString role = prefs.getString(kCleRole);
        if (role.isEmpty())
            role = kRoleParDefaut;
        return Profil{tenantId, role};
    } catch (...) {
        return std::nullopt;
    }
}

void AuthController::cacheProfile(const QString &uid, const QString &tenantId, const QString &role,
                                  const std::optional<QString> &name, const std::optional<QString> &email)
{
    try {
        Preferences &prefs = Preferences::instance();
        prefs.setString(kCleUid, uid);
        prefs.setString(kCleTenant, tenantId);
        prefs.setString(kCleRole, role);
        if (name && !name->isEmpty())
            prefs.setString(kCleNom, *name);
        if (email && !email->isEmpty())
            prefs.setString(kCleEmail, *email);
    } catch (...) {
    }
}

void AuthController::oublierLeProfilEnCache()
{
    try {
        Preferences &prefs = Preferences::instance();
        for (const QString &cle : {kCleUid, kCleTenant, kCleRole, kCleNom, kCleEmail, kCleBarre})
            prefs.remove(cle);
    } catch (...) {
    }
}

void AuthController::effacerProfilEnCache()
{
    oublierLeProfilEnCache();
    barreRetenue_.clear();
}

QCoro::Task<void> AuthController::clearCachedProfile()
{
    effacerProfilEnCache();
    co_await SessionAppareil::oublierLocal();
}

// ---------------------------------------------------------------------------
// Authentication events and resolution

void AuthController::verifierDemarrage()
{
    if (status_ != AuthStatus::unknown || user_ || authUser())
        return;
    log::line(kTag, QStringLiteral("25 s sans réponse de Firebase Auth sur un appareil sans session — écran de "
                                   "connexion présenté"));
    error_ = kMessageDelaiDemarrage;
    fermerSession();
}

void AuthController::onAuthChanged(const std::optional<AuthUser> &u)
{
    if (disposed_)
        return;
    if (!u) {
        if (authUser())
            return;
        if (signOutFlag_) {
            signOutFlag_ = false;
            fermerSession();
            return;
        }
        if (!user_) {
            if (!Preferences::instance().getString(kCleTenant).isEmpty())
                ouvrirDepuisLeDisque();
            if (!user_) {
                fermerSession();
                return;
            }
        } else if (sessionConfirmee_) {
            sessionConfirmee_ = false;
            notifier();
        }
        replanifierVerification();
        return;
    }
    if (!user_ || user_->uid() != u->uid) {
        if (const std::optional<Profil> cache = cachedProfile(u->uid)) {
            ouvrirSession(*u, cache->tenantId, cache->role);
            async::fireAndForget(resoudre(*u, true), kTag);
            return;
        }
    }
    async::fireAndForget(resoudre(*u, user_.has_value()), kTag);
}

QCoro::Task<void> AuthController::resoudre(AuthUser u, bool dejaOuverte)
{
    QPointer<AuthController> self(this);

    QString tenantId;
    QString role = kRoleParDefaut;
    try {
        if (auth_) {
            auto demande = auth_->getIdToken(false);
            std::optional<backend::IdTokenResult> jeton =
                co_await async::withTimeout(std::move(demande), timings_.claimsLimitMs);
            if (jeton) {
                tenantId = texteOuVide(jeton->claims.value(QStringLiteral("tenantId")));
                const QString r = texteOuVide(jeton->claims.value(QStringLiteral("role")));
                if (!r.isEmpty())
                    role = r;
            }
        }
    } catch (...) {
        tenantId.clear();
        role = kRoleParDefaut;
    }
    if (!toujoursConnecte(self, u.uid))
        co_return;

    try {
        bool definitif = false;
        if (tenantId.isEmpty() && firestore_) {
            const backend::DocumentRef ref = firestore_->doc(cheminUtilisateur(u.uid));
            std::optional<DocumentSnapshot> lu;
            try {
                auto lecture = ref.get(backend::Source::Server);
                lu = co_await async::withTimeout(std::move(lecture), timings_.serverReadLimitMs);
            } catch (...) {
                lu.reset();
            }
            if (!self)
                co_return;
            if (!lu) {
                try {
                    auto lecture = ref.get(backend::Source::Cache);
                    DocumentSnapshot enCache = co_await std::move(lecture);
                    lu = enCache;
                } catch (...) {
                    lu.reset();
                }
                if (!self)
                    co_return;
            }
            if (lu && lu->exists()) {
                const QString t = lu->get(QStringLiteral("tenantId")).toString();
                if (!t.isEmpty()) {
                    tenantId = t;
                    const QString r = lu->get(QStringLiteral("role")).toString();
                    if (!r.isEmpty())
                        role = r;
                } else if (!lu->metadata().fromCache) {
                    definitif = true;
                }
            }
        }
        if (tenantId.isEmpty()) {
            if (const std::optional<Profil> cache = cachedProfile(u.uid)) {
                tenantId = cache->tenantId;
                role = cache->role;
            }
        }
        if (!toujoursConnecte(self, u.uid))
            co_return;

        if (!tenantId.isEmpty()) {
            const QString nom = u.displayName.isEmpty() ? avantArobase(u.email) : u.displayName;
            cacheProfile(u.uid, tenantId, role, nom, u.email);
            ouvrirSession(u, tenantId, role);
            co_return;
        }
        if (definitif) {
            signOutFlag_ = true;
            co_await clearCachedProfile();
            if (!self)
                co_return;
            error_ = kMessageSansEntreprise;
            if (auth_) {
                try {
                    co_await auth_->signOut();
                } catch (...) {
                }
            }
            co_return;
        }
    } catch (...) {
    }
    if (self && !dejaOuverte)
        replanifierResolution();
}

bool AuthController::toujoursConnecte(const QPointer<AuthController> &self, const QString &uid)
{
    if (!self || self->disposed_)
        return false;
    const std::optional<AuthUser> courant = self->authUser();
    return courant && courant->uid == uid;
}

bool AuthController::memeSessionEnCache(const QPointer<AuthController> &self, const QString &uid)
{
    return self && !self->disposed_ && !self->authUser() && self->user_ && self->user_->uid() == uid;
}

void AuthController::replanifierResolution()
{
    resolutionTimer_.stop();
    if (user_)
        return;
    if (status_ != AuthStatus::unknown) {
        setStatus(AuthStatus::unknown);
        notifier();
    }
    ++resolutionRetries_;
    resolutionTimer_.start(timings_.resolutionUnitMs * (1 << std::min(resolutionRetries_, 4)));
}

void AuthController::ouvrirSession(const AuthUser &u, const QString &tenantId, const QString &role)
{
    const bool venaitDuCache = !sessionConfirmee_;
    sessionConfirmee_ = true;

    async::fireAndForget(SessionAppareil::ouvrir(u.uid), QStringLiteral("SESSION"));
    async::fireAndForget(lireEmprunt(), kTag);

    reinitialiserRefus();
    verificationTimer_.stop();

    QString nom = u.displayName;
    if (nom.isEmpty())
        nom = avantArobase(u.email);
    if (nom.isEmpty())
        nom = kNomParDefaut;

    if (user_ && user_->uid() == u.uid && user_->tenantId() == tenantId && user_->role() == role &&
        user_->displayName() == nom && status_ == AuthStatus::signedIn) {
        if (venaitDuCache)
            notifier();
        return;
    }

    user_ = AppUser(u.uid, nom, u.email, tenantId, role);
    setStatus(AuthStatus::signedIn);
    error_.reset();
    resolutionTimer_.stop();
    resolutionRetries_ = 0;
    watchdog_.stop();
    BootTrace::instance().mark(BootTrace::kSessionOuverte);
    notifier();
    watchProfile(tenantId, u.uid);
}

void AuthController::fermerSession()
{
    enEmprunt_ = false;
    watchdog_.stop();
    profileSub_.cancel();
    suivis_.clear();
    watchedUid_.clear();
    lastProfile_.clear();
    lastUseful_.reset();
    documentSeen_ = false;
    resolutionTimer_.stop();
    verificationTimer_.stop();
    sessionConfirmee_ = false;
    user_.reset();
    setStatus(AuthStatus::signedOut);
    notifier();
}

// ---------------------------------------------------------------------------
// Account operations

QCoro::Task<void> AuthController::signIn(QString email, QString password)
{
    log::maskSecret(password);
    QPointer<AuthController> self(this);
    error_.reset();
    setStatus(AuthStatus::signingIn);
    notifier();

    std::optional<QString> message;
    if (!auth_) {
        message = kMessageReseauConnexion;
    } else {
        // Set before the call: the session may open before this step resumes.
        freshSignIn_ = true;
        try {
            co_await auth_->signInWithEmailAndPassword(email.trimmed(), password);
        } catch (const BackendException &e) {
            message = e.error().domain == backend::ErrorDomain::Auth ? messagePourCode(e.code())
                                                                     : kMessageReseauConnexion;
        } catch (...) {
            message = kMessageReseauConnexion;
        }
    }
    if (!self || !message)
        co_return;
    freshSignIn_ = false;
    error_ = message;
    setStatus(AuthStatus::signedOut);
    notifier();
}

QCoro::Task<void> AuthController::signOut()
{
    QPointer<AuthController> self(this);
    signOutFlag_ = true;
    co_await clearCachedProfile();
    if (!self)
        co_return;
    fermerSession();
    error_.reset();
    co_await SessionAppareil::oublier();
    if (!self)
        co_return;
    if (auth_) {
        try {
            co_await auth_->signOut();
        } catch (...) {
        }
    }
    // The event that clears the flag never comes when nobody was signed in.
    if (self)
        signOutFlag_ = false;
}

QCoro::Task<std::optional<QString>> AuthController::sendPasswordReset(QString email)
{
    const QString adresse = email.trimmed();
    if (adresse.isEmpty() || !adresse.contains(QLatin1Char('@')))
        co_return QStringLiteral("Saisissez une adresse email valide.");
    std::optional<QString> resultat;
    try {
        if (!auth_)
            throw std::runtime_error("pas de service de connexion");
        co_await auth_->sendPasswordResetEmail(adresse);
    } catch (const BackendException &e) {
        const QString c = e.code();
        if (c == QLatin1String("invalid-email"))
            resultat = QStringLiteral("Adresse email invalide.");
        else if (c == QLatin1String("user-not-found"))
            resultat.reset();
        else if (c == QLatin1String("too-many-requests"))
            resultat = QStringLiteral("Trop de tentatives. Réessayez plus tard.");
        else if (c == QLatin1String("network-request-failed"))
            resultat = QStringLiteral("Pas de connexion réseau.");
        else
            resultat = QStringLiteral("Échec de l'envoi (") + c + QStringLiteral(").");
    } catch (...) {
        resultat = QStringLiteral("Échec de l'envoi. Réessayez.");
    }
    co_return resultat;
}

QCoro::Task<std::optional<QString>> AuthController::updatePassword(QString current, QString nouveau)
{
    log::maskSecret(current);
    log::maskSecret(nouveau);
    QPointer<AuthController> self(this);
    const std::optional<AuthUser> u = authUser();
    if (!u || u->email.isEmpty())
        co_return kMessageNonConnecte;
    if (nouveau.size() < 6)
        co_return QStringLiteral("Le nouveau mot de passe doit faire 6 caractères minimum.");

    std::optional<QString> resultat;
    ownClose_ = true;
    try {
        co_await auth_->reauthenticateWithPassword(current);
        co_await auth_->updatePassword(nouveau);
    } catch (const BackendException &e) {
        const QString c = e.code();
        if (c == QLatin1String("wrong-password") || c == QLatin1String("invalid-credential"))
            resultat = QStringLiteral("Mot de passe actuel incorrect.");
        else if (c == QLatin1String("weak-password"))
            resultat = QStringLiteral("Nouveau mot de passe trop faible.");
        else if (c == QLatin1String("too-many-requests"))
            resultat = QStringLiteral("Trop de tentatives. Réessaie plus tard.");
        else
            resultat = QStringLiteral("Échec du changement (") + c + QStringLiteral(").");
    } catch (...) {
        resultat = QStringLiteral("Échec du changement de mot de passe.");
    }
    if (!self)
        co_return resultat;
    ownClose_ = false;
    if (!resultat) {
        auto fermeture = fermerMesAutresSessions(QStringLiteral("mot_de_passe_soi"));
        async::fireAndForget(sansResultat(std::move(fermeture)), kTag);
    }
    co_return resultat;
}

QCoro::Task<std::optional<QString>> AuthController::updateDisplayName(QString name)
{
    QPointer<AuthController> self(this);
    const QString nom = name.trimmed();
    if (nom.isEmpty())
        co_return QStringLiteral("Le nom ne peut pas être vide.");
    if (!authUser())
        co_return kMessageNonConnecte;
    bool echec = false;
    try {
        co_await auth_->updateDisplayName(nom);
    } catch (...) {
        echec = true;
    }
    if (echec)
        co_return QStringLiteral("Échec de la mise à jour du nom.");
    if (self && user_) {
        user_ = user_->copyWith(nom);
        notifier();
    }
    co_return std::nullopt;
}

void AuthController::retenirLaBarre(const QStringList &keys)
{
    if (keys.isEmpty() || keys == barreRetenue_)
        return;
    barreRetenue_ = keys;
    try {
        Preferences::instance().setStringList(kCleBarre, keys);
    } catch (...) {
    }
}

QCoro::Task<void> AuthController::reloadProfile()
{
    QPointer<AuthController> self(this);
    const std::optional<AuthUser> u = authUser();
    if (!u)
        co_return;
    try {
        co_await auth_->getIdToken(true);
    } catch (...) {
    }
    if (self)
        onAuthChanged(u);
}

// ---------------------------------------------------------------------------
// Account watch

void AuthController::watchProfile(const QString &tenantId, const QString &uid)
{
    suivis_.clear();
    if (suivisDuModele_) {
        try {
            suivisDuModele_(tenantId, suivis_);
        } catch (...) {
        }
    }
    profileSub_.cancel();
    lastUseful_.reset();
    documentSeen_ = false;
    watchedUid_ = uid;
    if (!firestore_)
        return;
    try {
        const backend::DocumentRef ref = firestore_->doc(cheminMembre(tenantId, uid));
        // With metadata changes: the server's confirmation of a document the
        // cache already held must arrive, or a fresh sign-in on a device with
        // that cache would keep its flag and later acknowledge, instead of
        // obey, a new revocation.
        ResilientStream<DocumentSnapshot> flux = safeSnapshots(ref, true);
        QPointer<AuthController> self(this);
        profileSub_ = flux.listen(
            [self, uid](const DocumentSnapshot &snapshot) {
                if (self)
                    self->onProfileSnapshot(uid, snapshot);
            },
            [](const backend::BackendError &) {});
    } catch (...) {
    }
}

void AuthController::onProfileSnapshot(const QString &uid, const DocumentSnapshot &snapshot)
{
    if (disposed_ || !user_ || user_->uid() != uid || watchedUid_ != uid)
        return;
    const QVariantMap data = snapshot.exists() ? backend::mapToVariant(snapshot.data()) : QVariantMap();
    lastProfile_ = data;
    const bool duServeur = !snapshot.metadata().fromCache;

    if (snapshot.exists()) {
        documentSeen_ = true;
    } else if (duServeur && documentSeen_) {
        async::fireAndForget(fermerDeForce(QStringLiteral("supprime")), kTag);
        return;
    }

    const QVariant revocation = data.value(QStringLiteral("sessionsRevoquees"));
    const bool revocationEstUneCarte = revocation.typeId() == QMetaType::QVariantMap;
    if (freshSignIn_) {
        if (duServeur) {
            freshSignIn_ = false;
            if (revocationEstUneCarte)
                acquitter(uid, revocation);
        }
    } else if (revocationEstUneCarte) {
        async::fireAndForget(verifierRevocation(uid, revocation.toMap()), kTag);
    }

    const QString roleDuDocument = texteOuVide(data.value(QStringLiteral("role")));
    if (!roleDuDocument.isEmpty() && roleDuDocument != user_->role())
        async::fireAndForget(verifierLeRole(uid), kTag);

    const QString nomDuDocument = texteOuVide(data.value(QStringLiteral("displayName"))).trimmed();
    if (!nomDuDocument.isEmpty() && nomDuDocument != user_->displayName()) {
        user_ = user_->copyWith(nomDuDocument);
        notifier();
    }

    // The document never changes the session's role or workspace.
    QVariantMap complet = data;
    complet.insert(QStringLiteral("role"), user_->role());
    complet.insert(QStringLiteral("tenantId"), user_->tenantId());
    const QVariantMap utile = partUtile(complet);
    if (lastUseful_ && *lastUseful_ == utile)
        return;
    try {
        const AppUser base = AppUser::fromMap(uid, complet);
        const QVariant notify = data.value(QStringLiteral("notifyOperations"));
        const bool notifyOperations =
            notify.isValid() ? (notify.typeId() == QMetaType::Bool && notify.toBool()) : base.isAdmin();
        const QString nom = nomDuDocument.isEmpty() ? user_->displayName() : nomDuDocument;
        AppUser complete = base.copyWith(nom, user_->email(), user_->photoUrl(), notifyOperations);
        lastUseful_ = utile;
        user_ = std::move(complete);
        notifier();
    } catch (...) {
    }
}

QCoro::Task<void> AuthController::verifierLeRole(QString uid)
{
    if (roleCheckGuard_)
        co_return;
    roleCheckGuard_ = true;
    QPointer<AuthController> self(this);
    try {
        const std::optional<AuthUser> u = authUser();
        if (u && u->uid == uid) {
            std::optional<QString> role;
            try {
                auto demande = auth_->getIdToken(true);
                std::optional<backend::IdTokenResult> jeton =
                    co_await async::withTimeout(std::move(demande), timings_.roleTokenLimitMs);
                if (jeton) {
                    const QString r = texteOuVide(jeton->claims.value(QStringLiteral("role")));
                    if (!r.isEmpty())
                        role = r;
                }
            } catch (...) {
            }
            if (!self)
                co_return;
            if (!role && firestore_) {
                try {
                    auto lecture = firestore_->doc(cheminUtilisateur(uid)).get(backend::Source::Server);
                    std::optional<DocumentSnapshot> lu =
                        co_await async::withTimeout(std::move(lecture), timings_.serverReadLimitMs);
                    if (lu && lu->exists()) {
                        const QString r = lu->get(QStringLiteral("role")).toString();
                        if (!r.isEmpty())
                            role = r;
                    }
                } catch (...) {
                }
                if (!self)
                    co_return;
            }
            if (role && user_ && user_->uid() == uid && *role != user_->role()) {
                QVariantMap complet = lastProfile_;
                complet.insert(QStringLiteral("role"), *role);
                complet.insert(QStringLiteral("tenantId"), user_->tenantId());
                AppUser nouveau = AppUser::fromMap(uid, complet).copyWith(user_->displayName(), user_->email(),
                                                                          user_->photoUrl(), user_->notifyOperations());
                user_ = std::move(nouveau);
                lastUseful_.reset();
                cacheProfile(uid, user_->tenantId(), *role);
                notifier();
            }
        }
    } catch (...) {
    }
    if (self)
        roleCheckGuard_ = false;
}

void AuthController::acquitter(const QString &uid, const QVariant &revocation)
{
    try {
        const std::optional<qint64> a = millis(revocation.toMap().value(QStringLiteral("a")));
        if (!a)
            return;
        Preferences &prefs = Preferences::instance();
        if (*a > prefs.getInt64(cleAcquit(uid), 0))
            prefs.setInt64(cleAcquit(uid), *a);
    } catch (...) {
    }
}

QCoro::Task<void> AuthController::verifierRevocation(QString uid, QVariantMap revocation)
{
    if (ownClose_ || forcedCloseGuard_)
        co_return;
    QPointer<AuthController> self(this);
    const std::optional<qint64> a = millis(revocation.value(QStringLiteral("a")));
    if (!a)
        co_return;
    qint64 vu = 0;
    try {
        vu = Preferences::instance().getInt64(cleAcquit(uid), 0);
    } catch (...) {
        vu = 0;
    }
    if (vu >= *a)
        co_return;

    std::optional<qint64> authentifieLe;
    try {
        if (auth_) {
            const QVariantMap claims = co_await revendicationsDuJeton(*auth_, timings_.revocationPatienceMs);
            const QVariant t = claims.value(QStringLiteral("auth_time"));
            if (fields::isNumber(t) && std::isfinite(t.toDouble()))
                authentifieLe = qint64(t.toDouble() * 1000.0);
        }
    } catch (...) {
        authentifieLe.reset();
    }
    if (!self)
        co_return;

    if (!authentifieLe || *a >= *authentifieLe) {
        if (!ownClose_ && user_ && user_->uid() == uid)
            co_await fermerDeForce(texteDuMotif(revocation));
        co_return;
    }
    acquitter(uid, QVariant(revocation));
}

QCoro::Task<std::optional<QString>> AuthController::fermerMesAutresSessions(QString motif)
{
    if (!user_)
        co_return kMessageNonConnecte;
    QPointer<AuthController> self(this);
    const QString uid = user_->uid();
    ownClose_ = true;
    std::optional<QString> resultat;
    try {
        QVariantMap requete = requeteMotif(motif);
        CallableClient client;
        const QVariantMap reponse = co_await client.call(QStringLiteral("fermerMesAutresSessions"), std::move(requete));
        if (self) {
            const std::optional<qint64> a = millis(reponse.value(QStringLiteral("a")), true);
            if (a)
                acquitter(uid, revocationAvec(*a));
        }
    } catch (...) {
        resultat = kMessageServeurInjoignable;
    }
    if (self)
        ownClose_ = false;
    co_return resultat;
}

QCoro::Task<void> AuthController::fermerDeForce(QString motif)
{
    if (forcedCloseGuard_)
        co_return;
    forcedCloseGuard_ = true;
    QPointer<AuthController> self(this);
    const QString tenantId = user_ ? user_->tenantId() : QString();
    log::line(kTag, QStringLiteral("session fermée à distance (") + motif + QLatin1Char(')'));

    try {
        co_await signOut();
    } catch (...) {
    }
    if (!self)
        co_return;
    error_ = messageDeFermeture(motif);
    notifier();

    if (!tenantId.isEmpty()) {
        std::exception_ptr echec;
        try {
            const OublierDiscussionsLocales oublier = oublierDiscussionsLocales();
            if (oublier) {
                auto effacement = oublier(tenantId);
                co_await std::move(effacement);
            }
            Preferences &prefs = Preferences::instance();
            prefs.remove(QStringLiteral("convBackfillDone_") + tenantId);
            prefs.remove(QStringLiteral("convBackfillAt_") + tenantId);
            prefs.remove(QStringLiteral("convBackfillCursor_") + tenantId);
        } catch (...) {
            echec = std::current_exception();
        }
        if (echec)
            log::failure(kTag, QStringLiteral("effacement local incomplet"), texteErreur(echec));
    }
    if (self)
        forcedCloseGuard_ = false;
}

// ---------------------------------------------------------------------------
// Server refusals and renewal

void AuthController::reinitialiserRefus()
{
    refusals_ = 0;
    firstRefusalMs_.reset();
}

void AuthController::noterRefusServeur()
{
    if (sessionConfirmee_ || signOutFlag_) {
        reinitialiserRefus();
        return;
    }
    const qint64 t = now();
    if (!firstRefusalMs_)
        firstRefusalMs_ = t;
    ++refusals_;
    if (!sessionMorte(authUser().has_value(), t - *firstRefusalMs_, refusals_, user_.has_value()))
        return;
    log::line(kTag, QStringLiteral("session morte : le serveur refuse depuis %1 tentatives et Firebase Auth n'a aucun "
                                   "compte — retour à l'écran de connexion")
                        .arg(refusals_));
    reinitialiserRefus();
    async::fireAndForget(clearCachedProfile(), kTag);
    error_ = kMessageSessionExpiree;
    fermerSession();
}

QCoro::Task<void> AuthController::surRefusServeur()
{
    noterRefusServeur();
    co_await renouveler();
}

QCoro::Task<void> AuthController::renouveler()
{
    if (pendingRenewal_) {
        std::shared_ptr<Renouvellement> enCours = pendingRenewal_;
        if (!enCours->termine)
            co_await qCoro(&enCours->signal, &FinDeRenouvellement::fini);
        co_return;
    }
    QPointer<AuthController> self(this);
    auto moi = std::make_shared<Renouvellement>();
    pendingRenewal_ = moi;
    std::exception_ptr echec;
    try {
        co_await renouvelerUneFois();
    } catch (...) {
        echec = std::current_exception();
    }
    moi->termine = true;
    if (self && pendingRenewal_ == moi)
        pendingRenewal_.reset();
    Q_EMIT moi->signal.fini();
    if (echec)
        std::rethrow_exception(echec);
}

QCoro::Task<void> AuthController::renouvelerUneFois()
{
    if (!authUser())
        co_return;
    const qint64 t = now();
    if (lastRenewalMs_ && t - *lastRenewalMs_ < 5000)
        co_return;
    lastRenewalMs_ = t;
    QPointer<AuthController> self(this);
    QString motif;
    try {
        auto demande = auth_->getIdToken(true);
        co_await async::withTimeout(std::move(demande), timings_.renewalLimitMs);
    } catch (const BackendException &e) {
        motif = motifDuRenouvellement(e.code());
    } catch (...) {
    }
    if (self && !motif.isEmpty())
        co_await fermerDeForce(motif);
}

// ---------------------------------------------------------------------------
// Verification and silent resume of a cached session

void AuthController::replanifierVerification()
{
    verificationTimer_.stop();
    if (!authUser() && user_)
        async::fireAndForget(repriseSilencieuse(), kTag);
    verificationTimer_.start(timings_.verificationMs);
}

QCoro::Task<void> AuthController::repriseSilencieuse()
{
    if (!user_ || resumeGuard_ || signOutFlag_ || authUser())
        co_return;
    const qint64 t = now();
    if (lastResumeAttemptMs_ && t - *lastResumeAttemptMs_ < 30000)
        co_return;
    resumeGuard_ = true;
    lastResumeAttemptMs_ = t;
    QPointer<AuthController> self(this);
    const QString uid = user_->uid();
    std::exception_ptr echec;
    try {
        co_await async::sleep(timings_.silentResumeDelayMs);
        if (memeSessionEnCache(self, uid)) {
            const std::optional<QString> jeton = co_await SessionAppareil::jetonDeReprise(uid);
            if (jeton && memeSessionEnCache(self, uid) && !signOutFlag_ && auth_) {
                auto connexion = auth_->signInWithCustomToken(*jeton);
                const std::optional<AuthUser> connecte =
                    co_await async::withTimeout(std::move(connexion), timings_.silentResumeSignInMs);
                if (!connecte)
                    throw BackendException(backend::authError(backend::code::DeadlineExceeded,
                                                              QStringLiteral("connexion sans réponse dans le délai")));
                log::line(kTag, QStringLiteral("session reprise sans mot de passe (jeton d'appareil)"));
            }
        }
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec)
        log::failure(kTag, QStringLiteral("reprise silencieuse impossible"), texteErreur(echec));
    if (self)
        resumeGuard_ = false;
}

// ---------------------------------------------------------------------------
// Sessions opened as another user

QCoro::Task<void> AuthController::lireEmprunt()
{
    if (!auth_)
        co_return;
    QPointer<AuthController> self(this);
    const std::optional<AuthUser> u = authUser();
    if (!u)
        co_return;
    try {
        const QVariantMap claims = co_await revendicationsDuJeton(*auth_, timings_.empruntPatienceMs);
        if (!self || !user_ || user_->uid() != u->uid)
            co_return;
        const QVariant par = claims.value(kConnexionPar);
        const bool emprunt = par.isValid() && !par.isNull() && !par.toString().isEmpty();
        if (emprunt != enEmprunt_) {
            enEmprunt_ = emprunt;
            notifier();
        }
    } catch (...) {
    }
}

QCoro::Task<std::optional<QString>> AuthController::seConnecterEnTantQue(QString email)
{
    if (!user_ || user_->role() != kSuperAdmin || enEmprunt_)
        co_return kMessageReserveOperateur;
    co_return co_await connexionComme(QStringLiteral("connexionCommeOuvrir"), requeteEmail(email.trimmed()));
}

QCoro::Task<std::optional<QString>> AuthController::revenirAMonCompte()
{
    if (!enEmprunt_)
        co_return kMessagePasEnEmprunt;
    co_return co_await connexionComme(QStringLiteral("connexionCommeRetour"), QVariantMap());
}

QCoro::Task<std::optional<QString>> AuthController::connexionComme(QString fonction, QVariantMap data)
{
    QPointer<AuthController> self(this);
    QString jeton;
    std::optional<QString> erreur;
    try {
        CallableClient client;
        const QVariantMap reponse = co_await client.call(fonction, std::move(data));
        const QVariant t = reponse.value(QStringLiteral("token"));
        jeton = t.isValid() && !t.isNull() ? t.toString() : QString();
    } catch (const CallableException &e) {
        erreur = e.message();
    } catch (...) {
        erreur = kMessageServeurInjoignable;
    }
    if (erreur)
        co_return erreur;
    if (jeton.isEmpty())
        co_return kMessageReponseIncomplete;
    log::maskSecret(jeton);
    if (!self)
        co_return std::nullopt;
    co_return co_await basculerVers(jeton);
}

QCoro::Task<std::optional<QString>> AuthController::basculerVers(QString jeton)
{
    QPointer<AuthController> self(this);
    signOutFlag_ = true;
    co_await clearCachedProfile();
    if (!self)
        co_return std::nullopt;
    fermerSession();
    error_.reset();
    co_await SessionAppareil::oublier();
    if (!self)
        co_return std::nullopt;
    if (auth_) {
        try {
            co_await auth_->signOut();
        } catch (...) {
        }
    }
    if (!self)
        co_return std::nullopt;
    freshSignIn_ = true;
    bool connecte = false;
    try {
        if (auth_) {
            auto connexion = auth_->signInWithCustomToken(jeton);
            const std::optional<AuthUser> u = co_await async::withTimeout(std::move(connexion), timings_.switchSignInMs);
            connecte = u.has_value();
        }
    } catch (...) {
        connecte = false;
    }
    if (!self)
        co_return std::nullopt;
    signOutFlag_ = false;
    if (!connecte) {
        freshSignIn_ = false;
        co_return kMessageBasculeEchouee;
    }
    Q_EMIT retourPremierePage();
    co_return std::nullopt;
}

} // namespace kovra

#include "auth_controller.moc"
