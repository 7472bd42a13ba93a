#include "data/retrait_file.h"

#include "data/argent_en_file.h"
#include "data/operation_repository.h"
#include "db/app_database.h"
#include "db/json_text.h"
#include "db/outbox_dao.h"
#include "db/outbox_kinds.h"
#include "utils/log.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace kovra {

namespace outbox = db::outbox;

namespace {

QJsonObject chargeDe(const QString &payloadJson)
{
    const QJsonDocument doc = QJsonDocument::fromJson(payloadJson.toUtf8());
    return doc.isObject() ? doc.object() : QJsonObject{};
}

QString texte(const QJsonValue &v)
{
    return db::jsonValueText(v);
}

double nombre(const QJsonValue &v)
{
    double d = 0;
    if (v.isDouble()) {
        d = v.toDouble();
    } else if (v.isString()) {
        bool ok = false;
        d = v.toString().trimmed().toDouble(&ok);
        if (!ok)
            d = 0;
    }
    return std::isfinite(d) ? d : 0;
}

// What the summary needs of a queued sale: its lines with their quantity
// labels, its totals per currency, its customer and whether it is an
// invoice.
struct VenteEnFile
{
    bool facture = false;
    QStringList lignes; // "2 × Savon"
    QList<std::pair<QString, double>> totaux;
    QString client;
};

void ajouter(QList<std::pair<QString, double>> &totaux, const QString &devise, double montant)
{
    for (auto &t : totaux) {
        if (t.first == devise) {
            t.second += montant;
            return;
        }
    }
    totaux.append({devise, montant});
}

VenteEnFile venteDeLaCharge(const QJsonObject &p)
{
    VenteEnFile v;
    const QString genre = texte(p.value(QStringLiteral("kind")));
    v.facture = genre == QLatin1String("invoice") || genre == QLatin1String("facture");
    for (const QJsonValue &l : p.value(QStringLiteral("lines")).toArray()) {
        if (!l.isObject())
            continue;
        const QJsonObject ligne = l.toObject();
        const double qte = ligne.contains(QStringLiteral("qte")) ? nombre(ligne.value(QStringLiteral("qte"))) : 1;
        const QString devise = texte(ligne.value(QStringLiteral("devise"))).isEmpty()
                                   ? QStringLiteral("USD")
                                   : texte(ligne.value(QStringLiteral("devise")));
        ajouter(v.totaux, devise, nombre(ligne.value(QStringLiteral("pv"))) * qte);
        const QString nom = texte(ligne.value(QStringLiteral("name"))).trimmed();
        if (nom.isEmpty())
            continue;
        // The quantity as the seller typed it (its unit of sale) when there
        // is one, else in base units.
        double affichee = nombre(ligne.value(QStringLiteral("qteAffichee")));
        if (affichee <= 0)
            affichee = nombre(ligne.value(QStringLiteral("qteDetail")));
        QString unite = texte(ligne.value(QStringLiteral("uniteAffichee"))).trimmed();
        if (unite.isEmpty())
            unite = texte(ligne.value(QStringLiteral("uniteDetail"))).trimmed();
        const QString quantite = affichee > 0 && !unite.isEmpty() ? nombreFr(affichee) + QLatin1Char(' ') + unite
                                                                  : nombreFr(qte);
        v.lignes.append(quantite + QStringLiteral(" × ") + nom);
    }
    // The server's totals with tax, when the sale carries them.
    const QJsonValue detail = p.value(QStringLiteral("totalsDetail"));
    if (detail.isObject() && !detail.toObject().isEmpty()) {
        v.totaux.clear();
        const QJsonObject d = detail.toObject();
        for (auto it = d.begin(); it != d.end(); ++it)
            v.totaux.append({it.key(), it.value().isObject() ? nombre(it.value().toObject().value("ttc")) : 0});
    }
    const QJsonObject client = p.value(QStringLiteral("client")).toObject();
    v.client = texte(client.value(QStringLiteral("entreprise"))).trimmed();
    if (v.client.isEmpty())
        v.client = texte(p.value(QStringLiteral("contactName"))).trimmed();
    return v;
}

QString premiereMajuscule(QString s)
{
    if (!s.isEmpty())
        s[0] = s.at(0).toUpper();
    return s;
}

QString nomDe(const std::optional<ArgentEnFile> &item, const NomDeProduit &nameOf, const QString &productId)
{
    const QString nom = item ? item->noms().value(productId) : QString();
    if (!nom.isEmpty())
        return nom;
    return nameOf ? nameOf(productId) : productId;
}

void resumerVente(ResumeRetrait &r, const db::OutboxRow &row, const QJsonObject &p,
                  const std::optional<ArgentEnFile> &item, const NomDeProduit &nameOf,
                  const QList<db::OutboxRow> &suivantes, const QString &date)
{
    const VenteEnFile vente = venteDeLaCharge(p);
    QStringList montants;
    for (const auto &[devise, total] : vente.totaux)
        if (std::fabs(total) > 1e-9)
            montants.append(nombreFr(total) + QLatin1Char(' ') + devise);
    const QString encaisse = item && item->montant() > 0
                                 ? nombreFr(item->montant()) + QLatin1Char(' ') + item->devise()
                                 : QString();

    QStringList parts{vente.facture ? QStringLiteral("la facture") : QStringLiteral("la vente")};
    const QString lignes = listeDeQuantites(vente.lignes);
    if (!lignes.isEmpty())
        parts.append(QStringLiteral("de ") + lignes);
    if (!montants.isEmpty())
        parts.append(QStringLiteral("- ") + montants.join(QStringLiteral(" + ")));
    if (!vente.client.isEmpty())
        parts.append(QStringLiteral("pour ") + vente.client);
    parts.append(QStringLiteral("du ") + date);
    r.description = parts.join(QLatin1Char(' '));

    r.effets.append(QStringLiteral("Elle ne partira pas au serveur : elle n'aura jamais eu lieu."));
    if (item && !item->quantites().isEmpty()) {
        QStringList retours;
        for (const auto &[produit, qte] : item->quantites())
            retours.append(QStringLiteral("+") + nombreFr(qte) + QLatin1Char(' ') + nomDe(item, nameOf, produit));
        r.effets.append(QStringLiteral("Le stock de cet appareil est rétabli : ") + retours.join(QStringLiteral(", ")) +
                        QLatin1Char('.'));
    }
    if (!encaisse.isEmpty()) {
        r.effets.append(QStringLiteral("La caisse de cet appareil ne compte plus ces ") + encaisse +
                        QStringLiteral(" : l'argent reçu doit être rendu au client, ou la vente ressaisie."));
    }
    if (item && item->remisePointsUtilises() > 0) {
        r.effets.append(QStringLiteral("Les ") + QString::number(item->remisePointsUtilises()) +
                        QStringLiteral(" point(s) de fidélité engagés sont rendus au client."));
    }

    r.avertissements.append(QStringLiteral("Si un ticket ou une facture a été imprimé et remis au client, ce papier ne "
                                           "correspond plus à aucune vente : récupérez-le."));
    const QString cible = QStringLiteral("file:") + row.localId;
    int versements = 0;
    for (const db::OutboxRow &s : suivantes)
        if (s.kind == outbox::kRegisterPayment && texte(chargeDe(s.payloadJson).value("operationId")) == cible)
            ++versements;
    if (versements > 0) {
        r.avertissements.append(QString::number(versements) +
                                QStringLiteral(" versement(s) sur cette pièce attendent derrière : le serveur les "
                                               "refusera, retirez-les aussi."));
    }
    r.question = vente.facture ? QStringLiteral("Retirer cette facture ?") : QStringLiteral("Retirer cette vente ?");
}

void resumerMouvement(ResumeRetrait &r, const db::OutboxRow &row, const QJsonObject &p,
                      const std::optional<ArgentEnFile> &item, const NomDeProduit &nameOf,
                      const QList<db::OutboxRow> &suivantes, const QString &date)
{
    const QString type = item ? item->typeStock() : texte(p.value(QStringLiteral("type")));
    QStringList entrees;
    if (item)
        for (const auto &[produit, qte] : item->quantites())
            entrees.append(nombreFr(qte) + QStringLiteral(" × ") + nomDe(item, nameOf, produit));
    const QString lignes = listeDeQuantites(entrees);

    if (type == QLatin1String("entree")) {
        r.description = QStringLiteral("l'entrée de ") + lignes + QStringLiteral(", du ") + date;
        r.effets.append(QStringLiteral("Le stock de cet appareil redescend d'autant."));
        r.question = QStringLiteral("Retirer cette entrée de stock ?");
    } else if (type == QLatin1String("inventaire")) {
        r.description = QStringLiteral("l'inventaire (") + lignes + QStringLiteral(" comptés), du ") + date;
        r.effets.append(QStringLiteral("Le stock de cet appareil revient au chiffre d'avant ce comptage."));
        if (texte(p.value(QStringLiteral("motif"))).toLower().contains(QStringLiteral("stock initial")))
            r.effets.append(
                QStringLiteral("L'article lui-même reste au catalogue : seul son stock initial est retiré."));
        r.question = QStringLiteral("Retirer cet inventaire ?");
    } else if (type == QLatin1String("sortie")) {
        r.description = QStringLiteral("la sortie de ") + lignes + QStringLiteral(", du ") + date;
        r.effets.append(QStringLiteral("Le stock de cet appareil remonte d'autant."));
        r.question = QStringLiteral("Retirer cette sortie de stock ?");
    } else {
        r.description = QStringLiteral("le mouvement de stock du ") + date;
        r.question = QStringLiteral("Retirer ce mouvement de stock ?");
    }

    // Taking stock away from under later sales and moves may drive them
    // below zero: only entries and counts bring stock in.
    if ((type == QLatin1String("entree") || type == QLatin1String("inventaire")) && item) {
        int touchees = 0;
        for (const db::OutboxRow &s : suivantes) {
            if (s.localId == row.localId || s.createdAt < row.createdAt)
                continue;
            const auto autre = lireArgentEnFile(s.createdAt, s.kind, s.localId, s.payloadJson);
            if (!autre)
                continue;
            for (const auto &[produit, qte] : autre->quantites()) {
                Q_UNUSED(qte);
                if (item->quantites().contains(produit)) {
                    ++touchees;
                    break;
                }
            }
        }
        if (touchees > 0) {
            r.avertissements.append(QString::number(touchees) +
                                    QStringLiteral(" pièce(s) touchant ce(s) même(s) article(s) attendent derrière "
                                                   "(ventes ou mouvements). Elles partiront quand même : sans ce "
                                                   "stock, l'article pourra passer en négatif jusqu'au prochain "
                                                   "inventaire."));
        }
    }
}

} // namespace

QString dateDePiece(qint64 createdAtMs)
{
    return QDateTime::fromMSecsSinceEpoch(createdAtMs).toString(QStringLiteral("dd/MM/yyyy 'à' HH:mm"));
}

QString listeDeQuantites(const QStringList &entrees)
{
    if (entrees.size() <= 3)
        return entrees.join(QStringLiteral(", "));
    return entrees.mid(0, 3).join(QStringLiteral(", ")) + QStringLiteral(" et ") +
           QString::number(entrees.size() - 3) + QStringLiteral(" autre(s)");
}

bool peutRetirerDeLaFile(bool isAdmin, bool mayCash, bool dejaTentee, const QString &statut)
{
    if (statut == outbox::kInFlight)
        return false;
    if (statut == outbox::kPending && dejaTentee)
        return false;
    if (isAdmin)
        return statut == outbox::kPending || statut == outbox::kFailed;
    if (mayCash)
        return statut == outbox::kFailed;
    return false;
}

bool pieceDejaTentee(const db::OutboxRow &row)
{
    return row.attempts > 0 || !row.lastError.value_or(QString()).trimmed().isEmpty();
}

ResumeRetrait resumerRetrait(const db::OutboxRow &row, const NomDeProduit &nameOf,
                             const QList<db::OutboxRow> &suivantes)
{
    const std::optional<ArgentEnFile> item =
        lireArgentEnFile(row.createdAt, row.kind, row.localId, row.payloadJson, row.status);
    const QJsonObject p = chargeDe(row.payloadJson);
    const QString date = dateDePiece(row.createdAt);
    ResumeRetrait r;

    if (row.kind == outbox::kRegisterOperation) {
        resumerVente(r, row, p, item, nameOf, suivantes, date);
    } else if (row.kind == outbox::kRegisterPayment) {
        r.description = QStringLiteral("le versement de ") + nombreFr(item ? item->montant() : 0) +
                        QLatin1Char(' ') + (item ? item->devise() : QString()) + QStringLiteral(" sur facture, du ") +
                        date;
        r.effets.append(QStringLiteral("Il ne sera pas enregistré : la facture reste due de ce montant, et la caisse "
                                       "de cet appareil ne le compte plus."));
        r.avertissements.append(QStringLiteral("Si un reçu a été remis au client, il ne vaut plus."));
        r.question = QStringLiteral("Retirer ce versement ?");
    } else if (row.kind == outbox::kRegisterStockMoves) {
        resumerMouvement(r, row, p, item, nameOf, suivantes, date);
    } else if (row.kind == outbox::kImportContacts) {
        QString contact;
        const QJsonArray contacts = p.value(QStringLiteral("contacts")).toArray();
        if (!contacts.isEmpty() && contacts.first().isObject()) {
            const QJsonObject c = contacts.first().toObject();
            contact = QString(texte(c.value(QStringLiteral("name"))) + QLatin1Char(' ') +
                              texte(c.value(QStringLiteral("phone"))))
                          .trimmed();
        }
        r.description = contact.isEmpty() ? QString(QStringLiteral("la fiche client du ") + date)
                                          : QString(QStringLiteral("la fiche de ") + contact + QStringLiteral(", du ") + date);
        r.effets.append(QStringLiteral("Elle ne sera pas créée au serveur."));
        r.question = QStringLiteral("Retirer cette fiche client ?");
    } else if (row.kind == outbox::kPointerPresence || row.kind == outbox::kPresenceManuelle) {
        r.description = QStringLiteral("le pointage du ") + date;
        r.effets.append(QStringLiteral("Il ne sera pas enregistré : la présence devra être saisie autrement."));
        r.question = QStringLiteral("Retirer ce pointage ?");
    } else {
        r.description = QStringLiteral("la pièce du ") + date;
        r.effets.append(QStringLiteral("Elle ne sera pas envoyée au serveur."));
        r.question = QStringLiteral("Retirer cette pièce ?");
    }

    if (row.status == outbox::kFailed)
        r.effets.append(QStringLiteral("Elle avait été refusée par le serveur : elle ne comptait déjà plus dans le "
                                       "stock."));
    r.possible = row.status != outbox::kInFlight;
    if (!r.possible) {
        r.raison = QStringLiteral("Elle est EN COURS D'ENVOI : elle est peut-être déjà au serveur. Attendez la fin de "
                                  "l'envoi ; une fois arrivée, elle s'annule depuis le journal, avec sa contre-partie.");
    }
    r.description = premiereMajuscule(r.description);
    return r;
}

QCoro::Task<bool> retirerPieceDeLaFile(db::AppDatabase &database, QString localId, QString auteur,
                                       QString description, QString tenantId)
{
    const bool retiree = co_await database.outboxDao().retirerSiPasPartie(tenantId, localId);
    if (retiree) {
        log::line("FILE", QStringLiteral("RETRAIT par ") + auteur + QStringLiteral(" (tenant ") + tenantId +
                              QStringLiteral(", pièce ") + localId + QStringLiteral(") : ") + description);
    } else {
        log::line("FILE", QStringLiteral("retrait REFUSÉ (déjà partie ou en cours d'envoi) par ") + auteur +
                              QStringLiteral(" : ") + localId);
    }
    co_return retiree;
}

} // namespace kovra
