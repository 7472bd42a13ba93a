#pragma once
// What an AI drafting request says of the record being written: a context
// name ("ticket", "demande_produit", "dossier_rh"...) and that context's own
// identifiers; the server reads the record itself. The drafting panel
// (ui/ai/redaction_ia) builds each request's data with charge().
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace kovra {

class SourceRedaction
{
public:
    SourceRedaction(QString contexte, QVariantMap parametres = {});

    // A ticket: each identifier kept only when not empty.
    static SourceRedaction ticket(const QString &ticketId, const QString &conversationId = {},
                                  const QVariantMap &extra = {});
    static SourceRedaction demandeProduit(const QString &demandeId);
    // A staff file: the worker and the titles of its links ("liens" as
    // [{titre}], only when there are some).
    static SourceRedaction dossierRh(const QString &travailleurId, const QStringList &titresLiens = {});

    const QString &contexte() const { return contexte_; }
    const QVariantMap &parametres() const { return parametres_; }

    // The request data: "contexte", the parameters, "champ", then "consigne"
    // and "brouillon" trimmed and only when not blank, "motif" when not empty.
    QVariantMap charge(const QString &brouillon, const QString &champ, const QString &consigne,
                       const QString &motif) const;

private:
    QString contexte_;
    QVariantMap parametres_;
};

} // namespace kovra
