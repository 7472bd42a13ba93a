#pragma once
// The conversation list on a real chat state: the chat fixture's local
// store and embedded backend, a signed-in user whose role and rights a test
// chooses (its profile written on the server, read by a real sign-in
// controller), and the session context that the panel reads.
#include "core/state/chat_fixture.h"
#include "state/auth_controller.h"
#include "ui/common/contexte_session.h"
#include "ui/common/navigateur.h"

namespace kovra::test {

class InboxFixture : public ChatFixture
{
protected:
    void TearDown() override
    {
        fenetre_.reset();
        pumpEvents(10);
        ContexteSession::instance().setChat(nullptr);
        ContexteSession::instance().setAuth(nullptr);
        if (auth_)
            auth_->dispose();
        auth_.reset();
        ChatFixture::TearDown();
    }

    // Signs the fixture's user in with this role and these profile fields.
    AuthController &connecter(const QString &role = QStringLiteral("agent"), backend::Map champs = {},
                              const QString &nom = QStringLiteral("Awa Mbuyi"))
    {
        champs[QStringLiteral("role")] = backend::Value(role);
        champs[QStringLiteral("tenantId")] = backend::Value(kT1);
        champs[QStringLiteral("displayName")] = backend::Value(nom);
        champs[QStringLiteral("email")] = backend::Value("agent@kovra.test");
        serverSet(QStringLiteral("users/") + uid_,
                  {{QStringLiteral("tenantId"), backend::Value(kT1)}, {QStringLiteral("role"), backend::Value(role)}});
        serverSet(QStringLiteral("tenants/t1/users/") + uid_, champs);
        AuthTimings t;
        t.resolutionUnitMs = 20;
        t.verificationMs = 60000;
        t.silentResumeDelayMs = 10;
        auth_ = std::make_unique<AuthController>(t);
        EXPECT_TRUE(waitUntil([&] { return auth_->user() && auth_->user()->displayName() == nom; }));
        ContexteSession::instance().setAuth(auth_.get());
        return *auth_;
    }

    ChatController &demarrer(bool onlyMine = false)
    {
        ChatController &c = start(onlyMine);
        ContexteSession::instance().setChat(&c);
        return c;
    }

    // `page` shown alone in a window of the application's page stack.
    template <typename T>
    T *montrer(T *page, int largeur = 420, int hauteur = 760)
    {
        fenetre_ = std::make_unique<Navigateur>(page);
        fenetre_->resize(largeur, hauteur);
        fenetre_->show();
        pumpEvents(20);
        return page;
    }

    std::unique_ptr<AuthController> auth_;
    std::unique_ptr<Navigateur> fenetre_;
};

} // namespace kovra::test
