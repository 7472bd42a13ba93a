// Recording business operations against the embedded backend: the register
// payload, the choice between the server and the outbox (online, offline,
// told not to wait, refused), a queued sale with its stock lines drained
// exactly once when the link returns (also after a restart), the queued
// money and stock views, invoice numbers and the other server calls.
#include "core/data/operations_fixture.h"
#include "data/argent_en_file.h"
#include "data/ventes_en_file.h"
#include "db/outbox_kinds.h"
#include "platform/backend/embedded/functions_host.h"
#include "services/operation_functions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QCoroTimer>
#include <QRegularExpression>

namespace kovra::test {
namespace {

using namespace backend;

QVariantMap chargeDe(const QVariantMap &ligne)
{
    return QJsonDocument::fromJson(ligne.value(QStringLiteral("payload_json")).toString().toUtf8()).object().toVariantMap();
}

// A server that records each sale once under its key and counts the calls.
struct ServeurDeVentes
{
    QHash<QString, int> appels;
};

QCoro::Task<QJsonValue> enregistrerVente(EmbeddedBackend *backend, std::shared_ptr<ServeurDeVentes> s, CallContext ctx,
                                         QJsonValue data)
{
    const QJsonObject o = data.toObject();
    const QString iu = o.value(QStringLiteral("iu")).toString();
    ++s->appels[iu];
    const ResourcePath chemin =
        ResourcePath::parse(QStringLiteral("tenants/%1/operations/%2").arg(o.value(QStringLiteral("tenantId")).toString(), iu))
            .take();
    auto lecture = backend->documentServer().adminGet(chemin);
    const std::optional<Document> existant = co_await std::move(lecture);
    if (!existant) {
        Map champs = Value::fromJson(o).toMap();
        champs.insert_or_assign(QStringLiteral("userUid"), Value(ctx.uid));
        champs.insert_or_assign(QStringLiteral("createdAt"), Value(Timestamp::now()));
        QList<WriteOp> ops;
        ops.append(WriteOp::set(chemin, champs));
        auto ecriture = backend->documentServer().adminCommit(std::move(ops));
        co_await std::move(ecriture);
    }
    QJsonObject reponse;
    reponse.insert(QStringLiteral("id"), iu);
    co_return reponse;
}

class OperationRegisterTest : public OperationsTest
{
protected:
    std::shared_ptr<ServeurDeVentes> serveurDeVentes()
    {
        auto s = std::make_shared<ServeurDeVentes>();
        EmbeddedBackend *b = backend_.get();
        backend_->functions().registerFunction(QStringLiteral("registerOperation"),
                                               [b, s](const CallContext &ctx, const QJsonValue &data) {
                                                   return enregistrerVente(b, s, ctx, data);
                                               });
        return s;
    }
    OperationRepository repo{QStringLiteral("t1")};
};

// --- The payload ---------------------------------------------------------------

TEST_F(OperationRegisterTest, PayloadKeysFollowTheInputs)
{
    struct Cas
    {
        const char *nom;
        std::function<void(OperationARegistrer &)> regler;
        QVariantMap presents;
        QStringList absents;
    };
    const std::vector<Cas> cas = {
        {"defaults",
         [](OperationARegistrer &) {},
         {{"tenantId", "t1"}, {"kind", "sale"}, {"remiseType", "aucune"}, {"paymentMode", 1}, {"paymentModeLabel", "Cash"},
          {"note", ""}, {"invoiceUrl", ""}, {"withInvoice", true}, {"delivered", true}, {"creerFiche", false}},
         {"cityIdGeste", "receptions", "receptionsAutre", "parOperateur", "remiseMotif", "remiseAutorisePar", "apporteur",
          "remisePointsUtilises", "remisePointsValeur", "remiseDevise", "totalsDetail", "differe"}},
        {"percentage discount never names a currency",
         [](OperationARegistrer &o) {
             o.remiseType = RemiseType::pourcentage;
             o.remiseValeur = 10;
             o.remiseDevise = QStringLiteral("USD");
         },
         {{"remiseType", "pourcentage"}, {"remiseValeur", 10.0}},
         {"remiseDevise"}},
        {"amount discount without a currency names none",
         [](OperationARegistrer &o) { o.remiseType = RemiseType::montant; },
         {{"remiseType", "montant"}},
         {"remiseDevise"}},
        {"amount discount with its currency",
         [](OperationARegistrer &o) {
             o.remiseType = RemiseType::montant;
             o.remiseDevise = QStringLiteral("CDF");
         },
         {{"remiseDevise", "CDF"}},
         {}},
        {"points value without points",
         [](OperationARegistrer &o) { o.pointsValeur = 3; },
         {},
         {"remisePointsUtilises", "remisePointsValeur"}},
        {"points spent",
         [](OperationARegistrer &o) {
             o.pointsUtilises = 4;
             o.pointsValeur = 2.5;
         },
         {{"remisePointsUtilises", 4}, {"remisePointsValeur", 2.5}},
         {}},
        {"blank discount texts are left out, others trimmed",
         [](OperationARegistrer &o) {
             o.remiseMotif = QStringLiteral("   ");
             o.remiseAutorisePar = QStringLiteral("  Awa ");
             o.cityIdGeste = QStringLiteral("kin");
             o.parOperateur = true;
         },
         {{"remiseAutorisePar", "Awa"}, {"cityIdGeste", "kin"}, {"parOperateur", true}},
         {"remiseMotif"}},
        {"an invoice with its due date and note",
         [](OperationARegistrer &o) {
             o.kind = OperationKind::invoice;
             o.dueDate = QDateTime::fromMSecsSinceEpoch(1760000000123);
             o.note = QStringLiteral("À livrer lundi");
             o.avecFacture = false;
         },
         {{"kind", "invoice"}, {"dueDate", qint64(1760000000123)}, {"note", "À livrer lundi"}, {"withInvoice", false}},
         {}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        OperationARegistrer op = vente(QStringLiteral("IU1"));
        c.regler(op);
        const QVariantMap m = repo.chargeEnregistrement(op);
        for (auto it = c.presents.begin(); it != c.presents.end(); ++it)
            EXPECT_EQ(m.value(it.key()), it.value()) << it.key().toStdString();
        for (const QString &k : c.absents)
            EXPECT_FALSE(m.contains(k)) << k.toStdString();
        EXPECT_EQ(m.value(QStringLiteral("iu")), QStringLiteral("IU1"));
        EXPECT_EQ(m.value(QStringLiteral("lines")).toList().size(), 3);
    }
    const QVariantMap sansEcheance = repo.chargeEnregistrement(vente(QStringLiteral("IU2")));
    ASSERT_TRUE(sansEcheance.contains(QStringLiteral("dueDate")));
    EXPECT_TRUE(sansEcheance.value(QStringLiteral("dueDate")).isNull());
}

TEST_F(OperationRegisterTest, OtherCurrencyIsTheLastPaymentEvenAlone)
{
    OperationARegistrer op = vente(QStringLiteral("IU1"));
    const QVariantMap autre{{"amount", 5000}, {"devise", "CDF"}, {"mode", 1}};
    op.autreDevise = autre;
    QVariantList paiements = repo.chargeEnregistrement(op).value(QStringLiteral("payments")).toList();
    ASSERT_EQ(paiements.size(), 2);
    EXPECT_EQ(paiements.last().toMap(), autre);
    op.payments.clear();
    paiements = repo.chargeEnregistrement(op).value(QStringLiteral("payments")).toList();
    ASSERT_EQ(paiements.size(), 1);
    EXPECT_EQ(paiements.first().toMap(), autre);
}

TEST(OperationLineTest, OptionalKeysOnlyWhenTheyMeanSomething)
{
    OperationLine l;
    l.productId = QStringLiteral("p1");
    l.pv = 4;
    l.qte = 2.5;
    l.pvBase = 4;
    l.uniteAffichee = QStringLiteral(" carton ");
    QVariantMap m = l.toMap();
    EXPECT_EQ(m.value(QStringLiteral("total")).toDouble(), 10.0);
    for (const char *k : {"pvBase", "qteAffichee", "uniteAffichee", "tvaPercent", "numerosSerie"})
        EXPECT_FALSE(m.contains(QString::fromLatin1(k))) << k;
    l.pvBase = 5;
    l.qteAffichee = 1;
    l.tvaPercent = 16;
    l.numerosSerie = {QStringLiteral("SN1")};
    m = l.toMap();
    EXPECT_EQ(m.value(QStringLiteral("pvBase")).toDouble(), 5.0);
    EXPECT_EQ(m.value(QStringLiteral("uniteAffichee")).toString(), QStringLiteral("carton"));
    EXPECT_EQ(m.value(QStringLiteral("tvaPercent")).toDouble(), 16.0);
    EXPECT_EQ(m.value(QStringLiteral("numerosSerie")).toStringList(), QStringList{QStringLiteral("SN1")});
}

TEST(OperationKeysTest, KeyAndTimeBasedNumberHaveTheirForm)
{
    const qint64 t = 1765958400123; // 2025
    const QString iu = OperationRepository::newIu(t);
    ASSERT_EQ(iu.size(), 14);
    EXPECT_EQ(iu.left(8), QString::number(t, 36).toUpper());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-HJ-NP-Z2-9]{6}$")).match(iu.mid(8)).hasMatch()) << iu.toStdString();
    EXPECT_NE(OperationRepository::newIu(t), OperationRepository::newIu(t));
    EXPECT_EQ(OperationRepository::newInvoiceNumber(t), QStringLiteral("F1765958400"));
}

TEST(InvoiceSettingsTest, NumbersAreFilledToTheLengthAndNeverCut)
{
    struct Cas
    {
        QString prefixe;
        int longueur;
        qint64 n;
        QString attendu;
    };
    for (const Cas &c : {Cas{"F", 6, 42, "F00042"}, Cas{" FAC- ", 4, 7, "FAC-7"}, Cas{"F", 3, 12345, "F12345"},
                         Cas{"AB", 5, 1, "AB001"}}) {
        InvoiceSettings s;
        s.facturePrefixe = c.prefixe;
        s.factureLongueur = c.longueur;
        EXPECT_TRUE(s.numerotationReglee());
        EXPECT_EQ(s.formatNumero(c.n), c.attendu);
    }
    InvoiceSettings s;
    s.facturePrefixe = QStringLiteral("  ");
    s.factureLongueur = 6;
    EXPECT_FALSE(s.numerotationReglee());
    s.facturePrefixe = QStringLiteral("F");
    s.factureLongueur = 0;
    EXPECT_FALSE(s.numerotationReglee());
}

// --- Sending or queuing ------------------------------------------------------------

TEST_F(OperationRegisterTest, OnlineTheServerAnswersAndNothingIsQueued)
{
    demarrerFile();
    auto serveur = serveurDeVentes();
    EXPECT_EQ(await(repo.registerOperation(vente(QStringLiteral("IU1")))), QStringLiteral("IU1"));
    EXPECT_EQ(serveur->appels.value(QStringLiteral("IU1")), 1);
    EXPECT_TRUE(lignesOutbox().isEmpty());
}

TEST_F(OperationRegisterTest, NoWaitQueuesAtOnceWithItsStockLines)
{
    demarrerFile();
    horsLigne(); // the drain must not send it meanwhile
    NetworkService::instance().setEnLigne(true);
    auto serveur = serveurDeVentes();
    OperationARegistrer op = vente(QStringLiteral("IU1"));
    op.attenteMs = 0;
    EXPECT_EQ(await(repo.registerOperation(op)), QString());
    EXPECT_TRUE(serveur->appels.isEmpty());
    const QList<QVariantMap> lignes = lignesOutbox();
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_EQ(lignes[0].value(QStringLiteral("kind")).toString(), QString(db::outbox::kRegisterOperation));
    const QVariantMap charge = chargeDe(lignes[0]);
    EXPECT_EQ(charge.value(QStringLiteral("differe")), QVariant(true));
    EXPECT_EQ(charge.value(QStringLiteral("iu")), QStringLiteral("IU1"));
    const QList<QVariantMap> stock = lignesStock();
    ASSERT_EQ(stock.size(), 2);
    EXPECT_EQ(stock[0].value(QStringLiteral("product_id")).toString(), QStringLiteral("p1"));
    EXPECT_EQ(stock[0].value(QStringLiteral("delta")).toDouble(), -3.0);
    EXPECT_EQ(stock[1].value(QStringLiteral("delta")).toDouble(), -2.0);
    EXPECT_EQ(stock[0].value(QStringLiteral("type")).toString(), QStringLiteral("vente"));
}

TEST_F(OperationRegisterTest, UndeliveredOrDemonstrationSalesMoveNoStock)
{
    demarrerFile();
    horsLigne();
    OperationARegistrer nonLivree = vente(QStringLiteral("IU1"));
    nonLivree.delivered = false;
    OperationARegistrer demo = vente(QStringLiteral("IU2"));
    demo.kind = OperationKind::demo;
    await(repo.registerOperation(nonLivree));
    await(repo.registerOperation(demo));
    EXPECT_EQ(lignesOutbox().size(), 2);
    EXPECT_TRUE(lignesStock().isEmpty());
}

TEST_F(OperationRegisterTest, OfflineWithoutAQueueTheSaleIsRefusedInFrench)
{
    horsLigne();
    try {
        await(repo.registerOperation(vente(QStringLiteral("IU1"))));
        ADD_FAILURE() << "aucune erreur";
    } catch (const OperationException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Vente non enregistrée : ni réseau, ni file locale disponible."));
    }
}

TEST_F(OperationRegisterTest, ARefusalGoesUpAndNothingIsQueued)
{
    demarrerFile();
    auto refus = fonction(QStringLiteral("registerOperation"));
    refus->codeErreur = QStringLiteral("permission-denied");
    try {
        await(repo.registerOperation(vente(QStringLiteral("IU1"))));
        ADD_FAILURE() << "aucune erreur";
    } catch (const CallableException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("permission-denied"));
        EXPECT_EQ(e.message(), QStringLiteral("Refus du serveur."));
    }
    EXPECT_TRUE(lignesOutbox().isEmpty());
}

TEST_F(OperationRegisterTest, ACallThatRunsOutOfTimeIsQueuedUnderTheSameKey)
{
    demarrerFile();
    // The server takes longer than the screen waits.
    auto lent = std::make_shared<bool>(true);
    backend_->functions().registerFunction(QStringLiteral("registerOperation"), [lent](const CallContext &, const QJsonValue &) {
        return [](std::shared_ptr<bool> l) -> QCoro::Task<QJsonValue> {
            while (*l)
                co_await QCoro::sleepFor(std::chrono::milliseconds(20));
            throw FunctionError(QStringLiteral("unavailable"), QStringLiteral("plus tard"));
        }(lent);
    });
    OperationARegistrer op = vente(QStringLiteral("IU7"));
    op.attenteMs = 200;
    EXPECT_EQ(await(repo.registerOperation(op)), QString());
    *lent = false;
    const QList<QVariantMap> lignes = lignesOutbox();
    ASSERT_GE(lignes.size(), 1);
    EXPECT_EQ(chargeDe(lignes[0]).value(QStringLiteral("iu")), QStringLiteral("IU7"));
    EXPECT_EQ(chargeDe(lignes[0]).value(QStringLiteral("differe")), QVariant(true));
}

// The host of this backend checks who registers a sale and otherwise keeps
// it queued: what the server writes for a sale is not served here.
TEST_F(OperationRegisterTest, TheHostChecksTheCallerAndKeepsTheSaleQueued)
{
    registerOperationFunctions(*backend_);
    CallableClient client;
    struct Cas
    {
        const char *nom;
        QVariantMap data;
        QString code;
    };
    for (const Cas &c : {Cas{"own workspace", {{"tenantId", "t1"}, {"iu", "X"}}, "unavailable"},
                         Cas{"another workspace", {{"tenantId", "t2"}, {"iu", "X"}}, "permission-denied"},
                         Cas{"no workspace", {{"iu", "X"}}, "invalid-argument"}}) {
        SCOPED_TRACE(c.nom);
        try {
            await(client.call(QStringLiteral("registerOperation"), c.data));
            ADD_FAILURE() << "aucune erreur";
        } catch (const CallableException &e) {
            EXPECT_EQ(e.code(), c.code);
        }
    }

    SyncTimings timings = coordinator().timings();
    timings.drain.baseDelayMs = 3600000; // one try within the test
    timings.drain.maxDelayMs = 3600000;
    coordinator().setTimings(timings);
    demarrerFile();
    EXPECT_EQ(await(repo.registerOperation(vente(QStringLiteral("IU1")))), QString());
    // The drain tries it, is told "unavailable", and keeps it.
    const auto essais = [&] {
        return await(store_->db().customSelect(QStringLiteral("SELECT status, attempts FROM outbox"), {}));
    };
    ASSERT_TRUE(waitUntil([&] {
        const QList<QVariantMap> l = essais();
        return l.size() == 1 && l[0].value(QStringLiteral("attempts")).toInt() == 1 &&
               !coordinator().drain()->running();
    }));
    EXPECT_EQ(essais()[0].value(QStringLiteral("status")).toString(), QStringLiteral("pending"));
    EXPECT_EQ(lignesStock().size(), 2) << "a sale kept in the queue still counts in the stock";

    // A sale for another workspace is refused; the refusal is kept on its
    // piece, which stays on the device for a person to settle.
    OperationRepository autre(QStringLiteral("t2"));
    await(coordinator().enqueueArgent(QString(db::outbox::kRegisterOperation),
                                      autre.chargeEnregistrement(vente(QStringLiteral("IU2")))));
    ASSERT_TRUE(waitUntil([&] {
        const QList<QVariantMap> l = await(store_->db().customSelect(
            QStringLiteral("SELECT last_error FROM outbox WHERE attempts = 1 AND payload_json LIKE '%IU2%'"), {}));
        return l.size() == 1 &&
               l[0].value(QStringLiteral("last_error")).toString().startsWith(QStringLiteral("permission-denied"));
    }));
    EXPECT_EQ(lignesOutbox().size(), 2);
}

// A sale made offline waits with its stock lines, counts in the queued money
// and stock, survives a restart, and reaches the server exactly once when the
// link returns.
TEST_F(OperationRegisterTest, OfflineSaleDrainsExactlyOnceAfterARestart)
{
    demarrerFile();
    horsLigne();
    EXPECT_EQ(await(repo.registerOperation(vente(QStringLiteral("IU1")))), QString());
    ASSERT_EQ(lignesOutbox().size(), 1);

    QList<ArgentEnFile> file;
    Subscription vue = argentEnFile(*store_, QStringLiteral("t1"), [&](QList<ArgentEnFile> items) { file = items; });
    ASSERT_TRUE(waitUntil([&] { return file.size() == 1; }));
    EXPECT_EQ(file[0].id(), QStringLiteral("IU1"));
    EXPECT_EQ(file[0].montant(), 30.0);
    EXPECT_EQ(stockAvecLaFile({{"p1", 10}, {"p2", 4}}, file, QStringLiteral("kin")),
              (MontantsParCle{{"p1", 7}, {"p2", 2}}));
    vue.cancel();

    // The program stops and starts again, still offline.
    coordinator().reinitialiser();
    fermerStore();
    ouvrirStore();
    demarrerFile();
    EXPECT_EQ(lignesOutbox().size(), 1);
    EXPECT_EQ(lignesStock().size(), 2);

    auto serveur = serveurDeVentes();
    retourDuReseau();
    ASSERT_TRUE(waitUntil([&] { return lignesOutbox().isEmpty(); }, 10000));
    EXPECT_EQ(serveur->appels.value(QStringLiteral("IU1")), 1);
    EXPECT_TRUE(lignesStock().isEmpty());
    const std::optional<Document> stocke =
        await(backend_->documentServer().adminGet(ResourcePath::parse(QStringLiteral("tenants/t1/operations/IU1")).take()));
    ASSERT_TRUE(stocke.has_value());
    EXPECT_EQ(stocke->fields.at(QStringLiteral("differe")), Value(true));
    // Further wake-ups send nothing again.
    coordinator().pokeOutbox();
    pumpEvents(100);
    EXPECT_EQ(serveur->appels.value(QStringLiteral("IU1")), 1);
}

// --- Invoice numbers ------------------------------------------------------------

class InvoiceNumberTest : public OperationsTest
{
protected:
    static InvoiceSettings numerotation(const QString &prefixe, int longueur)
    {
        InvoiceSettings s;
        s.facturePrefixe = prefixe;
        s.factureLongueur = longueur;
        return s;
    }
    QString numero(const InvoiceSettings &s) { return await(OperationRepository::prochainNumero(QStringLiteral("t1"), s)); }
};

TEST_F(InvoiceNumberTest, WithoutNumberingTheNumberIsTimeBased)
{
    const QString n = numero(InvoiceSettings{});
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^F\\d{10}$")).match(n).hasMatch()) << n.toStdString();
    EXPECT_FALSE(await(db().doc(QStringLiteral("tenants/t1/compteurs/numeros")).get()).exists());
}

TEST_F(InvoiceNumberTest, TheCounterIsSeededWithEveryOperationThenCounts)
{
    for (int i = 0; i < 120; ++i)
        serverSet(QStringLiteral("tenants/t1/operations/o%1").arg(i), Map{{QStringLiteral("kind"), Value(i % 2 ? "demo" : "sale")}});
    EXPECT_EQ(numero(numerotation(QStringLiteral("F"), 6)), QStringLiteral("F00121"));
    EXPECT_EQ(numero(numerotation(QStringLiteral("F"), 6)), QStringLiteral("F00122"));
}

TEST_F(InvoiceNumberTest, ACounterWithoutNumberStartsAgainAndAnUnreadableOneGivesTheTimeBasedNumber)
{
    serverSet(QStringLiteral("tenants/t1/compteurs/numeros"), Map{{QStringLiteral("autre"), Value(3)}});
    EXPECT_EQ(numero(numerotation(QStringLiteral("FAC-"), 4)), QStringLiteral("FAC-1"));
    serverSet(QStringLiteral("tenants/t1/compteurs/numeros"), Map{{QStringLiteral("facture"), Value("douze")}});
    const QString n = numero(numerotation(QStringLiteral("FAC-"), 4));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^F\\d{10}$")).match(n).hasMatch()) << n.toStdString();
}

TEST_F(InvoiceNumberTest, OfflineTheNumberIsTimeBased)
{
    horsLigne();
    const QString n = numero(numerotation(QStringLiteral("F"), 6));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^F\\d{10}$")).match(n).hasMatch()) << n.toStdString();
}

// --- Other server calls ------------------------------------------------------------

TEST_F(OperationRegisterTest, PaymentsAreSettledOnlyByATrueAnswerAndQueuedOnTheNetwork)
{
    demarrerFile();
    auto f = fonction(QStringLiteral("registerPayment"));
    struct Cas
    {
        QJsonValue reponse;
        bool regle;
    };
    for (const Cas &c : {Cas{QJsonObject{{"settled", true}}, true}, Cas{QJsonObject{{"settled", "true"}}, false},
                         Cas{QJsonObject{}, false}}) {
        f->reponse = c.reponse;
        EXPECT_EQ(await(repo.addPayment(QStringLiteral("USD"), QStringLiteral("op1"), PaymentMode::cash(), 12.5)), c.regle);
    }
    const QJsonObject envoye = f->donnees.last();
    EXPECT_EQ(envoye.value(QStringLiteral("operationId")).toString(), QStringLiteral("op1"));
    EXPECT_EQ(envoye.value(QStringLiteral("mode")).toInt(), 1);
    EXPECT_EQ(envoye.value(QStringLiteral("note")).toString(), QString());
    EXPECT_FALSE(envoye.contains(QStringLiteral("parOperateur")));
    EXPECT_FALSE(envoye.contains(QStringLiteral("receptions")));
    EXPECT_EQ(envoye.value(QStringLiteral("payId")).toString().size(), 36);
    EXPECT_NE(f->donnees[0].value(QStringLiteral("payId")), f->donnees[1].value(QStringLiteral("payId")));

    horsLigne();
    EXPECT_FALSE(await(repo.addPayment(QStringLiteral("USD"), QStringLiteral("op1"), PaymentMode::cash(), 5)));
    const QList<QVariantMap> lignes = lignesOutbox();
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_EQ(lignes[0].value(QStringLiteral("kind")).toString(), QString(db::outbox::kRegisterPayment));
    EXPECT_EQ(chargeDe(lignes[0]).value(QStringLiteral("differe")), QVariant(true));
}

TEST_F(OperationRegisterTest, APaymentOfflineWithoutAQueueLetsTheNetworkErrorUp)
{
    horsLigne();
    try {
        await(repo.addPayment(QStringLiteral("USD"), QStringLiteral("op1"), PaymentMode::cash(), 5));
        ADD_FAILURE() << "aucune erreur";
    } catch (const CallableException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("unavailable"));
    }
}

TEST_F(OperationRegisterTest, ReceiptsCancellationsAndCopiesReadTheirAnswers)
{
    auto recu = fonction(QStringLiteral("sendOperationReceipt"));
    EXPECT_EQ(await(repo.sendReceipt(QStringLiteral("op1"))).channel, QStringLiteral("whatsapp"));
    recu->reponse = QJsonObject{{"channel", "email"}};
    EXPECT_EQ(await(repo.sendReceipt(QStringLiteral("op1"), QStringLiteral("email"))).channel, QStringLiteral("email"));
    EXPECT_EQ(recu->donnees.first().value(QStringLiteral("channel")).toString(), QStringLiteral("auto"));

    auto annuler = fonction(QStringLiteral("annulerVersement"));
    await(repo.annulerVersement(std::nullopt, QStringLiteral("Erreur de saisie"), QStringLiteral("op1"), QString()));
    await(repo.annulerVersement(2, QStringLiteral("Erreur de saisie"), QStringLiteral("op1"), QStringLiteral("pay-9")));
    EXPECT_EQ(annuler->donnees[0].keys(), (QStringList{"motif", "operationId"}));
    EXPECT_EQ(annuler->donnees[1].value(QStringLiteral("payId")).toString(), QStringLiteral("pay-9"));
    EXPECT_EQ(annuler->donnees[1].value(QStringLiteral("index")).toInt(), 2);

    auto crm = fonction(QStringLiteral("syncOperationToCrm"));
    ResultatCrm r = await(repo.pushToCrm(QStringLiteral("op1"), false, QStringLiteral("  "), PaymentMode::cash()));
    EXPECT_TRUE(r.cash);
    EXPECT_TRUE(r.crm);
    EXPECT_FALSE(crm->donnees[0].contains(QStringLiteral("allowPartial")));
    EXPECT_FALSE(crm->donnees[0].contains(QStringLiteral("cashCity")));
    crm->reponse = QJsonObject{{"cash", false}, {"crm", "false"}};
    r = await(repo.pushToCrm(QStringLiteral("op1"), true, QStringLiteral(" Gombe "), PaymentMode::cash()));
    EXPECT_FALSE(r.cash);
    EXPECT_TRUE(r.crm);
    EXPECT_EQ(crm->donnees[1].value(QStringLiteral("cashCity")).toString(), QStringLiteral("Gombe"));
    EXPECT_EQ(crm->donnees[1].value(QStringLiteral("allowPartial")).toBool(), true);

    auto facture = fonction(QStringLiteral("attachOperationInvoice"));
    await(repo.attachInvoice(QStringLiteral("op1"), QStringLiteral("https://f/x.pdf")));
    EXPECT_EQ(facture->donnees[0].value(QStringLiteral("send")).toBool(), true);
    EXPECT_EQ(facture->donnees[0].value(QStringLiteral("tenantId")).toString(), QStringLiteral("t1"));
}

} // namespace
} // namespace kovra::test
