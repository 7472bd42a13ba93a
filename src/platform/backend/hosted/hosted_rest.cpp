#include "platform/backend/hosted/hosted_rest.h"

#include <QBuffer>
#include <QCoroNetworkReply>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace kovra::backend::hosted {

namespace {

// Built outside the coroutine body (g++ 12 and lambdas inside coroutines).
void armLimit(QTimer &limit, QNetworkReply *reply, bool *timedOut)
{
    QObject::connect(&limit, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
}

} // namespace

QByteArray RestReply::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

RestRequest jsonPost(const QUrl &url, const QJsonObject &body)
{
    RestRequest request;
    request.url = url;
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return request;
}

QUrl joinUrl(const QString &base, const QString &path)
{
    QString b = base;
    while (b.endsWith(QLatin1Char('/')))
        b.chop(1);
    if (!path.startsWith(QLatin1Char('/')))
        b += QLatin1Char('/');
    return QUrl(b + path);
}

QCoro::Task<RestReply> exchange(QNetworkAccessManager &network, RestRequest request)
{
    QNetworkRequest r(request.url);
    if (!request.contentType.isEmpty())
        r.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);
    for (const auto &[name, value] : request.headers)
        r.setRawHeader(name, value);
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    QTimer limit;
    limit.setSingleShot(true);
    bool timedOut = false;
    QNetworkReply *reply = network.sendCustomRequest(r, request.method, request.body);
    armLimit(limit, reply, &timedOut);
    limit.start(std::max(request.timeoutMs, 1));
    co_await reply;
    limit.stop();
    reply->deleteLater(); // the coroutine resumes inside the reply's finished signal

    RestReply answer;
    answer.timedOut = timedOut;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    answer.status = (!timedOut && status.isValid()) ? status.toInt() : 0;
    if (!answer.answered())
        co_return answer;
    answer.rawBody = reply->readAll();
    answer.headers = reply->rawHeaderPairs();
    const QJsonDocument doc = QJsonDocument::fromJson(answer.rawBody);
    if (doc.isObject())
        answer.body = doc.object();
    co_return answer;
}

} // namespace kovra::backend::hosted
