// Reading and updating recorded operations against the embedded backend:
// one seller's sales with his queued ones merged in, the seller of a
// conversation, the online orders of a phone, long periods by pages, and the
// direct updates of a sale.
#include "core/data/operations_fixture.h"
#include "data/ventes_en_file.h"
#include "db/outbox_dao.h"
#include "db/outbox_kinds.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace kovra::test {
namespace {

using namespace backend;

const QDateTime kDebut = QDateTime::fromMSecsSinceEpoch(1765000000000);
const QDateTime kFin = kDebut.addSecs(3600);

class OperationReadingTest : public OperationsTest
{
protected:
    void operation(const QString &id, const QDateTime &le, const Map &plus)
    {
        Map champs{{QStringLiteral("createdAt"), Value(Timestamp::fromDateTime(le))}};
        for (const auto &[k, v] : plus)
            champs.insert_or_assign(k, v);
        serverSet(QStringLiteral("tenants/t1/operations/") + id, champs);
    }
    // A sale queued on this device at `le` (ms since 1970).
    void enFile(const QString &localId, const QString &iu, const QDateTime &le)
    {
        const QVariantMap charge{{"iu", iu}, {"kind", "sale"}, {"devise", "USD"}, {"paid", 5}};
        await(store_->outboxDao().enqueue(db::OutboxCompanion::insert(
            localId, QStringLiteral("t1"), QString(db::outbox::kRegisterOperation),
            QString::fromUtf8(QJsonDocument::fromVariant(charge).toJson(QJsonDocument::Compact)), le.toMSecsSinceEpoch(),
            le.toMSecsSinceEpoch())));
    }
    static QStringList ids(const QList<FieldOperation> &ops)
    {
        QStringList out;
        for (const FieldOperation &op : ops)
            out << op.id;
        return out;
    }
    OperationRepository repo{QStringLiteral("t1")};
};

TEST_F(OperationReadingTest, ASellersSalesMergeHisQueuedOnesNewestFirst)
{
    operation(QStringLiteral("a"), kDebut.addSecs(10), {{"userUid", Value(uid_)}, {"iu", Value("IU-A")}});
    operation(QStringLiteral("b"), kDebut.addSecs(30), {{"userUid", Value(uid_)}, {"iu", Value("IU-B")}});
    operation(QStringLiteral("c"), kDebut.addSecs(20), {{"userUid", Value("autre")}, {"iu", Value("IU-C")}});
    enFile(QStringLiteral("l1"), QStringLiteral("IU-Q"), kDebut.addSecs(20));
    enFile(QStringLiteral("l2"), QStringLiteral("IU-B"), kDebut.addSecs(40)); // the server has it already
    enFile(QStringLiteral("l3"), QStringLiteral("IU-T"), kFin.addMSecs(500)); // within the second after the end
    enFile(QStringLiteral("l4"), QStringLiteral("IU-X"), kFin.addMSecs(1000)); // past it

    const QList<FieldOperation> miennes = await(repo.fetchForAgent(uid_, kDebut, kFin));
    EXPECT_EQ(ids(miennes), (QStringList{"file:l3", "b", "file:l1", "a"}));
    EXPECT_EQ(miennes[0].userUid, uid_) << "a queued sale is credited to its seller";
    EXPECT_EQ(miennes[0].paidAmount, 5.0);

    // Another user's list never shows this device's queue.
    EXPECT_EQ(ids(await(repo.fetchForAgent(QStringLiteral("autre"), kDebut, kFin))), QStringList{"c"});
}

TEST_F(OperationReadingTest, MergeKeepsQueuedPiecesWithoutKeyOrUnknownKey)
{
    FieldOperation serveur;
    serveur.id = QStringLiteral("s");
    serveur.iu = QStringLiteral("K1");
    FieldOperation memeCle = serveur;
    memeCle.id = QStringLiteral("file:1");
    FieldOperation sansCle;
    sansCle.id = QStringLiteral("file:2");
    FieldOperation autreCle = serveur;
    autreCle.id = QStringLiteral("file:3");
    autreCle.iu = QStringLiteral("K2");
    EXPECT_EQ(ids(fusionnerAvecLaFile({serveur}, {memeCle, sansCle, autreCle})), (QStringList{"s", "file:2", "file:3"}));
}

TEST_F(OperationReadingTest, TheSellerIsTheNewestSaleOrInvoiceWithAName)
{
    std::optional<std::optional<QString>> vendeur;
    Subscription s = repo.watchVendeur(QStringLiteral("c1"), [&](std::optional<QString> v) { vendeur = v; },
                                       [](const BackendError &e) { ADD_FAILURE() << e.toString().toStdString(); });
    operation(QStringLiteral("d1"), kDebut.addSecs(50), {{"conversationId", Value("c1")}, {"kind", Value("demo")}, {"userName", Value("Démo")}});
    ASSERT_TRUE(waitUntil([&] { return vendeur.has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return vendeur.has_value() && !vendeur->has_value(); })) << "advances credit nobody";
    operation(QStringLiteral("s1"), kDebut.addSecs(10), {{"conversationId", Value("c1")}, {"kind", Value("sale")}, {"userName", Value(" Awa ")}});
    operation(QStringLiteral("s2"), kDebut.addSecs(20), {{"conversationId", Value("c1")}, {"kind", Value("invoice")}, {"userName", Value("  ")}});
    ASSERT_TRUE(waitUntil([&] { return vendeur == std::optional<QString>(QStringLiteral("Awa")); }));
}

TEST_F(OperationReadingTest, OnlineOrdersNeedEightDigits)
{
    int listes = 0;
    QList<FieldOperation> dernieres;
    Subscription court = repo.watchCommandesALivrer(QStringLiteral("+243 81 00"), [&](QList<FieldOperation> ops) {
        ++listes;
        dernieres = ops;
    });
    EXPECT_EQ(listes, 1);
    EXPECT_TRUE(dernieres.isEmpty());

    operation(QStringLiteral("w1"), kDebut, {{"phone", Value("243810000000")}, {"source", Value("commande_en_ligne")}, {"delivered", Value(false)}});
    operation(QStringLiteral("w2"), kDebut, {{"phone", Value("243810000000")}, {"source", Value("commande_en_ligne")}, {"delivered", Value(true)}});
    operation(QStringLiteral("w3"), kDebut, {{"phone", Value("243810000000")}, {"source", Value("boutique")}, {"delivered", Value(false)}});
    QList<FieldOperation> commandes;
    Subscription s = repo.watchCommandesALivrer(QStringLiteral("+243 810 000 000"), [&](QList<FieldOperation> ops) { commandes = ops; });
    ASSERT_TRUE(waitUntil([&] { return ids(commandes) == QStringList{"w1"}; }));
}

TEST_F(OperationReadingTest, LongPeriodsComeByPagesUntilAShortOne)
{
    // Exactly one full page after `after`: a second, empty page ends it.
    QList<WriteOp> ops;
    for (int i = 0; i < OperationRepository::kPageSuite; ++i)
        ops.append(WriteOp::set(ResourcePath::parse(QStringLiteral("tenants/t1/operations/o%1").arg(i)).take(),
                                Map{{QStringLiteral("createdAt"), Value(Timestamp::fromDateTime(kDebut.addSecs(i)))}}));
    ops.append(WriteOp::set(ResourcePath::parse(QStringLiteral("tenants/t1/operations/recente")).take(),
                            Map{{QStringLiteral("createdAt"), Value(Timestamp::fromDateTime(kFin.addSecs(-1)))}}));
    await(backend_->documentServer().adminCommit(ops));
    const QDateTime after = kDebut.addSecs(OperationRepository::kPageSuite - 1);
    const SuiteOperations suite = await(repo.suiteBetween(kDebut, kFin, after));
    EXPECT_TRUE(suite.fin);
    ASSERT_EQ(suite.ops.size(), OperationRepository::kPageSuite);
    EXPECT_EQ(suite.ops.first().id, QStringLiteral("o1999")) << "the first page starts at `after`, inclusive";
    EXPECT_EQ(suite.ops.last().id, QStringLiteral("o0"));
    EXPECT_EQ(await(repo.compterBetween(kDebut, kFin)), std::optional<qint64>(OperationRepository::kPageSuite + 1));
}

TEST_F(OperationReadingTest, AReassignmentRemembersTheFirstAuthorOnce)
{
    FieldOperation op;
    op.id = QStringLiteral("v1");
    op.userUid = QStringLiteral("u1");
    op.userName = QStringLiteral("Awa");
    EXPECT_THROW(OperationRepository::champsAttribution(op, QStringLiteral("Bob"), QStringLiteral("Chef"), QStringLiteral("  ")),
                 std::invalid_argument);

    const QVariantMap premiere =
        OperationRepository::champsAttribution(op, QStringLiteral(" Bob "), QStringLiteral(" Chef "), QStringLiteral(" u2 "));
    EXPECT_EQ(premiere, (QVariantMap{{"userUid", "u2"}, {"userName", "Bob"}, {"saisiParUid", "u1"}, {"saisiParNom", "Awa"},
                                    {"apporteurUid", "u2"}, {"attribueParNom", "Chef"}}));
    op.saisiParUid = QStringLiteral("u1");
    op.saisiParNom = QStringLiteral("Awa");
    const QVariantMap seconde = OperationRepository::champsAttribution(op, QStringLiteral("Cédric"), QStringLiteral("Chef"),
                                                                        QStringLiteral("u3"));
    EXPECT_FALSE(seconde.contains(QStringLiteral("saisiParUid")));
    EXPECT_FALSE(seconde.contains(QStringLiteral("saisiParNom")));

    serverSet(QStringLiteral("tenants/t1/operations/v1"), Map{{QStringLiteral("userUid"), Value("u1")}});
    await(repo.updateSeller(op, QStringLiteral("Cédric"), QStringLiteral("Chef"), QStringLiteral("u3")));
    await(repo.updateCity(QStringLiteral("v1"), QStringLiteral("  Gombe  ")));
    const std::optional<Document> d =
        await(backend_->documentServer().adminGet(ResourcePath::parse(QStringLiteral("tenants/t1/operations/v1")).take()));
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->fields.at(QStringLiteral("userUid")), Value("u3"));
    EXPECT_EQ(d->fields.at(QStringLiteral("city")), Value("Gombe"));
    EXPECT_EQ(d->fields.at(QStringLiteral("attribueA")).type(), ValueType::Timestamp);
}

TEST_F(OperationReadingTest, ActionsOnOneOperationSendItsKeys)
{
    auto supprimer = fonction(QStringLiteral("deleteOperation"));
    auto livrer = fonction(QStringLiteral("markOperationDelivered"));
    auto commande = fonction(QStringLiteral("livrerCommandeEnLigne"));
    auto retirer = fonction(QStringLiteral("unsyncOperationFromCrm"));
    await(repo.deleteOperation(QStringLiteral("op1")));
    await(repo.markDelivered(QStringLiteral("op1")));
    await(repo.unsyncFromCrm(QStringLiteral("op1")));
    await(repo.livrerCommandeEnLigne(QStringLiteral("op1"), {}));
    await(repo.livrerCommandeEnLigne(QStringLiteral("op1"), {{QStringLiteral("0"), {QStringLiteral("SN1"), QStringLiteral("SN2")}}}));
    const QJsonObject attendu{{"tenantId", "t1"}, {"operationId", "op1"}};
    for (const auto &f : {supprimer, livrer, retirer})
        EXPECT_EQ(f->donnees, QList<QJsonObject>{attendu});
    ASSERT_EQ(commande->donnees.size(), 2);
    EXPECT_EQ(commande->donnees[0], attendu);
    EXPECT_EQ(commande->donnees[1].value(QStringLiteral("numerosSerie")).toObject().value(QStringLiteral("0")).toArray().size(), 2);

    supprimer->codeErreur = QStringLiteral("failed-precondition");
    EXPECT_THROW(await(repo.deleteOperation(QStringLiteral("op1"))), CallableException);
}

TEST_F(OperationReadingTest, OneOperationAndAPeriodAreFollowedLive)
{
    std::optional<std::optional<FieldOperation>> une;
    Subscription s = repo.watchOperation(QStringLiteral("v1"), [&](std::optional<FieldOperation> op) { une = op; });
    ASSERT_TRUE(waitUntil([&] { return une.has_value() && !une->has_value(); }));
    QList<FieldOperation> periode;
    Subscription p = repo.watchBetween(kDebut, kFin, [&](QList<FieldOperation> ops) { periode = ops; });
    operation(QStringLiteral("v1"), kDebut.addSecs(5), {{"kind", Value("invoice")}});
    operation(QStringLiteral("v2"), kDebut.addSecs(9), {{"kind", Value("sale")}});
    operation(QStringLiteral("hors"), kFin.addSecs(1), {{"kind", Value("sale")}});
    ASSERT_TRUE(waitUntil([&] { return une.has_value() && une->has_value() && (*une)->kind == OperationKind::invoice; }));
    ASSERT_TRUE(waitUntil([&] { return ids(periode) == QStringList({"v2", "v1"}); }));
}

TEST(FieldOperationTest, KindsAndMissingFieldsReadLeniently)
{
    EXPECT_EQ(FieldOperation::fromMap("a", {{"kind", "sale"}}).kind, OperationKind::sale);
    EXPECT_EQ(FieldOperation::fromMap("a", {{"kind", "invoice"}}).kind, OperationKind::invoice);
    EXPECT_EQ(FieldOperation::fromMap("a", {{"kind", "facture"}}).kind, OperationKind::demo);
    EXPECT_EQ(FieldOperation::fromMap("a", {}).kind, OperationKind::demo);
    const qint64 avant = QDateTime::currentMSecsSinceEpoch();
    EXPECT_GE(FieldOperation::fromMap("a", {}).createdAt.toMSecsSinceEpoch(), avant);
    // The register payload's own names read the same as the stored ones.
    const FieldOperation charge = FieldOperation::fromMap(
        "file:1", {{"devise", "USD"}, {"paid", 12}, {"client", QVariantMap{{"entreprise", "Kin SA"}}},
                   {"payments", QVariantList{QVariantMap{{"amount", 10}, {"devise", "USD"}}, QVariantMap{{"amount", 2}, {"devise", "USD"}}}}});
    EXPECT_EQ(charge.entreprise, QStringLiteral("Kin SA"));
    EXPECT_EQ(charge.paidByCurrency(), (QList<std::pair<QString, double>>{{"USD", 12.0}}));
}

} // namespace
} // namespace kovra::test
