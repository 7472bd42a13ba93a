// The server side of the session functions: who may call what, and what
// each call leaves in the documents and in the sign-in service.
#include "core/models/house_scope.h"
#include "core/services/session_fixture.h"
#include "data/callable_client.h"

#include <QCoroNetworkReply>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace kovra;
using namespace kovra::backend;
using namespace kovra::test;

namespace {

const QString kPassword = QStringLiteral("Motdepasse-2026");
const QString kAppareil = QStringLiteral("0f3c2a9e-1b7d-4c55-9a11-5d2e8f6a7b90");

struct Reponse
{
    int status = 0;
    QJsonObject corps;
};

QNetworkReply *envoyer(QNetworkAccessManager &reseau, const QString &url, const QByteArray &corps,
                       const QByteArray &methode)
{
    QNetworkRequest requete((QUrl(url)));
    requete.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    return reseau.sendCustomRequest(requete, methode, corps);
}

QCoro::Task<Reponse> poster(QString url, QByteArray corps, QByteArray methode = "POST")
{
    // Both go later: the coroutine resumes inside the reply's own signal.
    auto *reseau = new QNetworkAccessManager;
    QNetworkReply *reply = envoyer(*reseau, url, corps, methode);
    co_await reply;
    Reponse r;
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.corps = QJsonDocument::fromJson(reply->readAll()).object();
    reseau->deleteLater();
    co_return r;
}

QByteArray corpsReprise(const QString &uid, const QString &appareil, const QString &secret)
{
    QJsonObject o;
    o.insert(QStringLiteral("uid"), uid);
    o.insert(QStringLiteral("appareilId"), appareil);
    o.insert(QStringLiteral("secret"), secret);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

class SessionFunctionsTest : public SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        openBackend();
        maison_ = provision(QStringLiteral("Maison Kovra"), QStringLiteral("operateur@kovra.cd"), kPassword);
        house_ = std::make_unique<HouseScope>(maison_.tenantId);
        setClaims(maison_.uid, maison_.tenantId, QStringLiteral("super_admin"));
        client_ = provision(QStringLiteral("Client SARL"), QStringLiteral("admin@client.cd"), kPassword);
        auto b = backend_->authServer().createUser(QStringLiteral("agent@client.cd"), kPassword);
        ASSERT_TRUE(b.ok());
        agent_ = *b;
        setClaims(agent_, client_.tenantId, QStringLiteral("agent"));
        QList<WriteOp> ops;
        ops.append(WriteOp::set(ResourcePath::parse(memberPath(client_.tenantId, agent_)).take(),
                                Map{{QStringLiteral("role"), Value("agent")}}));
        await(backend_->documentServer().adminCommit(ops));
        auto s = backend_->authServer().createUser(QStringLiteral("chef@ailleurs.cd"), kPassword);
        ASSERT_TRUE(s.ok());
        ailleurs_ = *s;
        setClaims(ailleurs_, QStringLiteral("ailleurs"), QStringLiteral("super_admin"));
    }
    void TearDown() override
    {
        SessionTest::TearDown();
        house_.reset();
    }

    void setClaims(const QString &uid, const QString &tenantId, const QString &role)
    {
        QVariantMap claims{{QStringLiteral("role"), role}};
        if (!tenantId.isEmpty())
            claims.insert(QStringLiteral("tenantId"), tenantId);
        ASSERT_TRUE(backend_->authServer().setCustomClaims(uid, claims).ok());
    }

    void signInAs(const QString &email)
    {
        if (backend_->auth().currentUser())
            await(backend_->auth().signOut());
        if (!email.isEmpty())
            await(backend_->auth().signInWithEmailAndPassword(email, kPassword));
    }

    // The function's result, or the code of its refusal.
    std::variant<QVariantMap, QString> appeler(const QString &fonction, const QVariantMap &data = {})
    {
        CallableClient client(&backend_->auth(), backend_->functionsBaseUrl());
        try {
            return await(client.call(fonction, data));
        } catch (const CallableException &e) {
            return e.code();
        }
    }

    QVariantMap reussi(const QString &fonction, const QVariantMap &data = {})
    {
        auto r = appeler(fonction, data);
        if (auto *code = std::get_if<QString>(&r)) {
            ADD_FAILURE() << fonction.toStdString() << " refusée : " << code->toStdString();
            return {};
        }
        return std::get<QVariantMap>(r);
    }

    QString refus(const QString &fonction, const QVariantMap &data = {})
    {
        auto r = appeler(fonction, data);
        if (auto *code = std::get_if<QString>(&r))
            return *code;
        return QStringLiteral("(acceptée)");
    }

    QString ouvrirAppareil(const QString &appareil = kAppareil)
    {
        return reussi(QStringLiteral("sessionAppareilOuvrir"),
                      {{QStringLiteral("appareilId"), appareil}, {QStringLiteral("plateforme"), QStringLiteral("windows")}})
            .value(QStringLiteral("secret"))
            .toString();
    }

    Reponse reprendre(const QByteArray &corps)
    {
        return await(poster(reprise_->baseUrl() + QStringLiteral("/sessionAppareilReprise"), corps));
    }

    QString cheminSession(const QString &uid, const QString &appareil = kAppareil)
    {
        return QStringLiteral("sessionsAppareil/") + uid + QLatin1Char('_') + appareil;
    }

    ProvisionResult maison_;
    ProvisionResult client_;
    QString agent_;
    QString ailleurs_;
    std::unique_ptr<HouseScope> house_;
};

TEST_F(SessionFunctionsTest, EveryFunctionRefusesAnAnonymousCaller)
{
    signInAs({});
    for (const char *f : {"sessionAppareilOuvrir", "sessionAppareilFermer", "fermerMesAutresSessions",
                          "connexionCommeOuvrir", "connexionCommeRetour"})
        EXPECT_EQ(refus(QString::fromLatin1(f)), QStringLiteral("unauthenticated")) << f;
}

TEST_F(SessionFunctionsTest, OperatorDefinition)
{
    const QString maison = maison_.tenantId;
    struct Cas
    {
        QVariantMap claims;
        bool operateur;
    };
    const Cas cas[] = {
        {{{QStringLiteral("role"), QStringLiteral("super_admin")}, {QStringLiteral("tenantId"), maison}}, true},
        {{{QStringLiteral("role"), QStringLiteral("tenant_admin")}, {QStringLiteral("tenantId"), maison}}, false},
        {{{QStringLiteral("role"), QStringLiteral("super_admin")}, {QStringLiteral("tenantId"), QStringLiteral("autre")}},
         false},
        {{{QStringLiteral("role"), QStringLiteral("super_admin")}}, false},
        {{{QStringLiteral("role"), QStringLiteral("super_admin")}, {QStringLiteral("tenantId"), QString()}}, false},
    };
    for (const Cas &k : cas)
        EXPECT_EQ(estOperateur(k.claims), k.operateur) << k.claims.value(QStringLiteral("role")).toString().toStdString();
    HouseScope aucune{QString()};
    EXPECT_FALSE(estOperateur(cas[0].claims));
}

TEST_F(SessionFunctionsTest, DeviceSessionsBelongToTheirOwnerOnly)
{
    signInAs(QStringLiteral("admin@client.cd"));
    for (const QString &mauvais : {QStringLiteral("abc"), QStringLiteral("../../tenants-x"), QString()})
        EXPECT_EQ(refus(QStringLiteral("sessionAppareilOuvrir"), {{QStringLiteral("appareilId"), mauvais}}),
                  QStringLiteral("invalid-argument"))
            << mauvais.toStdString();
    const QString secret = ouvrirAppareil();
    ASSERT_GE(secret.size(), 40);
    const std::optional<Document> doc = serverGet(cheminSession(client_.uid));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->fields.at(QStringLiteral("uid")).toString(), client_.uid);
    EXPECT_EQ(doc->fields.at(QStringLiteral("empreinte")).toString(),
              QString::fromLatin1(QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256).toHex()));
    EXPECT_FALSE(doc->fields.contains(QStringLiteral("connexionPar")));

    // Another user naming the same device closes nothing of the first one's.
    signInAs(QStringLiteral("agent@client.cd"));
    reussi(QStringLiteral("sessionAppareilFermer"), {{QStringLiteral("appareilId"), kAppareil}});
    EXPECT_TRUE(serverGet(cheminSession(client_.uid)));
    EXPECT_EQ(reprendre(corpsReprise(client_.uid, kAppareil, secret)).status, 200);

    signInAs(QStringLiteral("admin@client.cd"));
    reussi(QStringLiteral("sessionAppareilFermer"), {{QStringLiteral("appareilId"), kAppareil}});
    EXPECT_FALSE(serverGet(cheminSession(client_.uid)));
    EXPECT_EQ(reprendre(corpsReprise(client_.uid, kAppareil, secret)).status, 403);
}

TEST_F(SessionFunctionsTest, ResumeBuysASessionOnlyWithTheRightSecret)
{
    signInAs(QStringLiteral("admin@client.cd"));
    const QString secret = ouvrirAppareil();
    signInAs({});

    const Reponse ok = reprendre(corpsReprise(client_.uid, kAppareil, secret));
    ASSERT_EQ(ok.status, 200);
    const QString jeton = ok.corps.value(QStringLiteral("token")).toString();
    ASSERT_FALSE(jeton.isEmpty());
    EXPECT_EQ(await(backend_->auth().signInWithCustomToken(jeton)).uid, client_.uid);
    signInAs({});

    struct Cas
    {
        const char *nom;
        QByteArray corps;
        int status;
    };
    const Cas cas[] = {
        {"mauvais secret", corpsReprise(client_.uid, kAppareil, secret + QLatin1Char('x')), 403},
        {"secret d'un autre compte", corpsReprise(agent_, kAppareil, secret), 403},
        {"autre appareil", corpsReprise(client_.uid, QStringLiteral("aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee"), secret), 403},
        {"sans secret", corpsReprise(client_.uid, kAppareil, QString()), 400},
        {"appareil mal formé", corpsReprise(client_.uid, QStringLiteral("x/y"), secret), 400},
        {"pas du JSON", "uid=1", 400},
    };
    for (const Cas &k : cas)
        EXPECT_EQ(reprendre(k.corps).status, k.status) << k.nom;
    EXPECT_EQ(await(poster(reprise_->baseUrl() + QStringLiteral("/sessionAppareilReprise"),
                           corpsReprise(client_.uid, kAppareil, secret), "GET"))
                  .status,
              405);
    // None of the refusals spent the good secret.
    EXPECT_EQ(reprendre(corpsReprise(client_.uid, kAppareil, secret)).status, 200);
}

TEST_F(SessionFunctionsTest, RevokedOrDisabledAccountsCannotResume)
{
    signInAs(QStringLiteral("admin@client.cd"));
    const QString secret = ouvrirAppareil();
    reussi(QStringLiteral("fermerMesAutresSessions"));
    EXPECT_EQ(reprendre(corpsReprise(client_.uid, kAppareil, secret)).status, 403);
    EXPECT_FALSE(serverGet(cheminSession(client_.uid))) << "la session refusée est effacée";

    // A session opened after the revocation resumes again.
    pumpEvents(5);
    const QString second = ouvrirAppareil();
    EXPECT_EQ(reprendre(corpsReprise(client_.uid, kAppareil, second)).status, 200);

    ASSERT_TRUE(backend_->authServer().disableUser(client_.uid, true).ok());
    EXPECT_EQ(reprendre(corpsReprise(client_.uid, kAppareil, second)).status, 403);
}

TEST_F(SessionFunctionsTest, ClosingMyOtherSessionsWritesTheRevocationOfMyOwnAccount)
{
    signInAs(QStringLiteral("agent@client.cd"));
    const QVariantMap r = reussi(QStringLiteral("fermerMesAutresSessions"));
    const qint64 a = r.value(QStringLiteral("a")).toLongLong();
    const std::optional<Document> doc = serverGet(memberPath(client_.tenantId, agent_));
    ASSERT_TRUE(doc);
    const Value *at = doc->field(FieldPath::parse(QStringLiteral("sessionsRevoquees.a")).take());
    ASSERT_TRUE(at && at->type() == ValueType::Timestamp);
    EXPECT_EQ(at->toTimestamp().toMillis(), a);
    EXPECT_EQ(doc->field(FieldPath::parse(QStringLiteral("sessionsRevoquees.motif")).take())->toString(),
              QStringLiteral("deconnexion"));
    EXPECT_EQ(doc->fields.at(QStringLiteral("role")).toString(), QStringLiteral("agent"));
    // The administrator's record is untouched.
    EXPECT_FALSE(serverGet(memberPath(client_.tenantId, client_.uid))->fields.contains(QStringLiteral("sessionsRevoquees")));

    reussi(QStringLiteral("fermerMesAutresSessions"), {{QStringLiteral("motif"), QStringLiteral("mot_de_passe_soi")}});
    EXPECT_EQ(serverGet(memberPath(client_.tenantId, agent_))
                  ->field(FieldPath::parse(QStringLiteral("sessionsRevoquees.motif")).take())
                  ->toString(),
              QStringLiteral("mot_de_passe_soi"));
    // Reasons that only administrators give, and malformed ones.
    for (const QVariant &motif : {QVariant(QStringLiteral("desactive")), QVariant(QStringLiteral("supprime")), QVariant(3)})
        EXPECT_EQ(refus(QStringLiteral("fermerMesAutresSessions"), {{QStringLiteral("motif"), motif}}),
                  QStringLiteral("invalid-argument"));

    // An account without a workspace has nothing to revoke.
    auto sans = backend_->authServer().createUser(QStringLiteral("seul@exemple.cd"), kPassword);
    ASSERT_TRUE(sans.ok());
    signInAs(QStringLiteral("seul@exemple.cd"));
    EXPECT_EQ(refus(QStringLiteral("fermerMesAutresSessions")), QStringLiteral("failed-precondition"));
}

TEST_F(SessionFunctionsTest, SigningInAsAnotherUserIsForTheOperatorOnly)
{
    const QVariantMap cible{{QStringLiteral("email"), QStringLiteral("agent@client.cd")}};
    struct Cas
    {
        const char *qui;
        QString email;
        QVariantMap data;
        QString code; // empty: accepted
    };
    const Cas cas[] = {
        {"administrateur d'un client", QStringLiteral("admin@client.cd"), cible, QStringLiteral("permission-denied")},
        {"agent", QStringLiteral("agent@client.cd"), {{QStringLiteral("email"), QStringLiteral("admin@client.cd")}},
         QStringLiteral("permission-denied")},
        {"super administrateur hors de la maison", QStringLiteral("chef@ailleurs.cd"), cible,
         QStringLiteral("permission-denied")},
        {"opérateur, adresse inconnue", QStringLiteral("operateur@kovra.cd"),
         {{QStringLiteral("email"), QStringLiteral("absent@client.cd")}}, QStringLiteral("not-found")},
        {"opérateur, sans adresse", QStringLiteral("operateur@kovra.cd"), {}, QStringLiteral("invalid-argument")},
        {"opérateur, son propre compte", QStringLiteral("operateur@kovra.cd"),
         {{QStringLiteral("email"), QStringLiteral("operateur@kovra.cd")}}, QStringLiteral("invalid-argument")},
        {"opérateur", QStringLiteral("operateur@kovra.cd"), cible, QString()},
    };
    for (const Cas &k : cas) {
        SCOPED_TRACE(k.qui);
        signInAs(k.email);
        if (k.code.isEmpty())
            EXPECT_FALSE(reussi(QStringLiteral("connexionCommeOuvrir"), k.data).value(QStringLiteral("token")).toString().isEmpty());
        else
            EXPECT_EQ(refus(QStringLiteral("connexionCommeOuvrir"), k.data), k.code);
    }
}

TEST_F(SessionFunctionsTest, BorrowedSessionCarriesItsOperatorAndComesBackToHim)
{
    signInAs(QStringLiteral("operateur@kovra.cd"));
    EXPECT_EQ(refus(QStringLiteral("connexionCommeRetour")), QStringLiteral("failed-precondition"));
    const QString jeton = reussi(QStringLiteral("connexionCommeOuvrir"), {{QStringLiteral("email"), QStringLiteral("agent@client.cd")}})
                              .value(QStringLiteral("token"))
                              .toString();
    signInAs({});
    EXPECT_EQ(await(backend_->auth().signInWithCustomToken(jeton)).uid, agent_);
    EXPECT_EQ(await(backend_->auth().getIdToken(false)).claims.value(QStringLiteral("connexionPar")).toString(), maison_.uid);

    // No second borrowed session from a borrowed one.
    EXPECT_EQ(refus(QStringLiteral("connexionCommeOuvrir"), {{QStringLiteral("email"), QStringLiteral("admin@client.cd")}}),
              QStringLiteral("permission-denied"));

    // A device session opened while borrowed resumes as borrowed.
    const QString secret = ouvrirAppareil();
    EXPECT_EQ(serverGet(cheminSession(agent_))->fields.at(QStringLiteral("connexionPar")).toString(), maison_.uid);

    const QString retour = reussi(QStringLiteral("connexionCommeRetour")).value(QStringLiteral("token")).toString();
    signInAs({});
    EXPECT_EQ(await(backend_->auth().signInWithCustomToken(retour)).uid, maison_.uid);
    EXPECT_FALSE(await(backend_->auth().getIdToken(false)).claims.contains(QStringLiteral("connexionPar")));

    signInAs({});
    const Reponse reprise = reprendre(corpsReprise(agent_, kAppareil, secret));
    ASSERT_EQ(reprise.status, 200);
    await(backend_->auth().signInWithCustomToken(reprise.corps.value(QStringLiteral("token")).toString()));
    EXPECT_EQ(await(backend_->auth().getIdToken(false)).claims.value(QStringLiteral("connexionPar")).toString(), maison_.uid);
}

TEST_F(SessionFunctionsTest, TheWayBackIsRefusedOnceTheOperatorLostTheRight)
{
    signInAs(QStringLiteral("operateur@kovra.cd"));
    const QString jeton = reussi(QStringLiteral("connexionCommeOuvrir"), {{QStringLiteral("email"), QStringLiteral("agent@client.cd")}})
                              .value(QStringLiteral("token"))
                              .toString();
    signInAs({});
    await(backend_->auth().signInWithCustomToken(jeton));
    setClaims(maison_.uid, maison_.tenantId, QStringLiteral("tenant_admin"));
    EXPECT_EQ(refus(QStringLiteral("connexionCommeRetour")), QStringLiteral("permission-denied"));
}

} // namespace
