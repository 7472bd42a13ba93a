#pragma once
// One queued piece, opened from the send-all sheet (and later from the
// sales, stock and product screens): what it is in plain French, where it
// stands (waiting, being sent, refused), the way to the blocked-piece sheet
// when the server refused it, and its withdrawal for whoever may.
//
// The sheet follows its outbox row live: a change of status, tries or error
// redraws it, and once the row is gone (sent, or withdrawn elsewhere) it
// says "Pièce partie" without closing.
#include "data/retrait_file.h"
#include "ui/outbox/outbox_ui.h"
#include "utils/subscription.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kovra {

class KovraSheet;

class PieceEnFileSheet : public QWidget
{
    Q_OBJECT
public:
    PieceEnFileSheet(QString tenantId, QString localId, QWidget *parent = nullptr);
    ~PieceEnFileSheet() override;

    // Opens the sheet for a piece of the signed-in user's workspace; the
    // coroutine form completes when it closes.
    static KovraSheet *ouvrirSheet(QWidget *contexte, const QString &localId);
    static QCoro::Task<void> ouvrir(QPointer<QWidget> contexte, QString localId);

    // What the sheet shows now (tests).
    const std::optional<db::OutboxRow> &piece() const { return piece_; }
    bool recue() const { return recue_; }
    QPushButton *boutonRetirer() const { return boutonRetirer_; }
    QPushButton *boutonBloquee() const { return boutonBloquee_; }
    // The texts shown, top to bottom.
    QStringList textes() const;

private:
    void recevoir(std::optional<db::OutboxRow> row);
    void construire();
    QCoro::Task<void> chargerNoms();
    QCoro::Task<void> chargerSuivantes(qint64 createdAt);
    QCoro::Task<void> retirer();
    QCoro::Task<void> ouvrirBloquee();

    QString tenantId_;
    QString localId_;
    Subscription abonnement_;
    bool recue_ = false;
    std::optional<db::OutboxRow> piece_;
    outbox_ui::NomsProduits noms_;
    QList<db::OutboxRow> suivantes_;
    qint64 suivantesPour_ = -1;
    bool occupe_ = false;
    std::optional<ResumeRetrait> resume_;

    QVBoxLayout *corps_ = nullptr;
    QPushButton *boutonRetirer_ = nullptr;
    QPushButton *boutonBloquee_ = nullptr;
};

} // namespace kovra
