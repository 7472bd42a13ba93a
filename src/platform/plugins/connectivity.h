#pragma once
// The operating system's view of the device's network: the list of active
// interfaces, and a signal when it may have changed. An empty list means that
// the system reports no active interface.
//
// SystemConnectivity is the real one: it follows the system's network
// information service when one loads (NetworkManager on Linux) and otherwise
// polls the interfaces (up, running, not loopback). LinkedConnectivity adds
// the embedded backend's simulated link: while that link is offline the
// device has no link at all, whatever the system says.
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace kovra::backend {
class NetworkLink;
}

namespace kovra {

class Connectivity : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The active interfaces now. May throw when the system cannot tell.
    virtual QCoro::Task<QStringList> interfacesActives() = 0;

Q_SIGNALS:
    // The interfaces as they are after a change; the same list may come
    // twice in a row (listeners drop repeats).
    void changed(const QStringList &interfaces);
};

class SystemConnectivity : public Connectivity
{
    Q_OBJECT
public:
    struct Options
    {
        // Tries the system's network information service first.
        bool informationSysteme = true;
        // Interval of the interface polling used without that service.
        int intervalleScrutationMs = 2000;
        // Lists the interfaces; empty: QNetworkInterface (up and running,
        // loopback excluded).
        std::function<QStringList()> lister;
    };

    explicit SystemConnectivity(QObject *parent = nullptr);
    SystemConnectivity(Options options, QObject *parent = nullptr);

    QCoro::Task<QStringList> interfacesActives() override;

    // Whether the system's network information service drives the changes
    // (false: polling).
    bool suitInformationSysteme() const { return informationSysteme_; }

    // The names of the interfaces that are up and running, loopback
    // excluded, sorted.
    static QStringList interfacesDuSysteme();

private:
    QStringList lister() const;
    void relever();

    Options options_;
    bool informationSysteme_ = false;
    QTimer scrutation_;
    QStringList dernier_;
};

class LinkedConnectivity : public Connectivity
{
    Q_OBJECT
public:
    // Does not own `systeme` nor `link`; either may go first.
    LinkedConnectivity(Connectivity *systeme, backend::NetworkLink *link, QObject *parent = nullptr);

    QCoro::Task<QStringList> interfacesActives() override;

private:
    bool lienCoupe() const;

    QPointer<Connectivity> systeme_;
    QPointer<backend::NetworkLink> link_;
};

} // namespace kovra
