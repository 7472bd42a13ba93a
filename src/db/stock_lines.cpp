#include "db/stock_lines.h"

#include "db/json_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <vector>

namespace kovra::db {

namespace {

double quantity(const QJsonValue &qte)
{
    if (qte.isDouble())
        return qte.toDouble();
    if (qte.isString()) {
        bool ok = false;
        const double d = qte.toString().trimmed().toDouble(&ok);
        return ok ? d : 0.0;
    }
    return 0.0;
}

// Sums per product, keeping the order in which products first appear.
struct ProductSums
{
    std::vector<std::pair<QString, double>> items;
    QHash<QString, size_t> index;

    void add(const QString &product, double q)
    {
        auto it = index.constFind(product);
        if (it == index.constEnd()) {
            index.insert(product, items.size());
            items.emplace_back(product, q);
        } else {
            items[*it].second += q;
        }
    }
};

ProductSums sumLines(const QJsonArray &lines, const std::function<bool(const QJsonObject &)> &keep)
{
    ProductSums sums;
    for (const QJsonValue &v : lines) {
        if (!v.isObject())
            continue;
        const QJsonObject line = v.toObject();
        const QString product = jsonValueText(line.value(QStringLiteral("productId")));
        if (product.isEmpty() || !keep(line))
            continue;
        sums.add(product, quantity(line.value(QStringLiteral("qte"))));
    }
    return sums;
}

} // namespace

QList<OutboxStockCompanion> lignesStockDeLaCharge(qint64 createdAt, const QString &kind, const QString &localId,
                                                  const QString &payloadJson, const QString &tenantId)
{
    QList<OutboxStockCompanion> out;
    if (kind != QLatin1String("register_operation") && kind != QLatin1String("register_stock_moves"))
        return out;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(payloadJson.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return out;
    const QJsonObject payload = doc.object();
    const QJsonValue lines = payload.value(QStringLiteral("lines"));
    if (!lines.isArray())
        return out;

    if (kind == QLatin1String("register_operation")) {
        if (jsonValueText(payload.value(QStringLiteral("kind"))) == QLatin1String("demo"))
            return out;
        const QJsonValue delivered = payload.value(QStringLiteral("delivered"));
        if (delivered.isBool() && !delivered.toBool())
            return out;
        const ProductSums sums = sumLines(lines.toArray(), [](const QJsonObject &line) {
            return jsonValueText(line.value(QStringLiteral("nature"))) == QLatin1String("produit");
        });
        for (const auto &[product, sum] : sums.items)
            out << OutboxStockCompanion::insert(localId, tenantId, product, QStringLiteral("vente"), -sum, createdAt);
        return out;
    }

    const QJsonValue aValider = payload.value(QStringLiteral("aValider"));
    if (aValider.isBool() && aValider.toBool())
        return out;
    const QString type = jsonValueText(payload.value(QStringLiteral("type")));
    const QString city = jsonValueText(payload.value(QStringLiteral("cityId")));
    const ProductSums sums = sumLines(lines.toArray(), [](const QJsonObject &) { return true; });
    for (const auto &[product, sum] : sums.items) {
        double delta = 0;
        if (type == QLatin1String("entree") || type == QLatin1String("inventaire"))
            delta = sum;
        else if (type == QLatin1String("sortie"))
            delta = -sum;
        if (delta == 0 && type != QLatin1String("inventaire"))
            continue;
        auto line = OutboxStockCompanion::insert(localId, tenantId, product, type, delta, createdAt);
        line.cityId = city;
        out << line;
    }
    return out;
}

int reconstruireIndexStock(Connection &c, const std::function<void(int)> &onPage)
{
    constexpr int kPage = 2000;
    Transaction t(c);
    c.execute("DELETE FROM outbox_stock");
    int read = 0;
    for (;;) {
        QList<OutboxStockCompanion> lines;
        int count = 0;
        {
            auto s = c.prepare("SELECT local_id, tenant_id, kind, payload_json, created_at FROM outbox "
                               "WHERE status != 'failed' ORDER BY created_at ASC, rowid ASC LIMIT ? OFFSET ?");
            s.bindAll(kPage, read);
            while (s.step()) {
                ++count;
                lines += lignesStockDeLaCharge(s.int64(4), s.text(2), s.text(0), s.text(3), s.text(1));
            }
        }
        read += count;
        if (onPage)
            onPage(count);
        if (!lines.isEmpty())
            insertAll(c, lines, true);
        if (count < kPage)
            break;
    }
    t.commit();
    return read;
}

} // namespace kovra::db
