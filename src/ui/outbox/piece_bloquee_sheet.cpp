#include "ui/outbox/piece_bloquee_sheet.h"

#include "data/operation_repository.h"
#include "data/retrait_file.h"
#include "db/app_database.h"
#include "db/outbox_dao.h"
#include "sync/sync_coordinator.h"
#include "ui/common/attente_fermeture.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/common/sheet_header.h"
#include "ui/outbox/outbox_ui.h"
#include "ui/outbox/retrait_confirme.h"
#include "utils/async.h"
#include "utils/nombre_fr.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

namespace kovra {

using namespace outbox_ui;

namespace {

constexpr int kLignesMontrees = 12;

double nombre(const QJsonValue &v)
{
    const double d = v.isDouble() ? v.toDouble() : 0;
    return std::isfinite(d) ? d : 0;
}

QString chaine(const QJsonValue &v)
{
    return v.isString() ? v.toString().trimmed() : QString();
}

} // namespace

LecturePieceBloquee LecturePieceBloquee::de(const db::OutboxRow &row)
{
    LecturePieceBloquee l;
    const QJsonDocument doc = QJsonDocument::fromJson(row.payloadJson.toUtf8());
    l.charge = doc.isObject() ? doc.object() : QJsonObject{};
    for (const QJsonValue &v : l.charge.value(QStringLiteral("lines")).toArray()) {
        if (!v.isObject())
            continue;
        l.lignes.append(v);
        const QJsonObject ligne = v.toObject();
        l.totalLignes += nombre(ligne.value(QStringLiteral("pv"))) * nombre(ligne.value(QStringLiteral("qte")));
    }
    l.devise = chaine(l.charge.value(QStringLiteral("devise")));
    if (l.devise.isEmpty())
        l.devise = QStringLiteral("USD");
    l.paid = nombre(l.charge.value(QStringLiteral("paid")));
    l.du = nombre(l.charge.value(QStringLiteral("due")));
    l.quand = dateDePiece(row.createdAt);

    const QJsonObject client = l.charge.value(QStringLiteral("client")).toObject();
    for (const char *cle : {"nom", "name", "telAppel", "phone"}) {
        l.nomClient = chaine(client.value(QLatin1String(cle)));
        if (!l.nomClient.isEmpty())
            break;
    }
    if (l.nomClient.isEmpty())
        l.nomClient = QStringLiteral("Vente de comptoir");

    const QString motif = row.lastError.value_or(QString()).toLower();
    if (motif.contains(QStringLiteral("montant encaissé")) || motif.contains(QStringLiteral("montant encaisse")))
        l.montantEnCause = true;
    else if (l.paid > 0)
        l.montantEnCause = false;
    else {
        const QString genre = chaine(l.charge.value(QStringLiteral("kind")));
        l.montantEnCause = (genre.isEmpty() ? QStringLiteral("sale") : genre) != QLatin1String("invoice");
    }
    return l;
}

PieceBloqueeSheet::PieceBloqueeSheet(db::OutboxRow row, QWidget *parent)
    : QWidget(parent), row_(std::move(row)), lecture_(LecturePieceBloquee::de(row_))
{
    setObjectName(QStringLiteral("pieceBloqueeSheet"));
    auto *dehors = new QVBoxLayout(this);
    dehors->setContentsMargins(0, 0, 0, 0);
    dehors->addWidget(new SheetHeader(QStringLiteral("Pièce qui ne part pas")));
    auto *interieur = new QWidget;
    auto *colonne = new QVBoxLayout(interieur);
    colonne->setContentsMargins(22, 4, 22, 20);
    colonne->setSpacing(10);
    QScrollArea *zone = zoneAjustee(interieur, this);
    dehors->addWidget(zone, 1);

    QVBoxLayout *motifCol = nullptr;
    colonne->addWidget(boiteTeintee(kRouge, &motifCol, interieur));
    motifCol->addWidget(texte(QStringLiteral("Motif du serveur"), interieur, 13, QFont::DemiBold, kRouge));
    const QString motif = row_.lastError.value_or(QString()).trimmed();
    QLabel *motifTexte = texte(motif.isEmpty() ? QStringLiteral("Aucun motif enregistré.") : motif, interieur, 14);
    motifTexte->setTextInteractionFlags(Qt::TextSelectableByMouse);
    motifCol->addWidget(motifTexte);
    if (row_.attempts > 0)
        motifCol->addWidget(texte(QString::number(row_.attempts) + QStringLiteral(" tentative(s)"), interieur, 12.5, -1,
                                  couleurIndice()));

    const auto ligne = [&](const QString &libelle, const QString &valeur, bool alerte = false) {
        auto *l = new QHBoxLayout;
        QLabel *gauche = texte(libelle, interieur, 13.5, -1, couleurIndice());
        gauche->setFixedWidth(130);
        l->addWidget(gauche, 0, Qt::AlignTop);
        l->addWidget(texte(valeur, interieur, 13.5, QFont::DemiBold, alerte ? kRouge : QColor()), 1);
        colonne->addLayout(l);
    };
    ligne(QStringLiteral("Client"), lecture_.nomClient);
    ligne(QStringLiteral("Enregistrée le"), lecture_.quand);
    ligne(QStringLiteral("Montant encaissé"), nombreFr(lecture_.paid) + QLatin1Char(' ') + lecture_.devise,
          lecture_.paid <= 0);
    ligne(QStringLiteral("Total des articles"), nombreFr(lecture_.totalLignes) + QLatin1Char(' ') + lecture_.devise);

    if (!lecture_.lignes.isEmpty()) {
        colonne->addWidget(texte(QStringLiteral("Articles"), interieur, 14, QFont::Bold));
        const QString devise = lecture_.devise;
        for (int i = 0; i < std::min<int>(kLignesMontrees, lecture_.lignes.size()); ++i) {
            const QJsonObject l = lecture_.lignes.at(i).toObject();
            QString nom = chaine(l.value(QStringLiteral("name")));
            if (nom.isEmpty())
                nom = QStringLiteral("—");
            colonne->addWidget(texte(nom + QStringLiteral("  ×") + nombreFr(nombre(l.value(QStringLiteral("qte")))) +
                                         QStringLiteral("  ·  ") + nombreFr(nombre(l.value(QStringLiteral("pv")))) +
                                         QLatin1Char(' ') + devise,
                                     interieur, 13));
        }
        if (lecture_.lignes.size() > kLignesMontrees)
            colonne->addWidget(texte(QStringLiteral("… et ") + QString::number(lecture_.lignes.size() - kLignesMontrees) +
                                         QStringLiteral(" autre(s)."),
                                     interieur, 13, -1, couleurIndice()));
    }

    erreur_ = texte(QString(), interieur, 13.5, QFont::DemiBold, kRouge);
    erreur_->setObjectName(QStringLiteral("erreurPieceBloquee"));
    erreur_->hide();
    colonne->addWidget(erreur_);

    if (lecture_.montantEnCause) {
        corriger_ = boutonPlein(QStringLiteral("Corriger le montant encaissé"), kOrange, interieur);
        connect(corriger_, &QPushButton::clicked, this, [this] { async::fireAndForget(corrigerMontant(), "FILE"); });
        colonne->addWidget(corriger_);
        colonne->addWidget(texte(QStringLiteral("C'est ce que le client a réellement remis. Le reste de la pièce — "
                                                "articles, quantités, date — ne change pas."),
                                 interieur, 12.5, -1, couleurIndice()));
    }
    reessayer_ = boutonContour(QStringLiteral("Réessayer tel quel"), kBleu, interieur);
    connect(reessayer_, &QPushButton::clicked, this, [this] { async::fireAndForget(reessayerTelQuel(), "FILE"); });
    colonne->addWidget(reessayer_);

    const auto user = utilisateurConnecte();
    if (user && (user->isAdmin() || user->mayCash())) {
        retirer_ = boutonContour(QStringLiteral("Retirer de la file"), kRouge, interieur);
        connect(retirer_, &QPushButton::clicked, this, [this] { async::fireAndForget(retirerDeLaFile(), "FILE"); });
        colonne->addWidget(retirer_);
    } else {
        colonne->addWidget(texte(QStringLiteral("Le retrait d'une pièce d'argent revient à l'administrateur ou au "
                                                "caissier."),
                                 interieur, 13, -1, couleurIndice()));
    }
    colonne->addStretch(1);
}

QCoro::Task<std::optional<bool>> PieceBloqueeSheet::ouvrir(QPointer<QWidget> contexte, db::OutboxRow row)
{
    SheetOptions options;
    options.isScrollControlled = true;
    options.closeButton = false;
    const std::optional<QVariant> valeur = co_await showKovraSheet(
        contexte, [row](KovraSheet &) { return new PieceBloqueeSheet(row); }, options);
    if (!valeur)
        co_return std::nullopt;
    co_return valeur->toBool();
}

KovraSheet *PieceBloqueeSheet::ouvrirSheet(QWidget *contexte, const db::OutboxRow &row)
{
    SheetOptions options;
    options.isScrollControlled = true;
    options.closeButton = false;
    return KovraSheet::ouvrir(contexte, [row](KovraSheet &) { return new PieceBloqueeSheet(row); }, options);
}

QString PieceBloqueeSheet::erreur() const
{
    return erreur_->isHidden() ? QString() : erreur_->text();
}

QStringList PieceBloqueeSheet::textes() const
{
    return textesAffiches(this);
}

void PieceBloqueeSheet::setOccupe(bool occupe)
{
    occupe_ = occupe;
    for (QPushButton *b : {reessayer_, corriger_, retirer_})
        if (b)
            b->setEnabled(!occupe);
}

void PieceBloqueeSheet::fermerAvec(bool valeur)
{
    if (KovraSheet *sheet = KovraSheet::de(this))
        sheet->fermer(valeur);
}

QCoro::Task<void> PieceBloqueeSheet::reessayerTelQuel()
{
    const QString espace = espaceConnecte();
    if (espace.isEmpty() || occupe_)
        co_return;
    QPointer<PieceBloqueeSheet> self(this);
    setOccupe(true);
    std::exception_ptr echec;
    try {
        co_await SyncCoordinator::instance().db().outboxDao().relancerUne(espace, row_.localId);
        SyncCoordinator::instance().pokeOutbox();
    } catch (...) {
        echec = std::current_exception();
    }
    if (!self)
        co_return;
    if (echec) {
        setOccupe(false);
        erreur_->setText(messageErreur(echec));
        erreur_->show();
        co_return;
    }
    fermerAvec(true);
}

QDialog *PieceBloqueeSheet::ouvrirSaisieMontant(QWidget *parent, double propose, const LecturePieceBloquee &lecture)
{
    auto *dialogue = new QDialog(parent ? parent->window() : nullptr);
    dialogue->setObjectName(QStringLiteral("saisieMontantEncaisse"));
    dialogue->setWindowTitle(QStringLiteral("Montant encaissé"));
    dialogue->setModal(true);
    dialogue->setMinimumWidth(380);
    auto *colonne = new QVBoxLayout(dialogue);
    colonne->setContentsMargins(22, 20, 22, 16);
    colonne->addWidget(texte(QStringLiteral("Montant encaissé"), dialogue, 18, QFont::Bold));
    colonne->addWidget(texte(QStringLiteral("Ce que le client a réellement remis, en ") + lecture.devise +
                                 QStringLiteral(". Le total des articles est de ") + nombreFr(lecture.totalLignes) +
                                 QLatin1Char(' ') + lecture.devise + QLatin1Char('.'),
                             dialogue));
    auto *ligne = new QHBoxLayout;
    auto *champ = new QLineEdit(propose > 0 ? nombreFr(propose) : QString(), dialogue);
    champ->setObjectName(QStringLiteral("champMontant"));
    ligne->addWidget(champ, 1);
    ligne->addWidget(texte(lecture.devise, dialogue, 14, QFont::DemiBold));
    colonne->addLayout(ligne);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *annuler = new QPushButton(QStringLiteral("Annuler"), dialogue);
    annuler->setFlat(true);
    auto *valider = boutonPlein(QStringLiteral("Corriger et renvoyer"), kOrange, dialogue);
    valider->setObjectName(QStringLiteral("boutonCorrigerEtRenvoyer"));
    valider->setDefault(true);
    connect(annuler, &QPushButton::clicked, dialogue, &QDialog::reject);
    connect(valider, &QPushButton::clicked, dialogue, &QDialog::accept);
    actions->addWidget(annuler);
    actions->addWidget(valider);
    colonne->addLayout(actions);
    dialogue->open();
    champ->setFocus();
    champ->selectAll();
    return dialogue;
}

QCoro::Task<void> PieceBloqueeSheet::corrigerMontant()
{
    const QString espace = espaceConnecte();
    if (espace.isEmpty() || occupe_)
        co_return;
    QPointer<PieceBloqueeSheet> self(this);
    const double propose = lecture_.totalLignes > 0 ? lecture_.totalLignes : lecture_.du;
    QPointer<QDialog> dialogue = ouvrirSaisieMontant(this, propose, lecture_);
    const int code = co_await attendreFermeture(dialogue);
    double montant = 0;
    if (dialogue) {
        if (auto *champ = dialogue->findChild<QLineEdit *>(QStringLiteral("champMontant")))
            montant = nombreDeFr(champ->text()).value_or(0);
        dialogue->deleteLater();
    }
    if (code != QDialog::Accepted || !self)
        co_return;
    if (montant <= 0) {
        erreur_->setText(QStringLiteral("Le montant doit être supérieur à zéro : c'est précisément ce que le serveur "
                                        "refuse."));
        erreur_->show();
        co_return;
    }
    setOccupe(true);
    erreur_->hide();
    std::exception_ptr echec;
    try {
        co_await SyncCoordinator::instance().db().outboxDao().corrigerMontantEncaisse(espace, row_.localId, montant);
        SyncCoordinator::instance().pokeOutbox();
    } catch (...) {
        echec = std::current_exception();
    }
    if (!self)
        co_return;
    if (echec) {
        setOccupe(false);
        erreur_->setText(messageErreur(echec));
        erreur_->show();
        co_return;
    }
    QWidget *contexte = parentWidget();
    MessagerAuPremierPlan::afficher(contexte ? contexte : this,
                                    BarreMessage::succes(QStringLiteral("Montant corrigé : ") + nombreFr(montant) +
                                                         QLatin1Char(' ') + lecture_.devise +
                                                         QStringLiteral(". La pièce repart.")));
    fermerAvec(true);
}

QCoro::Task<void> PieceBloqueeSheet::retirerDeLaFile()
{
    if (occupe_)
        co_return;
    QPointer<PieceBloqueeSheet> self(this);
    setOccupe(true);
    const bool retiree = co_await retirerAvecConfirmation(self.data(), row_);
    if (!self)
        co_return;
    if (retiree)
        fermerAvec(true);
    else
        setOccupe(false);
}

} // namespace kovra
