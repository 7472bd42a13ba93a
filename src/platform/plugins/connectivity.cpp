#include "platform/plugins/connectivity.h"

#include "platform/backend/network_link.h"
#include "utils/async.h"

#include <QCoreApplication>
#include <QNetworkInformation>
#include <QNetworkInterface>
#include <algorithm>

namespace kovra {

namespace {

QString nomMedium(QNetworkInformation::TransportMedium medium)
{
    switch (medium) {
    case QNetworkInformation::TransportMedium::Ethernet: return QStringLiteral("ethernet");
    case QNetworkInformation::TransportMedium::Cellular: return QStringLiteral("mobile");
    case QNetworkInformation::TransportMedium::WiFi: return QStringLiteral("wifi");
    case QNetworkInformation::TransportMedium::Bluetooth: return QStringLiteral("bluetooth");
    case QNetworkInformation::TransportMedium::Unknown: break;
    }
    return QStringLiteral("autre");
}

// The service is process-wide and cannot be unloaded; a failed load is not
// retried.
QNetworkInformation *informationSysteme()
{
    static const bool charge = QCoreApplication::instance() && QNetworkInformation::loadDefaultBackend();
    QNetworkInformation *info = charge ? QNetworkInformation::instance() : nullptr;
    if (!info || !info->supports(QNetworkInformation::Feature::Reachability))
        return nullptr;
    return info;
}

} // namespace

// ---------------------------------------------------------------------------

SystemConnectivity::SystemConnectivity(QObject *parent) : SystemConnectivity(Options{}, parent) {}

SystemConnectivity::SystemConnectivity(Options options, QObject *parent)
    : Connectivity(parent), options_(std::move(options))
{
    QNetworkInformation *info = options_.informationSysteme ? informationSysteme() : nullptr;
    // A service that cannot tell the reachability (its daemon is absent)
    // would never signal anything: polling is then the only source.
    informationSysteme_ = info && info->reachability() != QNetworkInformation::Reachability::Unknown;
    dernier_ = lister();
    if (informationSysteme_) {
        connect(info, &QNetworkInformation::reachabilityChanged, this, [this] { relever(); });
        connect(info, &QNetworkInformation::transportMediumChanged, this, [this] { relever(); });
        return;
    }
    scrutation_.setInterval(std::max(options_.intervalleScrutationMs, 1));
    connect(&scrutation_, &QTimer::timeout, this, [this] { relever(); });
    scrutation_.start();
}

QStringList SystemConnectivity::interfacesDuSysteme()
{
    QStringList noms;
    const auto requis = QNetworkInterface::IsUp | QNetworkInterface::IsRunning;
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
        if ((i.flags() & requis) != requis || (i.flags() & QNetworkInterface::IsLoopBack)
            || i.type() == QNetworkInterface::Loopback)
            continue;
        noms.append(i.name());
    }
    noms.sort();
    return noms;
}

QStringList SystemConnectivity::lister() const
{
    QStringList noms = options_.lister ? options_.lister() : interfacesDuSysteme();
    if (!informationSysteme_)
        return noms;
    QNetworkInformation *info = QNetworkInformation::instance();
    const auto etat = info->reachability();
    if (etat == QNetworkInformation::Reachability::Disconnected)
        return {};
    // The service says connected while no interface is listed (a link the
    // listing does not show, such as some mobile modems): its medium stands in.
    if (noms.isEmpty() && etat != QNetworkInformation::Reachability::Unknown)
        noms.append(nomMedium(info->transportMedium()));
    return noms;
}

void SystemConnectivity::relever()
{
    QStringList maintenant = lister();
    if (maintenant == dernier_)
        return;
    dernier_ = maintenant;
    Q_EMIT changed(maintenant);
}

QCoro::Task<QStringList> SystemConnectivity::interfacesActives()
{
    QStringList maintenant = lister();
    dernier_ = maintenant;
    co_return maintenant;
}

// ---------------------------------------------------------------------------

LinkedConnectivity::LinkedConnectivity(Connectivity *systeme, backend::NetworkLink *link, QObject *parent)
    : Connectivity(parent), systeme_(systeme), link_(link)
{
    if (systeme_) {
        connect(systeme_, &Connectivity::changed, this, [this](const QStringList &interfaces) {
            Q_EMIT changed(lienCoupe() ? QStringList() : interfaces);
        });
    }
    if (link_) {
        connect(link_, &backend::NetworkLink::stateChanged, this, [this] {
            // The system's list is asked again: it may have moved while the
            // link was cut.
            QPointer<LinkedConnectivity> self(this);
            auto relire = [](QPointer<LinkedConnectivity> self) -> QCoro::Task<void> {
                if (!self)
                    co_return;
                QStringList interfaces = co_await self->interfacesActives();
                if (self)
                    Q_EMIT self->changed(interfaces);
            };
            async::fireAndForget(relire(self), QStringLiteral("RESEAU"));
        });
    }
}

bool LinkedConnectivity::lienCoupe() const
{
    return link_ && link_->state() == backend::NetworkLink::State::Offline;
}

QCoro::Task<QStringList> LinkedConnectivity::interfacesActives()
{
    QStringList interfaces;
    if (systeme_) {
        QPointer<Connectivity> systeme = systeme_;
        interfaces = co_await systeme->interfacesActives();
    }
    if (lienCoupe())
        co_return QStringList();
    co_return interfaces;
}

} // namespace kovra
