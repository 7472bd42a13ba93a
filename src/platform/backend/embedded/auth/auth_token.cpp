#include "platform/backend/embedded/auth/auth_token.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <cstring>

namespace kovra::backend::authtoken {

namespace {

QByteArray hs256(const QByteArray &signingInput, const QByteArray &key)
{
    return QMessageAuthenticationCode::hash(signingInput, key, QCryptographicHash::Sha256);
}

std::optional<QJsonObject> jsonObject(const QByteArray &part)
{
    const auto bytes = fromBase64Url(part);
    if (!bytes)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

} // namespace

QByteArray toBase64Url(const QByteArray &data)
{
    return data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

std::optional<QByteArray> fromBase64Url(const QByteArray &text)
{
    for (const char c : text) {
        const bool allowed =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!allowed)
            return std::nullopt;
    }
    if (text.size() % 4 == 1)
        return std::nullopt;
    auto decoded =
        QByteArray::fromBase64Encoding(text, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    // Compared whole whatever differs (the length is no secret), eight bytes
    // at a time: a session's token comes with every request.
    if (a.size() != b.size())
        return false;
    const char *pa = a.constData();
    const char *pb = b.constData();
    const size_t n = size_t(a.size());
    quint64 diff = 0;
    size_t i = 0;
    for (; i + sizeof(quint64) <= n; i += sizeof(quint64)) {
        quint64 x, y;
        std::memcpy(&x, pa + i, sizeof x);
        std::memcpy(&y, pb + i, sizeof y);
        diff |= x ^ y;
    }
    for (; i < n; ++i)
        diff |= quint64(static_cast<unsigned char>(pa[i] ^ pb[i]));
    return diff == 0;
}

QString sign(const QJsonObject &payload, const QByteArray &key)
{
    static const QByteArray header =
        toBase64Url(QJsonDocument(QJsonObject{{QStringLiteral("alg"), QStringLiteral("HS256")},
                                              {QStringLiteral("typ"), QStringLiteral("JWT")}})
                        .toJson(QJsonDocument::Compact));
    const QByteArray signingInput = header + '.' + toBase64Url(QJsonDocument(payload).toJson(QJsonDocument::Compact));
    return QString::fromLatin1(signingInput + '.' + toBase64Url(hs256(signingInput, key)));
}

std::optional<DecodedToken> decode(const QString &token)
{
    const QByteArray bytes = token.toLatin1();
    if (bytes.size() != token.size())
        return std::nullopt;
    const QList<QByteArray> parts = bytes.split('.');
    if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty() || parts[2].isEmpty())
        return std::nullopt;
    auto header = jsonObject(parts[0]);
    auto payload = jsonObject(parts[1]);
    if (!header || !payload)
        return std::nullopt;
    if (header->value(QStringLiteral("alg")).toString() != QLatin1String("HS256"))
        return std::nullopt;
    return DecodedToken{*header, *payload};
}

std::optional<DecodedToken> decodeVerified(const QString &token, const QByteArray &key)
{
    auto decoded = decode(token);
    if (!decoded)
        return std::nullopt;
    const QByteArray bytes = token.toLatin1();
    const qsizetype lastDot = bytes.lastIndexOf('.');
    const QByteArray expected = toBase64Url(hs256(bytes.left(lastDot), key));
    if (!constantTimeEquals(expected, bytes.mid(lastDot + 1)))
        return std::nullopt;
    return decoded;
}

} // namespace kovra::backend::authtoken
