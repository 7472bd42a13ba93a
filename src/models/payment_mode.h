#pragma once
// How money came in: a small integer code with the label in force when the
// payment was recorded. Code 1, "Cash", always exists.
//
// PaymentMode::all() is the workspace's usable list, shared by the whole
// process: it starts as the six built-in modes and the payment-mode
// repository replaces it as the workspace's own list arrives. It may be
// read from any thread.
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace kovra {

class PaymentMode
{
public:
    PaymentMode(int code, QString label, std::optional<QString> zomtLabel = std::nullopt);

    // "code": the whole part of the stored number (1 when missing);
    // "label": trimmed ("Cash" when missing or blank); "zomtLabel": trimmed,
    // none when missing or not a text. Throws RecordTypeError when "code" is
    // not a number or "label" not a text.
    static PaymentMode fromMap(const QVariantMap &map);
    // "code", "label" and "zomtLabel", the last being the label itself when
    // the mode has no ZOMT name of its own.
    QVariantMap toMap() const;

    int code() const { return code_; }
    const QString &label() const { return label_; }
    // The name of the mode in the ZOMT management application, when it
    // differs from `label`.
    const std::optional<QString> &zomtLabel() const { return zomtLabel_; }

    // Modes are the same mode when their codes are equal, whatever the labels.
    friend bool operator==(const PaymentMode &a, const PaymentMode &b) { return a.code_ == b.code_; }

    // Cash, Carte bancaire, M-Pesa, Orange Money, Airtel Money, Afrimoney
    // (codes 1 to 6).
    static const QList<PaymentMode> &builtIns();
    static const PaymentMode &cash();
    // The built-in mode with that code; Cash for any other code (a
    // workspace's own modes, 7 and above, are found in all()).
    static const PaymentMode &byCode(int code);

    // The process-wide usable list.
    static QList<PaymentMode> all();
    // Replaces all() with `modes` unless the list is empty (an empty answer
    // never leaves screens without a mode to offer). Answers whether it did.
    static bool setAll(QList<PaymentMode> modes);

private:
    int code_;
    QString label_;
    std::optional<QString> zomtLabel_;
};

} // namespace kovra
