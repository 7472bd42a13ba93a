#include "services/update/version_distante.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>
#include <algorithm>
#include <limits>

namespace kovra {

namespace {

QString texte(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Whole numbers without a decimal part, as they were written.
        if (d == static_cast<double>(static_cast<qint64>(d)))
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', 17);
    }
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

qint64 entier(const QJsonValue &v)
{
    bool ok = false;
    const qint64 n = texte(v).trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

int entier32(const QJsonValue &v)
{
    const qint64 n = entier(v);
    return n > std::numeric_limits<int>::max() || n < std::numeric_limits<int>::min() ? 0 : static_cast<int>(n);
}

bool booleen(const QJsonValue &v)
{
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toDouble() == 1.0;
    if (v.isString()) {
        const QString s = v.toString();
        return s == QLatin1String("1") || s == QLatin1String("true") || s == QLatin1String("oui");
    }
    return false;
}

QList<qint64> nombres(const QString &version)
{
    static const QRegularExpression separateurs(QStringLiteral("[^0-9]+"));
    QList<qint64> resultat;
    for (const QString &morceau : version.split(separateurs, Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 n = morceau.toLongLong(&ok);
        resultat.append(ok ? n : 0);
    }
    return resultat;
}

} // namespace

VersionDistante VersionDistante::fromJson(const QJsonObject &json)
{
    VersionDistante v;
    v.version = texte(json.value(QLatin1String("version")));
    v.build = entier32(json.value(QLatin1String("build")));
    v.url = texte(json.value(QLatin1String("url")));
    const QString empreinte = texte(json.value(QLatin1String("sha256"))).trimmed().toLower();
    if (empreinte.size() == 64)
        v.sha256 = empreinte;
    v.taille = entier(json.value(QLatin1String("taille")));
    v.notes = texte(json.value(QLatin1String("notes")));
    v.obligatoire = booleen(json.value(QLatin1String("obligatoire")));
    v.buildMin = entier32(json.value(QLatin1String("build_min")));
    v.date = texte(json.value(QLatin1String("date")));
    const QJsonValue canal = json.value(QLatin1String("canal"));
    if (!canal.isUndefined() && !canal.isNull())
        v.canal = texte(canal);
    return v;
}

VersionDistante VersionDistante::rienDePublie()
{
    VersionDistante v;
    v.url = QStringLiteral("-");
    return v;
}

QString megaOctets(qint64 octets)
{
    return QString::number(static_cast<double>(octets) / 1048576.0, 'f', 1);
}

QString VersionDistante::tailleLisible() const
{
    if (taille < 1)
        return {};
    const double mo = static_cast<double>(taille) / 1048576.0;
    return QString::number(mo, 'f', mo < 10.0 ? 1 : 0) + QStringLiteral(" Mo");
}

int comparerVersions(const QString &a, const QString &b)
{
    const QList<qint64> na = nombres(a);
    const QList<qint64> nb = nombres(b);
    const qsizetype n = std::max(na.size(), nb.size());
    for (qsizetype i = 0; i < n; ++i) {
        const qint64 x = i < na.size() ? na[i] : 0;
        const qint64 y = i < nb.size() ? nb[i] : 0;
        if (x != y)
            return x > y ? 1 : -1;
    }
    return 0;
}

} // namespace kovra
