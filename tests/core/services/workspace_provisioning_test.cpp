#include "services/workspace_provisioning.h"

#include "platform/backend/embedded/auth/auth_server.h"
#include "platform/backend/embedded/functions_host.h"
#include "platform/secrets/secret_store.h"
#include "support/test_support.h"
#include "utils/log.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QCoroNetworkReply>
#include <gtest/gtest.h>

using namespace kovra;
using namespace kovra::backend;
using kovra::test::await;

namespace {

class ProvisioningTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        EmbeddedBackend::Options options;
        options.folder = dir_.path();
        options.secrets = &secrets_;
        backend_ = await(EmbeddedBackend::open(options));
    }

    ProvisionRequest request(const QString &email, bool demo = false)
    {
        ProvisionRequest r;
        r.workspaceName = QStringLiteral("Société Générale de Kinshasa");
        r.adminEmail = email;
        r.adminName = QStringLiteral("Béatrice Admin");
        r.demo = demo;
        return r;
    }

    QTemporaryDir dir_;
    MemorySecretStore secrets_;
    std::unique_ptr<EmbeddedBackend> backend_;
};

TEST_F(ProvisioningTest, AdministratorSignsInAndReadsTheDocumentsOfTheWorkspace)
{
    EXPECT_FALSE(await(hasAnyWorkspace(*backend_)));
    const ProvisionResult created = await(provisionWorkspace(*backend_, request(QStringLiteral(" Admin@Exemple.CD "))));
    EXPECT_TRUE(await(hasAnyWorkspace(*backend_)));
    EXPECT_EQ(created.email, QStringLiteral("admin@exemple.cd"));
    EXPECT_EQ(created.password.size(), 16);
    EXPECT_TRUE(created.tenantId.startsWith(QStringLiteral("societe-generale-de-ki")));

    await(backend_->auth().signInWithEmailAndPassword(created.email, created.password));
    const IdTokenResult token = await(backend_->auth().getIdToken(false));
    EXPECT_EQ(token.claims.value(QStringLiteral("tenantId")).toString(), created.tenantId);
    EXPECT_EQ(token.claims.value(QStringLiteral("role")).toString(), QStringLiteral("tenant_admin"));

    // What sign-in reads, through the device's client and its access rules.
    Firestore &db = backend_->firestore();
    const QString t = QStringLiteral("tenants/") + created.tenantId;
    const DocumentSnapshot user = await(db.doc(QStringLiteral("users/") + created.uid).get(Source::Server));
    EXPECT_EQ(user.get(QStringLiteral("tenantId")).toString(), created.tenantId);
    const DocumentSnapshot member = await(db.doc(t + QStringLiteral("/users/") + created.uid).get(Source::Server));
    EXPECT_EQ(member.get(QStringLiteral("role")).toString(), QStringLiteral("tenant_admin"));
    EXPECT_TRUE(member.get(QStringLiteral("canRegisterSale")).toBool());
    const DocumentSnapshot workspace = await(db.doc(t).get(Source::Server));
    EXPECT_EQ(workspace.get(QStringLiteral("displayName")).toString(), QStringLiteral("Société Générale de Kinshasa"));

    const QuerySnapshot currencies =
        await(db.collection(t + QStringLiteral("/currencies")).orderBy(QStringLiteral("order")).get(Source::Server));
    ASSERT_EQ(currencies.size(), 2);
    EXPECT_EQ(currencies.docs()[0].id(), QStringLiteral("USD"));
    EXPECT_EQ(currencies.docs()[1].id(), QStringLiteral("CDF"));
    const QuerySnapshot modes =
        await(db.collection(t + QStringLiteral("/paymentModes")).orderBy(QStringLiteral("order")).get(Source::Server));
    ASSERT_EQ(modes.size(), 6);
    EXPECT_EQ(modes.docs()[2].get(QStringLiteral("label")).toString(), QStringLiteral("M-Pesa"));
    EXPECT_EQ(modes.docs()[2].get(QStringLiteral("code")).toInt(), 3);
    const QString cityId = member.get(QStringLiteral("cityId")).toString();
    EXPECT_TRUE(await(db.doc(t + QStringLiteral("/cities/") + cityId).get(Source::Server)).exists());
    EXPECT_TRUE(await(db.doc(t + QStringLiteral("/automations/invoice")).get(Source::Server)).exists());
}

TEST_F(ProvisioningTest, DemoWorkspaceHasCatalogueAndConversationsWithMessages)
{
    const ProvisionResult created = await(provisionWorkspace(*backend_, request(QStringLiteral("demo@exemple.cd"), true)));
    await(backend_->auth().signInWithEmailAndPassword(created.email, created.password));
    Firestore &db = backend_->firestore();
    const QString t = QStringLiteral("tenants/") + created.tenantId;
    EXPECT_GE(await(db.collection(t + QStringLiteral("/catalog")).get(Source::Server)).size(), 3);
    const QuerySnapshot conversations = await(db.collection(t + QStringLiteral("/conversations"))
                                                  .orderBy(QStringLiteral("lastMessageTime"), true)
                                                  .get(Source::Server));
    ASSERT_EQ(conversations.size(), 3);
    for (const DocumentSnapshot &c : conversations.docs()) {
        const QuerySnapshot messages =
            await(c.reference().collection(QStringLiteral("messages")).get(Source::Server));
        EXPECT_GE(messages.size(), 1) << c.id().toStdString();
    }
    // A demonstration firm has its WhatsApp number, the rest of its document kept.
    const DocumentSnapshot espace = await(db.doc(t).get(Source::Server));
    EXPECT_FALSE(espace.get(QStringLiteral("whatsapp.displayPhoneNumber")).toString().isEmpty());
    EXPECT_TRUE(espace.get(QStringLiteral("modules.whatsapp")).toBool());
    EXPECT_FALSE(espace.get(QStringLiteral("displayName")).toString().isEmpty());
}

TEST_F(ProvisioningTest, RefusesBadRequestsAndADuplicateAccount)
{
    struct Case
    {
        const char *workspace;
        const char *email;
        const char *code;
    } cases[] = {
        {"", "a@exemple.cd", "invalid-argument"},
        {"Entreprise", "pas-une-adresse", "invalid-email"},
    };
    for (const Case &c : cases) {
        ProvisionRequest r = request(QString::fromUtf8(c.email));
        r.workspaceName = QString::fromUtf8(c.workspace);
        try {
            await(provisionWorkspace(*backend_, r));
            ADD_FAILURE() << "accepté : " << c.email;
        } catch (const BackendException &e) {
            EXPECT_EQ(e.code(), QString::fromLatin1(c.code));
        }
    }
    EXPECT_FALSE(await(hasAnyWorkspace(*backend_)));
    await(provisionWorkspace(*backend_, request(QStringLiteral("unique@exemple.cd"))));
    EXPECT_THROW(await(provisionWorkspace(*backend_, request(QStringLiteral("unique@exemple.cd")))), BackendException);
}

TEST_F(ProvisioningTest, PasswordNeverReachesTheLogOrTheServerFiles)
{
    QStringList lines;
    const int sink = kovra::log::addSink([&](const QString &l) { lines << l; });
    const ProvisionResult created = await(provisionWorkspace(*backend_, request(QStringLiteral("secret@exemple.cd"))));
    kovra::log::line(QStringLiteral("TEST"), QStringLiteral("mot de passe ") + created.password);
    kovra::log::removeSink(sink);
    for (const QString &l : lines)
        EXPECT_FALSE(l.contains(created.password)) << l.toStdString();
    for (const QString &name : {QStringLiteral("/server/auth.sqlite"), QStringLiteral("/server/documents.sqlite")}) {
        QFile f(dir_.path() + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_FALSE(f.readAll().contains(created.password.toUtf8())) << name.toStdString();
    }
}

QCoro::Task<QPair<int, QByteArray>> post(QString url, QByteArray body)
{
    QNetworkAccessManager nam;
    QNetworkRequest req{QUrl(url)};
    req.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = co_await nam.post(req, body);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray answer = reply->readAll();
    reply->deleteLater();
    co_return qMakePair(status, answer);
}

TEST_F(ProvisioningTest, UnregisteredServerFunctionAnswersUnavailableSoCallersQueue)
{
    const auto [status, body] =
        await(post(backend_->functionsBaseUrl() + QStringLiteral("/registerOperation"), QByteArrayLiteral("{\"data\":{}}")));
    EXPECT_EQ(status, 503);
    const QJsonObject error = QJsonDocument::fromJson(body).object().value(QStringLiteral("error")).toObject();
    EXPECT_EQ(error.value(QStringLiteral("status")).toString(), QStringLiteral("UNAVAILABLE"));
    EXPECT_TRUE(error.value(QStringLiteral("message")).toString().contains(QStringLiteral("registerOperation")));
}

TEST_F(ProvisioningTest, BackendReopensWithItsDataAndTheSignedInSession)
{
    const ProvisionResult created = await(provisionWorkspace(*backend_, request(QStringLiteral("reste@exemple.cd"))));
    await(backend_->auth().signInWithEmailAndPassword(created.email, created.password));
    backend_.reset();

    EmbeddedBackend::Options options;
    options.folder = dir_.path();
    options.secrets = &secrets_;
    backend_ = await(EmbeddedBackend::open(options));
    ASSERT_TRUE(backend_->auth().currentUser().has_value());
    EXPECT_EQ(backend_->auth().currentUser()->uid, created.uid);
    const DocumentSnapshot workspace =
        await(backend_->firestore().doc(QStringLiteral("tenants/") + created.tenantId).get(Source::Server));
    EXPECT_TRUE(workspace.exists());
}

} // namespace
