#include "services/network_service.h"

#include "data/callable_client.h"
#include "platform/backend/backend_error.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/firestore.h"
#include "platform/backend/network_link.h"
#include "platform/plugins/connectivity.h"
#include "services/firestore_health.h"
#include "services/network_timings.h"
#include "utils/app_config.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSet>
#include <stdexcept>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("RESEAU");
const QString kTagSonde = QStringLiteral("SONDE");

QString texteErreur(const std::exception &e) { return QString::fromUtf8(e.what()); }

// "0:00:45.000000": hours, minutes, seconds with six decimals.
QString dureeTexte(qint64 ms)
{
    const qint64 heures = ms / 3600000;
    const qint64 minutes = (ms / 60000) % 60;
    const qint64 secondes = (ms / 1000) % 60;
    const qint64 micro = (ms % 1000) * 1000;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(heures)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(secondes, 2, 10, QLatin1Char('0'))
        .arg(micro, 6, 10, QLatin1Char('0'));
}

// ISO 8601, local time, without offset.
QString instantTexte(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QUrl racine(QUrl url)
{
    if (url.path().isEmpty())
        url.setPath(QStringLiteral("/"));
    return url;
}

QUrl adresseEmbarquee()
{
    const backend::BackendServices &services = backend::BackendServices::current();
    if (services.link && !services.functionsBaseUrl.isEmpty())
        return QUrl(services.functionsBaseUrl + QLatin1Char('/'));
    return {};
}

} // namespace

QUrl adresseSondeParDefaut(const BackendConfig &config)
{
    const QUrl embarquee = adresseEmbarquee();
    if (!embarquee.isEmpty())
        return embarquee;
    if (!config.databaseEndpoint.isEmpty())
        return racine(QUrl(config.databaseEndpoint));
    return racine(QUrl(config.functionsUrl()));
}

NetworkService::NetworkService(QObject *parent) : QObject(parent)
{
    derniereInteraction_ = maintenantReseauMs();
    reprise_.setSingleShot(true);
    connect(&reprise_, &QTimer::timeout, this, [this] {
        if (auPremierPlan_)
            async::fireAndForget(reprendreLeReseau(), kTag);
    });
    connect(&sonde_, &QTimer::timeout, this, [this] { async::fireAndForget(sonder(), kTagSonde); });
    connect(&contreVerification_, &QTimer::timeout, this, [this] {
        if (!sansLien_ || !auPremierPlan_) {
            contreVerification_.stop();
            return;
        }
        async::fireAndForget(verifierSansLien(), kTag);
    });
}

NetworkService &NetworkService::instance()
{
    // Parented to the application so that it goes before the event loop does.
    static QPointer<NetworkService> service;
    if (!service)
        service = new NetworkService(QCoreApplication::instance());
    return *service;
}

void NetworkService::setEnLigne(bool enLigne)
{
    if (enLigne == enLigne_)
        return;
    enLigne_ = enLigne;
    Q_EMIT enLigneChanged(enLigne);
}

void NetworkService::setRecyclageEnCours(bool enCours)
{
    if (enCours == recyclageEnCours_)
        return;
    recyclageEnCours_ = enCours;
    Q_EMIT recyclageEnCoursChanged(enCours);
}

void NetworkService::setVerification(Verification verification) { verification_ = std::move(verification); }

void NetworkService::setInterrupteurBase(InterrupteurBase interrupteur) { interrupteur_ = std::move(interrupteur); }

void NetworkService::setConnectivite(Connectivity *connectivite)
{
    if (facilite_ == connectivite)
        return;
    delete facilite_;
    facilite_ = connectivite;
    if (facilite_)
        facilite_->setParent(this);
}

Connectivity *NetworkService::facilite()
{
    if (!facilite_) {
        auto *systeme = new SystemConnectivity();
        backend::NetworkLink *link = backend::BackendServices::current().link;
        if (link) {
            facilite_ = new LinkedConnectivity(systeme, link, this);
            systeme->setParent(facilite_);
        } else {
            systeme->setParent(this);
            facilite_ = systeme;
        }
    }
    return facilite_;
}

QUrl NetworkService::adresseSonde() const
{
    if (!adresseSonde_.isEmpty())
        return adresseSonde_;
    const QUrl embarquee = adresseEmbarquee();
    if (!embarquee.isEmpty())
        return embarquee;
    static const BackendConfig config = BackendConfig::load();
    return adresseSondeParDefaut(config);
}

void NetworkService::reinitialiser()
{
    ++generation_;
    ++recyclageCourant_;
    sonde_.stop();
    reprise_.stop();
    contreVerification_.stop();
    setConnectivite(nullptr);
    resultats_.clear();
    dernierSignale_.reset();
    demarre_ = false;
    tenantId_.clear();
    auPremierPlan_ = true;
    dernierRecyclageAuto_.reset();
    debutRecyclage_.reset();
    silences_ = 0;
    derniereInteraction_ = maintenantReseauMs();
    derniereSonde_ = 0;
    regainEnCours_ = false;
    sansLien_ = false;
    verification_ = {};
    interrupteur_ = {};
    adresseSonde_ = QUrl();
    delaiSondeMs_ = kDelaiSondeMs;
    setRecyclageEnCours(false);
    setEnLigne(true);
}

// ---------------------------------------------------------------------------
// Connectivity

bool NetworkService::actif(const QStringList &resultats)
{
    for (const QString &r : resultats) {
        if (!r.isEmpty() && r != QLatin1String("none"))
            return true;
    }
    return false;
}

bool NetworkService::memeLien(const QStringList &avant, const QStringList &apres)
{
    if (avant.size() != apres.size())
        return false;
    const QSet<QString> anciens(avant.cbegin(), avant.cend());
    for (const QString &r : apres) {
        if (!anciens.contains(r))
            return false;
    }
    return true;
}

QCoro::Task<QStringList> NetworkService::lireConnectivite()
{
    QPointer<Connectivity> source = facilite();
    co_return co_await source->interfacesActives();
}

QCoro::Task<void> NetworkService::start()
{
    if (demarre_)
        co_return;
    demarre_ = true;
    const quint64 generation = generation_;
    try {
        QStringList resultats = co_await lireConnectivite();
        if (generation != generation_)
            co_return;
        resultats_ = resultats;
        connect(facilite(), &Connectivity::changed, this, [this](const QStringList &nouveaux) {
            if (dernierSignale_ && *dernierSignale_ == nouveaux)
                return;
            dernierSignale_ = nouveaux;
            async::fireAndForget(onChange(nouveaux), kTag);
        });
        if (actif(resultats)) {
            setEnLigne(true);
        } else {
            setEnLigne(false);
            async::fireAndForget(verifierSansLien(), kTag);
        }
    } catch (const std::exception &e) {
        log::failure(kTag, QStringLiteral("connectivité du système illisible"), texteErreur(e));
        if (generation == generation_)
            setEnLigne(true);
    }
}

QCoro::Task<void> NetworkService::onChange(QStringList resultats)
{
    try {
        const QStringList precedents = resultats_;
        resultats_ = resultats;
        if (actif(resultats)) {
            finSansLien();
            setEnLigne(true);
            if (!memeLien(precedents, resultats))
                co_await recycle(false);
        } else {
            co_await verifierSansLien();
        }
    } catch (const std::exception &e) {
        log::failure(kTag, QStringLiteral("changement de connectivité"), texteErreur(e));
    }
}

QCoro::Task<void> NetworkService::verifierSansLien()
{
    const quint64 generation = generation_;
    sansLien_ = true;
    const bool repond = co_await internetRepond();
    if (generation != generation_ || !sansLien_)
        co_return;
    if (repond && !enLigne_)
        async::fireAndForget(recycle(true), kTag);
    if (repond)
        log::line(kTag, QStringLiteral("le système annonce « aucun réseau », mais les serveurs répondent : "
                                       "on reste en ligne"));
    setEnLigne(repond);
    armerContreVerification();
}

void NetworkService::armerContreVerification()
{
    contreVerification_.stop();
    if (sansLien_ && auPremierPlan_)
        contreVerification_.start(networkTimings().intervalleContreVerificationMs);
}

void NetworkService::finSansLien()
{
    sansLien_ = false;
    contreVerification_.stop();
}

// ---------------------------------------------------------------------------
// The servers

QCoro::Task<bool> NetworkService::verifierMaintenant()
{
    if (enLigne_)
        co_return true;
    const bool repond = co_await internetRepond();
    if (repond) {
        setEnLigne(true);
        finSansLien();
        async::fireAndForget(recycle(true), kTag);
        Q_EMIT retourVerifie();
    }
    co_return repond;
}

QCoro::Task<bool> NetworkService::internetRepond()
{
    if (verification_) {
        Verification verification = verification_;
        bool repond = false;
        try {
            repond = co_await verification();
        } catch (const std::exception &e) {
            log::failure(kTag, QStringLiteral("vérification des serveurs"), QString::fromUtf8(e.what()));
        }
        co_return repond;
    }
    const backend::NetworkLink *link = backend::BackendServices::current().link;
    if (link && !link->httpsReachable())
        co_return false;
    // The embedded backend without its loopback host: its link is the whole
    // network, and no probe leaves for another address.
    if (link && !backend::BackendServices::current().functionsFault.isEmpty())
        co_return true;
    const QUrl url = adresseSonde();
    co_return co_await requeteHead(url, delaiSondeMs_);
}

QCoro::Task<bool> NetworkService::requeteHead(QUrl url, int delaiMs)
{
    // A client of its own, closed afterwards: no connection kept from one
    // check to the next can make a dead network look alive.
    // Deleted later: the coroutine resumes inside the reply's finished signal.
    auto *manager = new QNetworkAccessManager();
    QNetworkRequest request(url);
    request.setTransferTimeout(delaiMs);
    QNetworkReply *reply = manager->head(request);
    // The transfer time-out only counts silence; this bounds the whole wait.
    QTimer limite;
    limite.setSingleShot(true);
    QObject::connect(&limite, &QTimer::timeout, reply, &QNetworkReply::abort);
    limite.start(delaiMs);
    co_await reply;
    limite.stop();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    manager->deleteLater(); // takes the reply with it
    co_return status.isValid() && status.toInt() > 0;
}

// ---------------------------------------------------------------------------
// Recycling

QCoro::Task<void> NetworkService::basculerBase(bool actif)
{
    if (interrupteur_) {
        InterrupteurBase interrupteur = interrupteur_;
        co_await interrupteur(actif);
        co_return;
    }
    backend::Firestore *db = backend::BackendServices::current().firestore;
    if (!db)
        throw std::runtime_error("aucune base installée");
    if (actif)
        co_await db->enableNetwork();
    else
        co_await db->disableNetwork();
}

QCoro::Task<void> NetworkService::recycle(bool force)
{
    const NetworkTimings &t = networkTimings();
    const qint64 maintenant = maintenantReseauMs();
    if (recyclageEnCours_ && debutRecyclage_ && maintenant - *debutRecyclage_ > t.liberationRecyclageMs) {
        log::line(kTag, QStringLiteral("réouverture calée depuis plus de 25 s : libérée"));
        ++recyclageCourant_;
        debutRecyclage_.reset();
        setRecyclageEnCours(false);
    }
    if (recyclageEnCours_)
        co_return;
    if (!force) {
        if (dernierRecyclageAuto_ && maintenant - *dernierRecyclageAuto_ < t.repitRecyclageMs) {
            log::line(kTag, QStringLiteral("recyclage automatique ignoré (répit de %1 après le précédent)")
                                .arg(dureeTexte(t.repitRecyclageMs)));
            co_return;
        }
        dernierRecyclageAuto_ = maintenant;
    }
    const quint64 moi = ++recyclageCourant_;
    debutRecyclage_ = maintenant;
    setRecyclageEnCours(true);

    const int limite = t.limiteBasculeBaseMs;
    QString echec;
    try {
        QCoro::Task<void> extinction = basculerBase(false);
        if (!co_await async::withTimeout(std::move(extinction), limite))
            echec = QStringLiteral("délai de %1 dépassé").arg(dureeTexte(limite));
    } catch (const std::exception &e) {
        echec = texteErreur(e);
    }
    if (!echec.isEmpty())
        log::line(kTag, QStringLiteral("extinction de la base calée (%1) : on la rallume quand même").arg(echec));

    echec.clear();
    try {
        QCoro::Task<void> rallumage = basculerBase(true);
        if (!co_await async::withTimeout(std::move(rallumage), limite))
            echec = QStringLiteral("délai de %1 dépassé").arg(dureeTexte(limite));
    } catch (const std::exception &e) {
        echec = texteErreur(e);
    }
    if (echec.isEmpty())
        log::line(kTag, QStringLiteral("base rouverte en %1 ms").arg(maintenantReseauMs() - maintenant));
    else
        log::line(kTag, QStringLiteral("rallumage de la base calé (%1) : la sonde suivante réessaiera").arg(echec));

    if (moi == recyclageCourant_) {
        debutRecyclage_.reset();
        setRecyclageEnCours(false);
    }
}

// ---------------------------------------------------------------------------
// Foreground, interactions, regain

void NetworkService::appPaused()
{
    auPremierPlan_ = false;
    reprise_.stop();
    FirestoreHealth::instance().suspendre();
    sonde_.stop();
    contreVerification_.stop();
}

void NetworkService::appResumed()
{
    auPremierPlan_ = true;
    FirestoreHealth::instance().reprendre();
    reprise_.stop();
    reprise_.start(networkTimings().delaiRepriseMs);
    reprogrammerSonde();
}

void NetworkService::signalerInteraction() { derniereInteraction_ = maintenantReseauMs(); }

bool NetworkService::attentionRecente() const
{
    return maintenantReseauMs() - derniereInteraction_ <= networkTimings().attentionMs;
}

QCoro::Task<void> NetworkService::reprendreLeReseau()
{
    if (regainEnCours_)
        co_return;
    regainEnCours_ = true;
    const quint64 generation = generation_;
    bool regagne = false;
    try {
        const NetworkTimings &t = networkTimings();
        for (int tentative = 0; tentative < t.tentativesRegain && auPremierPlan_; ++tentative) {
            try {
                QStringList resultats = co_await lireConnectivite();
                if (generation != generation_)
                    co_return;
                if (actif(resultats)) {
                    resultats_ = resultats;
                    finSansLien();
                }
            } catch (const std::exception &) {
            }
            const bool repond = co_await internetRepond();
            if (generation != generation_)
                co_return;
            if (repond) {
                if (!enLigne_)
                    log::line(kTag, QStringLiteral("retour à l'écran : les serveurs répondent, on repasse en ligne"));
                setEnLigne(true);
                regagne = true;
                co_await recycle(true);
                break;
            }
            const int attente =
                tentative < t.tentativesRegainRapides ? t.attenteRegainCourteMs : t.attenteRegainLongueMs;
            co_await async::sleep(attente);
            if (generation != generation_)
                co_return;
        }
    } catch (const std::exception &e) {
        log::failure(kTag, QStringLiteral("reprise du réseau"), texteErreur(e));
    }
    if (generation != generation_)
        co_return;
    if (!regagne) {
        sansLien_ = true;
        setEnLigne(false);
        armerContreVerification();
    }
    regainEnCours_ = false;
}

// ---------------------------------------------------------------------------
// The probe

void NetworkService::watchTenant(const QString &tenantId)
{
    if (tenantId == tenantId_)
        return;
    tenantId_ = tenantId;
    reprogrammerSonde();
}

void NetworkService::reprogrammerSonde()
{
    sonde_.stop();
    if (auPremierPlan_ && !tenantId_.isEmpty())
        sonde_.start(networkTimings().intervalleSondeMs);
}

QCoro::Task<void> NetworkService::sonder()
{
    if (tenantId_.isEmpty() || !enLigne_)
        co_return;
    const NetworkTimings &t = networkTimings();
    const quint64 generation = generation_;
    const qint64 t0 = maintenantReseauMs();
    if (recyclageEnCours_) {
        if (!debutRecyclage_ || t0 - *debutRecyclage_ < t.liberationRecyclageMs)
            co_return;
        log::line(kTagSonde, QStringLiteral("réouverture calée depuis plus de 25 s : on la libère"));
        ++recyclageCourant_;
        debutRecyclage_.reset();
        setRecyclageEnCours(false);
    }
    const bool aSonder = t0 - derniereInteraction_ <= t.attentionMs || silences_ != 0
                         || t0 - derniereSonde_ >= t.sondeAuReposMs;
    if (!aSonder)
        co_return;
    derniereSonde_ = t0;
    const QString quand = instantTexte(t0);
    const int limite = t.limiteLectureSondeMs;

    try {
        backend::Firestore *db = backend::BackendServices::current().firestore;
        if (!db)
            throw std::runtime_error("aucune base installée");
        const backend::DocumentRef document =
            db->doc(QStringLiteral("tenants/") + tenantId_ + QStringLiteral("/counters/_sonde"));
        QCoro::Task<backend::DocumentSnapshot> lecture = document.get(backend::Source::Server);
        std::optional<backend::DocumentSnapshot> lu = co_await async::withTimeout(std::move(lecture), limite);
        if (generation != generation_)
            co_return;
        if (lu) {
            silences_ = 0;
            log::line(kTagSonde, QStringLiteral("%1 ok (%2ms)").arg(quand).arg(maintenantReseauMs() - t0));
            co_return;
        }
    } catch (const std::exception &e) {
        if (generation != generation_)
            co_return;
        silences_ = 0;
        log::line(kTagSonde, QStringLiteral("%1 réponse en %2ms (%3) — canal vivant")
                                 .arg(quand)
                                 .arg(maintenantReseauMs() - t0)
                                 .arg(texteErreur(e)));
        co_return;
    }

    // The read neither answered nor failed within the limit.
    const int silences = ++silences_;
    if (silences == 1) {
        const qint64 debutHead = maintenantReseauMs();
        const bool repond = co_await internetRepond();
        const qint64 dureeHead = maintenantReseauMs() - debutHead;
        if (generation != generation_)
            co_return;
        if (repond && dureeHead < t.headRapideMs) {
            log::line(kTagSonde, QStringLiteral("%1 base muette mais Internet répond en %2ms → liaison figée, "
                                                "recyclage immédiat")
                                     .arg(quand)
                                     .arg(dureeHead));
            silences_ = 0;
            co_await recycle(false);
            co_return;
        }
    }
    if (silences_ < 2) {
        log::line(kTagSonde, QStringLiteral("%1 sans réponse en %2 (%3/2) — on attend la sonde suivante")
                                 .arg(quand, dureeTexte(limite))
                                 .arg(silences_));
        co_return;
    }
    log::line(kTagSonde,
              QStringLiteral("%1 %2 silences consécutifs → canal jugé mort, recyclage").arg(quand).arg(silences_));
    silences_ = 0;
    const bool repond = co_await internetRepond();
    if (generation != generation_)
        co_return;
    if (!repond) {
        log::line(kTagSonde, QStringLiteral("les serveurs ne répondent pas non plus : réseau coupé pour Kovra, "
                                            "on guette son retour"));
        async::fireAndForget(reprendreLeReseau(), kTag);
    } else {
        co_await recycle(false);
    }
}

// ---------------------------------------------------------------------------

bool estPanneReseau(const QString &errorText)
{
    const QString text = errorText.toLower();
    for (const char *mot : {"unavailable", "deadline", "socket", "network", "timeout", "failed host lookup"}) {
        if (text.contains(QLatin1String(mot)))
            return true;
    }
    return false;
}

bool estPanneReseau(const backend::BackendError &error) { return estPanneReseau(error.toString()); }

bool estPanneReseau(const std::exception &error)
{
    if (const auto *callable = dynamic_cast<const CallableException *>(&error))
        return callable->code() == QLatin1String("unavailable") || callable->code() == QLatin1String("deadline-exceeded");
    return estPanneReseau(QString::fromUtf8(error.what()));
}

bool estPanneReseau(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return estPanneReseau(e);
    } catch (...) {
        return false;
    }
}

} // namespace kovra
