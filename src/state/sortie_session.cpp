#include "state/sortie_session.h"

#include "services/notification_service.h"
#include "state/auth_controller.h"

#include <QPointer>

namespace kovra {

QCoro::Task<void> seDeconnecter(AuthController &auth)
{
    QPointer<AuthController> session(&auth);
    co_await NotificationService::instance().onSignedOut();
    if (session)
        co_await session->signOut();
}

} // namespace kovra
