// The sign-up page driven through its widgets against an embedded backend
// that answers the sign-up functions: from the form to the new workspace.
#include "core/services/session_fixture.h"
#include "data/callable_client.h"
#include "services/inscription_functions.h"
#include "ui/auth/signup_screen.h"
#include "ui/common/forms/champ_telephone.h"
#include "ui/common/navigateur.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace kovra;
using namespace kovra::test;

namespace {

class SignupScreenTest : public SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        openBackend();
        CourrierInscription courrier;
        courrier.envoyerParEmail = [this](const QString &email, const QString &, const QString &code) {
            envois.append({email, code});
            return true;
        };
        registerInscriptionFunctions(*backend_, courrier);
        makeController();
        ASSERT_TRUE(waitUntil([&] { return c().status() == AuthStatus::signedOut; }));
        navigateur_ = std::make_unique<Navigateur>(new QWidget);
        navigateur_->resize(900, 800);
        navigateur_->show();
        screen_ = new SignupScreen(&c());
        navigateur_->pousser(screen_);
    }

    void TearDown() override
    {
        navigateur_.reset();
        SessionTest::TearDown();
    }

    template <typename T>
    T *child(const char *name)
    {
        return screen_->findChild<T *>(QLatin1String(name));
    }

    void remplir(const QString &email = QStringLiteral("  Gerant@Kivu-Services.CD "))
    {
        child<QLineEdit>("signupEntreprise")->setText(QStringLiteral("Kivu Services"));
        child<QLineEdit>("signupNom")->setText(QStringLiteral("Amani"));
        child<QLineEdit>("signupEmail")->setText(email);
        child<QLineEdit>("signupMotDePasse")->setText(QStringLiteral("      "));
        child<ChampTelephone>("signupTelephone")->setValeur(QStringLiteral("243812345678"));
        child<QCheckBox>("signupAccepte")->setChecked(true);
    }

    SaisieCodeDialog *dialogue()
    {
        SaisieCodeDialog *d = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            d = screen_ ? screen_->findChild<SaisieCodeDialog *>() : nullptr;
            return d && d->isVisible();
        }));
        return d;
    }

    QList<std::pair<QString, QString>> envois;
    std::unique_ptr<Navigateur> navigateur_;
    QPointer<SignupScreen> screen_;
};

TEST_F(SignupScreenTest, SigningUpLandsSignedInOnTheNewWorkspaceAndClosesThePage)
{
    remplir();
    child<QPushButton>("signupCreer")->click();
    EXPECT_TRUE(screen_->occupe());
    SaisieCodeDialog *d = dialogue();
    ASSERT_TRUE(d);
    EXPECT_FALSE(screen_->occupe());
    // Sent trimmed and in lower case; a password of six spaces is accepted.
    ASSERT_EQ(envois.size(), 1);
    EXPECT_EQ(envois[0].first, QStringLiteral("gerant@kivu-services.cd"));
    EXPECT_TRUE(d->findChild<QLabel *>(QStringLiteral("saisieCodeTexte"))->text().startsWith(
        QStringLiteral("Nous avons envoyé un code à six chiffres par e-mail à g•••••@kivu-services.cd.")));

    // Six digits with a space among them confirm at once.
    const QString code = envois[0].second;
    d->champCode()->setText(code.left(3) + QLatin1Char(' ') + code.mid(3));
    ASSERT_TRUE(waitUntil([&] { return c().status() == AuthStatus::signedIn && c().user(); }));
    EXPECT_EQ(c().user()->email(), QStringLiteral("gerant@kivu-services.cd"));
    EXPECT_EQ(c().user()->role(), QStringLiteral("tenant_admin"));
    EXPECT_FALSE(c().user()->tenantId().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return screen_.isNull(); }));
    EXPECT_EQ(navigateur_->profondeur(), 1);
}

TEST_F(SignupScreenTest, TheFormRefusesBeforeCallingAnything)
{
    remplir();
    child<QCheckBox>("signupAccepte")->setChecked(false);
    child<QPushButton>("signupCreer")->click();
    EXPECT_EQ(screen_->erreur(), SignupScreen::kConditions);

    child<QCheckBox>("signupAccepte")->setChecked(true);
    child<QLineEdit>("signupNom")->setText(QStringLiteral(" A "));
    child<QLineEdit>("signupMotDePasse")->setText(QStringLiteral("12345"));
    child<QPushButton>("signupCreer")->click();
    EXPECT_EQ(child<QLabel>("signupNomErreur")->text(), QStringLiteral("Indiquez votre nom."));
    EXPECT_TRUE(child<QLabel>("signupNomErreur")->isVisible());
    EXPECT_EQ(child<QLabel>("signupMotDePasseErreur")->text(), QStringLiteral("Au moins 6 caractères."));
    EXPECT_FALSE(screen_->occupe());
    pumpEvents(50);
    EXPECT_TRUE(envois.isEmpty());
}

TEST_F(SignupScreenTest, AnAddressWithAnAccountIsToldOnThePage)
{
    provision(QStringLiteral("Déjà là"), QStringLiteral("gerant@kivu-services.cd"), QStringLiteral("secret-2026"));
    remplir();
    child<QPushButton>("signupCreer")->click();
    ASSERT_TRUE(waitUntil([&] { return !screen_->erreur().isEmpty(); }));
    EXPECT_EQ(screen_->erreur(),
              QStringLiteral("Cette adresse a déjà un compte Kovra. Revenez en arrière pour vous connecter."));
    EXPECT_FALSE(screen_->occupe());
    EXPECT_EQ(child<QLineEdit>("signupEntreprise")->text(), QStringLiteral("Kivu Services"));
}

TEST_F(SignupScreenTest, TheCodeDialogChecksCountsDownResendsAndCancels)
{
    remplir();
    child<QPushButton>("signupCreer")->click();
    SaisieCodeDialog *d = dialogue();
    ASSERT_TRUE(d);
    auto *renvoyer = d->findChild<QPushButton *>(QStringLiteral("saisieCodeRenvoyer"));
    auto *valider = d->findChild<QPushButton *>(QStringLiteral("saisieCodeValider"));

    d->champCode()->setText(QStringLiteral("12345"));
    valider->click();
    EXPECT_EQ(d->message(), SaisieCodeDialog::kSixChiffres);
    EXPECT_TRUE(d->enErreur());

    const QString faux = envois[0].second == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
    d->champCode()->setText(faux);
    ASSERT_TRUE(waitUntil([&] { return !d->occupe() && !d->message().isEmpty(); }));
    EXPECT_EQ(d->message(), QStringLiteral("Code incorrect. Vérifiez-le et réessayez."));

    EXPECT_EQ(renvoyer->text(), QStringLiteral("Renvoyer (60s)"));
    EXPECT_FALSE(renvoyer->isEnabled());
    for (int i = 0; i < 59; ++i)
        d->tic();
    EXPECT_FALSE(renvoyer->isEnabled());
    d->tic();
    EXPECT_EQ(renvoyer->text(), QStringLiteral("Renvoyer le code"));
    EXPECT_TRUE(renvoyer->isEnabled());

    // The server keeps its own minute between two codes: its refusal shows.
    renvoyer->click();
    ASSERT_TRUE(waitUntil([&] { return !d->occupe() && !d->message().isEmpty(); }));
    EXPECT_EQ(d->message(), QStringLiteral("Patientez une minute avant de demander un nouveau code."));
    EXPECT_TRUE(d->enErreur());

    d->findChild<QPushButton *>(QStringLiteral("saisieCodeAnnuler"))->click();
    EXPECT_TRUE(waitUntil([&] { return !screen_->findChild<SaisieCodeDialog *>(); }));
    EXPECT_FALSE(screen_->occupe());
    EXPECT_TRUE(child<QPushButton>("signupCreer")->isEnabled());
    EXPECT_EQ(child<QLineEdit>("signupNom")->text(), QStringLiteral("Amani"));
    EXPECT_EQ(c().status(), AuthStatus::signedOut);
}

TEST(SaisieCodeTexte, ChannelsMakeTheSentence)
{
    const QString debut = QStringLiteral("Nous avons envoyé un code à six chiffres ");
    const QString fin = QStringLiteral(". Saisissez-le pour créer votre espace.");
    const QString spam = QStringLiteral("\nPas d'e-mail ? Regardez dans « Spam » ou « Indésirables ».");
    const QVariantMap masques{{QStringLiteral("telephoneMasque"), QStringLiteral("•••678")},
                              {QStringLiteral("emailMasque"), QStringLiteral("a•••@x.cd")}};
    auto avec = [&](QVariant whatsapp, QVariant email) {
        QVariantMap m = masques;
        m[QStringLiteral("whatsapp")] = whatsapp;
        m[QStringLiteral("email")] = email;
        return m;
    };
    const struct
    {
        const char *cas;
        QVariantMap reponse;
        QString texte;
    } cas[] = {
        {"e-mail seul", avec(false, true), debut + QStringLiteral("par e-mail à a•••@x.cd") + fin + spam},
        {"WhatsApp seul", avec(true, QStringLiteral("true")), debut + QStringLiteral("par WhatsApp au •••678") + fin},
        {"les deux", avec(true, true),
         debut + QStringLiteral("par WhatsApp au •••678 et par e-mail à a•••@x.cd") + fin +
             QStringLiteral("\n\nC'est le MÊME code sur WhatsApp et par e-mail : utilisez celui que vous recevez en "
                            "premier.") +
             spam},
        {"aucun", avec(1, QVariant()), debut + fin},
    };
    for (const auto &c : cas)
        EXPECT_EQ(SaisieCodeDialog::texteEnvoi(c.reponse), c.texte) << c.cas;
}

TEST(SignupMessages, FailuresBecomeThePageText)
{
    auto auth = [](const char *code) {
        return std::make_exception_ptr(backend::BackendException(backend::authError(code, QStringLiteral("x"))));
    };
    const struct
    {
        std::exception_ptr echec;
        QString texte;
    } cas[] = {
        {auth("email-already-in-use"),
         QStringLiteral("Cette adresse a déjà un compte Kovra. Revenez en arrière pour vous connecter.")},
        {auth("invalid-email"), QStringLiteral("Adresse e-mail invalide.")},
        {auth("weak-password"), QStringLiteral("Mot de passe trop simple : utilisez au moins 6 caractères.")},
        {auth("network-request-failed"), QStringLiteral("Réseau indisponible. Vérifiez votre connexion et réessayez.")},
        {auth("too-many-requests"), QStringLiteral("Création impossible (too-many-requests).")},
        {std::make_exception_ptr(CallableException(QStringLiteral("Code incorrect."), QStringLiteral("invalid-argument"))),
         QStringLiteral("Code incorrect.")},
        {std::make_exception_ptr(std::runtime_error("x")),
         QStringLiteral("Création impossible pour le moment. Réessayez dans un instant.")},
    };
    for (const auto &c : cas)
        EXPECT_EQ(SignupScreen::messageDEchec(c.echec), c.texte);
}

} // namespace
