#pragma once
// The advertisement a conversation came from (a click-to-chat ad).
#include <QString>
#include <QVariantMap>
#include <optional>

namespace kovra {

struct AdReferral
{
    std::optional<QString> sourceId;
    std::optional<QString> sourceType;
    std::optional<QString> sourceUrl;
    std::optional<QString> mediaType;
    QString headline;
    QString body;

    // The four source keys as texts or null, "headline" and "body" empty when
    // missing; a value of another kind throws RecordTypeError.
    static AdReferral fromMap(const QVariantMap &map);

    // The trimmed headline, else the trimmed body, else "Publicité".
    QString title() const;

    bool operator==(const AdReferral &) const = default;
};

} // namespace kovra
