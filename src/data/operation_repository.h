#pragma once
// The workspace's sales operations (tenants/<t>/operations) as the
// collection notices read them: least form of the operation record and of
// the one watch the home shell needs.
#include "data/resilient_stream.h"
#include "utils/subscription.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>

namespace kovra {

struct FieldOperation
{
    enum class Genre { Vente, Facture, Demonstration };

    QString id;
    Genre genre = Genre::Vente; // "kind": "facture", "demo", anything else a sale
    QString saisiParUid;
    QString saisiParNom;
    QString city;
    QString contactName;
    QString phone;
    QString entreprise; // "clientDetails.entreprise"
    QString currency;
    double paidAmount = 0;
    QList<std::pair<QString, double>> payments; // "payments": [{"currency", "amount"}]

    static FieldOperation fromMap(const QString &id, const QVariantMap &map);
    // The payments summed per currency, in first-seen order; without any
    // payment, the paid amount in the operation's currency when above 0.
    QList<std::pair<QString, double>> paidByCurrency() const;
};

// A number as the French write it: spaces between thousands, a comma before
// at most two decimals, none for a whole number.
QString nombreFr(double valeur);

class OperationRepository
{
public:
    static constexpr int kDernieres = 15;
    explicit OperationRepository(QString tenantId) : tenantId_(std::move(tenantId)) {}

    // The 15 newest operations created after `depuis`, newest first.
    Subscription watchSince(const QDateTime &depuis, std::function<void(QList<FieldOperation>)> onList,
                            StreamErrorCallback onError = {}) const;

private:
    QString tenantId_;
};

} // namespace kovra
