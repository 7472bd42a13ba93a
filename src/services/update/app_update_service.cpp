#include "services/update/app_update_service.h"

#include "platform/process/processus.h"
#include "services/app_info.h"
#include "services/update/identifiant_appareil.h"
#include "services/update/telechargement.h"
#include "utils/app_config.h"
#include "utils/site_operateur.h"
#include "utils/async.h"
#include "utils/log.h"
#include "utils/preferences.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSysInfo>
#include <stdexcept>

namespace kovra {

namespace {

constexpr qsizetype kLongueurMaxSysteme = 60;

QString texteErreur(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

AppUpdateService &AppUpdateService::instance()
{
    // Parented to the application so that it goes before the event loop does.
    static QPointer<AppUpdateService> service;
    if (!service)
        service = new AppUpdateService(QCoreApplication::instance());
    return *service;
}

AppUpdateService::AppUpdateService(QObject *parent) : QObject(parent)
{
    periodique_.setSingleShot(false);
    connect(&periodique_, &QTimer::timeout, this, &AppUpdateService::verifierAutoEnFond);
    minuterieInfo_.setSingleShot(true);
    connect(&minuterieInfo_, &QTimer::timeout, this, &AppUpdateService::cacherBandeau);
}

qint64 AppUpdateService::maintenant() const
{
    return timings_.maintenant ? timings_.maintenant() : QDateTime::currentMSecsSinceEpoch();
}

// ---------------------------------------------------------------------------
// Start and identity

void AppUpdateService::demarrer(const QStringList &arguments)
{
    if (demarre_)
        return;
    demarre_ = true;
    ecouterLiens(arguments);
    nettoyerAnciensPaquets();

    const auto programmer = [this](int ms, std::function<void()> action) {
        auto *minuterie = new QTimer(this);
        minuterie->setSingleShot(true);
        connect(minuterie, &QTimer::timeout, this, [minuterie, action = std::move(action)] {
            minuterie->deleteLater();
            action();
        });
        minuteriesDepart_.append(minuterie);
        minuterie->start(ms);
    };
    programmer(timings_.confirmationMs, [this] { confirmerApresMaj(); });
    programmer(timings_.premiereVerificationMs, [this] { verifierAutoEnFond(); });
    periodique_.stop();
    periodique_.start(timings_.periodeMs);

    // Only a link handed over on the command line schedules a check; it was
    // set up by ecouterLiens() above.
}

void AppUpdateService::ecouterLiens(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        const QString bas = argument.toLower();
        if (!bas.startsWith(QLatin1String("kovra:")) || !bas.contains(QLatin1String("maj")))
            continue;
        auto *minuterie = new QTimer(this);
        minuterie->setSingleShot(true);
        connect(minuterie, &QTimer::timeout, this, [this, minuterie] {
            minuterie->deleteLater();
            async::fireAndForget(surNotificationMaj(true), kTag);
        });
        minuteriesDepart_.append(minuterie);
        minuterie->start(timings_.lienMs);
        return;
    }
}

void AppUpdateService::identifier(const QString &tenantId, const QString &email, const QString &cityId)
{
    tenantId_ = tenantId;
    email_ = email;
    cityId_ = cityId;
    secteur_.clear();
}

void AppUpdateService::preparerIdentiteAppareil()
{
    if (!deviceId_.isEmpty())
        return;
    deviceId_ = identifiantAppareil();
    try {
        QString systeme = QString(QStringLiteral("windows ") + QSysInfo::prettyProductName()).trimmed();
        if (systeme.size() > kLongueurMaxSysteme)
            systeme.truncate(kLongueurMaxSysteme);
        systeme_ = systeme;
        nomHote_ = QSysInfo::machineHostName();
    } catch (...) {
        systeme_.clear();
        nomHote_.clear();
    }
}

QList<std::pair<QString, QString>> AppUpdateService::parametresAppareil()
{
    preparerIdentiteAppareil();
    const InfosPaquetMaj &infos = infoLocale();
    const QString canal = Preferences::instance().getString(kCleCanal);
    return {
        {QStringLiteral("plateforme"), QStringLiteral("windows")},
        {QStringLiteral("canal"), canal.isEmpty() ? QStringLiteral("stable") : canal},
        {QStringLiteral("build"), QString::number(buildDe(infos))},
        {QStringLiteral("version"), infos.version},
        {QStringLiteral("device"), deviceId_},
        {QStringLiteral("idm"), tenantId_},
        {QStringLiteral("idsuc"), cityId_},
        {QStringLiteral("username"), email_},
        {QStringLiteral("secteur"), secteur_},
        {QStringLiteral("modele"), nomHote_},
        {QStringLiteral("os"), systeme_},
        {QStringLiteral("source"), infos.source},
        {QStringLiteral("build_type"), QStringLiteral("play")},
        {QStringLiteral("t"), QString::number(maintenant())},
    };
}

// ---------------------------------------------------------------------------
// Package and configuration

const InfosPaquetMaj &AppUpdateService::infoLocale()
{
    if (infos_)
        return *infos_;
    InfosPaquetMaj infos;
    try {
        if (lecteurPaquet_) {
            infos = lecteurPaquet_();
        } else {
            AppInfo &app = AppInfo::instance();
            app.load();
            infos.version = app.version();
            infos.buildNumber = app.buildNumber();
        }
    } catch (...) {
        infos = {};
    }
    infos_ = infos;
    return *infos_;
}

int AppUpdateService::buildDe(const InfosPaquetMaj &infos)
{
    bool ok = false;
    const int build = infos.buildNumber.trimmed().toInt(&ok);
    return ok ? build : 0;
}

void AppUpdateService::setConfig(ConfigMaj config)
{
    configDonnee_ = std::move(config);
    configFixee_ = true;
    config_.reset();
}

const ConfigMaj &AppUpdateService::config()
{
    if (!config_) {
        ConfigMaj config = configDonnee_;
        // A configuration given as a whole (tests, the demonstration) stands
        // as it is, an empty site included; otherwise the operator's site.
        if (!configFixee_)
            config.site = SiteOperateur::load().site;
        if (config.commandeInstallateur.isEmpty())
            config.commandeInstallateur = BackendConfig::load().updateInstallerCommand;
        while (config.site.endsWith(QLatin1Char('/')))
            config.site.chop(1);
        config_ = config;
    }
    return *config_;
}

QUrl AppUpdateService::adresse(const QString &chemin, const QList<std::pair<QString, QString>> &parametres)
{
    QUrl url(config().site + chemin);
    // Encoded here, every reserved character included: "+" in an e-mail
    // address must not reach the site as a space.
    QStringList paires;
    for (const auto &[cle, valeur] : parametres)
        paires.append(QString::fromLatin1(QByteArray(QUrl::toPercentEncoding(cle) + '=' + QUrl::toPercentEncoding(valeur))));
    url.setQuery(paires.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}

QNetworkAccessManager &AppUpdateService::reseau()
{
    if (!reseau_)
        reseau_ = new QNetworkAccessManager(this);
    return *reseau_;
}

// ---------------------------------------------------------------------------
// Checks

void AppUpdateService::verifierAutoEnFond()
{
    async::fireAndForget(verifierAuto(), kTag);
}

QCoro::Task<void> AppUpdateService::verifierAuto()
{
    if (requeteEnCours_ || installation_ || bandeau_)
        co_return;
    Preferences &prefs = Preferences::instance();
    if (maintenant() - prefs.getInt64(kCleDerniereVerif, 0) < timings_.espacementMs)
        co_return;
    const quint64 generation = generation_;
    const std::optional<VersionDistante> distante = co_await interroger();
    if (generation != generation_ || !distante || !estPlusRecente(*distante))
        co_return;
    // Something else took the banner while the site was asked.
    if (installation_ || bandeau_)
        co_return;
    const bool requise = distante->requise(buildLocal());
    if (!requise && prefs.getInt(kCleReporteeBuild, 0) == distante->build
        && maintenant() - prefs.getInt64(kCleReporteeA, 0) < timings_.reportMs)
        co_return;
    proposer(*distante, requise);
}

QCoro::Task<void> AppUpdateService::surNotificationMaj(bool force)
{
    if (installation_)
        co_return;
    const quint64 generation = generation_;
    if (!force) {
        const int attente = timings_.attenteNotification ? timings_.attenteNotification()
                                                         : QRandomGenerator::global()->bounded(121) * 1000;
        co_await async::sleep(attente);
        if (generation != generation_)
            co_return;
    }
    const std::optional<VersionDistante> distante = co_await interroger();
    if (generation != generation_ || installation_)
        co_return;
    if (distante && estPlusRecente(*distante)) {
        proposer(*distante, distante->requise(buildLocal()));
        co_return;
    }
    if (!force)
        co_return;
    if (distante)
        infoBandeau(QStringLiteral("Votre application est déjà à jour (version ") + infoLocale().version
                        + QStringLiteral(")."),
                    timings_.infoMs);
    else
        infoBandeau(kTexteInjoignable, timings_.echecMs);
}

QCoro::Task<EtatMaj> AppUpdateService::verifierManuel()
{
    const std::optional<VersionDistante> distante = co_await interroger();
    if (!distante)
        co_return EtatMaj::injoignable;
    co_return estPlusRecente(*distante) ? EtatMaj::disponible : EtatMaj::aJour;
}

QCoro::Task<std::optional<VersionDistante>> AppUpdateService::interroger()
{
    if (requeteEnCours_)
        co_return derniereVersion_;
    const quint64 generation = generation_;
    requeteEnCours_ = true;
    std::optional<VersionDistante> resultat;
    try {
        const ConfigMaj &reglages = config();
        const QUrl site(reglages.site);
        if (reglages.site.isEmpty() || !site.isValid()
            || (site.scheme() != QLatin1String("https") && site.scheme() != QLatin1String("http"))) {
            log::line(kTag, reglages.site.isEmpty()
                                ? QStringLiteral("aucun site de mise à jour configuré : pas de vérification")
                                : QString(QStringLiteral("adresse du site de mise à jour non valide : ") + reglages.site));
        } else {
            resultat = co_await interrogerApi();
            if (!resultat && generation == generation_)
                resultat = co_await interrogerSecours();
        }
    } catch (const std::exception &e) {
        log::failure(kTag, QStringLiteral("interrogation"), texteErreur(e));
        resultat.reset();
    }
    if (generation != generation_)
        co_return std::nullopt;
    requeteEnCours_ = false;
    if (resultat) {
        const qint64 instant = maintenant();
        derniereVersion_ = resultat;
        derniereVerification_ = QDateTime::fromMSecsSinceEpoch(instant);
        Preferences::instance().setInt64(kCleDerniereVerif, instant);
        Q_EMIT verificationChange();
    }
    co_return resultat;
}

QCoro::Task<std::optional<VersionDistante>> AppUpdateService::interrogerApi()
{
    try {
        QList<std::pair<QString, QString>> parametres{{QStringLiteral("action"), QStringLiteral("derniere")}};
        parametres.append(parametresAppareil());
        const QUrl url = adresse(kCheminApi, parametres);
        const QByteArray corps = co_await get(url);
        QJsonParseError analyse;
        const QJsonDocument document = QJsonDocument::fromJson(corps, &analyse);
        if (analyse.error != QJsonParseError::NoError)
            throw std::runtime_error("réponse non JSON");
        const QJsonObject reponse = document.object();
        if (!document.isObject() || reponse.value(QLatin1String("status")).toString() != QLatin1String("ok")) {
            log::line(kTag, QStringLiteral("API : réponse sans version utilisable"));
            co_return std::nullopt;
        }
        const QJsonValue version = reponse.value(QLatin1String("version"));
        if (!version.isObject())
            co_return VersionDistante::rienDePublie();
        VersionDistante distante = VersionDistante::fromJson(version.toObject());
        if (!distante.utilisable()) {
            log::line(kTag, QStringLiteral("API : version sans build ni adresse"));
            co_return std::nullopt;
        }
        co_return distante;
    } catch (const std::exception &e) {
        log::failure(kTag, QStringLiteral("API indisponible"), texteErreur(e));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<VersionDistante>> AppUpdateService::interrogerSecours()
{
    try {
        const QUrl url = adresse(kCheminSecours, {{QStringLiteral("t"), QString::number(maintenant())}});
        const QByteArray corps = co_await get(url);
        QJsonParseError analyse;
        const QJsonDocument document = QJsonDocument::fromJson(corps, &analyse);
        if (analyse.error != QJsonParseError::NoError)
            throw std::runtime_error("réponse non JSON");
        const QJsonValue windows = document.object().value(QLatin1String("windows"));
        if (!document.isObject() || !windows.isObject())
            throw std::runtime_error("aucune version pour ce système");
        VersionDistante distante = VersionDistante::fromJson(windows.toObject());
        if (!distante.utilisable())
            throw std::runtime_error("version sans build ni adresse");
        co_return distante;
    } catch (const std::exception &e) {
        log::failure(kTag, QStringLiteral("secours version.json"), texteErreur(e));
    }
    co_return std::nullopt;
}

QCoro::Task<QList<VersionDistante>> AppUpdateService::historique()
{
    QList<VersionDistante> versions;
    try {
        const ConfigMaj &reglages = config();
        if (reglages.site.isEmpty())
            throw std::runtime_error("aucun site de mise à jour configuré");
        const QUrl url = adresse(kCheminApi, {{QStringLiteral("action"), QStringLiteral("historique")},
                                              {QStringLiteral("plateforme"), QStringLiteral("windows")},
                                              {QStringLiteral("limite"), QStringLiteral("20")},
                                              {QStringLiteral("t"), QString::number(maintenant())}});
        const QByteArray corps = co_await get(url);
        const QJsonDocument document = QJsonDocument::fromJson(corps);
        const QJsonValue liste = document.object().value(QLatin1String("versions"));
        if (document.isObject() && liste.isArray()) {
            for (const QJsonValue &element : liste.toArray()) {
                if (element.isObject())
                    versions.append(VersionDistante::fromJson(element.toObject()));
            }
        }
    } catch (const std::exception &e) {
        log::failure(kTag, QStringLiteral("historique"), texteErreur(e));
        versions.clear();
    }
    co_return versions;
}

QCoro::Task<QByteArray> AppUpdateService::get(QUrl url)
{
    QNetworkRequest requete(url);
    requete.setRawHeader("Cache-Control", "no-cache");
    QNetworkReply *reponse = reseau().get(requete);
    auto liberer = qScopeGuard([reponse] { reponse->deleteLater(); });
    bool expire = false;
    QTimer limite;
    limite.setSingleShot(true);
    connect(&limite, &QTimer::timeout, reponse, [reponse, &expire] {
        expire = true;
        reponse->abort();
    });
    limite.start(timings_.requeteMs);
    co_await reponse;
    limite.stop();
    if (expire)
        throw std::runtime_error(QStringLiteral("pas de réponse en %1 s").arg(timings_.requeteMs / 1000.0).toStdString());
    const QVariant statut = reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statut.isValid())
        throw std::runtime_error(reponse->errorString().toStdString());
    if (statut.toInt() < 200 || statut.toInt() > 299)
        throw std::runtime_error("HTTP " + std::to_string(statut.toInt()));
    co_return reponse->readAll();
}

bool AppUpdateService::estPlusRecente(const VersionDistante &distante)
{
    if (distante.build > 0)
        return buildLocal() < distante.build;
    return comparerVersions(distante.version, infoLocale().version) == 1;
}

// ---------------------------------------------------------------------------
// Banner

void AppUpdateService::proposer(const VersionDistante &distante, bool requise)
{
    MajBandeau bandeau;
    bandeau.phase = MajPhase::proposition;
    bandeau.version = distante;
    bandeau.requise = requise;
    bandeau.magasin = installeeParPlay();
    minuterieInfo_.stop();
    montrerBandeau(std::move(bandeau));
}

void AppUpdateService::reporter()
{
    const std::optional<VersionDistante> version = bandeau_ ? bandeau_->version : std::nullopt;
    cacherBandeau();
    if (!version)
        return;
    Preferences &prefs = Preferences::instance();
    prefs.setInt(kCleReporteeBuild, version->build);
    prefs.setInt64(kCleReporteeA, maintenant());
}

void AppUpdateService::montrerBandeau(MajBandeau bandeau)
{
    bandeau_ = std::move(bandeau);
    Q_EMIT bandeauChange();
}

void AppUpdateService::cacherBandeau()
{
    minuterieInfo_.stop();
    if (!bandeau_)
        return;
    bandeau_.reset();
    Q_EMIT bandeauChange();
}

void AppUpdateService::infoBandeau(const QString &texte, int dureeMs)
{
    MajBandeau bandeau;
    bandeau.phase = MajPhase::info;
    bandeau.texte = texte;
    montrerBandeau(std::move(bandeau));
    minuterieInfo_.stop();
    minuterieInfo_.start(dureeMs > 0 ? dureeMs : timings_.infoMs);
}

// ---------------------------------------------------------------------------
// Tests

void AppUpdateService::reinitialiser()
{
    ++generation_;
    if (telechargement_)
        telechargement_->annuler();
    telechargement_ = nullptr;
    for (const QPointer<QTimer> &minuterie : std::as_const(minuteriesDepart_))
        delete minuterie.data();
    minuteriesDepart_.clear();
    periodique_.stop();
    minuterieInfo_.stop();
    demarre_ = false;
    requeteEnCours_ = false;
    installation_ = false;
    annulationDemandee_ = false;
    timings_ = {};
    config_.reset();
    configDonnee_ = {};
    configFixee_ = false;
    lecteurPaquet_ = {};
    infos_.reset();
    dialogues_ = nullptr;
    processus_ = nullptr;
    faits_ = {};
    ouvrirUrl_ = {};
    fermerBase_ = {};
    deviceId_.clear();
    nomHote_.clear();
    systeme_.clear();
    tenantId_.clear();
    cityId_.clear();
    email_.clear();
    secteur_.clear();
    derniereVersion_.reset();
    derniereVerification_.reset();
    if (bandeau_) {
        bandeau_.reset();
        Q_EMIT bandeauChange();
    }
}

} // namespace kovra
