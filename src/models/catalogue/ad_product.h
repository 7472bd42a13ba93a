#pragma once
// The advertised product: the one catalogue item a workspace pushes in its
// advertising (tenants/<t>/automations/adProduct, written by
// CatalogRepository::setAdProduct), and the figures of that product in a
// branch's advertising report, which the dashboards and the activity report
// show. Both read a missing map as empty.
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace kovra {

struct AdProduct
{
    QString productId;
    QString productName;
    std::optional<QDateTime> since;

    static AdProduct fromMap(const QVariantMap &map);
    bool isSet() const { return !productId.trimmed().isEmpty(); }
};

struct AdProductStats
{
    QString productId;
    QString productName;
    int sales = 0;
    int qte = 0;
    int demos = 0;
    QMap<QString, double> salesAmounts;
    QMap<QString, double> demoAmounts;
    int salesAll = 0;
    int demosAll = 0;

    static AdProductStats fromMap(const QVariantMap &map);
};

} // namespace kovra
