#pragma once
// The workspace's invoice settings (tenants/<t>/automations/invoice), in the
// least form the operations need: the numbering of invoices (a prefix and a
// total length), the company name and the discount cap. The settings screen
// of the invoice documents owns the rest of the record.
#include <QString>
#include <QVariantMap>

namespace kovra {

struct InvoiceSettings
{
    QString companyName;
    QString facturePrefixe;
    int factureLongueur = 0; // total length of a number, prefix included; 0: no numbering
    double plafondRemise = 5;

    // Defaults for a missing map or key.
    static InvoiceSettings fromMap(const QVariantMap &map);
    QVariantMap toMap() const;

    // The numbering is set: a length above 0 and a prefix that is not blank.
    bool numerotationReglee() const;
    // The trimmed prefix, then n left-filled with "0" up to the length less
    // the prefix's; a longer number is never cut.
    QString formatNumero(qint64 n) const;
};

} // namespace kovra
