#include "data/argent_en_file.h"

#include "db/json_text.h"
#include "db/outbox_kinds.h"
#include "db/tables.h"
#include "models/payment_mode.h"
#include "sync/sync_coordinator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <limits>

namespace kovra {

namespace outbox = db::outbox;

namespace {

const QString kFichier = QStringLiteral("file:");

// The kinds whose rows are money or stock the screens must count.
bool estArgentOuStock(const QString &kind)
{
    return kind == outbox::kRegisterOperation || kind == outbox::kRegisterPayment || kind == outbox::kSettleDebt ||
           kind == outbox::kRegisterStockMoves;
}

bool estRefusee(const ArgentEnFile &item)
{
    return item.statut() == outbox::kFailed;
}

bool estMouvementDeStock(const ArgentEnFile &item)
{
    return item.kind() == outbox::kRegisterStockMoves;
}

bool estVente(const ArgentEnFile &item)
{
    return item.kind() == outbox::kRegisterOperation;
}

// A payload number: a JSON number as is, a text parsed as a decimal; 0
// otherwise, and for a value that is not finite (it would poison every
// sum it joins).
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

QString texte(const QJsonValue &v)
{
    return db::jsonValueText(v);
}

bool estVrai(const QJsonValue &v)
{
    return v.isBool() && v.toBool();
}

// The whole part of a finite number, within the range of T.
template <typename T>
T entier(double d)
{
    d = std::trunc(d);
    if (!std::isfinite(d))
        return 0;
    if (d <= double(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (d >= double(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return T(d);
}

// A JSON whole number keeps all its digits (a date in milliseconds would
// lose none, but a double round trip is not needed for it).
qint64 entier64(const QJsonValue &v)
{
    const QVariant variant = v.toVariant();
    if (variant.metaType().id() == QMetaType::LongLong)
        return variant.toLongLong();
    return entier<qint64>(v.toDouble());
}

QString libelleDuMode(int code)
{
    for (const PaymentMode &mode : PaymentMode::all())
        if (mode.code() == code)
            return mode.label();
    return QStringLiteral("Cash");
}

QString libelleDuMouvement(const QString &type)
{
    if (type == QLatin1String("entree"))
        return QStringLiteral("Entrée de stock");
    if (type == QLatin1String("sortie"))
        return QStringLiteral("Sortie de stock");
    if (type == QLatin1String("inventaire"))
        return QStringLiteral("Inventaire");
    return QStringLiteral("Mouvement de stock");
}

} // namespace

std::optional<ArgentEnFile> lireArgentEnFile(qint64 createdAt, const QString &kind, const QString &localId,
                                             const QString &payloadJson, const QString &statut)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(payloadJson.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject p = doc.object();

    ArgentEnFile item;
    item.localId_ = localId;
    item.kind_ = kind;
    item.statut_ = statut;
    item.date_ = QDateTime::fromMSecsSinceEpoch(createdAt);
    item.aValider_ = estVrai(p.value(QStringLiteral("aValider")));
    const QJsonValue mode = p.value(QStringLiteral("paymentMode"));
    item.mode_ = mode.isDouble() ? entier<int>(mode.toDouble()) : 1;
    item.modeLabel_ = libelleDuMode(item.mode_);
    QString libelle;

    if (kind == outbox::kRegisterOperation) {
        item.id_ = texte(p.value(QStringLiteral("iu")));
        item.devise_ = texte(p.value(QStringLiteral("devise")));
        item.conversationId_ = texte(p.value(QStringLiteral("conversationId")));
        item.remisePointsUtilises_ = entier<int>(std::round(nombre(p.value(QStringLiteral("remisePointsUtilises")))));
        item.remisePointsValeur_ = nombre(p.value(QStringLiteral("remisePointsValeur")));

        // "paid" is in the sale's currency. A payment handed over in another
        // currency ("recu") was counted in "paid" at its converted value:
        // the drawer receives the other currency instead.
        double montant = nombre(p.value(QStringLiteral("paid")));
        const QJsonValue payments = p.value(QStringLiteral("payments"));
        for (const QJsonValue &v : payments.toArray()) {
            if (!v.isObject())
                continue;
            const QJsonObject payment = v.toObject();
            const QString deviseDuPaiement = texte(payment.value(QStringLiteral("devise")));
            const QJsonValue recu = payment.value(QStringLiteral("recu"));
            const double montantRecu = recu.isObject() ? nombre(recu.toObject().value(QStringLiteral("montant"))) : 0;
            if (montantRecu > 0) {
                const QString deviseRecue = texte(recu.toObject().value(QStringLiteral("devise")));
                if (!deviseRecue.isEmpty())
                    item.autresDevises_[deviseRecue] += montantRecu;
                if (deviseDuPaiement == item.devise_)
                    montant -= nombre(payment.value(QStringLiteral("amount")));
                continue;
            }
            if (!deviseDuPaiement.isEmpty() && deviseDuPaiement != item.devise_)
                item.autresDevises_[deviseDuPaiement] += nombre(payment.value(QStringLiteral("amount")));
        }
        item.montant_ = std::max(montant, 0.0);

        const QJsonArray lines = p.value(QStringLiteral("lines")).toArray();
        if (!lines.isEmpty()) {
            const QJsonValue first = lines.first();
            libelle = first.isObject() ? texte(first.toObject().value(QStringLiteral("name"))).trimmed() : QString();
            if (lines.size() > 1)
                libelle += QStringLiteral(" +") + QString::number(lines.size() - 1);
            // A demonstration, or goods left in the shop, take nothing out
            // of stock yet.
            const QJsonValue delivered = p.value(QStringLiteral("delivered"));
            const bool livree = texte(p.value(QStringLiteral("kind"))) != QLatin1String("demo") &&
                                !(delivered.isBool() && !delivered.toBool());
            if (livree) {
                item.typeStock_ = QStringLiteral("sortie");
                for (const QJsonValue &v : lines) {
                    if (!v.isObject())
                        continue;
                    const QJsonObject line = v.toObject();
                    const QString productId = texte(line.value(QStringLiteral("productId")));
                    if (texte(line.value(QStringLiteral("nature"))) != QLatin1String("produit") || productId.isEmpty())
                        continue;
                    item.quantites_[productId] += nombre(line.value(QStringLiteral("qte")));
                    const QString nom = texte(line.value(QStringLiteral("name"))).trimmed();
                    if (!nom.isEmpty())
                        item.noms_.insert(productId, nom);
                }
            }
        }
    } else if (kind == outbox::kRegisterPayment) {
        item.id_ = texte(p.value(QStringLiteral("payId")));
        item.devise_ = texte(p.value(QStringLiteral("devise")));
        item.montant_ = nombre(p.value(QStringLiteral("amount")));
        const QJsonValue recuValue = p.value(QStringLiteral("recu"));
        if (recuValue.isObject()) {
            const QJsonObject recu = recuValue.toObject();
            const double montantRecu = nombre(recu.value(QStringLiteral("montant")));
            const QString deviseRecue = texte(recu.value(QStringLiteral("devise")));
            if (montantRecu > 0 && !deviseRecue.isEmpty()) {
                item.devise_ = deviseRecue;
                item.montant_ = montantRecu;
            }
        }
        libelle = QStringLiteral("Versement sur facture");
    } else if (kind == outbox::kSettleDebt) {
        item.id_ = texte(p.value(QStringLiteral("settleId")));
        item.devise_ = texte(p.value(QStringLiteral("devise")));
        item.montant_ = nombre(p.value(QStringLiteral("amount")));
        item.conversationId_ = texte(p.value(QStringLiteral("conversationId")));
        libelle = QStringLiteral("Règlement de dette");
    } else {
        item.id_ = texte(p.value(QStringLiteral("mu")));
        item.typeStock_ = texte(p.value(QStringLiteral("type")));
        item.cityId_ = texte(p.value(QStringLiteral("cityId")));
        item.motif_ = texte(p.value(QStringLiteral("motif"))).trimmed();
        item.invoiceNumber_ = texte(p.value(QStringLiteral("invoiceNumber"))).trimmed();
        for (const QJsonValue &v : p.value(QStringLiteral("lines")).toArray()) {
            if (!v.isObject())
                continue;
            const QJsonObject line = v.toObject();
            const QString productId = texte(line.value(QStringLiteral("productId")));
            if (productId.isEmpty())
                continue;
            item.quantites_[productId] += nombre(line.value(QStringLiteral("qte")));
            const QJsonValue exp = line.value(QStringLiteral("exp"));
            if (exp.isDouble() && exp.toDouble() > 0)
                item.peremptions_.insert(productId, entier64(exp));
        }
        libelle = libelleDuMouvement(item.typeStock_);
    }

    item.libelle_ = libelle.trimmed();
    return item;
}

CashEntry ArgentEnFile::entreeDeCaisse(const QString &id, double montant, const QString &devise) const
{
    CashEntryFields f;
    f.id = id;
    f.kind = CashKind::vente;
    f.label = libelle_.isEmpty() ? QStringLiteral("Vente") : libelle_;
    f.amountIn = montant;
    f.deviseIn = devise;
    f.mode = mode_;
    f.modeLabel = modeLabel_;
    f.at = date_;
    f.enFile = true;
    f.localId = localId_;
    return CashEntry(std::move(f));
}

std::optional<CashEntry> ArgentEnFile::ecriture() const
{
    if (kind_ == outbox::kRegisterStockMoves || !(montant_ > 0))
        return std::nullopt;
    return entreeDeCaisse(kFichier + localId_, montant_, devise_);
}

QList<CashEntry> ArgentEnFile::ecritures() const
{
    QList<CashEntry> out;
    if (auto principale = ecriture())
        out.append(std::move(*principale));
    if (kind_ == outbox::kRegisterStockMoves)
        return out;
    for (const auto &[devise, montant] : autresDevises_) {
        if (montant > 0)
            out.append(entreeDeCaisse(kFichier + localId_ + QLatin1Char(':') + devise, montant, devise));
    }
    return out;
}

namespace {

QList<db::OutboxRow> lignesArgentEtStock(db::Connection &c, const std::optional<QString> &tenantId)
{
    auto s = c.prepare("SELECT * FROM outbox ORDER BY created_at ASC, rowid ASC");
    QList<db::OutboxRow> rows = db::readRows<db::OutboxRow>(s);
    rows.removeIf([&tenantId](const db::OutboxRow &row) {
        return !estArgentOuStock(row.kind) || (tenantId && row.tenantId != *tenantId);
    });
    return rows;
}

QList<ArgentEnFile> lireLesLignes(const QList<db::OutboxRow> &rows)
{
    QList<ArgentEnFile> items;
    items.reserve(rows.size());
    for (const db::OutboxRow &row : rows) {
        if (auto item = lireArgentEnFile(row.createdAt, row.kind, row.localId, row.payloadJson, row.status))
            items.append(std::move(*item));
    }
    return items;
}

} // namespace

Subscription argentEnFile(db::AppDatabase &db, std::optional<QString> tenantId,
                          std::function<void(QList<ArgentEnFile>)> onItems, db::ErrorHandler onError)
{
    // Rows are selected on the store's worker; payloads are parsed on the
    // listener's thread, where the payment-mode labels are current.
    std::function<QList<db::OutboxRow>(db::Connection &)> query = [tenantId](db::Connection &c) {
        return lignesArgentEtStock(c, tenantId);
    };
    std::function<void(QList<db::OutboxRow>)> deliver = [onItems = std::move(onItems)](QList<db::OutboxRow> rows) {
        onItems(lireLesLignes(rows));
    };
    return db.db().watch<QList<db::OutboxRow>>(QStringList{QStringLiteral("outbox")}, std::move(query),
                                               std::move(deliver), std::move(onError));
}

Subscription argentEnFile(std::optional<QString> tenantId, std::function<void(QList<ArgentEnFile>)> onItems,
                          db::ErrorHandler onError)
{
    return argentEnFile(SyncCoordinator::instance().db(), std::move(tenantId), std::move(onItems),
                        std::move(onError));
}

QList<CashEntry> journalAvecLaFile(const QList<CashEntry> &serveur, const QList<ArgentEnFile> &file)
{
    QSet<QString> connus;
    for (const CashEntry &e : serveur) {
        if (!e.operationIu().isEmpty())
            connus.insert(e.operationIu());
        if (!e.payId().isEmpty())
            connus.insert(e.payId());
    }
    QList<CashEntry> out = serveur;
    for (const ArgentEnFile &item : file) {
        if (estRefusee(item) || (!item.id().isEmpty() && connus.contains(item.id())))
            continue;
        out.append(item.ecritures());
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const CashEntry &a, const CashEntry &b) { return a.at() < b.at(); });
    return out;
}

MontantsParCle stockAvecLaFile(const MontantsParCle &quantites, const QList<ArgentEnFile> &file,
                               const QString &cityId, const QSet<QString> &dejaAuServeur)
{
    MontantsParCle out = quantites;
    for (const ArgentEnFile &item : file) {
        if (estRefusee(item) || item.aValider() || item.quantites().isEmpty())
            continue;
        if (!item.id().isEmpty() && dejaAuServeur.contains(item.id()))
            continue;
        if (estMouvementDeStock(item) && (item.cityId().isEmpty() || (!cityId.isEmpty() && item.cityId() != cityId)))
            continue;
        const QString &type = item.typeStock();
        for (const auto &[produit, qte] : item.quantites()) {
            double &courante = out[produit];
            if (type == QLatin1String("entree"))
                courante += qte;
            else if (type == QLatin1String("sortie"))
                courante -= qte;
            else if (type == QLatin1String("inventaire"))
                courante = qte;
        }
    }
    return out;
}

OrderedMap<QString, MontantsParCle> niveauxAvecLaFile(const QList<NiveauStock> &niveaux,
                                                      const QList<ArgentEnFile> &file, const QString &cityIdVentes)
{
    OrderedMap<QString, MontantsParCle> sommes;
    for (const NiveauStock &n : niveaux)
        sommes[n.cityId][n.productId] += n.qte;

    QList<QString> branches = sommes.keys();
    const auto ajouter = [&branches](const QString &branche) {
        if (!branches.contains(branche))
            branches.append(branche);
    };
    for (const ArgentEnFile &item : file) {
        if (estMouvementDeStock(item) && !item.cityId().isEmpty())
            ajouter(item.cityId());
    }
    if (!cityIdVentes.isEmpty())
        ajouter(cityIdVentes);

    OrderedMap<QString, MontantsParCle> out;
    for (const QString &branche : branches) {
        QList<ArgentEnFile> concernes;
        for (const ArgentEnFile &item : file) {
            const bool applique = estMouvementDeStock(item) ? item.cityId() == branche : branche == cityIdVentes;
            if (applique)
                concernes.append(item);
        }
        out.insert(branche, stockAvecLaFile(sommes.value(branche), concernes, branche));
    }
    return out;
}

int pointsEngagesEnFile(const QList<ArgentEnFile> &file, const QString &clientId)
{
    if (clientId.isEmpty())
        return 0;
    int total = 0;
    for (const ArgentEnFile &item : file) {
        if (estVente(item) && !estRefusee(item) && item.remisePointsUtilises() >= 1 &&
            item.conversationId() == clientId)
            total += item.remisePointsUtilises();
    }
    return total;
}

int soldeAvecLaFile(int solde, const QList<ArgentEnFile> &file, const QString &clientId)
{
    const qint64 reste = qint64(solde) - pointsEngagesEnFile(file, clientId);
    return reste < 1 ? 0 : int(reste);
}

int pointsAGagnerEnFile(const QList<ArgentEnFile> &file, const QString &clientId, const QString &devise,
                        bool surRemisePoints, double montantParPoint)
{
    if (clientId.isEmpty() || !(montantParPoint > 0))
        return 0;
    int total = 0;
    for (const ArgentEnFile &item : file) {
        if (!estVente(item) || estRefusee(item) || item.conversationId() != clientId ||
            item.devise().compare(devise, Qt::CaseInsensitive) != 0)
            continue;
        const double base = surRemisePoints ? item.montant() : item.montant() - item.remisePointsValeur();
        if (base > 0)
            total += entier<int>(std::floor(base / montantParPoint));
    }
    return total;
}

} // namespace kovra
