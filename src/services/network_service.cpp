#include "services/network_service.h"

#include "data/callable_client.h"
#include "platform/backend/backend_error.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/network_link.h"
#include "utils/log.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("RESEAU");

// The hosted document database's public endpoint.
const QUrl kAdresseHebergee(QStringLiteral("https://firestore.googleapis.com/"));

} // namespace

NetworkService::NetworkService(QObject *parent) : QObject(parent) {}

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

void NetworkService::setVerification(Verification verification) { verification_ = std::move(verification); }

QUrl NetworkService::adresseSonde() const
{
    if (!adresseSonde_.isEmpty())
        return adresseSonde_;
    const backend::BackendServices &services = backend::BackendServices::current();
    if (services.link && !services.functionsBaseUrl.isEmpty())
        return QUrl(services.functionsBaseUrl + QLatin1Char('/'));
    return kAdresseHebergee;
}

QCoro::Task<bool> NetworkService::verifierMaintenant()
{
    if (enLigne_)
        co_return true;
    const bool repond = co_await internetRepond();
    if (repond) {
        setEnLigne(true);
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
