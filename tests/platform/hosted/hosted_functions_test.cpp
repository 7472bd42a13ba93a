#include "data/callable_client.h"
#include "platform/backend/hosted/hosted_auth.h"
#include "platform/hosted/hosted_peer.h"
#include "platform/secrets/secret_store.h"
#include "support/test_support.h"

#include <QTcpServer>
#include <QUuid>
#include <gtest/gtest.h>

namespace kovra::test {
namespace {

using backend::hosted::HostedAuth;

constexpr auto kPassword = "Motdepasse-7f3k";

// The server-function client against the functions emulator serving the
// callable functions of tests/peers/functions, with identity tokens of the
// sign-in emulator.
class HostedFunctionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString why;
        peer_ = HostedPeer::shared(&why);
        ASSERT_NE(peer_, nullptr) << "functions emulator unavailable: " << why.toStdString();
        HostedAuth::Options o;
        o.projectId = QString::fromLatin1(HostedPeer::kProjectId);
        o.apiKey = QStringLiteral("cle-de-test"); // the emulator wants one, any one
        o.identityUrl = peer_->identityUrl();
        o.secureTokenUrl = peer_->secureTokenUrl();
        o.secrets = &secrets_;
        auth_ = std::make_unique<HostedAuth>(o);
    }

    QString signInNewAccount(const QVariantMap &claims = {})
    {
        const QString email =
            QStringLiteral("appel-%1@kovra.test").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
        const QString uid = peer_->createUser(email, QString::fromLatin1(kPassword));
        if (!claims.isEmpty()) {
            EXPECT_TRUE(peer_->setCustomClaims(uid, claims));
        }
        await(auth_->signInWithEmailAndPassword(email, QString::fromLatin1(kPassword)));
        return uid;
    }

    CallableException callFails(const CallableClient &client, const QString &name, const QVariantMap &data)
    {
        try {
            await(client.call(name, data));
        } catch (const CallableException &e) {
            return e;
        }
        ADD_FAILURE() << name.toStdString() << " succeeded";
        return CallableException({}, {});
    }

    HostedPeer *peer_ = nullptr;
    MemorySecretStore secrets_;
    std::unique_ptr<HostedAuth> auth_;
};

TEST_F(HostedFunctionsTest, TheFunctionSeesTheSignedInCallerAndItsClaims)
{
    const QString uid = signInNewAccount({{QStringLiteral("tenantId"), QStringLiteral("t-42")},
                                          {QStringLiteral("role"), QStringLiteral("admin")}});
    const CallableClient client(auth_.get(), peer_->functionsUrl());
    const QVariantMap data{{QStringLiteral("texte"), QStringLiteral("Commande n° 12 — 3 000 F CFA")},
                           {QStringLiteral("quantite"), 3},
                           {QStringLiteral("lignes"), QVariantList{QStringLiteral("a"), 2.5, true}}};
    const QVariantMap result = await(client.call(QStringLiteral("echo"), data));
    EXPECT_EQ(result.value(QStringLiteral("uid")).toString(), uid);
    const QVariantMap claims = result.value(QStringLiteral("claims")).toMap();
    EXPECT_EQ(claims.value(QStringLiteral("tenantId")).toString(), QStringLiteral("t-42"));
    EXPECT_EQ(claims.value(QStringLiteral("role")).toString(), QStringLiteral("admin"));
    const QVariantMap echoed = result.value(QStringLiteral("data")).toMap();
    EXPECT_EQ(echoed.value(QStringLiteral("texte")).toString(), data.value(QStringLiteral("texte")).toString());
    EXPECT_EQ(echoed.value(QStringLiteral("quantite")).toInt(), 3);
    EXPECT_EQ(echoed.value(QStringLiteral("lignes")).toList().size(), 3);
}

TEST_F(HostedFunctionsTest, WithNobodySignedInTheCallIsAnonymous)
{
    const CallableClient client(auth_.get(), peer_->functionsUrl());
    const QVariantMap result = await(client.call(QStringLiteral("echo"), {}));
    EXPECT_TRUE(result.value(QStringLiteral("uid")).isNull());
}

TEST_F(HostedFunctionsTest, FunctionErrorsKeepTheirFrenchMessageAndCanonicalCode)
{
    signInNewAccount();
    const CallableClient client(auth_.get(), peer_->functionsUrl());
    struct Case
    {
        const char *status;
        const char *message;
    };
    const Case cases[] = {
        {"permission-denied", "Droits insuffisants pour cette opération."},
        {"failed-precondition", "Stock insuffisant : il reste 2 unités."},
        {"invalid-argument", "Montant invalide."},
        {"not-found", "Client introuvable."},
        {"already-exists", "Cette facture existe déjà."},
        {"resource-exhausted", "Quota d'envoi atteint pour aujourd'hui."},
        {"unauthenticated", "Connectez-vous pour continuer."},
        {"unavailable", "Service momentanément indisponible."},
    };
    for (const Case &c : cases) {
        const CallableException e =
            callFails(client, QStringLiteral("refuse"),
                      {{QStringLiteral("status"), QString::fromLatin1(c.status)},
                       {QStringLiteral("message"), QString::fromUtf8(c.message)}});
        EXPECT_EQ(e.code(), QLatin1String(c.status));
        EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.status;
    }
}

TEST_F(HostedFunctionsTest, AnUnknownFunctionOrAnEmulatorOutOfReachFailsClearly)
{
    signInNewAccount();
    const CallableException missing =
        callFails(CallableClient(auth_.get(), peer_->functionsUrl()), QStringLiteral("inexistante"), {});
    EXPECT_EQ(missing.code(), QStringLiteral("unknown"));
    EXPECT_EQ(missing.message(), QStringLiteral("Erreur (404)."));

    quint16 port = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }
    const CallableException down = callFails(
        CallableClient(auth_.get(), QStringLiteral("http://127.0.0.1:%1/demo-kovra/europe-west1").arg(port)),
        QStringLiteral("echo"), {});
    EXPECT_EQ(down.code(), QStringLiteral("unavailable"));
    EXPECT_EQ(down.message(), QStringLiteral("Réseau indisponible. Vérifiez votre connexion."));
}

} // namespace
} // namespace kovra::test
