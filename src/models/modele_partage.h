#pragma once
// One entry of the shared template library (the root collection
// modelesPartages, read by every workspace, written by the operator): the
// content of a template already approved at Meta with a readable title, a
// note on when to send it, a family and an order. Its identifier is the
// name of the template it was proposed from. A workspace takes an entry
// over as a copy in its composer and submits it under its own name.
#include "models/whatsapp_template.h"

#include <QList>
#include <QString>
#include <QVariantMap>

namespace kovra {

// A family of the library, in display order.
struct FamillePartage
{
    QString cle;
    QString libelle;
};

// "facture", "abonnement", "relance", "accueil", "autre".
const QList<FamillePartage> &famillesPartage();
// The label of a family key; the key itself when it is none of them.
QString libelleFamille(const QString &cle);

struct ModelePartage
{
    QString id;
    QString titre;
    QString usage;
    QString categorie = QStringLiteral("UTILITY");
    QString langue = QStringLiteral("fr");
    QList<QVariantMap> composants;
    QString famille = QStringLiteral("autre");
    int ordre = 0;

    // A key holding a value of the wrong kind throws RecordTypeError.
    static ModelePartage fromMap(const QString &id, const QVariantMap &map);
    // The seven stored keys, without the identifier.
    QVariantMap toMap() const;

    // The entry as an approved template named after the entry, without
    // identifier at Meta.
    WhatsAppTemplate modele() const;
    // The body on one line, cut after 110 characters as a reader counts
    // them, with "…".
    QString apercu() const;
};

} // namespace kovra
