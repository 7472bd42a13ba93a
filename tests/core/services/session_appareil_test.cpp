// The device session on this computer: its identifier, its registration, the
// secret in the protected store, the resume request and its answers, and the
// claims of an identity token.
#include "core/services/session_fixture.h"
#include "utils/async.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

using namespace kovra;
using namespace kovra::backend;
using namespace kovra::test;

namespace {

QString base64Url(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString jeton(const QByteArray &charge)
{
    return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.") + base64Url(charge) + QStringLiteral(".c2lnbmF0dXJl");
}

TEST(DecoderJeton, ReadsTheClaimsOfTheMiddlePartOnly)
{
    const QVariantMap claims = decoderJeton(jeton(R"({"tenantId":"t1","role":"agent","auth_time":1700000000})"));
    EXPECT_EQ(claims.value(QStringLiteral("tenantId")).toString(), QStringLiteral("t1"));
    EXPECT_EQ(claims.value(QStringLiteral("role")).toString(), QStringLiteral("agent"));
    EXPECT_EQ(claims.value(QStringLiteral("auth_time")).toLongLong(), 1700000000);

    // Lengths 1, 2 and 3 modulo 4 of the encoded part need their padding back.
    for (const char *charge : {R"({"a":1})", R"({"ab":1})", R"({"abc":1})", R"({"nom":"Bénédicte"})"}) {
        const QVariantMap m = decoderJeton(jeton(charge));
        EXPECT_EQ(m, QJsonDocument::fromJson(charge).object().toVariantMap()) << charge;
    }

    const QString bon = jeton(R"({"a":1})");
    const QStringList parties = bon.split(QLatin1Char('.'));
    const QStringList mauvais = {
        QString(),
        parties[0] + QLatin1Char('.') + parties[1],                                   // two parts
        bon + QStringLiteral(".plus"),                                                 // four parts
        parties[0] + QStringLiteral(".%%%.") + parties[2],                             // not base64url
        parties[0] + QLatin1Char('.') + base64Url("pas du JSON") + QLatin1Char('.') + parties[2],
        parties[0] + QLatin1Char('.') + base64Url("[1,2]") + QLatin1Char('.') + parties[2], // not an object
        parties[0] + QLatin1Char('.') + base64Url("\xff\xfe{}") + QLatin1Char('.') + parties[2], // not UTF-8
        parties[0] + QStringLiteral("..") + parties[2],
    };
    for (const QString &t : mauvais)
        EXPECT_TRUE(decoderJeton(t).isEmpty()) << t.toStdString();
}

// A sign-in whose identity token never comes.
class AuthMuette : public Auth
{
public:
    QCoro::Task<AuthUser> signInWithEmailAndPassword(QString, QString) override { throw std::runtime_error("non"); }
    QCoro::Task<AuthUser> signInWithCustomToken(QString) override { throw std::runtime_error("non"); }
    QCoro::Task<void> signOut() override { co_return; }
    std::optional<AuthUser> currentUser() const override
    {
        AuthUser u;
        u.uid = QStringLiteral("u1");
        return u;
    }
    QCoro::Task<IdTokenResult> getIdToken(bool) override
    {
        co_await async::sleep(60000);
        co_return IdTokenResult{};
    }
    QCoro::Task<void> reauthenticateWithPassword(QString) override { co_return; }
    QCoro::Task<void> updatePassword(QString) override { co_return; }
    QCoro::Task<void> updateDisplayName(QString) override { co_return; }
    QCoro::Task<void> sendPasswordResetEmail(QString) override { co_return; }
};

TEST(RevendicationsDuJeton, PatienceBoundsTheWait)
{
    AuthMuette auth;
    try {
        await(revendicationsDuJeton(auth, 30));
        FAIL() << "la patience écoulée doit faire échouer l'appel";
    } catch (const BackendException &e) {
        EXPECT_EQ(e.code(), QStringLiteral("deadline-exceeded"));
    }
}

// A resume endpoint whose answer each test chooses, recording what it got.
struct RepriseFactice
{
    int status = 200;
    QByteArray body = R"({"token":"jeton-de-reprise"})";
    bool silence = false; // never answers
    int appels = 0;
    HttpRequest derniere;
    QList<HttpResponder> enAttente;
};

class SessionAppareilTest : public SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        openBackend();
        auto uid = backend_->authServer().createUser(QStringLiteral("agent@exemple.cd"), QStringLiteral("motdepasse1"));
        ASSERT_TRUE(uid.ok());
        uid_ = *uid;
        ASSERT_TRUE(backend_->authServer()
                        .setCustomClaims(uid_, QVariantMap{{QStringLiteral("tenantId"), QStringLiteral("t1")},
                                                           {QStringLiteral("role"), QStringLiteral("agent")}})
                        .ok());
        await(backend_->auth().signInWithEmailAndPassword(QStringLiteral("agent@exemple.cd"), QStringLiteral("motdepasse1")));
    }

    // Routes the resume requests to a scripted endpoint instead of the real one.
    void resumeAnswers(RepriseFactice &f)
    {
        factice_ = std::make_unique<HttpServer>();
        ASSERT_TRUE(factice_->listen(0).ok());
        RepriseFactice *p = &f;
        factice_->route("*", QStringLiteral("/"), [p](const HttpRequest &r, HttpResponder &responder) {
            ++p->appels;
            p->derniere = r;
            if (p->silence) {
                p->enAttente.append(responder);
                return;
            }
            responder.respond(p->status, p->body, "application/json");
        });
        SessionAppareil::setAdresseReprise(factice_->baseUrl());
    }

    // A registration function that counts its calls and answers `secret`.
    int *countOpenings(const QString &secret, int delayMs = 0)
    {
        auto count = std::make_shared<int>(0);
        counts_.push_back(count);
        backend_->functions().registerFunction(
            QStringLiteral("sessionAppareilOuvrir"),
            [count, secret, delayMs](const CallContext &, const QJsonValue &) -> QCoro::Task<QJsonValue> {
                ++*count;
                if (delayMs > 0)
                    co_await async::sleep(delayMs);
                QJsonObject o;
                o.insert(QStringLiteral("secret"), secret);
                co_return QJsonValue(o);
            });
        return count.get();
    }

    void storeSecret(const QString &uid, const QString &secret)
    {
        Preferences::instance().setString(QStringLiteral("session_appareil_uid"), uid);
        await(SecretStore::instance().write(QStringLiteral("session_appareil_secret"), secret));
    }

    QString uid_;
    std::unique_ptr<HttpServer> factice_;
    std::vector<std::shared_ptr<int>> counts_;
};

TEST_F(SessionAppareilTest, DeviceIdentifierIsAStableUuidAndAShortOneIsReplaced)
{
    Preferences &p = Preferences::instance();
    const QString premier = SessionAppareil::appareilId();
    static const QRegularExpression uuid4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    EXPECT_TRUE(uuid4.match(premier).hasMatch()) << premier.toStdString();
    EXPECT_EQ(SessionAppareil::appareilId(), premier);
    EXPECT_EQ(p.getString(QStringLiteral("session_appareil_id")), premier);

    p.setString(QStringLiteral("session_appareil_id"), QStringLiteral("1234567"));
    const QString remplace = SessionAppareil::appareilId();
    EXPECT_TRUE(uuid4.match(remplace).hasMatch());
    EXPECT_NE(remplace, premier);

    p.setString(QStringLiteral("session_appareil_id"), QStringLiteral("12345678"));
    EXPECT_EQ(SessionAppareil::appareilId(), QStringLiteral("12345678"));
}

TEST_F(SessionAppareilTest, OpeningStoresTheSecretInTheProtectedStoreOnly)
{
    LogRecorder logs;
    await(SessionAppareil::ouvrir(uid_));
    EXPECT_TRUE(SessionAppareil::estOuvert(uid_));
    const std::optional<QString> secret = storedSecret();
    ASSERT_TRUE(secret);
    EXPECT_EQ(Preferences::instance().getString(QStringLiteral("session_appareil_uid")), uid_);

    // The server keeps its digest only.
    const QString appareil = SessionAppareil::appareilId();
    const std::optional<Document> doc = serverGet(QStringLiteral("sessionsAppareil/") + uid_ + QLatin1Char('_') + appareil);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->fields.at(QStringLiteral("empreinte")).toString(),
              QString::fromLatin1(QCryptographicHash::hash(secret->toUtf8(), QCryptographicHash::Sha256).toHex()));
    EXPECT_EQ(doc->fields.at(QStringLiteral("plateforme")).toString(), QStringLiteral("windows"));
    for (const auto &[key, value] : doc->fields)
        EXPECT_NE(value.toString(), *secret) << key.toStdString();

    EXPECT_FALSE(preferencesFile().contains(secret->toUtf8()));
    for (const QString &line : logs.lines())
        EXPECT_FALSE(line.contains(*secret)) << line.toStdString();
}

TEST_F(SessionAppareilTest, TwoOpeningsOfOneUidInOneRunRegisterOnce)
{
    int *appels = countOpenings(QStringLiteral("secret-factice-1234"), 30);
    auto a = SessionAppareil::ouvrir(uid_);
    auto b = SessionAppareil::ouvrir(uid_);
    await(std::move(a));
    await(std::move(b));
    await(SessionAppareil::ouvrir(uid_));
    EXPECT_EQ(*appels, 1);
    EXPECT_EQ(storedSecret(), QStringLiteral("secret-factice-1234"));

    // Forgotten locally: the next opening registers again.
    await(SessionAppareil::oublierLocal());
    await(SessionAppareil::ouvrir(uid_));
    EXPECT_EQ(*appels, 2);
}

TEST_F(SessionAppareilTest, ASessionForgottenDuringItsRegistrationKeepsNoSecret)
{
    countOpenings(QStringLiteral("secret-tardif-1234"), 80);
    auto ouverture = SessionAppareil::ouvrir(uid_);
    pumpEvents(20);
    await(SessionAppareil::oublierLocal());
    await(std::move(ouverture));
    EXPECT_FALSE(storedSecret().has_value());
    EXPECT_FALSE(SessionAppareil::estOuvert(uid_));
}

TEST_F(SessionAppareilTest, FailedOrEmptyRegistrationsStoreNothing)
{
    LogRecorder logs;
    countOpenings(QString());
    await(SessionAppareil::ouvrir(uid_));
    EXPECT_FALSE(SessionAppareil::estOuvert(uid_));
    EXPECT_FALSE(Preferences::instance().contains(QStringLiteral("session_appareil_uid")));

    countOpenings(QStringLiteral("secret-refuse-1234"));
    secrets_->setFailure(QStringLiteral("trousseau verrouillé"));
    await(SessionAppareil::ouvrir(uid_));
    secrets_->setFailure({});
    EXPECT_FALSE(SessionAppareil::estOuvert(uid_));
    EXPECT_TRUE(logs.contains(QStringLiteral("[SESSION] jeton d'appareil non obtenu : trousseau verrouillé")));

    backend_->functions().unregisterFunction(QStringLiteral("sessionAppareilOuvrir"));
    await(SessionAppareil::ouvrir(uid_));
    EXPECT_FALSE(SessionAppareil::estOuvert(uid_));
    EXPECT_EQ(logs.withPrefix(QStringLiteral("[SESSION] jeton d'appareil non obtenu : unavailable : ")).size(), 1);
}

TEST_F(SessionAppareilTest, ResumeRequestCarriesUidDeviceAndSecretWithoutIdentityToken)
{
    RepriseFactice f;
    resumeAnswers(f);
    storeSecret(uid_, QStringLiteral("secret-du-poste-1234"));
    EXPECT_EQ(await(SessionAppareil::jetonDeReprise(uid_)), QStringLiteral("jeton-de-reprise"));
    ASSERT_EQ(f.appels, 1);
    EXPECT_EQ(f.derniere.method, QByteArray("POST"));
    EXPECT_EQ(f.derniere.path, QStringLiteral("/sessionAppareilReprise"));
    EXPECT_EQ(f.derniere.header("content-type"), QByteArray("application/json"));
    EXPECT_FALSE(f.derniere.hasHeader("authorization"));
    const QJsonObject corps = QJsonDocument::fromJson(f.derniere.body).object();
    EXPECT_EQ(corps.value(QStringLiteral("uid")).toString(), uid_);
    EXPECT_EQ(corps.value(QStringLiteral("appareilId")).toString(), SessionAppareil::appareilId());
    EXPECT_EQ(corps.value(QStringLiteral("secret")).toString(), QStringLiteral("secret-du-poste-1234"));
}

TEST_F(SessionAppareilTest, ResumeWithoutSecretOrForAnotherUidSendsNothing)
{
    RepriseFactice f;
    resumeAnswers(f);
    EXPECT_FALSE(await(SessionAppareil::jetonDeReprise(uid_)).has_value());
    storeSecret(QStringLiteral("un-autre"), QStringLiteral("secret-du-poste-1234"));
    EXPECT_FALSE(await(SessionAppareil::jetonDeReprise(uid_)).has_value());
    EXPECT_EQ(f.appels, 0);
}

TEST_F(SessionAppareilTest, ResumeAnswers)
{
    struct Cas
    {
        const char *nom;
        int status;
        QByteArray body;
        std::optional<QString> jeton;
        bool secretGarde;
        QString journal; // expected line prefix, empty: none
    };
    const Cas cas[] = {
        {"200 avec jeton", 200, R"({"token":"jeton-de-reprise"})", QStringLiteral("jeton-de-reprise"), true, {}},
        {"200 jeton vide", 200, R"({"token":""})", std::nullopt, true, {}},
        {"200 sans jeton", 200, R"({"autre":1})", std::nullopt, true, {}},
        {"200 illisible", 200, "<html>", std::nullopt, true, {}},
        {"403 refus", 403, R"({"error":"refus"})", std::nullopt, false,
         QStringLiteral(R"([SESSION] reprise refusée : {"error":"refus"})")},
        {"400 refus", 400, R"({"error":"mal formé"})", std::nullopt, false,
         QStringLiteral(R"([SESSION] reprise refusée : {"error":"mal formé"})")},
        {"500 plus tard", 500, "{}", std::nullopt, true, {}},
        {"401 plus tard", 401, "{}", std::nullopt, true, {}},
    };
    RepriseFactice f;
    resumeAnswers(f);
    const QString appareil = SessionAppareil::appareilId();
    for (const Cas &k : cas) {
        SCOPED_TRACE(k.nom);
        LogRecorder logs;
        storeSecret(uid_, QStringLiteral("secret-du-poste-1234"));
        f.status = k.status;
        f.body = k.body;
        EXPECT_EQ(await(SessionAppareil::jetonDeReprise(uid_)), k.jeton);
        EXPECT_EQ(storedSecret().has_value(), k.secretGarde);
        EXPECT_EQ(Preferences::instance().contains(QStringLiteral("session_appareil_uid")), k.secretGarde);
        EXPECT_EQ(Preferences::instance().getString(QStringLiteral("session_appareil_id")), appareil);
        if (!k.journal.isEmpty()) {
            EXPECT_TRUE(logs.contains(k.journal)) << logs.lines().join(QLatin1Char('\n')).toStdString();
        }
        for (const QString &line : logs.lines())
            EXPECT_FALSE(line.contains(QStringLiteral("secret-du-poste-1234")));
    }
}

TEST_F(SessionAppareilTest, ResumeThatCannotBeSentIsForLater)
{
    RepriseFactice f;
    f.silence = true;
    resumeAnswers(f);
    storeSecret(uid_, QStringLiteral("secret-du-poste-1234"));
    SessionAppareil::delais().repriseMs = 50;
    LogRecorder logs;
    EXPECT_FALSE(await(SessionAppareil::jetonDeReprise(uid_)).has_value());
    EXPECT_EQ(logs.withPrefix(QStringLiteral("[SESSION] reprise impossible pour l'instant : ")).size(), 1);
    EXPECT_TRUE(storedSecret().has_value());

    // Nobody listening there.
    const QString adresse = factice_->baseUrl();
    factice_.reset();
    SessionAppareil::setAdresseReprise(adresse);
    SessionAppareil::delais().repriseMs = 15000;
    EXPECT_FALSE(await(SessionAppareil::jetonDeReprise(uid_)).has_value());
    EXPECT_EQ(logs.withPrefix(QStringLiteral("[SESSION] reprise impossible pour l'instant : ")).size(), 2);

    // The embedded link is down.
    backend_->link().setState(NetworkLink::State::Offline);
    EXPECT_FALSE(await(SessionAppareil::jetonDeReprise(uid_)).has_value());
    EXPECT_EQ(logs.withPrefix(QStringLiteral("[SESSION] reprise impossible pour l'instant : ")).size(), 3);
    EXPECT_TRUE(storedSecret().has_value());
}

TEST_F(SessionAppareilTest, ForgettingTellsTheServerAndKeepsTheDeviceIdentifier)
{
    await(SessionAppareil::ouvrir(uid_));
    const QString appareil = SessionAppareil::appareilId();
    const QString chemin = QStringLiteral("sessionsAppareil/") + uid_ + QLatin1Char('_') + appareil;
    ASSERT_TRUE(serverGet(chemin));

    await(SessionAppareil::oublier());
    EXPECT_FALSE(SessionAppareil::estOuvert(uid_));
    EXPECT_FALSE(storedSecret().has_value());
    EXPECT_FALSE(Preferences::instance().contains(QStringLiteral("session_appareil_uid")));
    EXPECT_EQ(Preferences::instance().getString(QStringLiteral("session_appareil_id")), appareil);
    EXPECT_FALSE(serverGet(chemin));

    // The server unreachable: the local forgetting still happens.
    await(SessionAppareil::ouvrir(uid_));
    backend_->link().setState(NetworkLink::State::Offline);
    await(SessionAppareil::oublier());
    EXPECT_FALSE(storedSecret().has_value());
    EXPECT_TRUE(serverGet(chemin));
}

TEST_F(SessionAppareilTest, ClaimsOfTheSignedInUser)
{
    const QVariantMap claims = await(revendicationsDuJeton(backend_->auth()));
    EXPECT_EQ(claims.value(QStringLiteral("tenantId")).toString(), QStringLiteral("t1"));
    EXPECT_EQ(claims.value(QStringLiteral("sub")).toString(), uid_);
    EXPECT_GT(claims.value(QStringLiteral("auth_time")).toLongLong(), 0);
    await(backend_->auth().signOut());
    EXPECT_TRUE(await(revendicationsDuJeton(backend_->auth())).isEmpty());
}

} // namespace
