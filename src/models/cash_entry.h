#pragma once
// One movement of money into or out of a cash drawer (the money one branch
// holds in one currency), stored as tenants/<tenantId>/cashEntries/<id>.
// Sales, income, expenses, exchanges, bank transfers, supplier payments,
// loans and reversals all take this one shape.
//
// Entries built on this device for a money operation that still waits in
// the outbox carry `enFile` and the queued row's `localId`, so that the
// cash desk can offer to withdraw the piece; entries read from documents
// never do.
#include "models/repartition_paie.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace kovra {

enum class CashKind { vente, entree, depense, change, banque, fournisseur, emprunt, annulation };

// The stored name of each kind ("vente"...); any other text, and the empty
// text, read as depense.
CashKind parseCashKind(const QString &text);
QString cashKindName(CashKind kind);
// What lists show for an entry whose own label is empty.
QString cashKindLabel(CashKind kind);

// Every field of an entry; creators fill the ones they use and leave the
// others empty, 0 or false. Amounts are positive: money out is amountOut,
// never a negative amountIn; only a `change` carries both sides.
struct CashEntryFields
{
    QString id; // empty until written; "file:<localId>[:<currency>]" for a queued piece
    CashKind kind = CashKind::depense;
    QString city; // the branch, by name
    QString label;
    QString category;
    QString beneficiary;
    QString motif;
    QString pieceNumber;
    QString approvedByName;
    double amountIn = 0;
    QString deviseIn;
    double amountOut = 0;
    QString deviseOut;
    double rate = 0; // of a `change`
    int mode = 1;    // payment-mode code, 1 is cash
    QString modeLabel;
    QString byUid;
    QString byName;
    QString operationId;
    QString paieUid;
    QString paieNature;
    double tva = 0;
    QList<RepartitionPaie> paieRepartition;
    QString operationIu; // the sale's idempotency key, on server entries
    QString payId;       // the instalment's identifier, on server entries
    QDateTime at;
    bool annule = false;
    QString reversalOf;
    bool enFile = false;
    QString localId;

    bool operator==(const CashEntryFields &) const = default;
};

class CashEntry
{
public:
    CashEntry() = default;
    explicit CashEntry(CashEntryFields fields) : f_(std::move(fields)) {}

    // Reads a stored entry (see the .cpp for each key's rule). Throws
    // RecordTypeError when a key holds a value of the wrong kind, except
    // "kind" and "reversalOf", which then read as depense and "".
    static CashEntry fromMap(const QString &id, const QVariantMap &map);
    // The keys a writer stores: texts of the entry, amounts, rate and mode
    // always, "paieUid"/"paieNature" only when not blank, "tva" only above
    // 0. The writer adds "at", "serverAt" and its own keys.
    QVariantMap toMap() const;

    const CashEntryFields &fields() const { return f_; }

    const QString &id() const { return f_.id; }
    CashKind kind() const { return f_.kind; }
    const QString &city() const { return f_.city; }
    const QString &label() const { return f_.label; }
    const QString &category() const { return f_.category; }
    const QString &beneficiary() const { return f_.beneficiary; }
    const QString &motif() const { return f_.motif; }
    const QString &pieceNumber() const { return f_.pieceNumber; }
    const QString &approvedByName() const { return f_.approvedByName; }
    double amountIn() const { return f_.amountIn; }
    const QString &deviseIn() const { return f_.deviseIn; }
    double amountOut() const { return f_.amountOut; }
    const QString &deviseOut() const { return f_.deviseOut; }
    double rate() const { return f_.rate; }
    int mode() const { return f_.mode; }
    const QString &modeLabel() const { return f_.modeLabel; }
    const QString &byUid() const { return f_.byUid; }
    const QString &byName() const { return f_.byName; }
    const QString &operationId() const { return f_.operationId; }
    const QString &paieUid() const { return f_.paieUid; }
    const QString &paieNature() const { return f_.paieNature; }
    double tva() const { return f_.tva; }
    const QList<RepartitionPaie> &paieRepartition() const { return f_.paieRepartition; }
    const QString &operationIu() const { return f_.operationIu; }
    const QString &payId() const { return f_.payId; }
    const QDateTime &at() const { return f_.at; }
    bool annule() const { return f_.annule; }
    const QString &reversalOf() const { return f_.reversalOf; }
    bool enFile() const { return f_.enFile; }
    const QString &localId() const { return f_.localId; }

    friend bool operator==(const CashEntry &a, const CashEntry &b) { return a.f_ == b.f_; }

private:
    CashEntryFields f_;
};

} // namespace kovra
