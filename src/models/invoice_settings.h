#pragma once
// The workspace's invoice settings (tenants/<t>/automations/invoice), in the
// least form the operations and the catalogue need: the numbering of invoices
// (a prefix and a total length), the company name copied as the workspace's
// display name, and the allowed discount percent. Every other stored field is
// kept as read and written back unchanged, so that a save from here never
// drops what the invoice screens set.
#include <QString>
#include <QVariantMap>

namespace kovra {

struct InvoiceSettings
{
    QString companyName;
    QString facturePrefixe;
    int factureLongueur = 0; // total length of a number, prefix included; 0: no numbering
    double plafondRemise = 5;
    QVariantMap autres; // the stored fields this record does not name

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
