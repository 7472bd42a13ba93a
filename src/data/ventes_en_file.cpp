#include "data/ventes_en_file.h"

#include "db/app_database.h"
#include "db/outbox_dao.h"
#include "services/texte_erreur.h"
#include "sync/sync_coordinator.h"
#include "utils/log.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace kovra {

QList<FieldOperation> dansLaPeriode(const QList<FieldOperation> &operations, const QDateTime &debut,
                                    const QDateTime &fin)
{
    QList<FieldOperation> out;
    for (const FieldOperation &op : operations) {
        if (op.createdAt >= debut && op.createdAt < fin)
            out.append(op);
    }
    return out;
}

QList<FieldOperation> fusionnerAvecLaFile(const QList<FieldOperation> &serveur, const QList<FieldOperation> &file)
{
    QSet<QString> connus;
    for (const FieldOperation &op : serveur) {
        if (!op.iu.isEmpty())
            connus.insert(op.iu);
    }
    QList<FieldOperation> out = serveur;
    for (const FieldOperation &op : file) {
        if (op.iu.isEmpty() || !connus.contains(op.iu))
            out.append(op);
    }
    return out;
}

namespace {

QList<FieldOperation> operationsDesLignes(const QList<db::OutboxRow> &lignes, const VendeurLocal &vendeur)
{
    QList<FieldOperation> out;
    for (const db::OutboxRow &ligne : lignes) {
        const QJsonDocument doc = QJsonDocument::fromJson(ligne.payloadJson.toUtf8());
        if (!doc.isObject())
            continue;
        FieldOperation op = FieldOperation::fromMap(QStringLiteral("file:") + ligne.localId, doc.object().toVariantMap());
        op.createdAt = QDateTime::fromMSecsSinceEpoch(ligne.createdAt);
        if (op.userUid.isEmpty())
            op.userUid = vendeur.uid;
        if (op.userName.isEmpty())
            op.userName = vendeur.nom;
        if (op.city.isEmpty())
            op.city = vendeur.ville;
        out.append(op);
    }
    return out;
}

} // namespace

QCoro::Task<QList<FieldOperation>> ventesEnFileMaintenant(db::AppDatabase &db, QString tenantId, VendeurLocal vendeur)
{
    try {
        auto lecture = db.outboxDao().ventesEnFile(tenantId);
        const QList<db::OutboxRow> lignes = co_await std::move(lecture);
        co_return operationsDesLignes(lignes, vendeur);
    } catch (...) {
        log::failure(QStringLiteral("OUTBOX"), QStringLiteral("ventes en file illisibles"),
                     texteErreur(std::current_exception()));
        co_return QList<FieldOperation>{};
    }
}

QCoro::Task<QList<FieldOperation>> ventesEnFileMaintenant(QString tenantId, VendeurLocal vendeur)
{
    return ventesEnFileMaintenant(SyncCoordinator::instance().db(), std::move(tenantId), std::move(vendeur));
}

} // namespace kovra
