// The embedded server's sign-up functions, called as the device calls them.
#include "core/services/session_fixture.h"
#include "data/callable_client.h"
#include "services/inscription_functions.h"


using namespace kovra;
using namespace kovra::test;

namespace {

class InscriptionFunctionsTest : public SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        openBackend();
        CourrierInscription courrier;
        courrier.envoyerParEmail = [this](const QString &email, const QString &, const QString &code) {
            envois.append({email, code});
            return livrer;
        };
        courrier.maintenant = [this] { return maintenant; };
        registerInscriptionFunctions(*backend_, courrier);
    }

    static QVariantMap demande(const QString &email = QStringLiteral("gerant@kivu-services.cd"))
    {
        return {{QStringLiteral("entreprise"), QStringLiteral("Kivu Services")},
                {QStringLiteral("nom"), QStringLiteral("Amani Gerant")},
                {QStringLiteral("email"), email},
                {QStringLiteral("motDePasse"), QStringLiteral("secret-2026")},
                {QStringLiteral("telephone"), QStringLiteral("243812345678")}};
    }

    QVariantMap appeler(const QString &nom, const QVariantMap &data) { return await(CallableClient().call(nom, data)); }

    // The error of a call that must fail.
    CallableException refus(const QString &nom, const QVariantMap &data)
    {
        try {
            appeler(nom, data);
        } catch (const CallableException &e) {
            return e;
        }
        ADD_FAILURE() << nom.toStdString() << " a réussi";
        return CallableException({}, {});
    }

    QVariantMap confirmation(const QString &ref, const QString &code)
    {
        return {{QStringLiteral("ref"), ref}, {QStringLiteral("code"), code}};
    }

    QList<std::pair<QString, QString>> envois;
    bool livrer = true;
    QDateTime maintenant = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
};

TEST_F(InscriptionFunctionsTest, TheConfirmedCodeCreatesTheWorkspaceOnceAndItsAdministratorSignsIn)
{
    const QVariantMap reponse = appeler(QStringLiteral("inscriptionDemanderCode"), demande());
    const QString ref = reponse.value(QStringLiteral("ref")).toString();
    ASSERT_EQ(envois.size(), 1);
    EXPECT_EQ(envois[0].first, QStringLiteral("gerant@kivu-services.cd"));
    EXPECT_EQ(envois[0].second.size(), 6);
    EXPECT_EQ(reponse.value(QStringLiteral("email")), QVariant(true));
    EXPECT_EQ(reponse.value(QStringLiteral("whatsapp")), QVariant(false));
    EXPECT_EQ(reponse.value(QStringLiteral("emailMasque")).toString(), QStringLiteral("g•••••@kivu-services.cd"));
    EXPECT_EQ(reponse.value(QStringLiteral("telephoneMasque")).toString(), QStringLiteral("•••••••••678"));

    appeler(QStringLiteral("inscriptionConfirmer"), confirmation(ref, envois[0].second));
    // The same code again finds nothing: one sign-up, one workspace.
    EXPECT_EQ(refus(QStringLiteral("inscriptionConfirmer"), confirmation(ref, envois[0].second)).code(),
              QStringLiteral("not-found"));

    makeController();
    await(c().signIn(QStringLiteral("gerant@kivu-services.cd"), QStringLiteral("secret-2026")));
    ASSERT_TRUE(waitUntil([&] { return c().status() == AuthStatus::signedIn && c().user(); }));
    EXPECT_FALSE(c().user()->tenantId().isEmpty());
    EXPECT_EQ(c().user()->role(), QStringLiteral("tenant_admin"));
    const auto espace = serverGet(QStringLiteral("tenants/") + c().user()->tenantId());
    ASSERT_TRUE(espace.has_value());
    const QVariantMap modules = backend::mapToVariant(espace->fields).value(QStringLiteral("modules")).toMap();
    EXPECT_EQ(modules, (QVariantMap{{QStringLiteral("whatsapp"), false}, {QStringLiteral("email"), true}}));
    EXPECT_EQ(backend::mapToVariant(espace->fields).value(QStringLiteral("name")), QStringLiteral("Kivu Services"));
}

TEST_F(InscriptionFunctionsTest, RefusalsNameTheirCause)
{
    provision(QStringLiteral("Déjà là"), QStringLiteral("pris@exemple.cd"), QStringLiteral("secret-2026"));
    QVariantMap sansNom = demande();
    sansNom[QStringLiteral("nom")] = QStringLiteral(" A ");
    QVariantMap mauvaisTelephone = demande();
    mauvaisTelephone[QStringLiteral("telephone")] = QStringLiteral("12ab");
    const struct
    {
        const char *cas;
        QVariantMap data;
        QString message;
    } cas[] = {
        {"adresse prise", demande(QStringLiteral("pris@exemple.cd")),
         QStringLiteral("Cette adresse a déjà un compte Kovra. Revenez en arrière pour vous connecter.")},
        {"adresse invalide", demande(QStringLiteral("sans-arobase")), QStringLiteral("Adresse e-mail invalide.")},
        {"nom trop court", sansNom, QStringLiteral("Indiquez votre nom.")},
        {"téléphone", mauvaisTelephone, QStringLiteral("Numéro WhatsApp invalide.")},
    };
    for (const auto &c : cas)
        EXPECT_EQ(refus(QStringLiteral("inscriptionDemanderCode"), c.data).message(), c.message) << c.cas;
    EXPECT_TRUE(envois.isEmpty());

    livrer = false;
    EXPECT_EQ(refus(QStringLiteral("inscriptionDemanderCode"), demande()).code(), QStringLiteral("unavailable"));
}

TEST_F(InscriptionFunctionsTest, WrongCodesExpiryAndResendFollowTheirLimits)
{
    QString ref = appeler(QStringLiteral("inscriptionDemanderCode"), demande()).value(QStringLiteral("ref")).toString();
    // Too soon for a second code.
    EXPECT_EQ(refus(QStringLiteral("inscriptionRenvoyerCode"), {{QStringLiteral("ref"), ref}}).message(),
              QStringLiteral("Patientez une minute avant de demander un nouveau code."));
    maintenant = maintenant.addSecs(61);
    appeler(QStringLiteral("inscriptionRenvoyerCode"), {{QStringLiteral("ref"), ref}});
    ASSERT_EQ(envois.size(), 2);
    const QString bon = envois.last().second;
    const QString faux = bon == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000");

    // A code older than 15 minutes is refused, even the right one.
    maintenant = maintenant.addSecs(15 * 60);
    EXPECT_EQ(refus(QStringLiteral("inscriptionConfirmer"), confirmation(ref, bon)).message(),
              QStringLiteral("Ce code a expiré : demandez-en un nouveau."));

    // Five wrong codes drop the sign-up.
    appeler(QStringLiteral("inscriptionRenvoyerCode"), {{QStringLiteral("ref"), ref}});
    for (int i = 1; i < DelaisInscription::kEssaisMax; ++i)
        EXPECT_EQ(refus(QStringLiteral("inscriptionConfirmer"), confirmation(ref, faux)).message(),
                  QStringLiteral("Code incorrect. Vérifiez-le et réessayez."));
    EXPECT_EQ(refus(QStringLiteral("inscriptionConfirmer"), confirmation(ref, faux)).message(),
              QStringLiteral("Trop d'essais : recommencez l'inscription."));
    EXPECT_EQ(refus(QStringLiteral("inscriptionConfirmer"), confirmation(ref, envois.last().second)).code(),
              QStringLiteral("not-found"));

    // A pending sign-up is forgotten after 24 hours.
    ref = appeler(QStringLiteral("inscriptionDemanderCode"), demande()).value(QStringLiteral("ref")).toString();
    maintenant = maintenant.addDays(1);
    EXPECT_EQ(refus(QStringLiteral("inscriptionRenvoyerCode"), {{QStringLiteral("ref"), ref}}).code(),
              QStringLiteral("not-found"));
}

} // namespace
