#include "ui/outbox/retrait_confirme.h"

#include "db/outbox_dao.h"
#include "sync/sync_coordinator.h"
#include "db/app_database.h"
#include "ui/common/attente_fermeture.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/outbox/outbox_ui.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <coroutine>
#include <memory>

namespace kovra {

using namespace outbox_ui;

namespace {

// The first value of the piece's watch: the row, or nothing once gone (or
// when the store cannot be read).
struct PremiereValeur
{
    bool arrivee = false;
    std::optional<db::OutboxRow> row;
    std::coroutine_handle<> attente;

    void livrer(std::optional<db::OutboxRow> r)
    {
        if (arrivee)
            return;
        arrivee = true;
        row = std::move(r);
        if (attente) {
            // Resumed on the next turn, out of the watch's delivery.
            QMetaObject::invokeMethod(
                qApp, [h = std::exchange(attente, {})] { h.resume(); }, Qt::QueuedConnection);
        }
    }
};

struct AttentePremiereValeur
{
    std::shared_ptr<PremiereValeur> etat;
    bool await_ready() const noexcept { return etat->arrivee; }
    void await_suspend(std::coroutine_handle<> h) noexcept { etat->attente = h; }
    void await_resume() const noexcept {}
};

QCoro::Task<std::optional<db::OutboxRow>> lireUneFois(db::AppDatabase &base, QString tenantId, QString localId)
{
    auto etat = std::make_shared<PremiereValeur>();
    Subscription abonnement = base.outboxDao().watchUne(
        tenantId, localId, [etat](std::optional<db::OutboxRow> row) { etat->livrer(std::move(row)); },
        [etat](const db::DatabaseError &) { etat->livrer(std::nullopt); });
    // A named awaiter: g++ 12 destroys a temporary awaiter twice.
    AttentePremiereValeur premiere{etat};
    co_await premiere;
    abonnement.cancel();
    co_return etat->row;
}

} // namespace

QDialog *ouvrirConfirmationRetrait(QWidget *parent, const ResumeRetrait &resume)
{
    QWidget *fenetre = parent ? parent->window() : nullptr;
    auto *dialogue = new QDialog(fenetre);
    dialogue->setObjectName(QStringLiteral("confirmationRetrait"));
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->setModal(true);
    dialogue->setWindowTitle(resume.question);
    dialogue->setMinimumWidth(420);
    dialogue->setMaximumWidth(560);
    auto *colonne = new QVBoxLayout(dialogue);
    colonne->setContentsMargins(22, 20, 22, 16);
    colonne->setSpacing(8);
    colonne->addWidget(texte(resume.question, dialogue, 18, QFont::Bold));
    colonne->addWidget(texte(resume.description, dialogue, 14, QFont::Bold));
    for (const QString &effet : resume.effets)
        colonne->addWidget(texte(QStringLiteral("- ") + effet, dialogue, 13.5));
    for (const QString &avertissement : resume.avertissements)
        colonne->addWidget(texte(avertissement, dialogue, 13.5, QFont::DemiBold, kOrangeFonce));
    colonne->addWidget(texte(QStringLiteral("Ceci ne peut pas s'annuler."), dialogue, 13, -1, couleurIndice()));

    auto *ligne = new QHBoxLayout;
    ligne->addStretch(1);
    auto *garder = new QPushButton(QStringLiteral("Garder"), dialogue);
    garder->setObjectName(QStringLiteral("boutonGarder"));
    garder->setFlat(true);
    auto *retirer = boutonPlein(QStringLiteral("Retirer définitivement"), kRouge, dialogue);
    retirer->setObjectName(QStringLiteral("boutonRetirerDefinitivement"));
    QObject::connect(garder, &QPushButton::clicked, dialogue, &QDialog::reject);
    QObject::connect(retirer, &QPushButton::clicked, dialogue, &QDialog::accept);
    ligne->addWidget(garder);
    ligne->addWidget(retirer);
    colonne->addLayout(ligne);
    dialogue->open();
    garder->setFocus();
    return dialogue;
}

QCoro::Task<bool> retirerAvecConfirmation(QPointer<QWidget> contexte, db::OutboxRow row,
                                          std::optional<ResumeRetrait> resume)
{
    QString espace = espaceConnecte();
    if (espace.isEmpty())
        espace = row.tenantId;
    db::AppDatabase &base = SyncCoordinator::instance().db();

    if (!resume) {
        const NomsProduits noms = co_await nomsDuCatalogue(espace);
        QList<db::OutboxRow> suivantes;
        try {
            suivantes = co_await base.outboxDao().piecesApres(espace, row.createdAt);
        } catch (...) {
            // The summary then goes without the warnings on later pieces.
        }
        resume = resumerRetrait(row, [noms](const QString &id) { return noms.value(id, id); }, suivantes);
    }
    if (!contexte)
        co_return false;
    if (!resume->possible) {
        co_await afficherErreurRacine(resume->raison);
        co_return false;
    }
    QPointer<QDialog> dialogue = ouvrirConfirmationRetrait(contexte, *resume);
    if (co_await attendreFermeture(dialogue) != QDialog::Accepted)
        co_return false;

    const bool retiree = co_await retirerPieceDeLaFile(base, row.localId, auteurConnecte(), resume->description, espace);
    if (retiree) {
        MessagerAuPremierPlan::afficher(contexte, BarreMessage::succes(QStringLiteral(
                                                      "Retirée : elle ne partira pas. Le stock et la caisse de cet "
                                                      "appareil sont rétablis.")));
    } else {
        MessagerAuPremierPlan::afficher(contexte, BarreMessage::erreur(QStringLiteral(
                                                      "Trop tard : elle est partie (ou part en ce moment) vers le "
                                                      "serveur. Annulez-la depuis le journal une fois arrivée.")));
    }
    co_return retiree;
}

QCoro::Task<bool> retirerParIdentifiant(QPointer<QWidget> contexte, QString localId)
{
    const QString espace = espaceConnecte();
    if (espace.isEmpty() || localId.isEmpty())
        co_return false;
    const std::optional<db::OutboxRow> row = co_await lireUneFois(SyncCoordinator::instance().db(), espace, localId);
    if (!row) {
        MessagerAuPremierPlan::afficher(contexte, BarreMessage::info(QStringLiteral(
                                                      "Cette pièce n'est plus sur l'appareil : elle est partie au "
                                                      "serveur. Annulez-la depuis le journal."),
                                                  4000));
        co_return false;
    }
    if (!contexte)
        co_return false;
    co_return co_await retirerAvecConfirmation(contexte, *row);
}

} // namespace kovra
