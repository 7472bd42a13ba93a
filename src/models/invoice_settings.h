#pragma once
// The workspace's invoice settings (tenants/<t>/automations/invoice), as far
// as the catalogue and the discount rules read them: the company name copied
// as the workspace's display name, and the allowed discount percent. Every
// other stored field is kept as read and written back unchanged, so that a
// save from here never drops what the invoice screens set.
#include <QString>
#include <QVariantMap>

namespace kovra {

struct InvoiceSettings
{
    QString companyName;
    double plafondRemise = 5;
    QVariantMap autres; // the stored fields this record does not name

    static InvoiceSettings fromMap(const QVariantMap &map);
    QVariantMap toMap() const;
};

} // namespace kovra
