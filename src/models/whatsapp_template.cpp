#include "models/whatsapp_template.h"

#include "models/map_fields.h"

#include <QRegularExpression>
#include <QSet>

namespace kovra {

namespace {

const QString kRecord = QStringLiteral("WhatsAppTemplate");

// A value read as text where the template API may put anything: null and
// absent give none, any other value its text form.
std::optional<QString> enTexte(const QVariant &v)
{
    if (fields::isNull(v))
        return std::nullopt;
    return fields::textForm(v);
}

QString texteDuComposant(const QVariantMap *c, const QString &cle)
{
    if (!c)
        return {};
    const QVariant v = c->value(cle);
    return fields::isText(v) ? v.toString() : QString();
}

std::optional<QString> texteOptionnel(const QVariantMap *c, const QString &cle)
{
    if (!c)
        return std::nullopt;
    const QVariant v = c->value(cle);
    if (!fields::isText(v))
        return std::nullopt;
    return v.toString();
}

// The BUTTONS list as received: positions count every element.
QVariantList boutons(const QVariantMap *c)
{
    if (!c)
        return {};
    const QVariant liste = c->value(QStringLiteral("buttons"));
    return fields::isList(liste) ? liste.toList() : QVariantList();
}

const QRegularExpression &motifVariable()
{
    static const QRegularExpression re(QStringLiteral("\\{\\{\\s*\\d+\\s*\\}\\}"));
    return re;
}

} // namespace

WhatsAppTemplate WhatsAppTemplate::fromMap(const QVariantMap &m)
{
    WhatsAppTemplate t;
    t.id = fields::optionalText(m, QStringLiteral("id"), kRecord);
    t.name = fields::text(m, QStringLiteral("name"), kRecord);
    t.status = fields::text(m, QStringLiteral("status"), kRecord, QStringLiteral("PENDING"));
    t.category = fields::text(m, QStringLiteral("category"), kRecord, QStringLiteral("UTILITY"));
    t.language = fields::text(m, QStringLiteral("language"), kRecord);
    t.rejectedReason = fields::optionalText(m, QStringLiteral("rejected_reason"), kRecord);
    const QVariant composants = m.value(QStringLiteral("components"));
    if (!fields::isNull(composants)) {
        if (!fields::isList(composants))
            throw RecordTypeError(kRecord, QStringLiteral("components"), QStringLiteral("une liste"));
        for (const QVariant &c : composants.toList()) {
            if (!fields::isMap(c))
                throw RecordTypeError(kRecord, QStringLiteral("components"), QStringLiteral("une liste d'objets"));
            t.components.append(c.toMap());
        }
    }
    return t;
}

const QVariantMap *WhatsAppTemplate::component(const QString &type) const
{
    for (const QVariantMap &c : components) {
        const std::optional<QString> sien = enTexte(c.value(QStringLiteral("type")));
        if (sien && sien->toUpper() == type)
            return &c;
    }
    return nullptr;
}

QString WhatsAppTemplate::bodyText() const
{
    return texteDuComposant(component(QStringLiteral("BODY")), QStringLiteral("text"));
}

std::optional<QString> WhatsAppTemplate::headerText() const
{
    return texteOptionnel(component(QStringLiteral("HEADER")), QStringLiteral("text"));
}

std::optional<QString> WhatsAppTemplate::footerText() const
{
    return texteOptionnel(component(QStringLiteral("FOOTER")), QStringLiteral("text"));
}

QString WhatsAppTemplate::headerFormat() const
{
    const QVariantMap *tete = component(QStringLiteral("HEADER"));
    if (!tete)
        return {};
    return enTexte(tete->value(QStringLiteral("format"))).value_or(QString()).toUpper();
}

QStringList WhatsAppTemplate::buttonLabels() const
{
    static const QStringList cles{QStringLiteral("text"), QStringLiteral("phone_number"), QStringLiteral("url")};
    QStringList out;
    for (const QVariant &element : boutons(component(QStringLiteral("BUTTONS")))) {
        if (!fields::isMap(element))
            continue;
        const QVariantMap b = element.toMap();
        QString libelle;
        for (const QString &cle : cles) {
            if (const std::optional<QString> v = enTexte(b.value(cle))) {
                libelle = *v;
                break;
            }
        }
        if (!libelle.isEmpty())
            out.append(libelle);
    }
    return out;
}

int WhatsAppTemplate::variableCount() const
{
    QSet<QString> vus;
    auto it = motifVariable().globalMatch(bodyText());
    while (it.hasNext())
        vus.insert(it.next().captured(0));
    return int(vus.size());
}

QString WhatsAppTemplate::fillVariables(const QString &text, const QStringList &values)
{
    QString out = text;
    for (int i = 1; i <= values.size(); ++i) {
        const QRegularExpression re(QStringLiteral("\\{\\{\\s*%1\\s*\\}\\}").arg(i));
        QString suite;
        qsizetype depuis = 0;
        auto it = re.globalMatch(out);
        if (!it.hasNext())
            continue;
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            suite += QStringView(out).mid(depuis, m.capturedStart() - depuis);
            suite += values.at(i - 1);
            depuis = m.capturedEnd();
        }
        suite += QStringView(out).mid(depuis);
        out = std::move(suite);
    }
    return out;
}

std::optional<QString> WhatsAppTemplate::renderHeader(const QStringList &values) const
{
    const std::optional<QString> tete = headerText();
    if (!tete)
        return std::nullopt;
    return fillVariables(*tete, values);
}

std::optional<int> WhatsAppTemplate::dynamicUrlButtonIndex() const
{
    const QVariantList liste = boutons(component(QStringLiteral("BUTTONS")));
    for (int i = 0; i < liste.size(); ++i) {
        if (!fields::isMap(liste.at(i)))
            continue;
        const QVariantMap b = liste.at(i).toMap();
        const QString type = enTexte(b.value(QStringLiteral("type"))).value_or(QString()).toUpper();
        const QString url = enTexte(b.value(QStringLiteral("url"))).value_or(QString());
        if (type == QLatin1String("URL") && url.contains(QLatin1String("{{1}}")))
            return i;
    }
    return std::nullopt;
}

std::optional<QString> WhatsAppTemplate::dynamicUrlButtonUrl() const
{
    const std::optional<int> i = dynamicUrlButtonIndex();
    if (!i)
        return std::nullopt;
    return enTexte(boutons(component(QStringLiteral("BUTTONS"))).at(*i).toMap().value(QStringLiteral("url")))
        .value_or(QString());
}

} // namespace kovra
