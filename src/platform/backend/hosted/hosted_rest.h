#pragma once
// One JSON exchange with a hosted service's REST endpoint: a POST of a JSON
// object (or of a form), the answer's status and JSON body, within a time
// limit. The hosted sign-in and storage clients send every request through
// it, so that "no answer", "too late" and "answered with an error" are told
// apart the same way everywhere. The request's body and headers are never
// logged: they carry passwords and tokens.
#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QUrl>

class QNetworkAccessManager;

namespace kovra::backend::hosted {

struct RestReply
{
    // The HTTP status; 0 when no answer came (refused, unreachable, reset).
    int status = 0;
    bool timedOut = false;
    // The answer's body when it is a JSON object; empty otherwise.
    QJsonObject body;
    QByteArray rawBody;
    QList<QPair<QByteArray, QByteArray>> headers;

    bool answered() const { return status > 0; }
    // A header of the answer, whatever the case of its name; empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool ok() const { return status >= 200 && status < 300; }
};

struct RestRequest
{
    QUrl url;
    QByteArray method = QByteArrayLiteral("POST");
    QByteArray body;
    QByteArray contentType = QByteArrayLiteral("application/json");
    QList<QPair<QByteArray, QByteArray>> headers;
    int timeoutMs = 20000;
};

// A POST of this object as JSON.
RestRequest jsonPost(const QUrl &url, const QJsonObject &body);

// Sends the request; never throws for network failures (they are in the reply).
QCoro::Task<RestReply> exchange(QNetworkAccessManager &network, RestRequest request);

// "https://service.example" + "/v1/x" without a doubled or missing slash.
QUrl joinUrl(const QString &base, const QString &path);

} // namespace kovra::backend::hosted
