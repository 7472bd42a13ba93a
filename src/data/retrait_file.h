#pragma once
// Taking a queued piece back before it leaves: a sale, an instalment, a
// stock move, a customer record or a punch recorded on this device and not
// sent yet is deleted as if it had never been recorded, so that every
// figure counting it (argent_en_file) falls back. Who may do it
// (peutRetirerDeLaFile), what the person is told before confirming
// (resumerRetrait) and the withdrawal itself (retirerPieceDeLaFile), on
// which the queued-piece sheets build.
//
// A piece being sent can never be withdrawn: the deletion is conditional on
// the row's status inside one transaction, and the drain claims a row the
// same way (OutboxDao::retirerSiPasPartie, OutboxDao::markInFlight); the
// first one wins and a claimed piece is never deleted.
#include "db/tables.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace kovra {

namespace db {
class AppDatabase;
}

// What a withdrawal changes, in French, for the confirmation.
struct ResumeRetrait
{
    QString question;       // "Retirer cette vente ?"
    QString description;    // what the piece is, with a capital first letter
    QStringList effets;     // what withdrawing changes on the device
    QStringList avertissements; // what the person must do or know besides
    bool possible = true;   // false exactly while the piece is being sent
    QString raison;         // why not, empty when possible
};

// A queued piece's creation time (ms since 1970) in local time:
// "05/03/2025 à 09:07".
QString dateDePiece(qint64 createdAtMs);

// One to three entries joined by ", "; from four on, the first three, then
// " et ", the number of the others and " autre(s)"; empty without any.
QString listeDeQuantites(const QStringList &entrees);

// Whether the user may withdraw the piece: never while "in_flight", never a
// "pending" piece already tried (it may have reached the server); an
// administrator a never-tried "pending" piece or a "failed" one; a cashier
// a "failed" one only.
bool peutRetirerDeLaFile(bool isAdmin, bool mayCash, bool dejaTentee, const QString &statut);

// Whether a piece counts as already tried: attempts above 0, or a stored
// error that is not blank.
bool pieceDejaTentee(const db::OutboxRow &row);

using NomDeProduit = std::function<QString(const QString &productId)>;

// The summary of withdrawing `row`. `suivantes` are the money and stock
// pieces queued at or after it (OutboxDao::piecesApres), from which the
// warnings about the pieces waiting behind are drawn.
ResumeRetrait resumerRetrait(const db::OutboxRow &row, const NomDeProduit &nameOf,
                             const QList<db::OutboxRow> &suivantes = {});

// Deletes the piece with its stock lines unless it is leaving or gone;
// true when it was withdrawn. Logged either way with `auteur` and the
// summary's `description`.
QCoro::Task<bool> retirerPieceDeLaFile(db::AppDatabase &database, QString localId, QString auteur,
                                       QString description, QString tenantId);

} // namespace kovra
