#include "models/whatsapp_template.h"

#include <QRegularExpression>
#include <QSet>

namespace kovra {

namespace {

QString texteDe(const QVariant &v)
{
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

const QRegularExpression &motifVariable()
{
    static const QRegularExpression re(QStringLiteral("\\{\\{\\s*(\\d+)\\s*\\}\\}"));
    return re;
}

} // namespace

TemplateException::TemplateException(QString message) : message_(std::move(message)), what_(message_.toUtf8()) {}

WhatsAppTemplate WhatsAppTemplate::fromMap(const QVariantMap &m)
{
    WhatsAppTemplate t;
    t.name = texteDe(m.value(QStringLiteral("name")));
    const QString statut = texteDe(m.value(QStringLiteral("status")));
    if (!statut.isEmpty())
        t.status = statut;
    t.language = texteDe(m.value(QStringLiteral("language")));
    for (const QVariant &c : m.value(QStringLiteral("components")).toList())
        if (c.typeId() == QMetaType::QVariantMap)
            t.components.append(c.toMap());
    return t;
}

static std::optional<QString> composant(const QList<QVariantMap> &components, const QString &type)
{
    for (const QVariantMap &c : components)
        if (texteDe(c.value(QStringLiteral("type"))).toUpper() == type)
            return texteDe(c.value(QStringLiteral("text")));
    return std::nullopt;
}

QString WhatsAppTemplate::bodyText() const
{
    return composant(components, QStringLiteral("BODY")).value_or(QString());
}

std::optional<QString> WhatsAppTemplate::headerText() const
{
    return composant(components, QStringLiteral("HEADER"));
}

std::optional<QString> WhatsAppTemplate::footerText() const
{
    return composant(components, QStringLiteral("FOOTER"));
}

QStringList WhatsAppTemplate::buttonLabels() const
{
    QStringList out;
    for (const QVariantMap &c : components) {
        if (texteDe(c.value(QStringLiteral("type"))).toUpper() != QLatin1String("BUTTONS"))
            continue;
        for (const QVariant &b : c.value(QStringLiteral("buttons")).toList()) {
            const QVariantMap bouton = b.toMap();
            QString libelle = texteDe(bouton.value(QStringLiteral("text")));
            if (libelle.isEmpty())
                libelle = texteDe(bouton.value(QStringLiteral("phone_number")));
            if (libelle.isEmpty())
                libelle = texteDe(bouton.value(QStringLiteral("url")));
            if (!libelle.isEmpty())
                out.append(libelle);
        }
    }
    return out;
}

int WhatsAppTemplate::variableCount() const
{
    QSet<QString> vues;
    auto it = motifVariable().globalMatch(bodyText());
    while (it.hasNext())
        vues.insert(it.next().captured(0));
    return int(vues.size());
}

QString WhatsAppTemplate::fillVariables(const QString &text, const QStringList &values)
{
    if (values.isEmpty())
        return text;
    QString out;
    qsizetype depuis = 0;
    auto it = motifVariable().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const int i = m.captured(1).toInt();
        out += text.mid(depuis, m.capturedStart() - depuis);
        out += i >= 1 && i <= values.size() ? values.at(i - 1) : m.captured(0);
        depuis = m.capturedEnd();
    }
    out += text.mid(depuis);
    return out;
}

} // namespace kovra
