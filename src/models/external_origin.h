#pragma once
// Where a conversation that started outside the inbox came from (a template
// sent by a campaign, for example), as stored in its JSON.
#include <QString>
#include <QVariantMap>

namespace kovra {

struct ExternalOrigin
{
    QString templateName;
    QString description;

    // True when the description holds something besides blanks.
    bool hasContext() const { return !description.trimmed().isEmpty(); }

    // "templateName" and "description", each empty when missing or null;
    // another kind throws RecordTypeError.
    static ExternalOrigin fromMap(const QVariantMap &map);

    bool operator==(const ExternalOrigin &) const = default;
};

} // namespace kovra
