#pragma once
// One act of assistance given to a customer, on site or at a distance,
// recorded against the customer's conversation
// (tenants/<t>/interventions/<id>), and the workspace's setting for telling
// the customer (tenants/<t>/automations/interventions).
#include <QDateTime>
#include <QString>
#include <QVariantMap>

namespace kovra {

struct Intervention
{
    QString id;
    QString conversationId;
    QString clientName;
    QString phone;
    QString mode = QStringLiteral("sur_place"); // "sur_place" or "distance"
    QString description;
    QString byUid;
    QString byName;
    QDateTime at;

    // Texts with their defaults; "at" the stored time, the present for
    // anything else.
    static Intervention fromMap(const QString &id, const QVariantMap &data);
    // The description trimmed; "at" as a date-time (a timestamp once stored).
    QVariantMap toMap() const;
    // "À distance" only for exactly "distance".
    QString modeLabel() const;
};

struct ReglagesInterventions
{
    bool notify = true; // only a stored false turns it off
    QString templateLang;
    QString templateName;

    static ReglagesInterventions fromMap(const QVariantMap &data);
};

} // namespace kovra
