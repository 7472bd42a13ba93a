#pragma once
// One WhatsApp message template of the workspace as the "listTemplates"
// function reports it (TemplateRepository::list builds the list). Every
// feature that writes to customers outside the 24-hour window picks a
// template from that list and reads it through this record: its texts, the
// number of its body variables, their filling, its dynamic link button.
//
// Immutable and never written back: templates are created, edited and
// deleted by server functions only. The components are kept as received
// (maps of the template API, "type" HEADER/BODY/FOOTER/BUTTONS), so keys
// this record does not read are kept too.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace kovra {

struct WhatsAppTemplate
{
    std::optional<QString> id;
    QString name;
    QString status = QStringLiteral("PENDING");
    QString category = QStringLiteral("UTILITY");
    QString language;
    std::optional<QString> rejectedReason;
    QList<QVariantMap> components;

    // A key holding a value of the wrong kind (a number for a text,
    // components that are not a list, a component that is not a map) throws
    // RecordTypeError; absent or null keys take their defaults.
    static WhatsAppTemplate fromMap(const QVariantMap &m);

    bool approuve() const { return status.toUpper() == QLatin1String("APPROVED"); }

    // The first component whose "type", upper-cased, is `type` (given in
    // upper case); null when none. A component without a type never matches.
    const QVariantMap *component(const QString &type) const;

    QString bodyText() const;                   // empty without a body text
    std::optional<QString> headerText() const;  // none for a media header
    std::optional<QString> footerText() const;
    QString headerFormat() const;               // upper case; empty without one
    bool veutImage() const { return headerFormat() == QLatin1String("IMAGE"); }
    // One label per button map: its "text", else "phone_number", else "url"
    // (the first present and not null, in text form); empty labels dropped.
    QStringList buttonLabels() const;
    // Distinct variable markers of the body, compared as written: "{{1}}"
    // and "{{ 1 }}" count twice. Gaps are not looked for.
    int variableCount() const;

    // The marker of number i (1 to the number of values) replaced by the
    // i-th value, taken literally, one number after the other (a value
    // holding "{{2}}" is filled by the second step). No values: unchanged.
    static QString fillVariables(const QString &text, const QStringList &values);
    QString renderBody(const QStringList &values) const { return fillVariables(bodyText(), values); }
    // None without a text header; the header takes the body's values.
    std::optional<QString> renderHeader(const QStringList &values) const;

    // Position in the BUTTONS list (every button counted) of the first URL
    // button whose address holds exactly "{{1}}"; none otherwise.
    std::optional<int> dynamicUrlButtonIndex() const;
    std::optional<QString> dynamicUrlButtonUrl() const;
};

} // namespace kovra
