#include "models/primes_personnel.h"

#include "models/map_fields.h"

#include <QRegularExpression>

namespace kovra {

PrimesPersonnel::PrimesPersonnel(bool coupees, QString depuis) : coupees_(coupees), depuis_(std::move(depuis)) {}

PrimesPersonnel PrimesPersonnel::fromMap(const std::optional<QVariantMap> &data)
{
    if (!data)
        return {};
    static const QRegularExpression monthForm(QStringLiteral("^\\d{4}-\\d{2}$"));
    const QVariant stored = data->value(QStringLiteral("depuis"));
    QString depuis;
    if (!fields::isNull(stored)) {
        const QString text = fields::textForm(stored);
        if (monthForm.match(text).hasMatch())
            depuis = text;
    }
    return PrimesPersonnel(fields::isTrue(data->value(QStringLiteral("coupees"))), depuis);
}

QVariantMap PrimesPersonnel::toMap() const
{
    return {{QStringLiteral("coupees"), coupees_}, {QStringLiteral("depuis"), depuis_}};
}

bool PrimesPersonnel::coupeesPour(const QString &role, const std::optional<QString> &month) const
{
    if (!coupees_)
        return false;
    if (role == QLatin1String("commercial") || role == QLatin1String("conseiller"))
        return false;
    if (depuis_.isEmpty())
        return true;
    const QString mois = month.value_or(currentBonusMonth());
    return mois >= depuis_;
}

QString PrimesPersonnel::bonusMonth(const QDateTime &at)
{
    return at.toUTC().addSecs(3600).toString(QStringLiteral("yyyy-MM"));
}

} // namespace kovra
