#include "models/intervention.h"

#include "models/map_fields.h"

namespace kovra {

namespace {

QString texte(const QVariantMap &m, const QString &key, const QString &defaut = {})
{
    const QVariant v = m.value(key);
    return fields::isNull(v) ? defaut : fields::textForm(v);
}

} // namespace

Intervention Intervention::fromMap(const QString &id, const QVariantMap &data)
{
    Intervention i;
    i.id = id;
    i.conversationId = texte(data, QStringLiteral("conversationId"));
    i.clientName = texte(data, QStringLiteral("clientName"));
    i.phone = texte(data, QStringLiteral("phone"));
    i.mode = texte(data, QStringLiteral("mode"), QStringLiteral("sur_place"));
    i.description = texte(data, QStringLiteral("description"));
    i.byUid = texte(data, QStringLiteral("byUid"));
    i.byName = texte(data, QStringLiteral("byName"));
    const QVariant at = data.value(QStringLiteral("at"));
    i.at = at.typeId() == QMetaType::QDateTime && at.toDateTime().isValid() ? at.toDateTime()
                                                                             : QDateTime::currentDateTime();
    return i;
}

QVariantMap Intervention::toMap() const
{
    return {{QStringLiteral("conversationId"), conversationId},
            {QStringLiteral("clientName"), clientName},
            {QStringLiteral("phone"), phone},
            {QStringLiteral("mode"), mode},
            {QStringLiteral("description"), description.trimmed()},
            {QStringLiteral("byUid"), byUid},
            {QStringLiteral("byName"), byName},
            {QStringLiteral("at"), at}};
}

QString Intervention::modeLabel() const
{
    return mode == QLatin1String("distance") ? QStringLiteral("À distance") : QStringLiteral("Sur place");
}

ReglagesInterventions ReglagesInterventions::fromMap(const QVariantMap &data)
{
    ReglagesInterventions r;
    r.notify = fields::isNotFalse(data.value(QStringLiteral("notifyClient")));
    r.templateName = texte(data, QStringLiteral("templateName"));
    r.templateLang = texte(data, QStringLiteral("templateLang"));
    return r;
}

} // namespace kovra
