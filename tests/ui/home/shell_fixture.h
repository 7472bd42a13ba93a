#pragma once
// The home shell on a real embedded backend: a provisioned workspace that
// can send WhatsApp messages, members added with the role and rights a test
// gives, a real sign-in through the controller, the workspace followed by a
// real workspace controller, and the shell shown in a window of the width a
// test asks for, inside the application's page stack.
#include "core/services/session_fixture.h"
#include "models/app_tab.h"
#include "state/tenant_controller.h"
#include "ui/common/contexte_session.h"
#include "ui/common/navigateur.h"
#include "ui/home/bouton_onglet.h"
#include "ui/home/ecrans_onglets.h"
#include "ui/home/home_shell.h"

namespace kovra::test {

class ShellTest : public SessionTest
{
protected:
    static inline const QString kAdminEmail = QStringLiteral("admin@atelier.cd");
    static inline const QString kMotDePasse = QStringLiteral("Motdepasse-Atelier-1");

    void SetUp() override
    {
        SessionTest::SetUp();
        openBackend();
        const ProvisionResult p = provision(QStringLiteral("Atelier Kin"), kAdminEmail, kMotDePasse);
        tenantId_ = p.tenantId;
        adminUid_ = p.uid;
        // A WhatsApp number: the workspace can send.
        serverUpdate(QStringLiteral("tenants/") + tenantId_,
                     {{QStringLiteral("whatsapp.displayPhoneNumber"), backend::Value("+243 810 000 000")}});
    }

    void TearDown() override
    {
        fenetre_.reset();
        ContexteSession::instance().setChat(nullptr);
        ContexteSession::instance().setTenant(nullptr);
        ContexteSession::instance().setAuth(nullptr);
        if (tenant_)
            tenant_->dispose();
        tenant_.reset();
        pumpEvents(10);
        SessionTest::TearDown();
    }

    // A member of the workspace with this role and these fields of the user
    // document; returns its uid.
    QString membre(const QString &email, const QString &role, backend::Map champs = {})
    {
        auto uid = backend_->authServer().createUser(email, kMotDePasse);
        EXPECT_TRUE(uid.ok());
        EXPECT_TRUE(backend_->authServer()
                        .setCustomClaims(*uid, QVariantMap{{QStringLiteral("tenantId"), tenantId_},
                                                           {QStringLiteral("role"), role}})
                        .ok());
        champs[QStringLiteral("role")] = backend::Value(role);
        champs[QStringLiteral("tenantId")] = backend::Value(tenantId_);
        champs[QStringLiteral("email")] = backend::Value(email);
        champs[QStringLiteral("displayName")] = backend::Value("Membre " + role);
        serverSet(QStringLiteral("users/") + *uid,
                  {{QStringLiteral("tenantId"), backend::Value(tenantId_)}, {QStringLiteral("role"), backend::Value(role)}});
        serverSet(memberPath(tenantId_, *uid), champs);
        return *uid;
    }

    void serverSet(const QString &path, const backend::Map &fields)
    {
        QList<backend::WriteOp> ops;
        ops.append(backend::WriteOp::set(backend::ResourcePath::parse(path).take(), fields));
        await(backend_->documentServer().adminCommit(ops));
    }

    // Signs in, loads the workspace and hands both to the session context.
    void connecter(const QString &email, const QString &uid)
    {
        makeController();
        signInAndWait(email, kMotDePasse, uid);
        tenant_ = std::make_unique<TenantController>();
        tenant_->load(tenantId_);
        ASSERT_TRUE(waitUntil([&] { return tenant_->tenant().has_value(); }));
        ContexteSession::instance().setAuth(&c());
        ContexteSession::instance().setTenant(tenant_.get());
    }

    // The shell in a window of this width, shown, its first frame past.
    HomeShell &shell(int largeur)
    {
        auto *s = new HomeShell(c(), *tenant_);
        fenetre_ = std::make_unique<Navigateur>(s);
        fenetre_->resize(largeur, 760);
        fenetre_->show();
        pumpEvents(30);
        return *s;
    }

    void redimensionner(int largeur)
    {
        fenetre_->resize(largeur, 760);
        pumpEvents(20);
    }

    static QStringList libelles(const HomeShell &s)
    {
        QStringList out;
        for (BoutonOnglet *b : s.destinationsAffichees())
            out.append(b->libelle());
        return out;
    }

    static QStringList cles(const HomeShell &s)
    {
        QStringList out;
        for (int index : s.visibleTabs())
            out.append(ordreDesCles().at(index));
        return out;
    }

    static BoutonOnglet *destination(const HomeShell &s, const QString &cle)
    {
        for (BoutonOnglet *b : s.destinationsAffichees())
            if (b->property("indexOnglet").toInt() == indexDeCle(cle))
                return b;
        return nullptr;
    }

    QString tenantId_;
    QString adminUid_;
    std::unique_ptr<TenantController> tenant_;
    std::unique_ptr<Navigateur> fenetre_;
};

} // namespace kovra::test
