#include "models/payment_mode.h"

#include "models/map_fields.h"
#include "models/number_fields.h"

#include <QMutex>
#include <QMutexLocker>

namespace kovra {

namespace {

const QString kRecord = QStringLiteral("PaymentMode");

struct SharedList
{
    QMutex mutex;
    QList<PaymentMode> modes = PaymentMode::builtIns();
};

SharedList &shared()
{
    static SharedList list;
    return list;
}

} // namespace

PaymentMode::PaymentMode(int code, QString label, std::optional<QString> zomtLabel)
    : code_(code), label_(std::move(label)), zomtLabel_(std::move(zomtLabel))
{
}

PaymentMode PaymentMode::fromMap(const QVariantMap &map)
{
    const QVariant code = map.value(QStringLiteral("code"));
    int parsedCode = 1;
    if (!fields::isNull(code)) {
        if (!fields::isNumber(code))
            throw RecordTypeError(kRecord, QStringLiteral("code"), QStringLiteral("un nombre"));
        parsedCode = fields::wholePart(code);
    }
    QString label = fields::text(map, QStringLiteral("label"), kRecord).trimmed();
    if (label.isEmpty())
        label = QStringLiteral("Cash");
    std::optional<QString> zomt;
    const QVariant storedZomt = map.value(QStringLiteral("zomtLabel"));
    if (fields::isText(storedZomt))
        zomt = storedZomt.toString().trimmed();
    return PaymentMode(parsedCode, label, zomt);
}

QVariantMap PaymentMode::toMap() const
{
    QVariantMap map;
    map.insert(QStringLiteral("code"), code_);
    map.insert(QStringLiteral("label"), label_);
    map.insert(QStringLiteral("zomtLabel"), zomtLabel_ && !zomtLabel_->isEmpty() ? *zomtLabel_ : label_);
    return map;
}

const QList<PaymentMode> &PaymentMode::builtIns()
{
    static const QList<PaymentMode> modes{
        PaymentMode(1, QStringLiteral("Cash")),
        PaymentMode(2, QStringLiteral("Carte bancaire"), QStringLiteral("Carte Bancaire")),
        PaymentMode(3, QStringLiteral("M-Pesa"), QStringLiteral("MPESA")),
        PaymentMode(4, QStringLiteral("Orange Money")),
        PaymentMode(5, QStringLiteral("Airtel Money")),
        PaymentMode(6, QStringLiteral("Afrimoney"), QStringLiteral("AfriMoney")),
    };
    return modes;
}

const PaymentMode &PaymentMode::cash()
{
    return builtIns().first();
}

const PaymentMode &PaymentMode::byCode(int code)
{
    for (const PaymentMode &mode : builtIns())
        if (mode.code() == code)
            return mode;
    return cash();
}

QList<PaymentMode> PaymentMode::all()
{
    SharedList &list = shared();
    QMutexLocker lock(&list.mutex);
    return list.modes;
}

bool PaymentMode::setAll(QList<PaymentMode> modes)
{
    if (modes.isEmpty())
        return false;
    SharedList &list = shared();
    QMutexLocker lock(&list.mutex);
    list.modes = std::move(modes);
    return true;
}

} // namespace kovra
