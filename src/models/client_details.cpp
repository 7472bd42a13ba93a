#include "models/client_details.h"

#include "models/map_fields.h"
#include "models/number_fields.h"
#include "models/produits_suivis.h"
#include "platform/backend/model/value.h"

#include <QDate>
#include <cmath>

namespace kovra {

namespace {

const QString kRecord = QStringLiteral("ClientDetails");

QString textFormOrEmpty(const QVariant &v)
{
    return fields::isNull(v) ? QString() : fields::textForm(v);
}

// A stored number as it is, anything else through its text form. A value
// that is not a finite number is absent: it could not be written back to
// JSON nor compared.
std::optional<double> realNumber(const QVariant &v, bool commaAsPoint)
{
    if (fields::isNull(v))
        return std::nullopt;
    double d = 0;
    if (fields::isNumber(v)) {
        d = v.toDouble();
    } else {
        QString text = fields::textForm(v);
        if (commaAsPoint)
            text.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        d = text.toDouble(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (!std::isfinite(d))
        return std::nullopt;
    return d;
}

// `_coord`: the origin stands for "never placed" and is not a position.
std::optional<double> coordonnee(const QVariant &v, double limite)
{
    const std::optional<double> d = realNumber(v, true);
    if (!d || *d == 0 || std::fabs(*d) > limite)
        return std::nullopt;
    return d;
}

// `_tarifs`: branch prices count only for the amount they were typed with.
std::optional<QMap<QString, double>> tarifs(const QVariant &stored, const QString &saisiLe)
{
    if (!fields::isMap(stored) || saisiLe.isEmpty())
        return std::nullopt;
    const QVariantMap detail = stored.toMap();
    if (textFormOrEmpty(detail.value(QStringLiteral("le"))) != saisiLe)
        return std::nullopt;
    const QVariant prix = detail.value(QStringLiteral("prix"));
    if (!fields::isMap(prix))
        return std::nullopt;
    QMap<QString, double> out;
    const QVariantMap entries = prix.toMap();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const std::optional<double> d = realNumber(it.value(), false);
        if (d && *d >= 0)
            out.insert(it.key(), *d);
    }
    if (out.isEmpty())
        return std::nullopt;
    return out;
}

std::optional<QDateTime> dateIso(QString text)
{
    text = text.trimmed();
    if (text.size() > 10 && text.at(10) == QLatin1Char(' '))
        text[10] = QLatin1Char('T');
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (dt.isValid())
        return dt;
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (day.isValid())
        return day.startOfDay();
    return std::nullopt;
}

// `_date`: whole numbers are milliseconds since 1970 (UTC), shown locally.
std::optional<QDateTime> date(const QVariant &v)
{
    if (fields::isNull(v))
        return std::nullopt;
    if (v.metaType().id() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        return dt.isValid() ? std::optional<QDateTime>(dt) : std::nullopt;
    }
    if (fields::isWholeNumber(v))
        return QDateTime::fromMSecsSinceEpoch(v.toLongLong());
    if (v.metaType() == QMetaType::fromType<backend::Timestamp>())
        return v.value<backend::Timestamp>().toDateTime();
    return dateIso(fields::textForm(v));
}

QVariant optionalReal(const std::optional<double> &d)
{
    return d ? QVariant(*d) : QVariant();
}

} // namespace

ClientDetails ClientDetails::fromMap(const QVariantMap &map)
{
    auto text = [&map](const char *key) { return fields::text(map, QString::fromLatin1(key), kRecord); };
    ClientDetails d;
    d.entreprise = text("entreprise");
    d.telAppel = text("telAppel");
    d.telWhatsapp = text("telWhatsapp");
    d.adresse = text("adresse");
    d.secteur = text("secteur");
    d.email = text("email");
    d.rccm = text("rccm");
    d.idNat = text("idNat");
    d.numImpot = text("numImpot");
    d.idmClient = textFormOrEmpty(map.value(QStringLiteral("idmClient")));
    d.finAbonnement = text("finAbonnement");
    d.montantAbonnement = realNumber(map.value(QStringLiteral("montantAbonnement")), false);
    d.montantSaisiLe = textFormOrEmpty(map.value(QStringLiteral("montantSaisiLe")));
    d.tarifSuccursales = tarifs(map.value(QStringLiteral("tarifSuccursales")), d.montantSaisiLe);
    d.hasTrukelPos = fields::isTrue(map.value(QStringLiteral("hasTrukelPos")));
    d.trukelPosSince = text("trukelPosSince");
    d.possede = possedeDe(map.value(QStringLiteral("possede")));
    d.digestOptOut = fields::isTrue(map.value(QStringLiteral("digestOptOut")));
    d.pays = text("pays");
    d.ville = text("ville");
    d.etat = text("etat");
    d.latitude = coordonnee(map.value(QStringLiteral("latitude")), 90);
    d.longitude = coordonnee(map.value(QStringLiteral("longitude")), 180);
    d.zomtSyncAt = date(map.value(QStringLiteral("zomtSyncAt")));
    return d;
}

QVariantMap ClientDetails::toMap() const
{
    QVariantMap m;
    m.insert(QStringLiteral("entreprise"), entreprise.trimmed());
    m.insert(QStringLiteral("telAppel"), telAppel.trimmed());
    m.insert(QStringLiteral("telWhatsapp"), telWhatsapp.trimmed());
    m.insert(QStringLiteral("adresse"), adresse.trimmed());
    m.insert(QStringLiteral("secteur"), secteur.trimmed());
    m.insert(QStringLiteral("email"), email.trimmed());
    m.insert(QStringLiteral("rccm"), rccm.trimmed());
    m.insert(QStringLiteral("idNat"), idNat.trimmed());
    m.insert(QStringLiteral("numImpot"), numImpot.trimmed());
    m.insert(QStringLiteral("idmClient"), idmClient.trimmed());
    m.insert(QStringLiteral("finAbonnement"), finAbonnement.trimmed());
    m.insert(QStringLiteral("montantAbonnement"), optionalReal(montantAbonnement));
    if (!montantSaisiLe.isEmpty())
        m.insert(QStringLiteral("montantSaisiLe"), montantSaisiLe);
    if (tarifSuccursales && !montantSaisiLe.isEmpty()) {
        QVariantMap prix;
        for (auto it = tarifSuccursales->cbegin(); it != tarifSuccursales->cend(); ++it)
            prix.insert(it.key(), it.value());
        QVariantMap detail;
        detail.insert(QStringLiteral("le"), montantSaisiLe);
        detail.insert(QStringLiteral("prix"), prix);
        m.insert(QStringLiteral("tarifSuccursales"), detail);
    }
    m.insert(QStringLiteral("hasTrukelPos"), hasTrukelPos);
    m.insert(QStringLiteral("trukelPosSince"), trukelPosSince.trimmed());
    if (!possede.isEmpty()) {
        QVariantMap items;
        for (auto it = possede.cbegin(); it != possede.cend(); ++it)
            items.insert(it.key(), it.value());
        m.insert(QStringLiteral("possede"), items);
    }
    m.insert(QStringLiteral("digestOptOut"), digestOptOut);
    m.insert(QStringLiteral("pays"), pays.trimmed());
    m.insert(QStringLiteral("ville"), ville.trimmed());
    m.insert(QStringLiteral("etat"), etat.trimmed());
    m.insert(QStringLiteral("latitude"), optionalReal(latitude));
    m.insert(QStringLiteral("longitude"), optionalReal(longitude));
    if (zomtSyncAt)
        m.insert(QStringLiteral("zomtSyncAt"), *zomtSyncAt);
    return m;
}

QString ClientDetails::lieu() const
{
    QStringList parts;
    for (const QString &p : {ville, etat, pays}) {
        const QString t = p.trimmed();
        if (!t.isEmpty())
            parts << t;
    }
    return parts.join(QStringLiteral(", "));
}

QVariantMap FicheContact::toMap() const
{
    QVariantMap m;
    m.insert(QStringLiteral("nom"), nom);
    m.insert(QStringLiteral("telephones"), telephones);
    if (!entreprise.isEmpty())
        m.insert(QStringLiteral("entreprise"), entreprise);
    return m;
}

QString FicheContact::libelle() const
{
    QString out = nom;
    if (!entreprise.isEmpty())
        out += QStringLiteral(" (") + entreprise + QLatin1Char(')');
    QStringList numeros;
    for (const QString &t : telephones) {
        if (!t.trimmed().isEmpty())
            numeros << t;
    }
    if (!numeros.isEmpty())
        out += QLatin1Char('\n') + numeros.join(QLatin1Char('\n'));
    return out;
}

} // namespace kovra
