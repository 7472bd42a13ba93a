#include "models/message_extras.h"

#include "utils/app_config.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QSettings>
#include <QUrlQuery>
#include <cmath>
#include <numbers>

namespace kovra {

namespace {

QString lireHote(const char *variable, QSettings &ini, const QString &cle, const QString &defaut)
{
    QString valeur = qEnvironmentVariable(variable).trimmed();
    if (valeur.isEmpty())
        valeur = ini.value(QStringLiteral("cartes/") + cle).toString().trimmed();
    if (valeur.isEmpty())
        valeur = defaut;
    while (valeur.endsWith(QLatin1Char('/')))
        valeur.chop(1);
    return valeur;
}

std::optional<HotesCartes> &remplacants()
{
    static std::optional<HotesCartes> hotes;
    return hotes;
}

QJsonObject lire(const std::optional<QString> &extras)
{
    if (!extras || extras->isEmpty())
        return {};
    return QJsonDocument::fromJson(extras->toUtf8()).object();
}

// Integers (which JSON carries as doubles) read back as their digits, so
// that a number stored as 243812345678 is not "243812345678.0".
QString enTexte(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double:
        return nombreDeCarte(v.toDouble());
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

bool present(const QJsonValue &v)
{
    return !v.isNull() && !v.isUndefined();
}

} // namespace

HotesCartes HotesCartes::load()
{
    HotesCartes h;
    QSettings ini(BackendConfig::iniPath(), QSettings::IniFormat);
    h.tuiles = lireHote("KOVRA_TUILES_CARTE", ini, QStringLiteral("tuiles"), h.tuiles);
    h.web = lireHote("KOVRA_CARTES_WEB", ini, QStringLiteral("web"), h.web);
    return h;
}

const HotesCartes &HotesCartes::actuels()
{
    if (remplacants())
        return *remplacants();
    static const HotesCartes lus = load();
    return lus;
}

void HotesCartes::remplacer(std::optional<HotesCartes> hotes)
{
    remplacants() = std::move(hotes);
}

QString NumeroPartage::chiffres() const
{
    if (!waId.isEmpty())
        return waId;
    QString out;
    for (const QChar c : numero) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out += c;
    }
    return out;
}

QString ContactPartage::premiersChiffres() const
{
    return telephones.isEmpty() ? QString() : telephones.first().chiffres();
}

QString nombreDeCarte(double valeur)
{
    if (std::isfinite(valeur) && valeur == std::trunc(valeur) && std::fabs(valeur) < 9.0e15)
        return QString::number(static_cast<qint64>(valeur));
    return QString::number(valeur, 'f', QLocale::FloatingPointShortest);
}

QUrl PositionPartagee::lienCarte(const QString &hoteWeb) const
{
    QUrl url(hoteWeb + QStringLiteral("/maps/search/"));
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("api"), QStringLiteral("1"));
    q.addQueryItem(QStringLiteral("query"), nombreDeCarte(latitude) + QLatin1Char(',') + nombreDeCarte(longitude));
    url.setQuery(q);
    return url;
}

QUrl PositionPartagee::lienItineraire(const QString &hoteWeb) const
{
    QUrl url(hoteWeb + QStringLiteral("/maps/dir/"));
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("api"), QStringLiteral("1"));
    q.addQueryItem(QStringLiteral("destination"),
                   nombreDeCarte(latitude) + QLatin1Char(',') + nombreDeCarte(longitude));
    url.setQuery(q);
    return url;
}

TuileOsm tuileOsm(double latitude, double longitude)
{
    constexpr double kTuiles = 65536.0; // 2^16
    const double x = (longitude + 180.0) / 360.0 * kTuiles;
    const double phi = latitude * std::numbers::pi / 180.0;
    const double y = (1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / std::numbers::pi) / 2.0 * kTuiles;
    const double colonne = std::floor(x);
    const double ligne = std::floor(y);
    return TuileOsm{x - colonne, y - ligne, static_cast<int>(colonne), static_cast<int>(ligne)};
}

QUrl adresseTuile(const TuileOsm &tuile, const QString &hoteTuiles)
{
    return QUrl(QStringLiteral("%1/%2/%3/%4.png").arg(hoteTuiles).arg(kZoomTuile).arg(tuile.colonne).arg(tuile.ligne));
}

std::optional<PositionPartagee> positionDe(const std::optional<QString> &extras)
{
    const QJsonValue loc = lire(extras).value(QStringLiteral("location"));
    if (!loc.isObject())
        return std::nullopt;
    const QJsonObject o = loc.toObject();
    const QJsonValue lat = o.value(QStringLiteral("lat"));
    const QJsonValue lng = o.value(QStringLiteral("lng"));
    if (!lat.isDouble() || !lng.isDouble())
        return std::nullopt;
    return PositionPartagee{lat.toDouble(), lng.toDouble(), enTexte(o.value(QStringLiteral("name"))),
                            enTexte(o.value(QStringLiteral("address")))};
}

QList<ContactPartage> contactsDe(const std::optional<QString> &extras)
{
    const QJsonValue liste = lire(extras).value(QStringLiteral("contacts"));
    QList<ContactPartage> out;
    if (!liste.isArray())
        return out;
    for (const QJsonValue &element : liste.toArray()) {
        if (!element.isObject())
            continue;
        const QJsonObject o = element.toObject();
        ContactPartage c;
        if (const QJsonValue nom = o.value(QStringLiteral("nom")); present(nom))
            c.nom = enTexte(nom);
        c.entreprise = enTexte(o.value(QStringLiteral("entreprise")));
        for (const QJsonValue &t : o.value(QStringLiteral("telephones")).toArray()) {
            if (t.isObject()) {
                const QJsonObject n = t.toObject();
                c.telephones.append(
                    NumeroPartage{enTexte(n.value(QStringLiteral("numero"))), enTexte(n.value(QStringLiteral("waId")))});
            } else if (t.isString()) {
                // The cards the agents send keep their numbers as plain texts.
                c.telephones.append(NumeroPartage{t.toString(), {}});
            }
        }
        for (const QJsonValue &e : o.value(QStringLiteral("emails")).toArray())
            c.emails.append(enTexte(e));
        out.append(std::move(c));
    }
    return out;
}

QString transfereDe(const std::optional<QString> &extras)
{
    return enTexte(lire(extras).value(QStringLiteral("transfere")));
}

} // namespace kovra
