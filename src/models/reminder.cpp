#include "models/reminder.h"

namespace kovra {

namespace {

QString texte(const QVariantMap &m, const QString &cle)
{
    const QVariant v = m.value(cle);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

std::optional<QDateTime> instant(const QVariantMap &m, const QString &cle)
{
    const QVariant v = m.value(cle);
    if (v.typeId() != QMetaType::QDateTime)
        return std::nullopt;
    const QDateTime t = v.toDateTime();
    if (!t.isValid())
        return std::nullopt;
    return t.toLocalTime();
}

} // namespace

QString motCanal(ReminderChannel canal)
{
    switch (canal) {
    case ReminderChannel::email:
        return QStringLiteral("email");
    case ReminderChannel::whatsapp:
        return QStringLiteral("whatsapp");
    case ReminderChannel::manual:
        break;
    }
    return QStringLiteral("manual");
}

QString libelleCanal(ReminderChannel canal)
{
    switch (canal) {
    case ReminderChannel::email:
        return QStringLiteral("E-mail automatique");
    case ReminderChannel::whatsapp:
        return QStringLiteral("WhatsApp automatique");
    case ReminderChannel::manual:
        break;
    }
    return QStringLiteral("À faire moi-même");
}

ReminderChannel canalDepuisMot(const QString &mot)
{
    if (mot == QLatin1String("email"))
        return ReminderChannel::email;
    if (mot == QLatin1String("whatsapp"))
        return ReminderChannel::whatsapp;
    return ReminderChannel::manual;
}

QString motStatut(ReminderStatus statut)
{
    switch (statut) {
    case ReminderStatus::done:
        return QStringLiteral("done");
    case ReminderStatus::skipped:
        return QStringLiteral("skipped");
    case ReminderStatus::failed:
        return QStringLiteral("failed");
    case ReminderStatus::canceled:
        return QStringLiteral("canceled");
    case ReminderStatus::pending:
        break;
    }
    return QStringLiteral("pending");
}

ReminderStatus statutDepuisMot(const QString &mot)
{
    for (ReminderStatus s : {ReminderStatus::done, ReminderStatus::skipped, ReminderStatus::failed,
                             ReminderStatus::canceled})
        if (mot == motStatut(s))
            return s;
    return ReminderStatus::pending;
}

ReminderException::ReminderException(QString message) : message_(std::move(message)), what_(message_.toUtf8()) {}

Reminder Reminder::fromDoc(const QString &id, const QVariantMap &d, const QDateTime &maintenant)
{
    Reminder r;
    r.id = id;
    r.conversationId = texte(d, QStringLiteral("conversationId"));
    r.contactName = texte(d, QStringLiteral("contactName"));
    r.phone = texte(d, QStringLiteral("phone"));
    r.email = texte(d, QStringLiteral("email"));
    r.city = texte(d, QStringLiteral("city"));
    r.channel = canalDepuisMot(texte(d, QStringLiteral("channel")));
    r.status = statutDepuisMot(texte(d, QStringLiteral("status")));
    r.dueAt = instant(d, QStringLiteral("dueAt")).value_or(maintenant);
    r.note = texte(d, QStringLiteral("note"));
    r.assignedTo = texte(d, QStringLiteral("assignedTo"));
    r.outcome = texte(d, QStringLiteral("outcome"));
    r.error = texte(d, QStringLiteral("error"));
    const QVariant autoSent = d.value(QStringLiteral("auto"));
    r.autoSent = autoSent.typeId() == QMetaType::Bool && autoSent.toBool();
    r.closedAt = instant(d, QStringLiteral("closedAt"));
    r.closedByName = texte(d, QStringLiteral("closedByName"));
    r.sentAt = instant(d, QStringLiteral("sentAt"));
    r.templateName = texte(d, QStringLiteral("templateName"));
    r.canceledAt = instant(d, QStringLiteral("canceledAt"));
    r.canceledByName = texte(d, QStringLiteral("canceledByName"));
    return r;
}

QString Reminder::displayName() const
{
    for (const QString *t : {&contactName, &phone, &email})
        if (!t->isEmpty())
            return *t;
    return conversationId;
}

bool Reminder::isOverdue(const QDateTime &maintenant) const
{
    return status == ReminderStatus::pending && dueAt < maintenant;
}

QString dureeEnMots(qint64 ecartMs)
{
    const qint64 abs = ecartMs < 0 ? -ecartMs : ecartMs;
    const qint64 m = abs / 60000;
    const qint64 h = m / 60;
    const qint64 d = h / 24;
    if (m < 1)
        return QStringLiteral("moins d'une minute");
    if (m < 60)
        return QStringLiteral("%1 min").arg(m);
    if (h < 24)
        return m % 60 == 0 ? QStringLiteral("%1 h").arg(h)
                           : QStringLiteral("%1 h %2").arg(h).arg(m % 60, 2, 10, QLatin1Char('0'));
    if (d < 31)
        return h % 24 == 0 ? QStringLiteral("%1 j").arg(d) : QStringLiteral("%1 j %2 h").arg(d).arg(h % 24);
    return d % 30 == 0 ? QStringLiteral("%1 mois").arg(d / 30) : QStringLiteral("%1 mois %2 j").arg(d / 30).arg(d % 30);
}

QString Reminder::countdownLabel(const QDateTime &maintenant) const
{
    const qint64 ecart = maintenant.msecsTo(dueAt);
    return (ecart >= 0 ? QStringLiteral("dans ") : QStringLiteral("en retard de ")) + dureeEnMots(ecart);
}

bool Reminder::correspond(const QString &recherche) const
{
    const QString q = recherche.trimmed().toLower();
    if (q.isEmpty())
        return true;
    return contactName.toLower().contains(q) || phone.toLower().contains(q) || email.toLower().contains(q);
}

} // namespace kovra
