#include "models/catalogue/ad_product.h"

#include "models/map_fields.h"
#include "models/number_fields.h"

namespace kovra {

namespace {

QString texte(const QVariantMap &m, const QString &cle)
{
    const QVariant v = m.value(cle);
    return fields::isText(v) ? v.toString() : QString();
}

int compte(const QVariantMap &m, const QString &cle)
{
    const QVariant v = m.value(cle);
    return fields::isNumber(v) ? fields::wholePart(v) : 0;
}

QMap<QString, double> montants(const QVariant &v)
{
    QMap<QString, double> out;
    const QVariantMap m = fields::mapOrEmpty(v);
    for (auto i = m.cbegin(); i != m.cend(); ++i)
        out.insert(i.key(), fields::isNumber(i.value()) ? i.value().toDouble() : 0);
    return out;
}

} // namespace

AdProduct AdProduct::fromMap(const QVariantMap &m)
{
    AdProduct p;
    p.productId = texte(m, QStringLiteral("productId"));
    p.productName = texte(m, QStringLiteral("productName"));
    const QVariant depuis = m.value(QStringLiteral("since"));
    if (depuis.metaType().id() == QMetaType::QDateTime)
        p.since = depuis.toDateTime();
    else if (fields::isNumber(depuis))
        p.since = QDateTime::fromMSecsSinceEpoch(qint64(depuis.toDouble()));
    return p;
}

AdProductStats AdProductStats::fromMap(const QVariantMap &m)
{
    AdProductStats s;
    s.productId = texte(m, QStringLiteral("productId"));
    s.productName = texte(m, QStringLiteral("productName"));
    s.sales = compte(m, QStringLiteral("sales"));
    s.qte = compte(m, QStringLiteral("qte"));
    s.demos = compte(m, QStringLiteral("demos"));
    s.salesAmounts = montants(m.value(QStringLiteral("salesAmounts")));
    s.demoAmounts = montants(m.value(QStringLiteral("demoAmounts")));
    s.salesAll = compte(m, QStringLiteral("salesAll"));
    s.demosAll = compte(m, QStringLiteral("demosAll"));
    return s;
}

} // namespace kovra
