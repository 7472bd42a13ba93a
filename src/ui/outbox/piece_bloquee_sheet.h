#pragma once
// "Pièce qui ne part pas": a queued piece that the server refused, or that
// keeps failing. It shows the server's reason and what the piece holds
// (customer, date, amount cashed, articles) and offers three ways out: send
// it again unchanged, correct the amount cashed and send it again (a sale
// whose amount the server rejects), or withdraw it (administrator or
// cashier). It shows the row as it was when opened; every action that
// changes the piece closes it with true.
#include "db/tables.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <optional>

class QDialog;
class QLabel;
class QPushButton;

namespace kovra {

class KovraSheet;

// What the sheet reads of a queued sale's payload.
struct LecturePieceBloquee
{
    QJsonObject charge;
    QJsonArray lignes;      // the elements of "lines" that are objects
    double totalLignes = 0; // sum of pv × qte
    QString devise;         // "USD" when absent
    double paid = 0;
    double du = 0;
    QString quand;
    QString nomClient;      // "Vente de comptoir" without a name or phone
    bool montantEnCause = false;

    static LecturePieceBloquee de(const db::OutboxRow &row);
};

class PieceBloqueeSheet : public QWidget
{
    Q_OBJECT
public:
    explicit PieceBloqueeSheet(db::OutboxRow row, QWidget *parent = nullptr);

    // True when the sheet closed after an action that changed the piece,
    // nothing when dismissed.
    static QCoro::Task<std::optional<bool>> ouvrir(QPointer<QWidget> contexte, db::OutboxRow row);
    static KovraSheet *ouvrirSheet(QWidget *contexte, const db::OutboxRow &row);

    // The amount dialog, opened (not waited for): the field read as a French
    // number, 0 when it does not read.
    static QDialog *ouvrirSaisieMontant(QWidget *parent, double propose, const LecturePieceBloquee &lecture);

    QPushButton *boutonReessayer() const { return reessayer_; }
    QPushButton *boutonCorriger() const { return corriger_; }
    QPushButton *boutonRetirer() const { return retirer_; }
    QString erreur() const;
    QStringList textes() const;

private:
    void setOccupe(bool occupe);
    void fermerAvec(bool valeur);
    QCoro::Task<void> reessayerTelQuel();
    QCoro::Task<void> corrigerMontant();
    QCoro::Task<void> retirerDeLaFile();

    db::OutboxRow row_;
    LecturePieceBloquee lecture_;
    bool occupe_ = false;
    QLabel *erreur_ = nullptr;
    QPushButton *reessayer_ = nullptr;
    QPushButton *corriger_ = nullptr;
    QPushButton *retirer_ = nullptr;
};

} // namespace kovra
