#pragma once
// The followed-products setting of one workspace
// (tenants/<t>/automations/produitsSuivis): read once by the customer record
// form and block, written by an administrator's choice. Only "produits" is
// written, merged, so the document's other fields stay as they are. Reads go
// through the resilient reads (the device cache when the server is out of
// reach); a write stands locally when the link is down.
#include "models/produits_suivis.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace kovra {

class ProduitsSuivisRepository
{
public:
    explicit ProduitsSuivisRepository(QString tenantId);

    QString cheminReglage() const;

    // The followed products in the chosen order; a read failure or a
    // "produits" that is not a list reaches the caller.
    QCoro::Task<QList<ProduitSuivi>> lire() const;
    // Merges {"produits": [{"id", "nom"}...]} in the list's order.
    QCoro::Task<void> enregistrer(QList<ProduitSuivi> produits) const;

private:
    QString tenantId_;
};

} // namespace kovra
