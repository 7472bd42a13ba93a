#include "services/activity_service.h"

#include "services/texte_erreur.h"
#include "utils/horloge.h"
#include "utils/log.h"

namespace kovra {

ActivityService &ActivityService::instance()
{
    static ActivityService service;
    return service;
}

QString ActivityService::plateforme()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#else
    return QStringLiteral("linux");
#endif
}

void ActivityService::reinitialiser()
{
    client_ = CallableClient();
    horloge_ = nullptr;
    dernierPing_.reset();
}

namespace {

QCoro::Task<void> appeler(CallableClient client, QVariantMap donnees)
{
    try {
        co_await client.call(ActivityService::kFonction, std::move(donnees));
    } catch (...) {
        log::line(QStringLiteral("ACTIVITE"),
                  QStringLiteral("Ping activité ignoré : ") + texteErreur(std::current_exception()));
    }
}

QCoro::Task<void> rien()
{
    co_return;
}

} // namespace

QCoro::Task<void> ActivityService::ping()
{
    const qint64 maintenant = (horloge_ ? *horloge_ : Horloge::systeme()).maintenantMs();
    if (dernierPing_ && maintenant - *dernierPing_ < kIntervalleMs)
        return rien();
    // Recorded before the call: a failed call also counts.
    dernierPing_ = maintenant;
    QVariantMap donnees{{QStringLiteral("action"), QStringLiteral("ouverture")},
                        {QStringLiteral("platform"), plateforme()}};
    return appeler(client_, std::move(donnees));
}

} // namespace kovra
