#pragma once
// A business operation (tenants/<t>/operations/<id>): a paid sale, an
// invoice or a demonstration advance, with the parts the screens hand to the
// operations repository (lines, totals per currency, introducer) and the
// record read back from the server. The server sets the creation time and
// the seller when it writes the operation; the client-made key `iu` ties a
// queued copy to the stored operation.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace kovra {

// In this declared order: the stored texts are "demo", "sale", "invoice".
enum class OperationKind { demo, sale, invoice };
QString texteGenre(OperationKind kind);
// "sale" and "invoice"; anything else is a demonstration advance.
OperationKind genreDepuisTexte(const QString &texte);

// Discount kinds of a sale, written "aucune", "pourcentage", "montant".
enum class RemiseType { aucune, pourcentage, montant };
QString texteRemise(RemiseType type);

// One line of a sale.
struct OperationLine
{
    QString productId;
    QString name;
    QString nature; // "produit", "service"...
    QString idProduit;
    QString idCategorie;
    QString barcode;
    QString devise;
    double pa = 0;
    double pv = 0;
    double pvBase = 0; // the price before a discount; written only when above pv
    double qte = 0;
    double qteAffichee = 0; // written only when above 0
    QString uniteAffichee;  // written only with qteAffichee, and when not blank
    std::optional<double> tvaPercent;
    QStringList numerosSerie;

    // "total" is pv × qte.
    QVariantMap toMap() const;
};

// The totals of a sale in one currency.
struct TotauxDevise
{
    double brut = 0;
    double remise = 0;
    double ht = 0;
    double tva = 0;
    double ttc = 0;

    QVariantMap toMap() const;
};

// Who brought the customer: {"type", "uid", "nom" (only when not empty)}.
struct ApporteurVente
{
    QString type;
    QString uid;
    QString nom;

    QVariantMap toCharge() const;
};

// A recorded operation as the screens read it. Reading is lenient: a
// missing text is empty, a missing creation time is the present.
struct FieldOperation
{
    QString id;
    OperationKind kind = OperationKind::demo;
    QString userUid;  // the credited seller
    QString userName;
    QString saisiParUid; // who first entered it; empty when never reassigned
    QString saisiParNom;
    QString iu;
    QDateTime createdAt;
    QString conversationId;
    QString city;
    QString contactName;
    QString phone;
    QString entreprise; // the customer's company
    QString currency;   // "currency", else "devise"
    double paidAmount = 0; // "paidAmount", else "paid"
    QList<std::pair<QString, double>> payments; // [{"amount", "currency" or "devise"}]

    static FieldOperation fromMap(const QString &id, const QVariantMap &map);
    // The payments summed per currency, in first-seen order; without any
    // payment, the paid amount in the operation's currency when above 0.
    QList<std::pair<QString, double>> paidByCurrency() const;
};

// A number as the French write it: spaces between thousands, a comma before
// at most two decimals, none for a whole number.
QString nombreFr(double valeur);

} // namespace kovra
