#include "models/source_redaction.h"

namespace kovra {

SourceRedaction::SourceRedaction(QString contexte, QVariantMap parametres)
    : contexte_(std::move(contexte)), parametres_(std::move(parametres))
{
}

SourceRedaction SourceRedaction::ticket(const QString &ticketId, const QString &conversationId, const QVariantMap &extra)
{
    QVariantMap p;
    if (!conversationId.isEmpty())
        p.insert(QStringLiteral("conversationId"), conversationId);
    if (!extra.isEmpty())
        p.insert(QStringLiteral("extra"), extra);
    if (!ticketId.isEmpty())
        p.insert(QStringLiteral("ticketId"), ticketId);
    return SourceRedaction(QStringLiteral("ticket"), p);
}

SourceRedaction SourceRedaction::demandeProduit(const QString &demandeId)
{
    QVariantMap p;
    if (!demandeId.isEmpty())
        p.insert(QStringLiteral("demandeId"), demandeId);
    return SourceRedaction(QStringLiteral("demande_produit"), p);
}

SourceRedaction SourceRedaction::dossierRh(const QString &travailleurId, const QStringList &titresLiens)
{
    QVariantMap p{{QStringLiteral("travailleurId"), travailleurId}};
    if (!titresLiens.isEmpty()) {
        QVariantList liens;
        for (const QString &titre : titresLiens)
            liens.append(QVariantMap{{QStringLiteral("titre"), titre}});
        p.insert(QStringLiteral("liens"), liens);
    }
    return SourceRedaction(QStringLiteral("dossier_rh"), p);
}

QVariantMap SourceRedaction::charge(const QString &brouillon, const QString &champ, const QString &consigne,
                                    const QString &motif) const
{
    QVariantMap data = parametres_;
    data.insert(QStringLiteral("contexte"), contexte_);
    data.insert(QStringLiteral("champ"), champ);
    if (const QString c = consigne.trimmed(); !c.isEmpty())
        data.insert(QStringLiteral("consigne"), c);
    if (const QString b = brouillon.trimmed(); !b.isEmpty())
        data.insert(QStringLiteral("brouillon"), b);
    if (!motif.isEmpty())
        data.insert(QStringLiteral("motif"), motif);
    return data;
}

} // namespace kovra
