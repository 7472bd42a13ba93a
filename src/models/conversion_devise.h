#pragma once
// The workspace's display conversion of amounts: report screens may show
// every amount converted from the origin currency into the display
// currency at a rate typed by a manager. Only `utilisable` conversions are
// offered to users.
#include <QDateTime>
#include <QString>
#include <QVariantMap>

namespace kovra {

struct ConversionDevise
{
    bool active = false;
    QString deviseOrigine = QStringLiteral("USD");
    QString deviseAffichage = QStringLiteral("CDF");
    // Display-currency units for one unit of the origin currency; 0 when unset.
    double taux = 0;
    QDateTime poseA;

    // Active, a positive rate, two non-blank codes that differ (case aside).
    bool utilisable() const;

    static ConversionDevise fromMap(const QVariantMap &map);
    QVariantMap toMap() const;
};

} // namespace kovra
