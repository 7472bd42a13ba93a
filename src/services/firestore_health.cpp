#include "services/firestore_health.h"

#include "data/resilient_reads.h"
#include "platform/backend/backend_services.h"
#include "services/network_timings.h"
#include "utils/log.h"

#include <QCoreApplication>
#include <QPointer>

namespace kovra {

FirestoreHealth::FirestoreHealth(QObject *parent) : QObject(parent)
{
    minuteur_.setSingleShot(true);
    connect(&minuteur_, &QTimer::timeout, this, [this] { setJoignable(false); });
}

FirestoreHealth &FirestoreHealth::instance()
{
    // Parented to the application so that it goes before the event loop does.
    static QPointer<FirestoreHealth> health;
    if (!health)
        health = new FirestoreHealth(QCoreApplication::instance());
    return *health;
}

void FirestoreHealth::setJoignable(std::optional<bool> valeur)
{
    if (valeur == joignable_)
        return;
    joignable_ = valeur;
    Q_EMIT joignableChanged();
}

void FirestoreHealth::watch(const QString &tenantId)
{
    if (tenantId.isEmpty() || tenantId == tenantId_)
        return;
    backend::Firestore *db = backend::BackendServices::current().firestore;
    if (!db) {
        // Not kept: a later call, once a backend is installed, watches it.
        log::failure(QStringLiteral("RESEAU"), QStringLiteral("santé de la base sans base installée"), tenantId);
        return;
    }
    tenantId_ = tenantId;
    abonnement_.cancel();
    try {
        const backend::DocumentRef document = db->doc(QStringLiteral("tenants/") + tenantId);
        QPointer<FirestoreHealth> self(this);
        abonnement_ = safeSnapshots(document, true)
                          .listen(
                              [self](const backend::DocumentSnapshot &snap) {
                                  if (!self)
                                      return;
                                  if (snap.metadata().fromCache)
                                      self->cacheServi();
                                  else
                                      self->serveurARepondu();
                              },
                              [](const backend::BackendError &) {});
    } catch (const std::exception &e) {
        log::failure(QStringLiteral("RESEAU"), QStringLiteral("santé de la base"), QString::fromUtf8(e.what()));
    }
}

void FirestoreHealth::cacheServi()
{
    cacheServi_ = true;
    if (suspendu_ || joignable_ == false || minuteur_.isActive())
        return;
    minuteur_.start(networkTimings().delaiCacheSeulMs);
}

void FirestoreHealth::serveurARepondu()
{
    cacheServi_ = false;
    minuteur_.stop();
    derniereReponseServeur_ = maintenantReseauMs();
    setJoignable(true);
}

void FirestoreHealth::suspendre()
{
    suspendu_ = true;
    minuteur_.stop();
}

void FirestoreHealth::reprendre()
{
    suspendu_ = false;
    if (joignable_ == false)
        setJoignable(std::nullopt);
    if (cacheServi_)
        cacheServi();
}

void FirestoreHealth::arreter()
{
    abonnement_.cancel();
    minuteur_.stop();
    tenantId_.clear();
    cacheServi_ = false;
    setJoignable(std::nullopt);
}

void FirestoreHealth::reinitialiser()
{
    abonnement_.cancel();
    minuteur_.stop();
    tenantId_.clear();
    suspendu_ = false;
    cacheServi_ = false;
    derniereReponseServeur_.reset();
    setJoignable(std::nullopt);
}

} // namespace kovra
