#include "ui/common/contexte_session.h"

#include "state/auth_controller.h"
#include "state/chat_controller.h"
#include "state/tenant_controller.h"

namespace kovra {

ContexteSession &ContexteSession::instance()
{
    static ContexteSession contexte;
    return contexte;
}

AuthController *ContexteSession::auth() const
{
    return auth_;
}

TenantController *ContexteSession::tenant() const
{
    return tenant_;
}

ChatController *ContexteSession::chat() const
{
    return chat_;
}

void ContexteSession::setAuth(AuthController *auth)
{
    if (auth_ == auth)
        return;
    auth_ = auth;
    Q_EMIT changed();
}

void ContexteSession::setTenant(TenantController *tenant)
{
    if (tenant_ == tenant)
        return;
    tenant_ = tenant;
    Q_EMIT changed();
}

void ContexteSession::setChat(ChatController *chat)
{
    if (chat_ == chat)
        return;
    chat_ = chat;
    Q_EMIT changed();
}

} // namespace kovra
