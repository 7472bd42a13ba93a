#pragma once
// The queued money and stock pieces of the outbox (sales, instalments on
// invoices, debt settlements, stock moves) seen as figures, so that cash
// desk, sale screen, stock screens and dashboards count them before the
// server has them and the numbers do not jump back while the network is
// down.
//
// Everything here only reads: the outbox rows are parsed into ArgentEnFile
// items and merged with the server's figures by pure functions. Nothing is
// written and nothing is kept between calls. Callers outside the outbox
// reach queued pieces only through this unit.
#include "db/app_database.h"
#include "models/cash_entry.h"
#include "utils/ordered_map.h"
#include "utils/subscription.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace kovra {

// Amounts or quantities keyed by currency or product, in the order met.
using MontantsParCle = OrderedMap<QString, double>;

class ArgentEnFile;

// Parses one outbox row. Nothing when the payload is not a JSON object.
// "register_operation", "register_payment" and "settle_debt" are read as
// money; any other kind is read as a stock move.
std::optional<ArgentEnFile> lireArgentEnFile(qint64 createdAt, const QString &kind, const QString &localId,
                                             const QString &payloadJson,
                                             const QString &statut = QStringLiteral("pending"));

// One queued money or stock piece, as parsed from its outbox row.
class ArgentEnFile
{
public:
    // True when the payload's "aValider" is the boolean true (a stock entry
    // waiting for validation).
    bool aValider() const { return aValider_; }
    // A sale's amounts received in currencies other than its own, summed
    // per currency.
    const MontantsParCle &autresDevises() const { return autresDevises_; }
    // A stock move's expiry per product (ms since 1970), for lines that
    // carry one.
    const OrderedMap<QString, qint64> &peremptions() const { return peremptions_; }
    // A delivered sale's trimmed product names.
    const OrderedMap<QString, QString> &noms() const { return noms_; }
    const QString &motif() const { return motif_; }
    const QString &invoiceNumber() const { return invoiceNumber_; }
    const QString &localId() const { return localId_; }
    const QString &kind() const { return kind_; }
    // The business identifier ("iu", "payId", "settleId" or "mu"); may be empty.
    const QString &id() const { return id_; }
    // What the piece brings into the cash desk, in `devise`; never negative.
    double montant() const { return montant_; }
    const QString &devise() const { return devise_; }
    int mode() const { return mode_; }
    const QString &modeLabel() const { return modeLabel_; }
    // When the piece was queued, local time.
    const QDateTime &date() const { return date_; }
    const QString &libelle() const { return libelle_; }
    // "pending", "in_flight" or "failed".
    const QString &statut() const { return statut_; }
    // "entree", "sortie", "inventaire", another stock-move type, or empty
    // when the piece moves no stock.
    const QString &typeStock() const { return typeStock_; }
    const QString &cityId() const { return cityId_; }
    // Quantity per product, summed over the piece's lines.
    const MontantsParCle &quantites() const { return quantites_; }
    // The customer's conversation, for a sale or a debt settlement.
    const QString &conversationId() const { return conversationId_; }
    int remisePointsUtilises() const { return remisePointsUtilises_; }
    double remisePointsValeur() const { return remisePointsValeur_; }

    // The cash entry of the main amount: none for a stock move or an amount
    // not above 0.
    std::optional<CashEntry> ecriture() const;
    // Every cash entry the piece will produce: the main one, then one per
    // other currency received (above 0), in the order met.
    QList<CashEntry> ecritures() const;

private:
    friend std::optional<ArgentEnFile> lireArgentEnFile(qint64, const QString &, const QString &, const QString &,
                                                        const QString &);
    ArgentEnFile() = default;

    CashEntry entreeDeCaisse(const QString &id, double montant, const QString &devise) const;

    bool aValider_ = false;
    MontantsParCle autresDevises_;
    OrderedMap<QString, qint64> peremptions_;
    OrderedMap<QString, QString> noms_;
    QString motif_;
    QString invoiceNumber_;
    QString localId_;
    QString kind_;
    QString id_;
    double montant_ = 0;
    QString devise_;
    int mode_ = 1;
    QString modeLabel_;
    QDateTime date_;
    QString libelle_;
    QString statut_;
    QString typeStock_;
    QString cityId_;
    MontantsParCle quantites_;
    QString conversationId_;
    int remisePointsUtilises_ = 0;
    double remisePointsValeur_ = 0;
};

// The stock quantity of one product in one branch, as the server knows it.
struct NiveauStock
{
    QString cityId;
    QString productId;
    double qte = 0;
};

// The outbox rows of the four money and stock kinds (of one workspace when
// `tenantId` is given), parsed, oldest first, rows of every status; again
// after every change of the outbox. Rows that do not parse are left out.
Subscription argentEnFile(db::AppDatabase &db, std::optional<QString> tenantId,
                          std::function<void(QList<ArgentEnFile>)> onItems, db::ErrorHandler onError = {});
// The same on the application's local store (the synchronisation
// coordinator's).
Subscription argentEnFile(std::optional<QString> tenantId, std::function<void(QList<ArgentEnFile>)> onItems,
                          db::ErrorHandler onError = {});

// The server's entries plus those of the queued pieces the server does not
// hold yet (matched on operationIu / payId), sorted by `at`; refused pieces
// do not count. Entries of the same moment keep server entries first, then
// queue order.
QList<CashEntry> journalAvecLaFile(const QList<CashEntry> &serveur, const QList<ArgentEnFile> &file);

// A branch's quantities with the queued pieces applied in queue order:
// "entree" adds, "sortie" subtracts, "inventaire" sets. Refused pieces,
// pieces awaiting validation and pieces in `dejaAuServeur` are skipped; a
// stock move counts only when it names a branch and, when `cityId` is not
// empty, that branch. Queued sales are not filtered by branch: pass only
// those that draw on it.
MontantsParCle stockAvecLaFile(const MontantsParCle &quantites, const QList<ArgentEnFile> &file,
                               const QString &cityId, const QSet<QString> &dejaAuServeur = {});

// Branch -> product -> quantity: the levels summed per branch and product,
// for the branches of the levels, then of the queued stock moves, then
// `cityIdVentes`, each with its stock moves applied and, for
// `cityIdVentes`, the queued sales.
OrderedMap<QString, MontantsParCle> niveauxAvecLaFile(const QList<NiveauStock> &niveaux,
                                                      const QList<ArgentEnFile> &file, const QString &cityIdVentes);

// Loyalty points spent as a discount by the customer's queued sales.
int pointsEngagesEnFile(const QList<ArgentEnFile> &file, const QString &clientId);
// The customer's balance once queued sales have spent their points; never
// below 0.
int soldeAvecLaFile(int solde, const QList<ArgentEnFile> &file, const QString &clientId);
// The points the customer's queued sales in the loyalty currency (any
// letter case) will earn: each sale's base, less the part paid with points
// unless `surRemisePoints`, divided by `montantParPoint` and rounded down.
int pointsAGagnerEnFile(const QList<ArgentEnFile> &file, const QString &clientId, const QString &devise,
                        bool surRemisePoints, double montantParPoint);

} // namespace kovra
