#include "ui/outbox/piece_en_file_sheet.h"

#include "db/app_database.h"
#include "db/outbox_dao.h"
#include "db/outbox_kinds.h"
#include "sync/sync_coordinator.h"
#include "utils/async.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/sheet_header.h"
#include "ui/outbox/piece_bloquee_sheet.h"
#include "ui/outbox/retrait_confirme.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kovra {

using namespace outbox_ui;
namespace outbox = db::outbox;

namespace {
// The header lines up with the text below it.
const QMargins kMargesEntete(0, 10, 0, 4);
} // namespace

PieceEnFileSheet::PieceEnFileSheet(QString tenantId, QString localId, QWidget *parent)
    : QWidget(parent), tenantId_(std::move(tenantId)), localId_(std::move(localId))
{
    setObjectName(QStringLiteral("pieceEnFileSheet"));
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    auto *interieur = new QWidget;
    corps_ = new QVBoxLayout(interieur);
    corps_->setContentsMargins(22, 8, 22, 20);
    corps_->setSpacing(10);
    QScrollArea *zone = zoneAjustee(interieur, this);
    colonne->addWidget(zone);
    construire();

    abonnement_ = SyncCoordinator::instance().db().outboxDao().watchUne(
        tenantId_, localId_, [this](std::optional<db::OutboxRow> row) { recevoir(std::move(row)); });
    async::fireAndForget(chargerNoms(), "FILE");
}

PieceEnFileSheet::~PieceEnFileSheet() = default;

KovraSheet *PieceEnFileSheet::ouvrirSheet(QWidget *contexte, const QString &localId)
{
    const QString espace = espaceConnecte();
    SheetOptions options;
    options.isScrollControlled = true;
    options.closeButton = false;
    return KovraSheet::ouvrir(
        contexte, [espace, localId](KovraSheet &) { return new PieceEnFileSheet(espace, localId); }, options);
}

QCoro::Task<void> PieceEnFileSheet::ouvrir(QPointer<QWidget> contexte, QString localId)
{
    const QString espace = espaceConnecte();
    SheetOptions options;
    options.isScrollControlled = true;
    options.closeButton = false;
    co_await showKovraSheet(
        contexte, [espace, localId](KovraSheet &) { return new PieceEnFileSheet(espace, localId); }, options);
}

QStringList PieceEnFileSheet::textes() const
{
    return textesAffiches(this);
}

QCoro::Task<void> PieceEnFileSheet::chargerNoms()
{
    QPointer<PieceEnFileSheet> self(this);
    const NomsProduits noms = co_await nomsDuCatalogue(tenantId_);
    if (!self || noms.isEmpty())
        co_return;
    noms_ = noms;
    construire();
}

QCoro::Task<void> PieceEnFileSheet::chargerSuivantes(qint64 createdAt)
{
    QPointer<PieceEnFileSheet> self(this);
    QList<db::OutboxRow> suivantes;
    try {
        suivantes = co_await SyncCoordinator::instance().db().outboxDao().piecesApres(tenantId_, createdAt);
    } catch (...) {
        co_return;
    }
    if (!self)
        co_return;
    suivantes_ = std::move(suivantes);
    construire();
}

void PieceEnFileSheet::recevoir(std::optional<db::OutboxRow> row)
{
    recue_ = true;
    piece_ = std::move(row);
    if (piece_ && piece_->createdAt != suivantesPour_) {
        suivantesPour_ = piece_->createdAt;
        async::fireAndForget(chargerSuivantes(piece_->createdAt), "FILE");
    }
    construire();
}

void PieceEnFileSheet::construire()
{
    vider(corps_);
    boutonRetirer_ = nullptr;
    boutonBloquee_ = nullptr;
    resume_.reset();
    QWidget *parent = corps_->parentWidget();

    if (!recue_) {
        corps_->addWidget(new SheetHeader(QStringLiteral("Pièce en file"), {}, {}, kMargesEntete));
        auto *attente = new IndicateurProgression(24, parent);
        corps_->addWidget(attente, 0, Qt::AlignCenter);
        corps_->addStretch(1);
        return;
    }
    if (!piece_) {
        corps_->addWidget(new SheetHeader(QStringLiteral("Pièce partie"), {}, {}, kMargesEntete));
        corps_->addWidget(texte(QStringLiteral("Cette pièce n'est plus sur l'appareil : elle est arrivée au serveur, ou "
                                               "elle a été retirée. Une pièce arrivée se corrige depuis le journal, "
                                               "par une contre-passation."),
                                parent));
        corps_->addStretch(1);
        return;
    }

    const db::OutboxRow &row = *piece_;
    const NomsProduits noms = noms_;
    resume_ = resumerRetrait(row, [noms](const QString &id) { return noms.value(id, id); }, suivantes_);
    const auto user = utilisateurConnecte();
    const bool peut = peutRetirerDeLaFile(user && user->isAdmin(), user && user->mayCash(), pieceDejaTentee(row),
                                          row.status);
    const bool refusee = row.status == outbox::kFailed;

    QString titre = resume_->question;
    titre.remove(QStringLiteral(" ?"));
    corps_->addWidget(new SheetHeader(titre, {}, {}, kMargesEntete));

    QString etat;
    QColor couleur;
    if (row.status == outbox::kInFlight) {
        etat = QStringLiteral("En cours d'envoi");
        couleur = kBleu;
    } else if (refusee) {
        etat = QStringLiteral("Refusée par le serveur");
        couleur = kRouge;
    } else {
        etat = QStringLiteral("En attente d'envoi");
        couleur = kOrange;
    }
    auto *ligneEtat = new QHBoxLayout;
    ligneEtat->addWidget(texte(etat, parent, 13.5, QFont::DemiBold, couleur));
    if (row.attempts > 0)
        ligneEtat->addWidget(texte(QString::number(row.attempts) + QStringLiteral(" essai(s)"), parent, 13, -1,
                                   couleurIndice()));
    ligneEtat->addStretch(1);
    auto *etatBoite = new QWidget(parent);
    etatBoite->setLayout(ligneEtat);
    ligneEtat->setContentsMargins(0, 0, 0, 0);
    corps_->addWidget(etatBoite);

    QLabel *description = texte(resume_->description, parent, 15, QFont::DemiBold);
    description->setTextInteractionFlags(Qt::TextSelectableByMouse);
    description->setObjectName(QStringLiteral("descriptionPiece"));
    corps_->addWidget(description);

    corps_->addWidget(texte(refusee ? QStringLiteral("Le serveur l'a refusée : elle ne partira pas seule et ne compte plus "
                                                     "dans le stock de cet appareil.")
                                    : QStringLiteral("Elle est enregistrée SUR CET APPAREIL et compte déjà dans la "
                                                     "caisse, le stock et les rapports de cet appareil. Elle partira "
                                                     "seule au retour du réseau."),
                            parent, 13.5, -1, couleurIndice()));
    const QString motif = row.lastError.value_or(QString()).trimmed();
    if (!motif.isEmpty())
        corps_->addWidget(texte(QStringLiteral("Dernier motif : ") + motif, parent, 13.5));

    if (refusee) {
        boutonBloquee_ = boutonContour(QStringLiteral("Voir le motif, corriger, réessayer"), kRouge, parent);
        connect(boutonBloquee_, &QPushButton::clicked, this, [this] { async::fireAndForget(ouvrirBloquee(), "FILE"); });
        corps_->addWidget(boutonBloquee_);
    }

    if (!resume_->possible) {
        corps_->addWidget(texte(resume_->raison, parent, 13.5, QFont::DemiBold, kBleu));
    } else if (peut) {
        boutonRetirer_ = boutonPlein(QStringLiteral("Retirer de la file (annuler)"), kRouge, parent);
        boutonRetirer_->setEnabled(!occupe_);
        connect(boutonRetirer_, &QPushButton::clicked, this, [this] { async::fireAndForget(retirer(), "FILE"); });
        corps_->addWidget(boutonRetirer_);
    } else {
        corps_->addWidget(texte(QStringLiteral("Seul un administrateur peut retirer une pièce qui attend l'envoi."),
                                parent, 13, -1, couleurIndice()));
    }
    corps_->addStretch(1);
}

QCoro::Task<void> PieceEnFileSheet::retirer()
{
    if (occupe_ || !piece_ || !resume_)
        co_return;
    QPointer<PieceEnFileSheet> self(this);
    occupe_ = true;
    if (boutonRetirer_)
        boutonRetirer_->setEnabled(false);
    const bool retiree = co_await retirerAvecConfirmation(self.data(), *piece_, resume_);
    if (!self)
        co_return;
    occupe_ = false;
    if (boutonRetirer_)
        boutonRetirer_->setEnabled(true);
    if (retiree) {
        if (KovraSheet *sheet = KovraSheet::de(this))
            sheet->fermer(true);
    }
}

QCoro::Task<void> PieceEnFileSheet::ouvrirBloquee()
{
    if (!piece_)
        co_return;
    co_await PieceBloqueeSheet::ouvrir(this, *piece_);
}

} // namespace kovra
