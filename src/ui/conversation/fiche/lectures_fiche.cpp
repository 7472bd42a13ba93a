#include "ui/conversation/fiche/lectures_fiche.h"

#include "models/map_fields.h"
#include "models/number_fields.h"

#include <QLocale>
#include <cmath>
#include <optional>

namespace kovra::fiche {

namespace {

const QLocale &fr()
{
    static const QLocale l(QLocale::French, QLocale::France);
    return l;
}

std::optional<QDateTime> isoDe(QString t)
{
    t = t.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (t.size() > 10 && t.at(10) == QLatin1Char(' '))
        t[10] = QLatin1Char('T');
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(t, Qt::ISODate);
    if (dt.isValid())
        return dt.toLocalTime();
    const QDate d = QDate::fromString(t, Qt::ISODate);
    if (d.isValid())
        return d.startOfDay();
    return std::nullopt;
}

} // namespace

QString s(const QVariant &v)
{
    return fields::isNull(v) ? QString() : fields::textForm(v).trimmed();
}

qint64 entier(const QVariant &v)
{
    if (!fields::isNumber(v))
        return 0;
    const double d = std::trunc(v.toDouble());
    return std::isfinite(d) && std::fabs(d) < 9e18 ? qint64(d) : 0;
}

QString entierOuVide(const QVariant &v)
{
    return fields::isNumber(v) ? QString::number(entier(v)) : QString();
}

QVariantMap carte(const QVariant &v)
{
    return fields::isMap(v) ? v.toMap() : QVariantMap{};
}

QVariantList liste(const QVariant &v)
{
    return fields::isList(v) ? v.toList() : QVariantList{};
}

QString jour(const QDateTime &t)
{
    return fr().toString(t.toLocalTime(), QStringLiteral("d MMM yyyy"));
}

QString moment(const QDateTime &t)
{
    return fr().toString(t.toLocalTime(), QStringLiteral("d MMM yyyy · HH:mm"));
}

QString nombre(double v)
{
    if (!std::isfinite(v))
        return QString();
    QString t = fr().toString(v, 'f', 3);
    const QChar virgule = fr().decimalPoint().at(0);
    if (t.contains(virgule)) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(virgule))
            t.chop(1);
    }
    if (t == QLatin1String("-0"))
        t = QStringLiteral("0");
    return t;
}

QString date(const QVariant &v)
{
    const qint64 ms = entier(v);
    return ms >= 1 ? jour(QDateTime::fromMSecsSinceEpoch(ms)) : QString();
}

QString dateAgo(const QVariant &v, const QDateTime &maintenant)
{
    const qint64 ms = entier(v);
    if (ms < 1)
        return QString();
    return QStringLiteral("%1 (%2)").arg(date(v), ago(QDateTime::fromMSecsSinceEpoch(ms), maintenant));
}

QString texteDate(const QString &texte)
{
    const std::optional<QDateTime> t = isoDe(texte);
    return t ? jour(*t) : texte;
}

QString texteDateAgo(const QVariant &v, const QDateTime &maintenant)
{
    const QString t = s(v);
    if (t.isEmpty())
        return QString();
    const std::optional<QDateTime> dt = isoDe(t);
    if (!dt)
        return t;
    return QStringLiteral("%1 (%2)").arg(moment(*dt), ago(*dt, maintenant));
}

QString ago(const QDateTime &t, const QDateTime &maintenant)
{
    const qint64 ecart = t.msecsTo(maintenant);
    const qint64 minutes = ecart / 60000;
    if (minutes < 1)
        return QStringLiteral("à l'instant");
    if (minutes < 60)
        return QStringLiteral("il y a %1 min").arg(minutes);
    const qint64 heures = minutes / 60;
    if (heures < 24)
        return QStringLiteral("il y a %1 h").arg(heures);
    const qint64 jours = heures / 24;
    if (jours < 31)
        return QStringLiteral("il y a %1 j").arg(jours);
    const qint64 mois = qint64(std::llround(double(jours) / 30.44));
    if (mois >= 12)
        return QStringLiteral("il y a %1 an(s)").arg(std::llround(double(jours) / 365.25));
    return QStringLiteral("il y a %1 mois").arg(mois);
}

QString montants(const QVariantMap &m)
{
    QStringList parts;
    for (auto it = m.cbegin(); it != m.cend(); ++it) {
        const double v = fields::isNumber(it.value()) ? it.value().toDouble() : 0.0;
        parts << nombre(v) + QLatin1Char(' ') + it.key();
    }
    return parts.join(QStringLiteral(" · "));
}

QString libelleContrat(const QVariantMap &contrat)
{
    const QString etat = s(contrat.value(QStringLiteral("etat")));
    const QString canal = s(contrat.value(QStringLiteral("canal")));
    if (etat == QLatin1String("signe")) {
        const QString le = date(contrat.value(QStringLiteral("signeLe")));
        return QStringLiteral("Signé le ") + (le.isEmpty() ? QStringLiteral("-") : le);
    }
    if (etat == QLatin1String("envoye")) {
        QString out = QStringLiteral("Envoyé");
        if (!canal.isEmpty())
            out += QStringLiteral(" (%1)").arg(canal);
        const QString le = date(contrat.value(QStringLiteral("envoyeLe")));
        if (!le.isEmpty())
            out += QStringLiteral(" le ") + le;
        return out + QStringLiteral(" · non signé");
    }
    const QString le = date(contrat.value(QStringLiteral("creeLe")));
    return QStringLiteral("Généré le ") + (le.isEmpty() ? QStringLiteral("-") : le) + QStringLiteral(" · non envoyé");
}

QColor couleurContrat(const QString &etat)
{
    return etat == QLatin1String("signe") ? kVert : kOrange;
}

QString statutTicket(const QString &stocke)
{
    static const QHash<QString, QString> libelles{
        {QStringLiteral("nouveau"), QStringLiteral("Nouveau")},
        {QStringLiteral("pris_en_charge"), QStringLiteral("Pris en charge")},
        {QStringLiteral("en_cours"), QStringLiteral("En cours")},
        {QStringLiteral("attente_client"), QStringLiteral("En attente client")},
        {QStringLiteral("a_confirmer"), QStringLiteral("À confirmer")},
        {QStringLiteral("ferme"), QStringLiteral("Fermé")},
        {QStringLiteral("annule"), QStringLiteral("Annulé")},
    };
    return libelles.value(stocke, stocke);
}

} // namespace kovra::fiche
