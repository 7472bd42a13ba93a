#include "services/session_appareil.h"

#include "data/callable_client.h"
#include "platform/backend/auth.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/network_link.h"
#include "platform/secrets/secret_store.h"
#include "services/texte_erreur.h"
#include "utils/app_config.h"
#include "utils/async.h"
#include "utils/log.h"
#include "utils/preferences.h"

#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>
#include <QUuid>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("SESSION");

struct Etat
{
    QSet<QString> ouverts;
    bool ouvertureEnCours = false;
    // Changes with every local forgetting: a registration that was under way
    // meanwhile must not store its secret afterwards.
    quint64 generation = 0;
    QString adresseReprise;
    SessionAppareil::Delais delais;
};

Etat &etat()
{
    static Etat e;
    return e;
}

QString cle(const char *c) { return QString::fromLatin1(c); }

QVariantMap requeteOuverture(const QString &appareilId)
{
    QVariantMap data;
    data.insert(QStringLiteral("appareilId"), appareilId);
    data.insert(QStringLiteral("plateforme"), cle(SessionAppareil::kPlateforme));
    return data;
}

QVariantMap requeteFermeture(const QString &appareilId)
{
    QVariantMap data;
    data.insert(QStringLiteral("appareilId"), appareilId);
    return data;
}

QByteArray corpsReprise(const QString &uid, const QString &appareilId, const QString &secret)
{
    QJsonObject corps;
    corps.insert(QStringLiteral("uid"), uid);
    corps.insert(QStringLiteral("appareilId"), appareilId);
    corps.insert(QStringLiteral("secret"), secret);
    return QJsonDocument(corps).toJson(QJsonDocument::Compact);
}

QString baseReprise()
{
    QString base = etat().adresseReprise;
    if (base.isEmpty())
        base = backend::BackendServices::current().functionsBaseUrl;
    if (base.isEmpty())
        base = BackendConfig::load().functionsUrl();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

// Plain HTTPS cannot pass while the embedded backend's simulated link is down.
bool liaisonCoupee()
{
    const backend::NetworkLink *link = backend::BackendServices::current().link;
    return link && !link->httpsReachable();
}

// Built outside the coroutine body (g++ 12 and lambdas inside coroutines).
void armerLimite(QTimer &limite, QNetworkReply *reply, bool *horsDelai)
{
    QObject::connect(&limite, &QTimer::timeout, reply, [reply, horsDelai] {
        *horsDelai = true;
        reply->abort();
    });
}

// A network client for one request; both it and the reply go when the
// request is done (later: the coroutine resumes inside the reply's signal).
class ConnexionUnique
{
public:
    ConnexionUnique() : reseau_(new QNetworkAccessManager) {}
    ~ConnexionUnique()
    {
        if (reply_) {
            if (!reply_->isFinished())
                reply_->abort();
            reply_->deleteLater();
        }
        reseau_->deleteLater();
    }
    ConnexionUnique(const ConnexionUnique &) = delete;
    ConnexionUnique &operator=(const ConnexionUnique &) = delete;

    QNetworkReply *poster(const QNetworkRequest &requete, const QByteArray &corps)
    {
        reply_ = reseau_->post(requete, corps);
        return reply_;
    }

private:
    QNetworkAccessManager *reseau_;
    QNetworkReply *reply_ = nullptr;
};

std::optional<QString> jetonDeLaReponse(const QByteArray &corps)
{
    const QJsonDocument doc = QJsonDocument::fromJson(corps);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonValue jeton = doc.object().value(QStringLiteral("token"));
    if (!jeton.isString() || jeton.toString().isEmpty())
        return std::nullopt;
    return jeton.toString();
}

QString appareilIdStocke()
{
    const QString id = Preferences::instance().getString(cle(SessionAppareil::kCleAppareilId));
    return id.size() >= 8 ? id : QString();
}

QByteArray base64UrlVersBinaire(QString partie)
{
    // Restores the padding the token form leaves out.
    while (partie.size() % 4 != 0)
        partie.append(QLatin1Char('='));
    auto decode = QByteArray::fromBase64Encoding(partie.toLatin1(), QByteArray::Base64UrlEncoding |
                                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decode)
        return {};
    return *decode;
}

} // namespace

// ---------------------------------------------------------------------------

QVariantMap decoderJeton(const QString &jeton)
{
    const QStringList parties = jeton.split(QLatin1Char('.'));
    if (parties.size() != 3 || parties.at(1).isEmpty())
        return {};
    for (QChar c : parties.at(1)) {
        const bool base64url = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                               (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                               (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
                               c == QLatin1Char('_') || c == QLatin1Char('=');
        if (!base64url)
            return {};
    }
    const QByteArray octets = base64UrlVersBinaire(parties.at(1));
    if (octets.isEmpty())
        return {};
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString texte = utf8(octets);
    if (utf8.hasError())
        return {};
    QJsonParseError erreur;
    const QJsonDocument doc = QJsonDocument::fromJson(texte.toUtf8(), &erreur);
    if (erreur.error != QJsonParseError::NoError || !doc.isObject())
        return {};
    return doc.object().toVariantMap();
}

QCoro::Task<QVariantMap> revendicationsDuJeton(backend::Auth &auth, int patienceMs)
{
    if (!auth.currentUser())
        co_return QVariantMap{};
    auto demande = auth.getIdToken(false);
    std::optional<backend::IdTokenResult> jeton = co_await async::withTimeout(std::move(demande), patienceMs);
    if (!jeton)
        throw backend::BackendException(backend::authError(
            backend::code::DeadlineExceeded, QStringLiteral("Le jeton d'identité n'est pas venu à temps.")));
    co_return decoderJeton(jeton->token);
}

// ---------------------------------------------------------------------------

SessionAppareil::Delais &SessionAppareil::delais()
{
    return etat().delais;
}

void SessionAppareil::setAdresseReprise(const QString &baseUrl)
{
    etat().adresseReprise = baseUrl;
}

bool SessionAppareil::estOuvert(const QString &uid)
{
    return etat().ouverts.contains(uid);
}

QString SessionAppareil::appareilId()
{
    Preferences &prefs = Preferences::instance();
    QString id = prefs.getString(cle(kCleAppareilId));
    if (id.size() < 8) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        prefs.setString(cle(kCleAppareilId), id);
    }
    return id;
}

QCoro::Task<void> SessionAppareil::ouvrir(QString uid)
{
    Etat &e = etat();
    if (uid.isEmpty() || e.ouverts.contains(uid) || e.ouvertureEnCours)
        co_return;
    e.ouvertureEnCours = true;
    const quint64 generation = e.generation;
    try {
        const QString id = appareilId();
        QVariantMap requete = requeteOuverture(id);
        CallableClient client;
        const QVariantMap reponse = co_await client.call(cle(kFonctionOuvrir), std::move(requete));
        const QString secret = reponse.value(QStringLiteral("secret")).toString();
        log::maskSecret(secret);
        if (!secret.isEmpty() && generation == e.generation) {
            Preferences::instance().setString(cle(kCleUid), uid);
            co_await SecretStore::instance().write(cle(kCleSecret), secret);
            if (generation == e.generation)
                e.ouverts.insert(uid);
            else
                co_await SecretStore::instance().remove(cle(kCleSecret));
        }
    } catch (...) {
        log::failure(kTag, QStringLiteral("jeton d'appareil non obtenu"), texteErreur(std::current_exception()));
    }
    e.ouvertureEnCours = false;
}

QCoro::Task<bool> SessionAppareil::repriseEnvisageable(QString uid)
{
    if (uid.isEmpty() || Preferences::instance().getString(cle(kCleUid)) != uid)
        co_return false;
    try {
        auto lecture = SecretStore::instance().read(cle(kCleSecret));
        const std::optional<QString> secret = co_await std::move(lecture);
        co_return secret && !secret->isEmpty();
    } catch (const SecretStoreError &e) {
        co_return !e.storeAbsent();
    } catch (...) {
        co_return true;
    }
}

QCoro::Task<std::optional<QString>> SessionAppareil::jetonDeReprise(QString uid)
{
    std::optional<QString> secret;
    try {
        secret = co_await SecretStore::instance().read(cle(kCleSecret));
    } catch (...) {
        log::failure(kTag, QStringLiteral("reprise impossible pour l'instant"), texteErreur(std::current_exception()));
        co_return std::nullopt;
    }
    if (!secret || secret->isEmpty() || uid.isEmpty() ||
        Preferences::instance().getString(cle(kCleUid)) != uid)
        co_return std::nullopt;
    log::maskSecret(*secret);
    const QString id = appareilId();

    if (liaisonCoupee()) {
        log::failure(kTag, QStringLiteral("reprise impossible pour l'instant"), QStringLiteral("réseau indisponible"));
        co_return std::nullopt;
    }
    const QString panne = backend::BackendServices::current().functionsFault;
    if (!panne.isEmpty()) {
        log::failure(kTag, QStringLiteral("reprise impossible pour l'instant"), panne);
        co_return std::nullopt;
    }

    // One connection for this request only, closed with it.
    QNetworkRequest requete(QUrl(baseReprise() + QLatin1Char('/') + cle(kFonctionReprise)));
    requete.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const QByteArray corps = corpsReprise(uid, id, *secret);
    ConnexionUnique connexion;
    QNetworkReply *reply = connexion.poster(requete, corps);
    bool horsDelai = false;
    QTimer limite;
    limite.setSingleShot(true);
    armerLimite(limite, reply, &horsDelai);
    limite.start(etat().delais.repriseMs);
    co_await reply;
    limite.stop();

    const QVariant statut = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QByteArray reponse = reply->readAll();
    if (horsDelai || !statut.isValid()) {
        const QString raison = horsDelai ? QStringLiteral("pas de réponse dans le délai") : reply->errorString();
        log::failure(kTag, QStringLiteral("reprise impossible pour l'instant"), raison);
        co_return std::nullopt;
    }
    const int code = statut.toInt();
    if (code == 200)
        co_return jetonDeLaReponse(reponse);
    if (code == 400 || code == 403) {
        log::failure(kTag, QStringLiteral("reprise refusée"), QString::fromUtf8(reponse));
        co_await oublierLocal();
    }
    co_return std::nullopt;
}

QCoro::Task<void> SessionAppareil::oublier()
{
    QString id;
    try {
        id = appareilIdStocke();
    } catch (...) {
    }
    co_await oublierLocal();
    if (id.isEmpty())
        co_return;
    try {
        QVariantMap requete = requeteFermeture(id);
        CallableClient client;
        co_await client.call(cle(kFonctionFermer), std::move(requete), etat().delais.fermerMs);
    } catch (...) {
    }
}

QCoro::Task<void> SessionAppareil::oublierLocal()
{
    Etat &e = etat();
    e.ouverts.clear();
    ++e.generation;
    try {
        Preferences::instance().remove(cle(kCleUid));
    } catch (...) {
    }
    try {
        co_await SecretStore::instance().remove(cle(kCleSecret));
    } catch (...) {
    }
}

} // namespace kovra
