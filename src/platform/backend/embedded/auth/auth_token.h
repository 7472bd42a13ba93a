#pragma once
// Signed three-part tokens (JSON Web Tokens, HS256): base64url(header) "."
// base64url(payload) "." base64url(HMAC-SHA256 of the first two parts).
// Used by the embedded sign-in server to mint and check tokens, and by its
// client to read the claims of the tokens it holds.
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace kovra::backend::authtoken {

QByteArray toBase64Url(const QByteArray &data);
// Strict: characters outside the base64url alphabet give nothing.
std::optional<QByteArray> fromBase64Url(const QByteArray &text);

// Byte comparison whose time does not depend on where the inputs differ.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

QString sign(const QJsonObject &payload, const QByteArray &key);

struct DecodedToken
{
    QJsonObject header;
    QJsonObject payload;
};

// Checks the shape only (three parts, JSON objects, alg HS256); no signature check.
std::optional<DecodedToken> decode(const QString &token);

// Shape plus signature; nothing when either is wrong.
std::optional<DecodedToken> decodeVerified(const QString &token, const QByteArray &key);

} // namespace kovra::backend::authtoken
