#include "ui/settings/delete_account_screen.h"

#include "state/auth_controller.h"
#include "ui/admin/comptes_fixture.h"
#include "ui/settings/encart.h"

#include <QCoroFuture>
#include <QJsonObject>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QTest>

using namespace kovra;
using namespace kovra::test;

namespace {

using Step = DeleteAccountScreen::Step;

class DeleteAccountScreenTest : public ComptesFixture
{
protected:
    // "requestDataDeletion" and "confirmDataDeletion" as a hosted server
    // answers them; the answer waits for `porte` when one is set.
    void servir()
    {
        for (const QString &nom : QStringList{QStringLiteral("requestDataDeletion"), QStringLiteral("confirmDataDeletion")})
            backend_->functions().registerFunction(
                nom, [this, nom](const backend::CallContext &, const QJsonValue &data) -> QCoro::Task<QJsonValue> {
                    recus[nom].append(data.toObject().toVariantMap());
                    if (porte) {
                        QFuture<void> attente = porte->future();
                        co_await attente;
                    }
                    if (const auto e = echecs.constFind(nom); e != echecs.cend())
                        throw *e;
                    co_return QJsonValue(reponses.value(nom));
                });
    }

    // The session's own context, its two last steps recorded.
    ContexteSuppression contexte()
    {
        ContexteSuppression c = ContexteSuppression::session();
        const auto arreter = c.arreterNotifications;
        c.arreterNotifications = [this, arreter]() -> QCoro::Task<void> {
            etapes.append(QStringLiteral("notifications"));
            return arreter();
        };
        const auto deconnecter = c.deconnecter;
        c.deconnecter = [this, deconnecter] {
            etapes.append(QStringLiteral("déconnexion"));
            deconnecter();
        };
        return c;
    }

    DeleteAccountScreen *ouvrir()
    {
        auto *e = new DeleteAccountScreen(contexte());
        pousser(e);
        return e;
    }

    static QPushButton *bouton(DeleteAccountScreen *e, const char *nom)
    {
        return e->findChild<QPushButton *>(QString::fromLatin1(nom));
    }

    // The error box of the step shown.
    static QString boiteErreur(DeleteAccountScreen *e)
    {
        for (Encart *b : e->findChildren<Encart *>())
            if (b->isVisible() && b->couleur() == Encart::kRouge)
                return b->texte();
        return {};
    }

    void cliquer(DeleteAccountScreen *e, const char *nom)
    {
        QPushButton *b = bouton(e, nom);
        ASSERT_TRUE(b);
        ASSERT_TRUE(b->isVisible() && b->isEnabled()) << nom;
        QTest::mouseClick(b, Qt::LeftButton);
    }

    void jusquAuCode(DeleteAccountScreen *e, const QString &code)
    {
        cliquer(e, "boutonEnvoyerCode");
        ASSERT_TRUE(waitUntil([&] { return e->step() == Step::code && !e->busy(); }));
        e->codeField()->clear();
        QTest::keyClicks(e->codeField(), code);
    }

    QHash<QString, QJsonObject> reponses;
    QHash<QString, backend::FunctionError> echecs;
    QHash<QString, QList<QVariantMap>> recus;
    std::shared_ptr<QPromise<void>> porte;
    QStringList etapes;
};

TEST_F(DeleteAccountScreenTest, TheThreeStepsDeleteSignOutAndSaySo)
{
    servir();
    reponses[QStringLiteral("requestDataDeletion")] = {{"expiresInMinutes", 10}, {"email", "a••••@atelier.cd"}};
    DeleteAccountScreen *e = ouvrir();
    EXPECT_EQ(e->step(), Step::explain);
    EXPECT_EQ(e->findChild<QLabel *>(QStringLiteral("texteEnvoi"))->text(),
              QStringLiteral("Un code de confirmation sera envoyé à admin@atelier.cd."));

    jusquAuCode(e, QStringLiteral("12a345"));
    EXPECT_EQ(recus[QStringLiteral("requestDataDeletion")], QList<QVariantMap>{QVariantMap()});
    EXPECT_EQ(e->texteCode(), QStringLiteral("Un code à 6 chiffres a été envoyé à a••••@atelier.cd. Il expire dans 10 minutes."));
    EXPECT_EQ(e->codeField()->text(), QStringLiteral("12345")) << "digits only";

    cliquer(e, "boutonContinuer");
    EXPECT_EQ(e->step(), Step::code);
    EXPECT_EQ(boiteErreur(e), QStringLiteral("Le code comporte 6 chiffres."));
    QTest::keyClicks(e->codeField(), QStringLiteral("67"));
    EXPECT_EQ(e->codeField()->text(), QStringLiteral("123456")) << "six at most";
    QTest::keyClick(e->codeField(), Qt::Key_Return);
    EXPECT_EQ(e->step(), Step::finalConfirm);
    EXPECT_TRUE(boiteErreur(e).isEmpty());

    EXPECT_FALSE(bouton(e, "boutonSupprimer")->isEnabled());
    QTest::keyClicks(e->wordField(), QStringLiteral("  supprimer "));
    ASSERT_TRUE(bouton(e, "boutonSupprimer")->isEnabled()) << "small letters and blanks count";

    QPointer<DeleteAccountScreen> ecran(e);
    cliquer(e, "boutonSupprimer");
    EXPECT_TRUE(ditMessage(QStringLiteral("Vos données ont été supprimées.")));
    const QVariantMap envoye{{QStringLiteral("code"), QStringLiteral("123456")}};
    EXPECT_EQ(recus[QStringLiteral("confirmDataDeletion")], QList<QVariantMap>{envoye});
    EXPECT_EQ(etapes, (QStringList{QStringLiteral("notifications"), QStringLiteral("déconnexion")}));
    EXPECT_EQ(navigateur_->profondeur(), 1);
    EXPECT_TRUE(waitUntil([&] { return !ContexteSession::instance().auth()->user().has_value(); }));
    EXPECT_TRUE(waitUntil([&] { return ecran.isNull(); }));
}

TEST_F(DeleteAccountScreenTest, ARefusedDeletionStaysOnItsStepAndSignsNobodyOut)
{
    servir();
    echecs.insert(QStringLiteral("confirmDataDeletion"),
                  backend::FunctionError(QStringLiteral("failed-precondition"), QStringLiteral("Code incorrect ou expiré.")));
    DeleteAccountScreen *e = ouvrir();
    jusquAuCode(e, QStringLiteral("654321"));
    cliquer(e, "boutonContinuer");
    QTest::keyClicks(e->wordField(), QStringLiteral("SUPPRIMER"));
    cliquer(e, "boutonSupprimer");
    ASSERT_TRUE(waitUntil([&] { return !e->busy() && !e->error().isEmpty(); }));
    EXPECT_EQ(e->step(), Step::finalConfirm);
    EXPECT_EQ(boiteErreur(e), QStringLiteral("Code incorrect ou expiré."));
    EXPECT_TRUE(etapes.isEmpty());
    EXPECT_TRUE(ContexteSession::instance().auth()->user().has_value());
    EXPECT_EQ(navigateur_->profondeur(), 2);
    EXPECT_TRUE(messages.isEmpty());

    // Back to the code: what was typed and the error stay until the next action.
    cliquer(e, "boutonRetourFinal");
    EXPECT_EQ(e->step(), Step::code);
    EXPECT_EQ(e->codeField()->text(), QStringLiteral("654321"));
    EXPECT_EQ(boiteErreur(e), QStringLiteral("Code incorrect ou expiré."));
    cliquer(e, "boutonContinuer");
    EXPECT_EQ(e->step(), Step::finalConfirm);
    EXPECT_TRUE(e->error().isEmpty());
}

TEST_F(DeleteAccountScreenTest, OnTheEmbeddedServerTheRequestIsRefusedAsUnavailable)
{
    DeleteAccountScreen *e = ouvrir();
    cliquer(e, "boutonEnvoyerCode");
    ASSERT_TRUE(waitUntil([&] { return !e->busy() && !e->error().isEmpty(); }));
    EXPECT_EQ(e->step(), Step::explain);
    EXPECT_EQ(boiteErreur(e),
              QStringLiteral("La fonction serveur « requestDataDeletion » n'est pas disponible sur ce serveur."));
    EXPECT_TRUE(bouton(e, "boutonEnvoyerCode")->isEnabled());
    EXPECT_TRUE(ContexteSession::instance().auth()->user().has_value());
    EXPECT_TRUE(doc(memberPath(tenantId_, adminUid_)).has_value());
}

TEST_F(DeleteAccountScreenTest, ASecondCodeReplacesAddressAndLifetimeAndKeepsTheTypedCode)
{
    servir();
    reponses[QStringLiteral("requestDataDeletion")] = {{"expiresInMinutes", 10}, {"email", "a••••@atelier.cd"}};
    DeleteAccountScreen *e = ouvrir();
    jusquAuCode(e, QStringLiteral("1234"));
    reponses[QStringLiteral("requestDataDeletion")] = {{"email", "b••••@atelier.cd"}};
    cliquer(e, "boutonRenvoyer");
    ASSERT_TRUE(waitUntil([&] { return !e->busy(); }));
    EXPECT_EQ(recus[QStringLiteral("requestDataDeletion")].size(), 2);
    EXPECT_EQ(e->step(), Step::code);
    EXPECT_EQ(e->texteCode(), QStringLiteral("Un code à 6 chiffres a été envoyé à b••••@atelier.cd. Il expire dans 15 minutes."));
    EXPECT_EQ(e->codeField()->text(), QStringLiteral("1234"));
    cliquer(e, "boutonRetourCode");
    EXPECT_EQ(e->step(), Step::explain);
}

TEST_F(DeleteAccountScreenTest, WhileACallRunsEveryButtonWaits)
{
    servir();
    porte = std::make_shared<QPromise<void>>();
    porte->start();
    DeleteAccountScreen *e = ouvrir();
    cliquer(e, "boutonEnvoyerCode");
    ASSERT_TRUE(e->busy());
    for (const char *nom : {"boutonEnvoyerCode", "boutonAnnuler"})
        EXPECT_FALSE(bouton(e, nom)->isEnabled()) << nom;
    // A second press cannot start a second call.
    bouton(e, "boutonEnvoyerCode")->click();
    ASSERT_TRUE(waitUntil([&] { return recus[QStringLiteral("requestDataDeletion")].size() == 1; }));
    porte->finish();
    ASSERT_TRUE(waitUntil([&] { return !e->busy(); }));
    EXPECT_EQ(recus[QStringLiteral("requestDataDeletion")].size(), 1);
    EXPECT_EQ(e->step(), Step::code);
    for (const char *nom : {"boutonContinuer", "boutonRenvoyer", "boutonRetourCode"})
        EXPECT_TRUE(bouton(e, nom)->isEnabled()) << nom;
}

} // namespace
