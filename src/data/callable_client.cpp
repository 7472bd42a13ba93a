#include "data/callable_client.h"

#include "platform/backend/auth.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/network_link.h"
#include "services/network_service.h"
#include "utils/app_config.h"
#include "utils/log.h"
#include "utils/preferences.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("APPEL");
const QString kUnavailable = QStringLiteral("unavailable");
const QString kMessageHorsLigne = QStringLiteral("Hors ligne : cette information demande le réseau.");
const QString kMessageReseau = QStringLiteral("Réseau indisponible. Vérifiez votre connexion.");
const QString kMessageDelai = QStringLiteral("Le serveur n'a pas répondu à temps.");
const QString kMessageDonnees = QStringLiteral("Requête invalide : une valeur ne peut pas être envoyée au serveur.");

CallableException horsLigne() { return CallableException(kMessageHorsLigne, kUnavailable); }
CallableException reseauIndisponible() { return CallableException(kMessageReseau, kUnavailable); }
CallableException delaiDepasse() { return CallableException(kMessageDelai, QStringLiteral("deadline-exceeded")); }

// One client for all calls of the process (connections to the endpoint are
// reused); it lives on the application's thread, as every caller does.
QNetworkAccessManager &reseau()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

// The hosted endpoint, read once: the configuration does not change while
// the application runs.
const QString &adresseHebergee()
{
    static const QString url = BackendConfig::load().functionsUrl();
    return url;
}

// Strict JSON form of the caller's data: a value JSON cannot carry (a date,
// bytes, NaN, an object of another kind) is refused, with where it was.
bool versJson(const QVariant &v, QJsonValue &out, const QString &chemin, QString &fautif);

bool versJsonObjet(const QVariantMap &map, QJsonObject &out, const QString &chemin, QString &fautif)
{
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        QJsonValue value;
        if (!versJson(it.value(), value, chemin.isEmpty() ? it.key() : chemin + QLatin1Char('.') + it.key(), fautif))
            return false;
        out.insert(it.key(), value);
    }
    return true;
}

bool versJsonListe(const QVariantList &list, QJsonArray &out, const QString &chemin, QString &fautif)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        QJsonValue value;
        if (!versJson(list[i], value, chemin + QStringLiteral("[%1]").arg(i), fautif))
            return false;
        out.append(value);
    }
    return true;
}

bool versJson(const QVariant &v, QJsonValue &out, const QString &chemin, QString &fautif)
{
    switch (v.metaType().id()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        out = QJsonValue(QJsonValue::Null);
        return true;
    case QMetaType::Bool:
        out = v.toBool();
        return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        out = v.toLongLong();
        return true;
    case QMetaType::ULongLong:
        if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            break;
        out = v.toLongLong();
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        if (!std::isfinite(v.toDouble()))
            break;
        out = v.toDouble();
        return true;
    case QMetaType::QString:
    case QMetaType::QChar:
        out = v.toString();
        return true;
    case QMetaType::QStringList: {
        QJsonArray array;
        for (const QString &s : v.toStringList())
            array.append(s);
        out = array;
        return true;
    }
    case QMetaType::QVariantList: {
        QJsonArray array;
        if (!versJsonListe(v.toList(), array, chemin, fautif))
            return false;
        out = array;
        return true;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QJsonObject object;
        if (!versJsonObjet(v.toMap(), object, chemin, fautif))
            return false;
        out = object;
        return true;
    }
    case QMetaType::QJsonValue:
        out = v.toJsonValue();
        return true;
    case QMetaType::QJsonObject:
        out = v.toJsonObject();
        return true;
    case QMetaType::QJsonArray:
        out = v.toJsonArray();
        return true;
    default:
        break;
    }
    fautif = chemin;
    return false;
}

// The answer's body as an object; anything else (empty, not JSON, not an
// object, undecodable text) is the empty object.
QJsonObject corpsDeReponse(const QByteArray &bytes, const QByteArray &contentType)
{
    if (bytes.isEmpty())
        return {};
    static const QRegularExpression charsetRe(QStringLiteral("charset\\s*=\\s*\"?([^\";\\s]+)"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QString type = QString::fromLatin1(contentType);
    const QRegularExpressionMatch m = charsetRe.match(type);
    QString texte;
    if (m.hasMatch()) {
        QStringDecoder decodeur(m.captured(1).toLatin1().constData());
        if (!decodeur.isValid())
            return {};
        texte = decodeur(bytes);
        if (decodeur.hasError())
            return {};
    } else if (type.contains(QLatin1String("json"), Qt::CaseInsensitive)) {
        QStringDecoder decodeur(QStringDecoder::Utf8);
        texte = decodeur(bytes);
        if (decodeur.hasError())
            return {};
    } else {
        texte = QString::fromLatin1(bytes);
    }
    if (texte.isEmpty())
        return {};
    QJsonParseError erreur;
    const QJsonDocument doc = QJsonDocument::fromJson(texte.toUtf8(), &erreur);
    if (erreur.error != QJsonParseError::NoError || !doc.isObject())
        return {};
    return doc.object();
}

// The hosted wire form spells statuses "PERMISSION_DENIED"; callers compare
// the codes' canonical form ("permission-denied").
QString codeCanonique(const QString &status) { return status.toLower().replace(QLatin1Char('_'), QLatin1Char('-')); }

CallableException erreurServeur(const QJsonObject &corps, int status)
{
    const QJsonValue erreur = corps.value(QStringLiteral("error"));
    QString message;
    QString code;
    if (erreur.isObject()) {
        const QJsonObject e = erreur.toObject();
        if (e.value(QStringLiteral("message")).isString())
            message = e.value(QStringLiteral("message")).toString();
        if (e.value(QStringLiteral("status")).isString())
            code = codeCanonique(e.value(QStringLiteral("status")).toString());
    }
    if (message.isEmpty())
        message = QStringLiteral("Erreur (%1).").arg(status);
    if (code.isEmpty())
        code = QStringLiteral("unknown");
    return CallableException(message, code);
}

// Built outside the coroutine body (GCC 12 and lambdas inside coroutines).
void armerLimite(QTimer &limite, QNetworkReply *reply, bool *horsDelai)
{
    QObject::connect(&limite, &QTimer::timeout, reply, [reply, horsDelai] {
        *horsDelai = true;
        reply->abort();
    });
}

QVariant nombreStocke(const QJsonValue &v)
{
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (std::floor(d) == d && std::abs(d) < 9.0e15)
            return qint64(d);
    }
    return v.toVariant();
}

} // namespace

// ---------------------------------------------------------------------------

CallableException::CallableException(QString message, QString code)
    : message_(std::move(message)), code_(std::move(code)), what_(toString().toUtf8())
{
}

QString CallableException::toString() const { return code_ + QStringLiteral(" : ") + message_; }

// ---------------------------------------------------------------------------

struct CallableClient::Echange
{
    std::optional<QDeadlineTimer> limite;
};

CallableClient::CallableClient(backend::Auth *auth, QString functionsBaseUrl)
    : bound_(true), auth_(auth), baseUrl_(std::move(functionsBaseUrl))
{
    while (baseUrl_.endsWith(QLatin1Char('/')))
        baseUrl_.chop(1);
}

QCoro::Task<QVariantMap> CallableClient::call(QString name, QVariantMap data, std::optional<int> delaiMs) const
{
    NetworkService &reseauService = NetworkService::instance();
    if (!reseauService.enLigne()) {
        const bool repond = co_await reseauService.verifierMaintenant();
        if (!repond)
            throw horsLigne();
    }

    QJsonObject donnees;
    QString fautif;
    if (!versJsonObjet(data, donnees, QString(), fautif)) {
        // A value JSON cannot carry fails the same way every time: it is not
        // an outage, so it must not be queued and retried as one.
        log::line(kTag, QStringLiteral("%1 : valeur non convertible en JSON (%2)").arg(name, fautif));
        throw CallableException(kMessageDonnees, QStringLiteral("invalid-argument"));
    }
    QJsonObject enveloppe;
    enveloppe.insert(QStringLiteral("data"), donnees);
    const QByteArray body = QJsonDocument(enveloppe).toJson(QJsonDocument::Compact);

    auto echange = std::make_shared<Echange>();
    if (delaiMs)
        echange->limite = QDeadlineTimer(std::max(*delaiMs, 0));
    co_return co_await callHttp(name, body, false, echange);
}

QString CallableClient::adresseFonctions() const
{
    QString base = bound_ ? baseUrl_ : backend::BackendServices::current().functionsBaseUrl;
    if (base.isEmpty())
        base = adresseHebergee();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QCoro::Task<QVariantMap> CallableClient::callHttp(QString name, QByteArray body, bool forceRefresh,
                                                  std::shared_ptr<Echange> echange) const
{
    const backend::BackendServices &services = backend::BackendServices::current();
    backend::Auth *auth = bound_ ? auth_ : services.auth;
    // The embedded backend without its loopback host: nothing is sent, not
    // even to the hosted address.
    if (!bound_ && !services.functionsFault.isEmpty())
        throw CallableException(services.functionsFault, kUnavailable);
    const QString base = adresseFonctions();

    const bool connecte = auth && auth->currentUser().has_value();
    QString token;
    if (connecte) {
        backend::IdTokenResult jeton = co_await auth->getIdToken(forceRefresh);
        token = jeton.token;
        log::maskSecret(token);
    }

    // The embedded backend's simulated link: offline, nothing leaves the device.
    if (!bound_ && services.link && !services.link->httpsReachable())
        throw reseauIndisponible();

    QNetworkRequest request(QUrl(base + QLatin1Char('/') + name));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());

    QTimer limite;
    bool horsDelai = false;
    if (echange->limite) {
        if (echange->limite->hasExpired())
            throw delaiDepasse();
        limite.setSingleShot(true);
        limite.start(int(std::max<qint64>(echange->limite->remainingTime(), 0)));
    }
    QNetworkReply *reply = reseau().post(request, body);
    armerLimite(limite, reply, &horsDelai);
    co_await reply;
    limite.stop();
    reply->deleteLater(); // the coroutine resumes inside the reply's finished signal

    if (horsDelai)
        throw delaiDepasse();
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttr.isValid() || statusAttr.toInt() <= 0)
        throw reseauIndisponible();
    const int status = statusAttr.toInt();
    const QJsonObject corps = corpsDeReponse(reply->readAll(), reply->rawHeader("Content-Type"));

    if (status >= 200 && status < 300) {
        const QJsonValue result = corps.value(QStringLiteral("result"));
        co_return result.isObject() ? result.toObject().toVariantMap() : QVariantMap();
    }
    if (status == 401 && !forceRefresh && connecte)
        co_return co_await callHttp(name, body, true, echange);
    throw erreurServeur(corps, status);
}

QCoro::Task<QVariantMap> CallableClient::callAvecMemoire(QString name, QVariantMap data, QString cle,
                                                         std::optional<int> delaiMs) const
{
    const QString key = QLatin1String(kMemoirePrefix) + cle;
    std::exception_ptr erreur;
    QVariantMap reponse;
    try {
        reponse = co_await call(name, data, delaiMs);
    } catch (...) {
        erreur = std::current_exception();
    }

    if (!erreur) {
        try {
            QJsonObject stocke;
            stocke.insert(QStringLiteral("at"), QDateTime::currentMSecsSinceEpoch());
            stocke.insert(QStringLiteral("data"), QJsonObject::fromVariantMap(reponse));
            Preferences::instance().setString(key,
                                              QString::fromUtf8(QJsonDocument(stocke).toJson(QJsonDocument::Compact)));
        } catch (const std::exception &e) {
            log::failure(kTag, QStringLiteral("réponse de %1 non mémorisée").arg(name), QString::fromUtf8(e.what()));
        }
        co_return reponse;
    }

    const QString texte = Preferences::instance().getString(key);
    if (!texte.isEmpty()) {
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(texte.toUtf8(), &parseError);
        if (parseError.error == QJsonParseError::NoError && doc.isObject()
            && doc.object().value(QStringLiteral("data")).isObject()) {
            QVariantMap memoire = doc.object().value(QStringLiteral("data")).toObject().toVariantMap();
            memoire.insert(QLatin1String(kMemoriseLe), nombreStocke(doc.object().value(QStringLiteral("at"))));
            co_return memoire;
        }
    }
    std::rethrow_exception(erreur);
}

} // namespace kovra
