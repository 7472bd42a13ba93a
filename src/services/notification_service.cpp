#include "services/notification_service.h"

#include "platform/plugins/external_links.h"
#include "platform/plugins/file_cache.h"
#include "platform/plugins/notifications/lecteur_son.h"
#include "platform/plugins/notifications/notifications_bureau.h"
#include "services/boite_notifications.h"
#include "services/marque_app.h"
#include "services/update/app_update_service.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("NOTIF");
const QString kCourrier = QStringLiteral("courrier:");
const QString kMessagerie = QStringLiteral("msg:");

QString texteDe(const QVariantMap &data, const char *cle)
{
    const QVariant v = data.value(QLatin1String(cle));
    return v.isNull() ? QString() : v.toString();
}

// The link rule of "blog" notices: only a well-formed "https" address opens.
void ouvrirLien(const QString &texte)
{
    const QUrl url(texte.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https"))
        return;
    ExternalLinks::open(url);
}

QCoro::Task<QString> telechargerParLeCache(QUrl url)
{
    co_return co_await FileCache::instance().fichier(url);
}

} // namespace

NotificationService &NotificationService::instance()
{
    static NotificationService *service = new NotificationService();
    return *service;
}

NotificationService::NotificationService(QObject *parent) : QObject(parent) {}

NotificationService::~NotificationService() = default;

NotificationsBureau &NotificationService::facilite()
{
    if (!facilite_)
        facilite_ = NotificationsBureau::systeme();
    return *facilite_;
}

void NotificationService::setFacilite(std::unique_ptr<NotificationsBureau> facilite)
{
    facilite_ = std::move(facilite);
}

void NotificationService::setLecteur(std::unique_ptr<LecteurSon> lecteur)
{
    lecteur_ = std::move(lecteur);
}

void NotificationService::setTelechargement(std::function<QCoro::Task<QString>(QUrl)> telecharger)
{
    telecharger_ = std::move(telecharger);
}

qint64 NotificationService::now() const
{
    return nowMs_ ? nowMs_() : QDateTime::currentMSecsSinceEpoch();
}

int NotificationService::identifiantPour(const QString &key)
{
    // A fixed seed: the same key gives the same identifier in every run.
    return int(quint32(qHash(key, 0)) & 0x7FFFFFFFu);
}

QCoro::Task<void> NotificationService::init()
{
    if (pret_)
        co_return;
    // Set before anything can wait: a second caller returns at once.
    pret_ = true;
    NotificationsBureau::Reglages reglages;
    reglages.nomApplication = MarqueApp::instance().nom();
    reglages.idModeleApplication = kIdModeleApplication;
    reglages.guidActivation = kGuidActivation;
    reglages.surActivation = [this](const QString &payload, const QString &action) { activer(payload, action); };
    facilite().initialiser(reglages);
    try {
        // Only call notices would be served from a launch, and none is sent
        // to this desktop: the details are read and set aside.
        (void)facilite().detailsLancement();
    } catch (...) {
    }
    co_return;
}

QCoro::Task<void> NotificationService::onSignedIn(QString tenantId, QString uid)
{
    BoiteNotifications::instance().demarrer(tenantId, uid);
    co_await init();
}

QCoro::Task<void> NotificationService::onSignedOut()
{
    BoiteNotifications::instance().arreter();
    co_return;
}

QCoro::Task<void> NotificationService::reenregistrer()
{
    co_return;
}

void NotificationService::setConversationOuverte(std::optional<QString> conversationId)
{
    conversationOuverte_ = std::move(conversationId);
}

void NotificationService::montrer(const QString &cle, const QString &titre, const QString &corps,
                                  std::optional<QString> payload)
{
    DesktopNotification n{identifiantPour(cle), titre, corps, std::move(payload)};
    try {
        facilite().afficher(n.id, n.title, n.body, n.payload);
    } catch (const std::exception &e) {
        log::failure(kTag, QStringLiteral("notification non affichée"), QString::fromUtf8(e.what()));
    }
    Q_EMIT notificationDemandee(n);
}

void NotificationService::notifyDesktopMessage(const QString &texte, const QString &nom, const QString &conversationId)
{
    if (!pret_ || conversationOuverte_ == conversationId)
        return;
    montrer(conversationId, nom.isEmpty() ? MarqueApp::instance().nom() : nom, texte, conversationId);
}

void NotificationService::notifyDesktopAssignment(const QString &nom, const QString &conversationId)
{
    if (!pret_ || conversationOuverte_ == conversationId)
        return;
    montrer(kPrefixeAssignation + conversationId, kTitreAssignation, nom + QStringLiteral(" vous a été assigné."),
            conversationId);
}

void NotificationService::notifyDesktopOperation(const QString &texte, const QString &cle, const QString &titre)
{
    if (!pret_)
        return;
    montrer(QStringLiteral("op_") + cle, titre, texte, std::nullopt);
}

void NotificationService::notifyDesktopCourrier(const QString &texte, const QString &courrierId, const QString &titre)
{
    if (!pret_)
        return;
    montrer(QStringLiteral("courrier_") + courrierId, titre, texte, kCourrier + courrierId);
}

void NotificationService::notifierMessagerie(const QString &compteId, const QString &conversationId,
                                             const QString &texte, const QString &nom)
{
    if (!pret_ || conversationId.isEmpty() || messagerieOuverte_ == conversationId)
        return;
    montrer(QStringLiteral("msg_") + conversationId, nom.isEmpty() ? MarqueApp::instance().nom() : nom, texte,
            kMessagerie + compteId + QLatin1Char('|') + conversationId);
}

void NotificationService::retirerNotificationAppel(const QString &callId)
{
    try {
        facilite().retirer(idNotificationAppel(callId));
    } catch (...) {
    }
}

void NotificationService::playIncomingSound()
{
    if (!sonActif_)
        return;
    const qint64 t = now();
    if (dernierSon_ && t - *dernierSon_ < kIntervalleSonMs)
        return;
    dernierSon_ = t;
    // The workspace's sound (its local copy, else its address), else the
    // built-in one of this device.
    QUrl source;
    if (sonFichier_)
        source = QUrl::fromLocalFile(*sonFichier_);
    else if (sonUrl_)
        source = QUrl(*sonUrl_);
    else
        source = LecteurSon::sonIntegre();
    if (!lecteur_)
        lecteur_ = LecteurSon::systeme();
    try {
        lecteur_->jouer(source);
    } catch (...) {
    }
    Q_EMIT sonEntrantDemande();
}

QCoro::Task<void> NotificationService::configureSound(bool actif, std::optional<QString> url)
{
    sonActif_ = actif;
    if (!url || url->trimmed().isEmpty() || !actif) {
        sonUrl_.reset();
        sonFichier_.reset();
        co_return;
    }
    if (url == sonUrl_ && sonFichier_)
        co_return;
    sonUrl_ = url;
    sonFichier_.reset();
    try {
        auto telecharger = telecharger_ ? telecharger_ : telechargerParLeCache;
        QString chemin = co_await telecharger(QUrl(*url));
        // A newer setting arrived while this one downloaded.
        if (sonUrl_ == url)
            sonFichier_ = chemin;
    } catch (const std::exception &e) {
        log::failure(kTag, QStringLiteral("son non téléchargé, joué depuis son adresse"), QString::fromUtf8(e.what()));
    } catch (...) {
    }
}

void NotificationService::activer(const QString &payload, const QString &)
{
    if (payload.isEmpty())
        return;
    if (payload.startsWith(kCourrier)) {
        setCibleAOuvrir(payload.mid(kCourrier.size()));
        return;
    }
    if (payload.startsWith(kMessagerie)) {
        const QStringList parts = payload.mid(kMessagerie.size()).split(QLatin1Char('|'));
        if (parts.size() == 2)
            Q_EMIT messagerieAOuvrir(parts[0], parts[1]);
        return;
    }
    setConversationAOuvrir(payload);
}

bool NotificationService::ouvrable(const QVariantMap &data)
{
    static const QSet<QString> kTypes = {
        QStringLiteral("document"),          QStringLiteral("commande_en_ligne"), QStringLiteral("commandes_en_ligne"),
        QStringLiteral("depenses_a_valider"), QStringLiteral("modele_e_contrat"), QStringLiteral("registre_courrier"),
        QStringLiteral("courrier"),          QStringLiteral("blog")};
    return !texteDe(data, "conversationId").isEmpty() || kTypes.contains(texteDe(data, "type"));
}

bool NotificationService::ouvrirDonnees(const QVariantMap &data)
{
    const QString type = texteDe(data, "type");
    if (type == QLatin1String("blog")) {
        ouvrirLien(texteDe(data, "url"));
        return true;
    }
    if (type == QLatin1String("app_update")) {
        async::fireAndForget(AppUpdateService::instance().surNotificationMaj(), QStringLiteral("AppUpdate"));
        return true;
    }
    if (type == QLatin1String("msg")) {
        Q_EMIT messagerieAOuvrir(texteDe(data, "compteId"), texteDe(data, "convId"));
        return true;
    }
    if (type == QLatin1String("document")) {
        if (const QString id = texteDe(data, "documentId"); !id.isEmpty())
            setCibleAOuvrir(QStringLiteral("document:") + id);
        return true;
    }
    if (type == QLatin1String("commande_en_ligne") || type == QLatin1String("commandes_en_ligne")) {
        setCibleAOuvrir(QStringLiteral("commande:") + texteDe(data, "commandeId"));
        return true;
    }
    if (type == QLatin1String("depenses_a_valider")) {
        setCibleAOuvrir(QStringLiteral("depenses:") + texteDe(data, "city"));
        return true;
    }
    if (type == QLatin1String("modele_e_contrat")) {
        setCibleAOuvrir(QStringLiteral("modeleE:"));
        return true;
    }
    if (type == QLatin1String("registre_courrier")) {
        if (const QString id = texteDe(data, "registreId"); !id.isEmpty())
            setCibleAOuvrir(QStringLiteral("registre:") + id);
        return true;
    }
    if (type == QLatin1String("courrier")) {
        if (const QString id = texteDe(data, "courrierId"); !id.isEmpty())
            setCibleAOuvrir(id);
        return true;
    }
    if (const QString id = texteDe(data, "conversationId"); !id.isEmpty()) {
        // Setting always signals, also the value already held.
        setConversationAOuvrir(id);
        return true;
    }
    return false;
}

void NotificationService::setConversationAOuvrir(std::optional<QString> conversationId)
{
    conversationAOuvrir_ = std::move(conversationId);
    if (conversationAOuvrir_)
        Q_EMIT conversationAOuvrirChangee();
}

void NotificationService::setCibleAOuvrir(std::optional<QString> cible)
{
    cibleAOuvrir_ = std::move(cible);
    if (cibleAOuvrir_)
        Q_EMIT cibleAOuvrirChangee();
}

void NotificationService::reinitialiser()
{
    pret_ = false;
    conversationOuverte_.reset();
    messagerieOuverte_.reset();
    conversationAOuvrir_.reset();
    cibleAOuvrir_.reset();
    sonActif_ = false;
    sonUrl_.reset();
    sonFichier_.reset();
    dernierSon_.reset();
    telecharger_ = {};
    nowMs_ = {};
}

} // namespace kovra
