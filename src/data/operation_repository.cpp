#include "data/operation_repository.h"

#include "data/resilient_reads.h"
#include "data/ventes_en_file.h"
#include "db/outbox_kinds.h"
#include "platform/backend/auth.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/firestore.h"
#include "services/network_service.h"
#include "services/texte_erreur.h"
#include "sync/sync_coordinator.h"
#include "utils/log.h"

#include <QRandomGenerator>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kovra {

using namespace backend;

namespace {

const QString kTag = QStringLiteral("OPERATIONS");
const QString kDiffere = QStringLiteral("differe");
const QString kSansFile = QStringLiteral("Vente non enregistrée : ni réseau, ni file locale disponible.");

QVariantList receptionsDe(const QList<ReceptionPaiement> &receptions)
{
    QVariantList out;
    for (const ReceptionPaiement &r : receptions)
        out.append(QVariantMap{{QStringLiteral("id"), r.id}, {QStringLiteral("montant"), r.montant}});
    return out;
}

QList<FieldOperation> operationsDe(const QList<DocumentSnapshot> &docs)
{
    QList<FieldOperation> out;
    out.reserve(docs.size());
    for (const DocumentSnapshot &d : docs)
        out.append(FieldOperation::fromMap(d.id(), mapToVariant(d.data())));
    return out;
}

QString texteDe(const QVariant &v)
{
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

// The queue after a call that did not reach the server: false when the
// outbox would not take the piece.
QCoro::Task<bool> mettreEnFile(QString kind, QVariantMap charge)
{
    charge.insert(kDiffere, true);
    auto file = SyncCoordinator::instance().enqueueArgent(std::move(kind), std::move(charge));
    co_return co_await std::move(file);
}

QCoro::Task<QString> enregistrer(CallableClient client, QVariantMap charge, std::optional<int> attenteMs)
{
    const QString kind = QString(db::outbox::kRegisterOperation);
    if (!NetworkService::instance().enLigne() || (attenteMs && *attenteMs <= 0)) {
        auto file = mettreEnFile(kind, charge);
        if (!co_await std::move(file))
            throw OperationException(kSansFile);
        co_return QString();
    }
    std::exception_ptr echec;
    try {
        auto appel = client.call(QStringLiteral("registerOperation"), charge, attenteMs);
        const QVariantMap reponse = co_await std::move(appel);
        co_return texteDe(reponse.value(QStringLiteral("id")));
    } catch (...) {
        echec = std::current_exception();
    }
    // A refusal or a validation message of the server goes up as it is:
    // queued, it would be refused again at every try.
    if (!estPanneReseau(echec))
        std::rethrow_exception(echec);
    log::line(kTag, QStringLiteral("vente %1 mise en file : %2")
                        .arg(charge.value(QStringLiteral("iu")).toString(), texteErreur(echec)));
    auto file = mettreEnFile(kind, charge);
    if (!co_await std::move(file))
        std::rethrow_exception(echec);
    co_return QString();
}

QCoro::Task<bool> versement(CallableClient client, QVariantMap donnees)
{
    std::exception_ptr echec;
    try {
        auto appel = client.call(QStringLiteral("registerPayment"), donnees);
        const QVariantMap reponse = co_await std::move(appel);
        const QVariant regle = reponse.value(QStringLiteral("settled"));
        co_return regle.typeId() == QMetaType::Bool && regle.toBool();
    } catch (...) {
        echec = std::current_exception();
    }
    if (!estPanneReseau(echec))
        std::rethrow_exception(echec);
    auto file = mettreEnFile(QString(db::outbox::kRegisterPayment), donnees);
    if (!co_await std::move(file))
        std::rethrow_exception(echec);
    co_return false;
}

QCoro::Task<QVariantMap> appeler(CallableClient client, QString nom, QVariantMap donnees)
{
    auto appel = client.call(std::move(nom), std::move(donnees));
    co_return co_await std::move(appel);
}

QCoro::Task<ReceiptDelivery> recu(CallableClient client, QVariantMap donnees)
{
    auto appel = client.call(QStringLiteral("sendOperationReceipt"), std::move(donnees));
    const QVariantMap reponse = co_await std::move(appel);
    const QString canal = texteDe(reponse.value(QStringLiteral("channel")));
    co_return ReceiptDelivery{canal.isEmpty() ? QStringLiteral("whatsapp") : canal};
}

QCoro::Task<ResultatCrm> versCrm(CallableClient client, QVariantMap donnees)
{
    auto appel = client.call(QStringLiteral("syncOperationToCrm"), std::move(donnees));
    const QVariantMap reponse = co_await std::move(appel);
    const auto vrai = [&](const QString &cle) {
        const QVariant v = reponse.value(cle);
        return !(v.typeId() == QMetaType::Bool && !v.toBool());
    };
    co_return ResultatCrm{vrai(QStringLiteral("cash")), vrai(QStringLiteral("crm"))};
}

QCoro::Task<QString> numeroSuivant(QString tenantId, InvoiceSettings settings)
{
    try {
        Firestore *db = BackendServices::current().firestore;
        if (!db)
            throw std::runtime_error("aucune base de documents");
        const DocumentRef compteur = db->doc(QStringLiteral("tenants/%1/compteurs/numeros").arg(tenantId));
        auto lecture = compteur.get();
        const DocumentSnapshot existant = co_await std::move(lecture);
        if (!existant.exists()) {
            // Numbering starts after every operation already recorded, of any kind.
            auto compte = compterAuServeur(db->collection(QStringLiteral("tenants/%1/operations").arg(tenantId)));
            const std::optional<qint64> n = co_await std::move(compte);
            auto graine = compteur.set(Map{{QStringLiteral("facture"), Value(n.value_or(0))}}, true);
            co_await std::move(graine);
        }
        auto transaction = db->runTransaction<qint64>([compteur](Transaction &tx) -> QCoro::Task<qint64> {
            const DocumentSnapshot snap = co_await tx.get(compteur);
            const Value v = snap.exists() ? snap.get(QStringLiteral("facture")) : Value();
            if (!v.isNull() && !v.isNumber())
                throw std::runtime_error("compteur de factures illisible");
            const qint64 suivant = qint64(std::trunc(v.toDouble())) + 1;
            tx.merge(compteur, Map{{QStringLiteral("facture"), Value(suivant)}});
            co_return suivant;
        });
        const qint64 n = co_await std::move(transaction);
        co_return settings.formatNumero(n);
    } catch (...) {
        log::failure(kTag, QStringLiteral("numéro de facture"), texteErreur(std::current_exception()));
    }
    co_return OperationRepository::newInvoiceNumber();
}

QCoro::Task<QList<FieldOperation>> ventesDeLAgent(Query query, QString tenantId, QString uid, QDateTime from,
                                                  QDateTime to)
{
    QList<FieldOperation> file;
    Auth *auth = BackendServices::current().auth;
    const std::optional<AuthUser> compte = auth ? auth->currentUser() : std::nullopt;
    if ((compte ? compte->uid : QString()) == uid) {
        auto lecture = ventesEnFileMaintenant(tenantId, VendeurLocal{uid, {}, {}});
        file = dansLaPeriode(co_await std::move(lecture), from, to.addMSecs(1000));
    }
    QList<FieldOperation> serveur;
    std::exception_ptr echec;
    try {
        auto lecture = safeGet(query);
        serveur = operationsDe((co_await std::move(lecture)).docs());
    } catch (...) {
        echec = std::current_exception();
    }
    if (echec && file.isEmpty())
        std::rethrow_exception(echec);
    QList<FieldOperation> tout = fusionnerAvecLaFile(serveur, file);
    std::stable_sort(tout.begin(), tout.end(),
                     [](const FieldOperation &a, const FieldOperation &b) { return a.createdAt < b.createdAt; });
    std::reverse(tout.begin(), tout.end());
    co_return tout;
}

QCoro::Task<SuiteOperations> suite(Query periode, QDateTime after)
{
    SuiteOperations out;
    std::optional<DocumentSnapshot> curseur;
    while (true) {
        Query page = curseur ? periode.startAfterDocument(*curseur)
                             : periode.startAt(Array{Value(Timestamp::fromDateTime(after))});
        auto lecture = safeGet(page.limit(OperationRepository::kPageSuite));
        const QuerySnapshot snap = co_await std::move(lecture);
        const QList<DocumentSnapshot> docs = snap.docs();
        out.ops.append(operationsDe(docs));
        if (docs.size() < OperationRepository::kPageSuite) {
            out.fin = true;
            co_return out;
        }
        curseur = docs.last();
        if (out.ops.size() >= OperationRepository::kLimitePeriode)
            co_return out;
    }
}

QCoro::Task<void> fusionner(DocumentRef doc, Map champs, QString quoi)
{
    co_await ecritureLocale(doc.set(std::move(champs), true), std::move(quoi));
}

} // namespace

OperationRepository::OperationRepository(QString tenantId) : tenantId_(std::move(tenantId)) {}

QString OperationRepository::collectionPath() const
{
    return QStringLiteral("tenants/%1/operations").arg(tenantId_);
}

Firestore *OperationRepository::base() const
{
    Firestore *db = BackendServices::current().firestore;
    if (!db)
        throw BackendException(
            firestoreError(code::Unavailable, QStringLiteral("La base de données n'est pas disponible sur cet appareil.")));
    return db;
}

QVariantMap OperationRepository::donnees(const QString &operationId) const
{
    return {{QStringLiteral("tenantId"), tenantId_}, {QStringLiteral("operationId"), operationId}};
}

// --- Recording ---------------------------------------------------------------

QVariantMap OperationRepository::chargeEnregistrement(const OperationARegistrer &op) const
{
    QVariantMap m;
    if (!op.cityIdGeste.isEmpty())
        m.insert(QStringLiteral("cityIdGeste"), op.cityIdGeste);
    if (!op.receptions.isEmpty())
        m.insert(QStringLiteral("receptions"), receptionsDe(op.receptions));
    if (!op.receptionsAutre.isEmpty())
        m.insert(QStringLiteral("receptionsAutre"), receptionsDe(op.receptionsAutre));
    if (op.parOperateur)
        m.insert(QStringLiteral("parOperateur"), true);
    if (!op.remiseMotif.trimmed().isEmpty())
        m.insert(QStringLiteral("remiseMotif"), op.remiseMotif.trimmed());
    if (!op.remiseAutorisePar.trimmed().isEmpty())
        m.insert(QStringLiteral("remiseAutorisePar"), op.remiseAutorisePar.trimmed());
    if (op.apporteur)
        m.insert(QStringLiteral("apporteur"), op.apporteur->toCharge());
    m.insert(QStringLiteral("tenantId"), tenantId_);
    m.insert(QStringLiteral("kind"), texteGenre(op.kind));
    m.insert(QStringLiteral("conversationId"), op.conversationId);
    if (op.pointsUtilises > 0) {
        m.insert(QStringLiteral("remisePointsUtilises"), op.pointsUtilises);
        m.insert(QStringLiteral("remisePointsValeur"), op.pointsValeur);
    }
    m.insert(QStringLiteral("client"), op.client.toMap());
    QVariantList lignes;
    for (const OperationLine &l : op.lines)
        lignes.append(l.toMap());
    m.insert(QStringLiteral("lines"), lignes);
    m.insert(QStringLiteral("devise"), op.devise);
    m.insert(QStringLiteral("paid"), op.paid);
    m.insert(QStringLiteral("due"), op.due);
    m.insert(QStringLiteral("dueDate"), op.dueDate && op.dueDate->isValid()
                                            ? QVariant(op.dueDate->toMSecsSinceEpoch())
                                            : QVariant::fromValue(nullptr));
    m.insert(QStringLiteral("note"), op.note.value_or(QString()));
    m.insert(QStringLiteral("invoiceUrl"), QString());
    m.insert(QStringLiteral("invoiceNumber"), op.invoiceNumber);
    m.insert(QStringLiteral("iu"), op.iu);
    QVariantList paiements;
    for (const auto &[montant, devise] : op.payments)
        paiements.append(QVariantMap{{QStringLiteral("amount"), montant}, {QStringLiteral("devise"), devise}});
    if (op.autreDevise)
        paiements.append(*op.autreDevise);
    m.insert(QStringLiteral("payments"), paiements);
    m.insert(QStringLiteral("paymentMode"), op.paymentMode.code());
    m.insert(QStringLiteral("paymentModeLabel"), op.paymentMode.label());
    m.insert(QStringLiteral("remiseType"), texteRemise(op.remiseType));
    m.insert(QStringLiteral("remiseValeur"), op.remiseValeur);
    if (op.remiseType == RemiseType::montant && !op.remiseDevise.isEmpty())
        m.insert(QStringLiteral("remiseDevise"), op.remiseDevise);
    if (!op.totalsDetail.isEmpty()) {
        QVariantMap totaux;
        for (auto it = op.totalsDetail.constBegin(); it != op.totalsDetail.constEnd(); ++it)
            totaux.insert(it.key(), it.value().toMap());
        m.insert(QStringLiteral("totalsDetail"), totaux);
    }
    m.insert(QStringLiteral("receiptChannel"), op.receiptChannel);
    m.insert(QStringLiteral("delivered"), op.delivered);
    m.insert(QStringLiteral("creerFiche"), op.creerFiche);
    m.insert(QStringLiteral("withInvoice"), op.avecFacture);
    return m;
}

QCoro::Task<QString> OperationRepository::registerOperation(OperationARegistrer op) const
{
    return enregistrer(callable_, chargeEnregistrement(op), op.attenteMs);
}

QString OperationRepository::newIu()
{
    return newIu(QDateTime::currentMSecsSinceEpoch());
}

QString OperationRepository::newIu(qint64 maintenantMs)
{
    static const QLatin1StringView kAlphabet{"ABCDEFGHJKLMNPQRSTUVWXYZ23456789"};
    QString iu = QString::number(maintenantMs, 36).toUpper();
    QRandomGenerator *hasard = QRandomGenerator::system();
    for (int i = 0; i < 6; ++i)
        iu.append(QChar(kAlphabet[hasard->bounded(int(kAlphabet.size()))]));
    return iu;
}

QString OperationRepository::newInvoiceNumber()
{
    return newInvoiceNumber(QDateTime::currentMSecsSinceEpoch());
}

QString OperationRepository::newInvoiceNumber(qint64 maintenantMs)
{
    return QStringLiteral("F") + QString::number(maintenantMs / 1000);
}

QCoro::Task<QString> OperationRepository::prochainNumero(QString tenantId, InvoiceSettings settings)
{
    if (!settings.numerotationReglee())
        return []() -> QCoro::Task<QString> { co_return newInvoiceNumber(); }();
    return numeroSuivant(std::move(tenantId), std::move(settings));
}

QCoro::Task<QVariantMap> OperationRepository::attachInvoice(QString operationId, QString invoiceUrl) const
{
    QVariantMap d = donnees(operationId);
    d.insert(QStringLiteral("invoiceUrl"), invoiceUrl);
    d.insert(QStringLiteral("send"), true);
    return appeler(callable_, QStringLiteral("attachOperationInvoice"), std::move(d));
}

QCoro::Task<bool> OperationRepository::addPayment(QString devise, QString operationId, PaymentMode mode, double amount,
                                                  bool parOperateur, QList<ReceptionPaiement> receptions,
                                                  std::optional<QVariantMap> recu) const
{
    QVariantMap d;
    if (recu)
        d.insert(QStringLiteral("recu"), *recu);
    if (!receptions.isEmpty())
        d.insert(QStringLiteral("receptions"), receptionsDe(receptions));
    if (parOperateur)
        d.insert(QStringLiteral("parOperateur"), true);
    d.insert(QStringLiteral("tenantId"), tenantId_);
    d.insert(QStringLiteral("operationId"), operationId);
    d.insert(QStringLiteral("amount"), amount);
    d.insert(QStringLiteral("devise"), devise);
    d.insert(QStringLiteral("mode"), mode.code());
    d.insert(QStringLiteral("modeLabel"), mode.label());
    d.insert(QStringLiteral("note"), QString());
    d.insert(QStringLiteral("payId"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    return versement(callable_, std::move(d));
}

QCoro::Task<ReceiptDelivery> OperationRepository::sendReceipt(QString operationId, QString channel) const
{
    QVariantMap d = donnees(operationId);
    d.insert(QStringLiteral("channel"), channel);
    return recu(callable_, std::move(d));
}

QCoro::Task<QVariantMap> OperationRepository::annulerVersement(std::optional<int> index, QString motif,
                                                               QString operationId, QString payId) const
{
    QVariantMap d{{QStringLiteral("operationId"), operationId}};
    if (!payId.isEmpty())
        d.insert(QStringLiteral("payId"), payId);
    if (index)
        d.insert(QStringLiteral("index"), *index);
    d.insert(QStringLiteral("motif"), motif);
    return appeler(callable_, QStringLiteral("annulerVersement"), std::move(d));
}

// --- Reading -------------------------------------------------------------------

QCoro::Task<QList<FieldOperation>> OperationRepository::fetchForAgent(QString uid, QDateTime from, QDateTime to) const
{
    const Query q = base()->collection(collectionPath())
                        .whereEqualTo(QStringLiteral("userUid"), Value(uid))
                        .whereGreaterThanOrEqualTo(QStringLiteral("createdAt"), Value(Timestamp::fromDateTime(from)))
                        .whereLessThanOrEqualTo(QStringLiteral("createdAt"), Value(Timestamp::fromDateTime(to)))
                        .orderBy(QStringLiteral("createdAt"))
                        .limit(kLimiteAgent);
    return ventesDeLAgent(q, tenantId_, std::move(uid), std::move(from), std::move(to));
}

Subscription OperationRepository::watchSince(const QDateTime &depuis, SurOperations onList,
                                             StreamErrorCallback onError) const
{
    Firestore *db = BackendServices::current().firestore;
    if (!db || tenantId_.isEmpty())
        return {};
    const Query q = db->collection(collectionPath())
                        .whereGreaterThan(QStringLiteral("createdAt"), Value(Timestamp::fromDateTime(depuis)))
                        .orderBy(QStringLiteral("createdAt"), true)
                        .limit(kDernieres);
    return safeSnapshots(q).listen([onList = std::move(onList)](const QuerySnapshot &s) { onList(operationsDe(s.docs())); },
                                   std::move(onError));
}

Subscription OperationRepository::watchVendeur(const QString &conversationId,
                                               std::function<void(std::optional<QString>)> onSeller,
                                               StreamErrorCallback onError) const
{
    const Query q = base()->collection(collectionPath())
                        .whereEqualTo(QStringLiteral("conversationId"), Value(conversationId))
                        .orderBy(QStringLiteral("createdAt"), true)
                        .limit(kVendeurDernieres);
    return safeSnapshots(q).listen(
        [onSeller = std::move(onSeller)](const QuerySnapshot &s) {
            std::optional<QString> vendeur;
            for (const FieldOperation &op : operationsDe(s.docs())) {
                // Demonstration advances credit nobody.
                if (op.kind == OperationKind::demo)
                    continue;
                if (!op.userName.trimmed().isEmpty()) {
                    vendeur = op.userName.trimmed();
                    break;
                }
            }
            onSeller(vendeur);
        },
        std::move(onError));
}

Subscription OperationRepository::watchCommandesALivrer(const QString &phone, SurOperations onList,
                                                        StreamErrorCallback onError) const
{
    QString chiffres;
    for (const QChar c : phone)
        if (c.isDigit() && c.unicode() < 128)
            chiffres.append(c);
    if (chiffres.size() < 8) {
        onList({});
        return {};
    }
    const Query q = base()->collection(collectionPath())
                        .whereEqualTo(QStringLiteral("phone"), Value(chiffres))
                        .whereEqualTo(QStringLiteral("source"), Value(QStringLiteral("commande_en_ligne")))
                        .whereEqualTo(QStringLiteral("delivered"), Value(false));
    return safeSnapshots(q).listen([onList = std::move(onList)](const QuerySnapshot &s) { onList(operationsDe(s.docs())); },
                                   std::move(onError));
}

Subscription OperationRepository::watchOperation(const QString &operationId,
                                                 std::function<void(std::optional<FieldOperation>)> onOp,
                                                 StreamErrorCallback onError) const
{
    const DocumentRef doc = base()->collection(collectionPath()).doc(operationId);
    return safeSnapshots(doc).listen(
        [onOp = std::move(onOp)](const DocumentSnapshot &d) {
            if (!d.exists())
                onOp(std::nullopt);
            else
                onOp(FieldOperation::fromMap(d.id(), mapToVariant(d.data())));
        },
        std::move(onError));
}

Query OperationRepository::requeteBetween(const QDateTime &from, const QDateTime &to) const
{
    return base()->collection(collectionPath())
        .whereGreaterThanOrEqualTo(QStringLiteral("createdAt"), Value(Timestamp::fromDateTime(from)))
        .whereLessThanOrEqualTo(QStringLiteral("createdAt"), Value(Timestamp::fromDateTime(to)))
        .orderBy(QStringLiteral("createdAt"), true)
        .limit(kLimitePeriode);
}

Subscription OperationRepository::watchBetween(const QDateTime &from, const QDateTime &to, SurOperations onList,
                                               StreamErrorCallback onError) const
{
    return safeSnapshots(requeteBetween(from, to))
        .listen([onList = std::move(onList)](const QuerySnapshot &s) { onList(operationsDe(s.docs())); },
                std::move(onError));
}

QCoro::Task<std::optional<qint64>> OperationRepository::compterBetween(QDateTime from, QDateTime to) const
{
    const Query periode = base()->collection(collectionPath())
                              .whereGreaterThanOrEqualTo(QStringLiteral("createdAt"), Value(Timestamp::fromDateTime(from)))
                              .whereLessThanOrEqualTo(QStringLiteral("createdAt"), Value(Timestamp::fromDateTime(to)))
                              .orderBy(QStringLiteral("createdAt"), true);
    return compterAuServeur(periode);
}

QCoro::Task<SuiteOperations> OperationRepository::suiteBetween(QDateTime from, QDateTime to, QDateTime after) const
{
    const Query periode = base()->collection(collectionPath())
                              .whereGreaterThanOrEqualTo(QStringLiteral("createdAt"), Value(Timestamp::fromDateTime(from)))
                              .whereLessThanOrEqualTo(QStringLiteral("createdAt"), Value(Timestamp::fromDateTime(to)))
                              .orderBy(QStringLiteral("createdAt"), true);
    return suite(periode, std::move(after));
}

// --- Updates -------------------------------------------------------------------

QVariantMap OperationRepository::champsAttribution(const FieldOperation &operation, const QString &name,
                                                   const QString &byName, const QString &uid)
{
    if (uid.trimmed().isEmpty())
        throw std::invalid_argument("Une vente ne se réattribue pas à personne.");
    QVariantMap m{{QStringLiteral("userUid"), uid.trimmed()}, {QStringLiteral("userName"), name.trimmed()}};
    if (operation.saisiParUid.isEmpty()) {
        m.insert(QStringLiteral("saisiParUid"), operation.userUid);
        m.insert(QStringLiteral("saisiParNom"), operation.userName);
    }
    m.insert(QStringLiteral("apporteurUid"), uid.trimmed());
    m.insert(QStringLiteral("attribueParNom"), byName.trimmed());
    return m;
}

QCoro::Task<void> OperationRepository::updateSeller(FieldOperation operation, QString name, QString byName,
                                                    QString uid) const
{
    Map champs = mapFromVariant(champsAttribution(operation, name, byName, uid));
    champs.insert_or_assign(QStringLiteral("attribueA"), Value::serverTimestamp());
    return fusionner(base()->collection(collectionPath()).doc(operation.id), std::move(champs),
                     QStringLiteral("vendeur de l'opération ") + operation.id);
}

QCoro::Task<void> OperationRepository::updateCity(QString operationId, QString city) const
{
    return fusionner(base()->collection(collectionPath()).doc(operationId),
                     Map{{QStringLiteral("city"), Value(city.trimmed())}},
                     QStringLiteral("succursale de l'opération ") + operationId);
}

QCoro::Task<QVariantMap> OperationRepository::deleteOperation(QString operationId) const
{
    return appeler(callable_, QStringLiteral("deleteOperation"), donnees(operationId));
}

QCoro::Task<QVariantMap> OperationRepository::markDelivered(QString operationId) const
{
    return appeler(callable_, QStringLiteral("markOperationDelivered"), donnees(operationId));
}

QCoro::Task<QVariantMap> OperationRepository::livrerCommandeEnLigne(QString operationId,
                                                                    QMap<QString, QStringList> numerosSerie) const
{
    QVariantMap d = donnees(operationId);
    if (!numerosSerie.isEmpty()) {
        QVariantMap numeros;
        for (auto it = numerosSerie.constBegin(); it != numerosSerie.constEnd(); ++it)
            numeros.insert(it.key(), it.value());
        d.insert(QStringLiteral("numerosSerie"), numeros);
    }
    return appeler(callable_, QStringLiteral("livrerCommandeEnLigne"), std::move(d));
}

QCoro::Task<ResultatCrm> OperationRepository::pushToCrm(QString operationId, bool allowPartial, QString cashCity,
                                                        PaymentMode paymentMode) const
{
    QVariantMap d = donnees(operationId);
    d.insert(QStringLiteral("paymentMode"), paymentMode.code());
    if (allowPartial)
        d.insert(QStringLiteral("allowPartial"), true);
    if (!cashCity.trimmed().isEmpty())
        d.insert(QStringLiteral("cashCity"), cashCity.trimmed());
    return versCrm(callable_, std::move(d));
}

QCoro::Task<QVariantMap> OperationRepository::unsyncFromCrm(QString operationId) const
{
    return appeler(callable_, QStringLiteral("unsyncOperationFromCrm"), donnees(operationId));
}

} // namespace kovra
