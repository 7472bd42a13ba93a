#include "data/data_deletion_repository.h"

#include "data_fixture.h"

#include <QJsonObject>

using namespace kovra;
using namespace kovra::test;

namespace {

class DataDeletionRepositoryTest : public EmbeddedDataTest
{
protected:
    // The two functions as a hosted server would answer them: each records
    // what it receives and answers `reponse`, or fails with `echec`.
    void servir()
    {
        for (const QString &nom : QStringList{QStringLiteral("requestDataDeletion"), QStringLiteral("confirmDataDeletion")})
            backend_->functions().registerFunction(
                nom, [this, nom](const backend::CallContext &, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
                    recus[nom].append(data);
                    if (echec)
                        throw *echec;
                    co_return QJsonValue(reponse);
                });
    }

    QString messageDe(QCoro::Task<void> &&tache, QString *code = nullptr)
    {
        try {
            await(std::move(tache));
        } catch (const CallableException &e) {
            if (code)
                *code = e.code();
            return e.message();
        }
        return QStringLiteral("(aucune erreur)");
    }

    QJsonObject reponse;
    std::optional<backend::FunctionError> echec;
    QHash<QString, QList<QJsonValue>> recus;
};

TEST_F(DataDeletionRepositoryTest, TheAnswerOfARequestIsReadWithItsFallbacks)
{
    servir();
    const struct
    {
        const char *nom;
        QJsonObject reponse;
        DemandeSuppression attendu;
    } cas[] = {
        {"both given", {{"expiresInMinutes", 10}, {"email", "b•••••@kovra.test"}}, {10, QStringLiteral("b•••••@kovra.test")}},
        {"nothing given", {}, {15, QString()}},
        {"a lifetime as a decimal", {{"expiresInMinutes", 12.0}}, {12, QString()}},
        {"a lifetime that is no number", {{"expiresInMinutes", "bientôt"}, {"email", "x•••@y.cd"}}, {15, QStringLiteral("x•••@y.cd")}},
        {"null values", {{"expiresInMinutes", QJsonValue::Null}, {"email", QJsonValue::Null}}, {15, QString()}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        reponse = c.reponse;
        EXPECT_EQ(await(DataDeletionRepository().requestCode()), c.attendu);
    }
    // The request carries no argument.
    ASSERT_FALSE(recus[QStringLiteral("requestDataDeletion")].isEmpty());
    EXPECT_EQ(recus[QStringLiteral("requestDataDeletion")].last(), QJsonValue(QJsonObject()));
}

TEST_F(DataDeletionRepositoryTest, TheCodeGoesTrimmedAndARefusalKeepsTheServersMessage)
{
    servir();
    await(DataDeletionRepository().confirm(QStringLiteral("  123456 ")));
    EXPECT_EQ(recus[QStringLiteral("confirmDataDeletion")].last(), QJsonValue(QJsonObject{{"code", "123456"}}));

    echec = backend::FunctionError(QStringLiteral("failed-precondition"), QStringLiteral("Code incorrect ou expiré."));
    QString code;
    EXPECT_EQ(messageDe(DataDeletionRepository().confirm(QStringLiteral("000000")), &code),
              QStringLiteral("Code incorrect ou expiré."));
    EXPECT_EQ(code, QStringLiteral("failed-precondition"));
}

// The embedded server does not delete accounts on its own: what goes is the
// hosted server's, so both functions answer "unavailable" and nothing moves.
TEST_F(DataDeletionRepositoryTest, TheEmbeddedServerAnswersUnavailableAndDeletesNothing)
{
    const struct
    {
        const char *nom;
        std::function<QCoro::Task<void>()> appel;
        QString message;
    } cas[] = {
        {"request", [] { return [](DataDeletionRepository d) -> QCoro::Task<void> { co_await d.requestCode(); }(DataDeletionRepository()); },
         QStringLiteral("La fonction serveur « requestDataDeletion » n'est pas disponible sur ce serveur.")},
        {"confirm", [] { return DataDeletionRepository().confirm(QStringLiteral("123456")); },
         QStringLiteral("La fonction serveur « confirmDataDeletion » n'est pas disponible sur ce serveur.")},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        QString code;
        EXPECT_EQ(messageDe(c.appel(), &code), c.message);
        EXPECT_EQ(code, QStringLiteral("unavailable"));
    }
    EXPECT_TRUE(backend_->authServer().getUserByEmail(QStringLiteral("agent@kovra.test")).ok());
}

} // namespace
